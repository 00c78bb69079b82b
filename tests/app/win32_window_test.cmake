# The Windows window, driven under wine on Xvfb (included from tests/app/CMakeLists.txt).
add_executable(window-probe win32/window_probe.cpp)
target_link_options(window-probe PRIVATE -municode)
target_link_libraries(window-probe PRIVATE vantrixer_options user32)

add_executable(make-fixtures win32/make_fixtures.cpp)
target_link_options(make-fixtures PRIVATE -municode)
target_link_libraries(make-fixtures PRIVATE vantrixer_cli_fixtures)

add_test(NAME app_window_win32
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32/window_test.sh
          $<TARGET_FILE:vantrixer> $<TARGET_FILE:vantrixer-cli> $<TARGET_FILE:window-probe>
          $<TARGET_FILE:make-fixtures>)
set_tests_properties(app_window_win32 PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
