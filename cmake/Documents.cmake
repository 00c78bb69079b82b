# The documents installed beside the programs on Linux: the man pages, the licence as a
# machine-readable copyright file and the changelog. Man pages and changelog go in compressed
# as Debian's policy asks: gzip -9 with neither name nor time stamp, so builds are repeatable.
find_program(VANTRIXER_GZIP gzip REQUIRED)

set(vantrixer_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/vantrixer)
set(vantrixer_documents_dir ${PROJECT_BINARY_DIR}/documents)
# The man pages carry the version of project().
set(vantrixer_man_pages)
foreach(page src/cli/vantrixer-cli.1 src/app/vantrixer.1 src/thumbnailer/vantrixer-thumbnailer.1)
  get_filename_component(name ${page} NAME)
  configure_file(${PROJECT_SOURCE_DIR}/${page} ${vantrixer_documents_dir}/${name} @ONLY)
  list(APPEND vantrixer_man_pages ${vantrixer_documents_dir}/${name})
endforeach()

# The copyright file holds the licence's terms as a field: each line indented by one space,
# an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE vantrixer_licence)
string(FIND "${vantrixer_licence}" "Permission is hereby granted" vantrixer_terms_start)
string(SUBSTRING "${vantrixer_licence}" ${vantrixer_terms_start} -1 vantrixer_licence_terms)
string(STRIP "${vantrixer_licence_terms}" vantrixer_licence_terms)
string(REPLACE "\n\n" "\n.\n" vantrixer_licence_terms "${vantrixer_licence_terms}")
string(REPLACE "\n" "\n " vantrixer_licence_terms "${vantrixer_licence_terms}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" vantrixer_copyright_line "${vantrixer_licence}")
set(vantrixer_copyright_holder "${CMAKE_MATCH_1}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${vantrixer_documents_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${vantrixer_documents_dir}/changelog @ONLY)

set(vantrixer_gzipped)
foreach(source IN LISTS vantrixer_man_pages ITEMS ${vantrixer_documents_dir}/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${vantrixer_documents_dir}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${VANTRIXER_GZIP} -DINPUT=${source} -DOUTPUT=${output}
      -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    VERBATIM)
  list(APPEND vantrixer_gzipped ${output})
endforeach()
add_custom_target(vantrixer_documents ALL DEPENDS ${vantrixer_gzipped})

foreach(page IN LISTS vantrixer_man_pages)
  get_filename_component(name ${page} NAME)
  install(FILES ${vantrixer_documents_dir}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${vantrixer_documents_dir}/copyright ${vantrixer_documents_dir}/changelog.gz
  DESTINATION ${vantrixer_doc_dir})
