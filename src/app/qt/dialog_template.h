#pragma once

#include "app/qt/dialog_units.h"

#include <span>
#include <vector>

class QDialog;
class QWidget;

namespace vantrixer::app {

enum class ControlKind { pushButton, defaultPushButton, text, groupBox, picture };
enum class Picture { none, icon128, icon132, bitmap131 };

inline constexpr int noControlId = 0;
inline constexpr int okButtonId = 1;  // closes the dialog as accepted

struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text;  // buttons and texts; empty for the rest
    Picture picture;
    DialogRect rect;
    bool tabStop = false;
    bool sunkenBorder = false;  // pictures
    bool wraps = false;         // texts
};

// A dialog as data: its caption, the size of its font in points, its client size and its
// controls in creation order (which is also the tab order and the drawing order).
struct DialogTemplate {
    int id;
    const char* caption;
    int fontPointSize;
    int width;
    int height;
    std::span<const ControlTemplate> controls;
};

// The property that carries a control's id, as the templates give it.
inline constexpr const char* controlIdProperty = "controlId";

// Gives `dialog` the template's caption, font and fixed size and creates its controls in
// order, placed from the dialog units of the dialog's font. Returns them in that order.
std::vector<QWidget*> buildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate);

}  // namespace vantrixer::app
