#pragma once

#include "app/platform.h"

#include <optional>

class QMimeData;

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

}  // namespace vantrixer::app
