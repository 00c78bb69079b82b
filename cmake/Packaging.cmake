# The Debian package, made by CPack from what `cmake --install` puts in place: the programs,
# the man pages, the copyright file and the changelog, the desktop entry, the icons, the
# MIME types and the thumbnailer. The libraries the programs link are found by
# dpkg-shlibdeps, so that `apt install` brings Qt, zlib, libdeflate and libpng; Qt's
# platform plugins are named besides, as nothing links them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrixer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})  # the one version, as the programs show it
set(CPACK_PACKAGE_VENDOR "The Vantrixer developers")
set(CPACK_PACKAGE_CONTACT "${VANTRIXER_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts Game Boy Advance save states between VBA (.sgm) and Vantrix (.sv0)")
# Lines of fewer than 80 characters, as a package description's are.
set(CPACK_PACKAGE_DESCRIPTION [[
Vantrixer carries a running Game Boy Advance game between two emulators:
it turns a save state of the VBA emulator (.sgm) into one of the Vantrix
handheld emulator (.sv0) and back. A small desktop window, the command
line vantrixer-cli and a thumbnailer that shows each save state's picture
in file managers.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Files and folders with the owners and modes a package must give them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
