#pragma once

#include "app/qt/dropped_file.h"

#include <QStringList>

#include <optional>
#include <string>

namespace vantrixer::app {

// What the command line asks of the window as it opens: a save state to convert, as if it
// had been dropped on the window (what a file manager's "Open with" does), or a refusal to
// tell the user before the window opens as usual. Neither for no arguments.
struct StartRequest {
    std::optional<DroppedSaveState> file;
    std::string refusal;
};

// `arguments` without the program's name and without the toolkit's own options. "--" ends
// the options, so that a file whose name begins with a dash can be named.
StartRequest startRequest(const QStringList& arguments);

}  // namespace vantrixer::app
