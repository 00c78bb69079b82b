/*
 * Turns the command line into either a save state to convert or a refusal text, never both.
 * readStartArguments picks the one file, then saveStateAt judges it by its suffix as it does a
 * dropped file.
 */
#include "app/qt/start_request.h"

#include "app/qt/qt_paths.h"
#include "app/start_arguments.h"

#include <QUrl>

#include <algorithm>

namespace vantrixer::app {

StartRequest startRequest(const QStringList& arguments)
{
    // Runs parallel to the arguments, so the index of the chosen text leads back to the original
    // QString.
    std::vector<std::string> texts;
    for (const QString& argument : arguments) {
        texts.push_back(nameFromQt(argument));
    }
    const StartArguments read = readStartArguments(texts);
    if (!read.file) {
        return {std::nullopt, read.refusal};
    }
    // Some launchers hand over a file: URL rather than a path.
    const QString given = arguments.at(static_cast<qsizetype>(
        std::find(texts.begin(), texts.end(), *read.file) - texts.begin()));
    // A plain path such as "/home/game.sgm" has no scheme, so it is not a local-file URL and is
    // used as given.
    const QUrl url(given);
    std::optional<DroppedSaveState> file = saveStateAt(url.isLocalFile() ? url.toLocalFile() : given);
    if (!file) {
        return {std::nullopt, notASaveStateText(*read.file)};
    }
    return {std::move(file), {}};
}

}  // namespace vantrixer::app
