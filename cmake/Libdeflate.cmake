# libdeflate (Debian: libdeflate-dev) as the imported target Libdeflate::Libdeflate. Debian's
# package has a pkg-config file but no CMake package, and a cross build may have neither, so
# the header and the library are looked for directly.
find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
find_library(LIBDEFLATE_LIBRARY NAMES deflate libdeflate)
if(NOT LIBDEFLATE_INCLUDE_DIR OR NOT LIBDEFLATE_LIBRARY)
  message(FATAL_ERROR "libdeflate not found: install libdeflate-dev (or set LIBDEFLATE_LIBRARY and LIBDEFLATE_INCLUDE_DIR)")
endif()
add_library(Libdeflate::Libdeflate UNKNOWN IMPORTED)
set_target_properties(Libdeflate::Libdeflate PROPERTIES
  IMPORTED_LOCATION "${LIBDEFLATE_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LIBDEFLATE_INCLUDE_DIR}")
