/*
 * Lays out the main window and the About box as constant tables, which buildDialog turns into
 * widgets. The order of the rows matters, since it sets the creation, tab and drawing order. The
 * exported templates only view the arrays, whose static storage keeps those views valid for the
 * whole run.
 */
#include "app/qt/dialog_templates.h"

#include "app/command_messages.h"
#include "vantrixer_version.h"

#include <array>

namespace vantrixer::app {
namespace {

using K = ControlKind;
using P = Picture;

// The length must match the rows: a missing row would leave a zeroed entry, a push button with
// null text. The flags after a rectangle are tabStop, sunkenBorder and wraps. Of the two default
// buttons, buildDialog makes the first one the dialog's default.
constexpr std::array<ControlTemplate, 17> mainWindowControls{{
    {K::pushButton, okButtonId, "Exit", P::none, {25, 160, 110, 19}},
    {K::defaultPushButton, sgmToSv0ButtonId, sgmToSv0ButtonText, P::none, {10, 45, 120, 20}, true},
    {K::defaultPushButton, sv0ToSgmButtonId, sv0ToSgmButtonText, P::none, {10, 115, 120, 20}, true},
    {K::text, noControlId, "Vantrix Converter (Beta)", P::none, {25, 5, 91, 8}},
    // towards .sv0: VBA, an arrow, Vantrix
    {K::groupBox, noControlId, "", P::none, {5, 25, 130, 70}},
    {K::picture, noControlId, "", P::bitmap131, {40, 30, 38, 10}, false, true},
    {K::picture, noControlId, "", P::icon132, {10, 25, 16, 16}},
    {K::text, noControlId, "-->", P::none, {30, 30, 9, 8}},
    // towards .sgm: Vantrix, an arrow, VBA
    {K::groupBox, noControlId, "", P::none, {5, 95, 130, 60}},
    {K::picture, noControlId, "", P::bitmap131, {10, 100, 38, 10}, false, true},
    {K::picture, noControlId, "", P::icon132, {60, 95, 16, 16}},
    {K::text, noControlId, "-->", P::none, {50, 100, 9, 8}},
    {K::picture, noControlId, "", P::icon128, {5, 5, 16, 16}},
    {K::text, noControlId, "1. Select VBA save file(*.sgm).", P::none, {10, 65, 99, 8}},
    {K::text, noControlId, "2. Copy .sv0 file to Vantrix 'SaveData' folder", P::none, {10, 75, 113, 15}, false,
     false, true},
    {K::text, noControlId, "1. Select Vantrix save file(*.sv0).", P::none, {10, 135, 120, 8}},
    {K::text, noControlId, "2. Select ROM file (*.gba).", P::none, {10, 145, 84, 8}},
}};

// The text ends at 40 + 119 = 159 and the button starts at 178, which leaves 19 units for the text
// to grow into.
constexpr std::array<ControlTemplate, 3> aboutBoxControls{{
    {K::picture, noControlId, "", P::icon128, {11, 17, 20, 20}},
    {K::text, noControlId, VANTRIXER_ABOUT_TEXT, P::none, {40, 10, 119, 8}},
    {K::defaultPushButton, okButtonId, "OK", P::none, {178, 7, 50, 14}, true},
}};

}  // namespace

const DialogTemplate mainWindowTemplate{102, "Vantrixer", 10, 139, 185, mainWindowControls};
const DialogTemplate aboutBoxTemplate{100, "About Vantrixer", 8, 235, 55, aboutBoxControls};

}  // namespace vantrixer::app
