# Installs the build into a scratch prefix and checks that the desktop program arrives whole:
#   cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/vantrixer
  bin/vantrixer-cli
  share/applications/vantrixer.desktop
  share/mime/packages/vantrixer.xml
  share/icons/hicolor/scalable/apps/vantrixer.svg
  share/man/man1/vantrixer.1.gz
  share/doc/vantrixer/copyright
  share/doc/vantrixer/changelog.gz
)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/vantrixer.png)
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The desktop entry starts the installed program with the file it is asked to open, names
# the installed icon and the two save-state types.
file(STRINGS "${PREFIX}/share/applications/vantrixer.desktop" entry)
foreach(line "Type=Application" "Exec=vantrixer %f" "Icon=vantrixer"
             "MimeType=application/x-vba-save-state;application/x-vantrix-save-state;")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
find_program(desktop_file_validate desktop-file-validate REQUIRED)
execute_process(COMMAND "${desktop_file_validate}" "${PREFIX}/share/applications/vantrixer.desktop"
  RESULT_VARIABLE result OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
if(NOT result EQUAL 0 OR NOT complaints STREQUAL "")
  message(FATAL_ERROR "the desktop entry is not valid: ${complaints}")
endif()

# The install taught the prefix's MIME database the extensions, and its desktop database
# that Vantrixer opens both types.
find_program(update_mime_database update-mime-database REQUIRED)
find_program(update_desktop_database update-desktop-database REQUIRED)
file(READ "${PREFIX}/share/mime/globs2" globs)
foreach(glob "application/x-vba-save-state:*.sgm" "application/x-vantrix-save-state:*.sv0")
  string(FIND "${globs}" ":${glob}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the MIME database lacks ${glob}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/mimeinfo.cache" associations)
foreach(type application/x-vba-save-state application/x-vantrix-save-state)
  if(NOT "${type}=vantrixer.desktop;" IN_LIST associations)
    message(FATAL_ERROR "the desktop database does not open ${type} with Vantrixer")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
