/*
 * Sorts a local file by its suffix into one of the two conversions and splits its path into folder
 * and name. A drop must first be a single local URL; then it takes the same path as a file named
 * directly. The file need not exist.
 */
#include "app/qt/dropped_file.h"

#include "app/qt/qt_paths.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace vantrixer::app {

std::optional<DroppedSaveState> droppedSaveState(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    return saveStateAt(urls.front().toLocalFile());
}

std::optional<DroppedSaveState> saveStateAt(const QString& localPath)
{
    const QFileInfo file(localPath);
    // Only what follows the last dot counts: "game.sgm.bak" gives "bak" and is turned down.
    const QString suffix = file.suffix().toLower();
    DroppedSaveState::Kind kind;
    if (suffix == u"sgm") {
        kind = DroppedSaveState::Kind::sgm;
    } else if (suffix == u"sv0") {
        kind = DroppedSaveState::Kind::sv0;
    } else {
        return std::nullopt;
    }
    return DroppedSaveState{kind, ChosenFile{pathFromQt(file.absolutePath()), nameFromQt(file.fileName())}};
}

}  // namespace vantrixer::app
