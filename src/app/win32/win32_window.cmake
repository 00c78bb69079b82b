# The window on the Windows user interface (included from src/app/CMakeLists.txt). The
# dialogs, pictures and version record are resources compiled by windres.
set(vantrixer_win32_dir ${CMAKE_CURRENT_SOURCE_DIR}/win32)

add_library(vantrixer_app STATIC
  win32/converter_dialog.cpp
  win32/wide_text.cpp
  win32/win32_platform.cpp
)
target_link_libraries(vantrixer_app PUBLIC vantrixer_app_commands comdlg32 shell32 gdi32 user32)

add_executable(vantrixer WIN32 win32/main.cpp win32/vantrixer.rc)
target_link_libraries(vantrixer PRIVATE vantrixer_app vantrixer_version)
# The resource compiler finds the pictures in resources/ and the numbers in resource_ids.h.
target_include_directories(vantrixer PRIVATE ${PROJECT_SOURCE_DIR}/resources ${vantrixer_win32_dir})
set_source_files_properties(win32/vantrixer.rc PROPERTIES OBJECT_DEPENDS
  "${PROJECT_SOURCE_DIR}/resources/icon128.ico;${PROJECT_SOURCE_DIR}/resources/icon132.ico;${PROJECT_SOURCE_DIR}/resources/bitmap131.bmp;${vantrixer_manifest_file};${vantrixer_win32_dir}/resource_ids.h")
install(TARGETS vantrixer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
