#include "app/qt/qt_paths.h"

#include <QFile>

namespace vantrixer::app {

std::filesystem::path pathFromQt(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::string nameFromQt(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

QString qtFromPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString qtFromText(const std::string& text)
{
    // File names inside texts are in the system's file-name encoding too.
    return QFile::decodeName(QByteArray::fromStdString(text));
}

}  // namespace vantrixer::app
