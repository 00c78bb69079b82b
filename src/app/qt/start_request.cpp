#include "app/qt/start_request.h"

#include "app/qt/qt_paths.h"

#include <QUrl>

namespace vantrixer::app {
namespace {

constexpr const char* usageText = "Usage: vantrixer [FILE.sgm | FILE.sv0]";

std::string quoted(const QString& argument)
{
    return "\"" + nameFromQt(argument) + "\"";
}

}  // namespace

StartRequest startRequest(const QStringList& arguments)
{
    QStringList files;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(u'-')) {
            return {std::nullopt, "Unknown option " + quoted(argument) + ".\n\n" + usageText};
        } else {
            files.append(argument);
        }
    }
    if (files.isEmpty()) {
        return {};
    }
    if (files.size() > 1) {
        return {std::nullopt, "Vantrixer opens one save state at a time, but was given " +
                                  std::to_string(files.size()) + " files. Nothing was converted.\n\n" + usageText};
    }
    // Some launchers hand over a file: URL rather than a path.
    const QUrl url(files.front());
    std::optional<DroppedSaveState> file = saveStateAt(url.isLocalFile() ? url.toLocalFile() : files.front());
    if (!file) {
        return {std::nullopt, quoted(files.front()) +
                                  " is neither a VBA save state (.sgm) nor a Vantrix save state (.sv0), so it was "
                                  "not converted."};
    }
    return {std::move(file), {}};
}

}  // namespace vantrixer::app
