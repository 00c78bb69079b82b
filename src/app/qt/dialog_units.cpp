#include "app/qt/dialog_units.h"

#include <QFontMetrics>

namespace vantrixer::app {
namespace {

// value * numerator / denominator, rounded to the nearest integer, halves away from zero.
int scaled(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(int averageCharWidth, int charHeight)
    : averageCharWidth_(averageCharWidth), charHeight_(charHeight)
{
}

DialogUnits DialogUnits::of(const QFont& font)
{
    const QFontMetrics metrics(font);
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int lettersWidth = metrics.horizontalAdvance(letters);
    return DialogUnits((lettersWidth / 26 + 1) / 2, metrics.height());
}

int DialogUnits::toPixelsX(int units) const
{
    return scaled(units, averageCharWidth_, 4);
}

int DialogUnits::toPixelsY(int units) const
{
    return scaled(units, charHeight_, 8);
}

QRect DialogUnits::toPixels(const DialogRect& rect) const
{
    // Edges rather than sizes, so that controls that touch in the template still touch.
    const int left = toPixelsX(rect.x);
    const int top = toPixelsY(rect.y);
    return {left, top, toPixelsX(rect.x + rect.width) - left, toPixelsY(rect.y + rect.height) - top};
}

QSize DialogUnits::toPixels(int width, int height) const
{
    return {toPixelsX(width), toPixelsY(height)};
}

}  // namespace vantrixer::app
