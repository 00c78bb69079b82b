# What a cross build for Windows cannot take from the host's packages the way a native build
# does: GoogleTest is compiled from Debian's sources with the cross compiler, and the
# header-only nlohmann-json is taken from the host's headers. Both are handed to the usual
# find_package calls through CMake's package redirects, so those stay as they are.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(VANTRIXER_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(VANTRIXER_BUILD_TESTS)
  add_subdirectory(${VANTRIXER_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest names its targets GTest::gtest and GTest::gtest_main itself.
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake "# built from source above\n")
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake
       "set(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT FALSE)\n")
endif()

# Only the headers' own folder is put on the include path: /usr/include as a whole holds
# the host's C library, which must not be mixed into a Windows build.
set(vantrixer_json_include ${CMAKE_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${vantrixer_json_include})
file(CREATE_LINK /usr/include/nlohmann ${vantrixer_json_include}/nlohmann SYMBOLIC)
add_library(vantrixer_cross_json INTERFACE IMPORTED GLOBAL)
set_target_properties(vantrixer_cross_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${vantrixer_json_include})
add_library(nlohmann_json::nlohmann_json ALIAS vantrixer_cross_json)
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config.cmake "# host headers, above\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config-version.cmake
     "set(PACKAGE_VERSION 3.11.2)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
