# The libraries a program may take in whole: vantrixer_zlib, vantrixer_libdeflate and
# vantrixer_libpng link the system's shared library, or its static archive (Debian ships the
# .a files) into a program whose property VANTRIXER_STATIC_LIBRARIES is ON. The command line
# does that: a shared library costs each start its loading and relocations, and a file manager
# starts the thumbnailer once per file as well.
#
#   vantrixer_static_choice(NAME SHARED_TARGET ARCHIVE [DEPENDS ARCHIVE_OR_LIBRARY...])
# DEPENDS names what the archive itself needs after it on the link line (libpng: zlib, libm).

function(vantrixer_static_choice name shared archive)
  cmake_parse_arguments(PARSE_ARGV 3 choice "" "" DEPENDS)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>)
  string(MAKE_C_IDENTIFIER "VANTRIXER_ARCHIVE_${archive}" variable)
  find_library(${variable} NAMES ${archive})
  if(NOT ${variable} OR WIN32)
    target_link_libraries(${name} INTERFACE ${shared})
    return()
  endif()
  set(static $<BOOL:$<TARGET_PROPERTY:VANTRIXER_STATIC_LIBRARIES>>)
  target_link_libraries(${name} INTERFACE "$<IF:${static},${${variable}},${shared}>")
  foreach(dependency IN LISTS choice_DEPENDS)
    target_link_libraries(${name} INTERFACE "$<${static}:${dependency}>")
  endforeach()
endfunction()

# Whether a program can be linked as a static position-independent executable: no loader
# work at all at its start, and the address-space randomisation of a shared build.
include(CheckLinkerFlag)
check_linker_flag(CXX -static-pie VANTRIXER_HAS_STATIC_PIE)
# Such a program relocates itself as it starts; packed, its relocations take a few hundred
# bytes to read instead of 24 a word (GNU ld 2.38 and glibc 2.36 on).
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" VANTRIXER_HAS_PACKED_RELOCATIONS)
