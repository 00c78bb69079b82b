#pragma once

namespace vantrixer::app {

struct IconOrigin {
    int x;
    int y;
};

// Where a minimised window draws its icon: centred in the client area, odd spare pixels
// going to the right and below, negative when the area is smaller than the icon (the
// division rounds toward zero, as the window system's own code does).
constexpr IconOrigin minimisedIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight)
{
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

}  // namespace vantrixer::app
