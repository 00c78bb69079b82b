# The Debian package, made by CPack from what `cmake --install` puts in place: the programs,
# the man page, the desktop entry, the icons, the MIME types and the thumbnailer. The
# libraries the programs link are found by dpkg-shlibdeps, so that `apt install` brings Qt,
# zlib, libdeflate and libpng; Qt's platform plugins are named besides, as nothing links them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrixer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})  # the one version, as the programs show it
set(CPACK_PACKAGE_VENDOR "The Vantrixer developers")
set(CPACK_PACKAGE_CONTACT "The Vantrixer developers <vantrixer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts Game Boy Advance save states between VBA (.sgm) and Vantrix (.sv0)")
set(CPACK_PACKAGE_DESCRIPTION
  "Vantrixer carries a running Game Boy Advance game between two emulators: it turns a save state of the VBA emulator (.sgm) into one of the Vantrix handheld emulator (.sv0) and back. A small desktop window and the command line vantrixer-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
