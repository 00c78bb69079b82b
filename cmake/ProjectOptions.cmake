# Compiler settings shared by every target of the project, carried by an INTERFACE
# target so that nothing is set globally.
add_library(vantrixer_options INTERFACE)
add_library(Vantrixer::options ALIAS vantrixer_options)
target_compile_features(vantrixer_options INTERFACE cxx_std_20)
target_compile_options(vantrixer_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 warns -Wrestrict inside libstdc++'s own std::string concatenation once it inlines it
# (optimised builds only): a false positive of that compiler, pointing at no code of ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vantrixer_options INTERFACE -Wno-restrict)
endif()

if(VANTRIXER_SANITIZE)
  target_compile_options(vantrixer_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(vantrixer_options INTERFACE -fsanitize=address,undefined)
endif()

if(MINGW)
  # Windows programs that run without DLLs beside them: the C++ runtime, winpthreads and
  # zlib are linked in. Windows 7 is the oldest system the calls used exist on.
  target_link_options(vantrixer_options INTERFACE -static)
  target_compile_definitions(vantrixer_options INTERFACE _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
endif()
