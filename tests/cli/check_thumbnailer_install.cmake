# Installs the build into a scratch prefix and checks that file managers find the
# thumbnailer: the program, and its entry naming the program and both save-state types;
# and that the command line's man page and shell completions come along.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P check_thumbnailer_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(file bin/vantrixer-thumbnailer share/thumbnailers/vantrixer.thumbnailer share/man/man1/vantrixer-cli.1.gz
             share/man/man1/vantrixer-thumbnailer.1.gz
             share/bash-completion/completions/vantrixer-cli share/zsh/vendor-completions/_vantrixer-cli
             share/fish/vendor_completions.d/vantrixer-cli.fish)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The man page names the version the programs show.
execute_process(COMMAND gzip -dc "${PREFIX}/share/man/man1/vantrixer-cli.1.gz" OUTPUT_VARIABLE man
                RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "the man page does not unpack")
endif()
string(REGEX MATCH "^\\.TH VANTRIXER-CLI 1 \"[^\"]*\" \"Vantrixer ([0-9.]+)\"" header "${man}")
execute_process(COMMAND "${PREFIX}/bin/vantrixer-cli" --version OUTPUT_VARIABLE shown)
if(NOT shown STREQUAL "vantrixer-cli ${CMAKE_MATCH_1}\n")
  message(FATAL_ERROR "the man page's version (${CMAKE_MATCH_1}) is not the program's: ${shown}")
endif()

# Searched in the text, not as a CMake list: the MimeType line holds semicolons.
file(READ "${PREFIX}/share/thumbnailers/vantrixer.thumbnailer" entry)
foreach(line "[Thumbnailer Entry]" "TryExec=vantrixer-thumbnailer" "Exec=vantrixer-thumbnailer -s %s %i %o")
  string(FIND "\n${entry}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the thumbnailer entry lacks the line ${line}")
  endif()
endforeach()
string(REGEX MATCH "\nMimeType=([^\n]*)\n" found "\n${entry}")
string(REPLACE ";" " " types " ${CMAKE_MATCH_1}")
foreach(type application/x-vba-save-state application/x-vantrix-save-state)
  string(FIND "${types}" " ${type} " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the thumbnailer entry does not name ${type}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
