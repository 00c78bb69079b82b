#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantrixer {

// File names are UTF-8 text inside the program, whatever the system. Windows keeps them in
// UTF-16, and std::filesystem converts between the two correctly only through char8_t
// (plain char means the local code page there), so every name crosses here.
inline std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// A name for messages: UTF-8, with the system's own separator between folders ("\\" on
// Windows, also where the user typed "/"), as its other programs show names.
inline std::string utf8Name(const std::filesystem::path& path)
{
    std::filesystem::path shown = path;
    shown.make_preferred();
    const std::u8string text = shown.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace vantrixer
