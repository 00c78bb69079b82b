#pragma once

#include "app/platform.h"

#include <optional>

class QMimeData;
class QString;

namespace vantrixer::app {

// A save state dropped on the window, and the conversion its kind calls for.
struct DroppedSaveState {
    enum class Kind { sgm, sv0 };
    Kind kind;
    ChosenFile file;
};

// One local file whose name ends in ".sgm" or ".sv0" (in any case); nothing for anything
// else, several files included, so that a drop never starts a conversion nobody meant.
std::optional<DroppedSaveState> droppedSaveState(const QMimeData& data);

// The same for a file named by its path, relative to the current folder or absolute.
std::optional<DroppedSaveState> saveStateAt(const QString& localPath);

}  // namespace vantrixer::app
