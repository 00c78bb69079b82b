#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace vantrixer::app {

// File names cross between Qt and the library in the encoding the system uses for them.
std::filesystem::path pathFromQt(const QString& path);
std::string nameFromQt(const QString& name);
QString qtFromPath(const std::filesystem::path& path);
QString qtFromText(const std::string& text);

}  // namespace vantrixer::app
