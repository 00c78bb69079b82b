#pragma once

#include "app/qt/dialog_template.h"

#include <QIcon>

namespace vantrixer::app {

// The program's pictures, compiled in: icon 128 (the program's own, also the window icon),
// icon 132 (the VBA handheld) and bitmap 131 (the Vantrix banner), each at every size drawn.
QIcon pictureIcon(Picture picture);

}  // namespace vantrixer::app
