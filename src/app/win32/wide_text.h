#pragma once

#include <string>
#include <string_view>

namespace vantrixer::app {

// Text is UTF-8 inside the program and UTF-16 at the Windows interface.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace vantrixer::app
