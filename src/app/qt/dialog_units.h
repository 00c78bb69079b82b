#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace vantrixer::app {

// A rectangle of a dialog template, in dialog units.
struct DialogRect {
    int x;
    int y;
    int width;
    int height;
};

// Dialog units tie a layout to its font: one unit across is a quarter of the font's average
// character width, one unit down an eighth of its height. A template laid out in them keeps
// its proportions at any font size.
class DialogUnits {
public:
    DialogUnits(int averageCharWidth, int charHeight);
    // The average width is taken over the 52 Latin letters, rounded to the nearest pixel.
    static DialogUnits of(const QFont& font);

    int averageCharWidth() const { return averageCharWidth_; }
    int charHeight() const { return charHeight_; }

    // Rounded to the nearest pixel, halves away from zero. A rectangle's edges are rounded,
    // not its size.
    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(const DialogRect& rect) const;
    QSize toPixels(int width, int height) const;

private:
    int averageCharWidth_;
    int charHeight_;
};

}  // namespace vantrixer::app
