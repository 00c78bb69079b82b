#pragma once

#include "app/qt/dialog_template.h"

namespace vantrixer::app {

inline constexpr int sgmToSv0ButtonId = 1000;
inline constexpr int sv0ToSgmButtonId = 1001;

extern const DialogTemplate mainWindowTemplate;  // dialog 102
extern const DialogTemplate aboutBoxTemplate;    // dialog 100

// The text of the window's About entry (string 101).
inline constexpr const char* aboutEntryText = "&About Vantrixer...";

}  // namespace vantrixer::app
