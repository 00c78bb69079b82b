// The window is laid out twice: in vantrixer.rc for Windows and in the Qt dialog table.
// Read the resource script as the resource compiler would and hold the two together:
// every control's kind, id, text, picture, place and size, in order, and each dialog's
// caption, font size and size.
#include "app/qt/dialog_templates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantrixer::app {
namespace {

// A file that cannot be opened reads as an empty string. The tests then fail on what they miss in
// the text, for instance with the dialog not found in the script.
std::string fileText(const char* name)
{
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stripping the carriage return as well lets files with Windows line ends parse the same on any
// platform.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    // Blank text has to be caught here, because substr would throw if it were given npos as its
    // start.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The #define lines of the headers the script includes; IDOK comes from the system's.
std::map<std::string, std::string> macros()
{
    std::map<std::string, std::string> defined{{"IDOK", "1"}};
    for (const char* header : {VANTRIXER_RESOURCE_IDS, VANTRIXER_VERSION_HEADER}) {
        std::istringstream lines(fileText(header));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string directive;
            std::string name;
            if (words >> directive >> name && directive == "#define") {
                std::string value;
                std::getline(words, value);
                // The value is the whole rest of the line, so a quoted text keeps its inner
                // spaces. A name without a value maps to an empty string, and a later definition
                // replaces an earlier one.
                defined[name] = trimmed(value);
            }
        }
    }
    return defined;
}

// A script's line split at the commas outside quotes.
std::vector<std::string> fields(const std::string& text)
{
    // Starting with one empty part keeps parts.back() valid, and means that empty text yields one
    // empty field rather than none.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            // The quotes stay in the field for Script::text to remove. A doubled quote flips the
            // flag twice and so leaves it unchanged: "a, b",7 splits into "a, b" and 7.
            quoted = !quoted;
        }
        if (c == ',' && !quoted) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    for (std::string& part : parts) {
        part = trimmed(part);
    }
    return parts;
}

struct Script {
    std::map<std::string, std::string> defined = macros();

    std::string expanded(std::string token) const
    {
        // Follows a macro that names another macro until the token is no longer a defined name.
        // Only a token that is a name as a whole is replaced, and the definitions must not lead
        // back to themselves, or the loop would not end.
        for (auto found = defined.find(token); found != defined.end(); found = defined.find(token)) {
            token = found->second;
        }
        return token;
    }
    int number(const std::string& token) const
    {
        std::string value = expanded(token);
        // A macro's value may be parenthesised: (-1) becomes -1 before stoi, which throws on a
        // leading parenthesis.
        if (value.starts_with('(') && value.ends_with(')')) {
            value = value.substr(1, value.size() - 2);
        }
        return std::stoi(value);
    }
    std::string text(const std::string& token) const
    {
        const std::string value = expanded(token);
        // This expectation does not stop the function, so the loop below must also cope with a
        // malformed value. Writing its bound as i + 1 < size() avoids the wrap that size() - 1
        // would have on an empty string.
        EXPECT_TRUE(value.size() >= 2 && value.front() == '"' && value.back() == '"') << token;
        std::string unquoted;
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            unquoted += value[i];
            // For "a""b" the loop takes a, takes the first inner quote and skips the second, then
            // takes b, giving a"b.
            if (value[i] == '"') {
                ++i;  // "" stands for one quote
            }
        }
        return unquoted;
    }
};

// control() fills this by position, so the order of the fields must match its return statements.
struct Control {
    ControlKind kind;
    int id;
    std::string text;
    int picture;  // the resource number of an icon or bitmap, 0 for none
    DialogRect rect;
    bool tabStop;
    bool sunkenBorder;
};

struct Dialog {
    int id = 0;
    std::string caption;
    int fontPointSize = 0;
    int width = 0;
    int height = 0;
    std::vector<Control> controls;
};

// Compares whole words separated by spaces, so a style that is merely the beginning of a longer
// name does not count.
bool hasStyle(const std::string& styles, const std::string& style)
{
    std::istringstream words(styles);
    for (std::string word; words >> word;) {
        if (word == style) {
            return true;
        }
    }
    return false;
}

// The statements of a control, as the resource compiler takes them: buttons are tab stops
// unless NOT WS_TABSTOP says otherwise, static controls are not.
Control control(const Script& script, const std::string& keyword, const std::vector<std::string>& f)
{
    // The rectangle starts at field 2 in the short statements, but at field 4 in CONTROL, where
    // the class and the styles come first. A missing field makes at() throw, which fails the test.
    const auto rectAt = [&](std::size_t at) {
        return DialogRect{script.number(f.at(at)), script.number(f.at(at + 1)), script.number(f.at(at + 2)),
                          script.number(f.at(at + 3))};
    };
    // The script's -1 is turned into the table's own marker for a control without an id, so that
    // the two compare equal.
    const int id = script.number(f.at(1)) == -1 ? noControlId : script.number(f.at(1));
    if (keyword == "PUSHBUTTON" || keyword == "DEFPUSHBUTTON") {
        // Fields 0 to 5 are the text, the id and the rectangle; the styles are an optional
        // seventh.
        const std::string styles = f.size() > 6 ? f[6] : "";
        return {keyword == "PUSHBUTTON" ? ControlKind::pushButton : ControlKind::defaultPushButton, id,
                script.text(f[0]), 0, rectAt(2), styles.find("NOT WS_TABSTOP") == std::string::npos, false};
    }
    if (keyword == "LTEXT" || keyword == "GROUPBOX") {
        return {keyword == "LTEXT" ? ControlKind::text : ControlKind::groupBox, id, script.text(f[0]), 0, rectAt(2),
                false, false};
    }
    if (keyword == "ICON") {
        return {ControlKind::picture, id, "", script.number(f[0]), rectAt(2), false, false};
    }
    // Any keyword not handled above ends up here, so an unfamiliar statement fails the test
    // instead of being passed over.
    EXPECT_EQ(keyword, "CONTROL");
    EXPECT_EQ(script.text(f.at(2)), "Static");
    const std::string styles = f.at(3);
    EXPECT_TRUE(hasStyle(styles, "SS_BITMAP")) << styles;
    return {ControlKind::picture, id, "", script.number(f[0]), rectAt(4), false, hasStyle(styles, "SS_SUNKEN")};
}

// Skips lines until the header of the named dialog, then reads one statement per line up to END.
// If the header or the END is never reached, the result is empty.
std::optional<Dialog> dialogInScript(const std::string& name)
{
    const Script script;
    std::istringstream lines(fileText(VANTRIXER_RC_FILE));
    Dialog dialog;
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        line = trimmed(line.substr(0, line.find("//")));
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        std::string rest;
        std::getline(words, rest);
        if (!found) {
            std::string type;
            std::istringstream header(rest);
            // The name is compared as written, before macro expansion, so the header must use the
            // macro's name and not its number.
            if (keyword == name && header >> type && type == "DIALOGEX") {
                std::string numbers;
                std::getline(header, numbers);
                const auto f = fields(numbers);
                dialog.id = script.number(name);
                // Fields 0 and 1 are the dialog's position, which is not compared.
                dialog.width = script.number(f.at(2));
                dialog.height = script.number(f.at(3));
                found = true;
            }
            continue;
        }
        const auto f = fields(rest);
        if (keyword == "CAPTION") {
            dialog.caption = script.text(f.at(0));
        } else if (keyword == "FONT") {
            dialog.fontPointSize = script.number(f.at(0));
        } else if (keyword == "END") {
            return dialog;
        } else if (!keyword.empty() && keyword != "STYLE" && keyword != "EXSTYLE" && keyword != "BEGIN") {
            // Controls are kept in script order, because the test pairs them with the table by
            // index.
            dialog.controls.push_back(control(script, keyword, f));
        }
    }
    return std::nullopt;
}

int pictureNumber(Picture picture)
{
    switch (picture) {
    case Picture::none: return 0;
    case Picture::icon128: return 128;
    case Picture::icon132: return 132;
    case Picture::bitmap131: return 131;
    }
    // Reached only by a value outside the cases above; -1 then matches no resource number, so the
    // comparison fails.
    return -1;
}

struct Case {
    const char* name;
    const DialogTemplate& table;
};

class DialogResources : public ::testing::TestWithParam<Case> {};

TEST_P(DialogResources, TheScriptAndTheQtTableDescribeTheSameDialog)
{
    const DialogTemplate& table = GetParam().table;
    const auto script = dialogInScript(GetParam().name);
    // Must be an ASSERT, since the optional is dereferenced below.
    ASSERT_TRUE(script) << GetParam().name << " is not in " << VANTRIXER_RC_FILE;
    EXPECT_EQ(script->id, table.id);
    EXPECT_EQ(script->caption, table.caption);
    EXPECT_EQ(script->fontPointSize, table.fontPointSize);
    EXPECT_EQ(script->width, table.width);
    EXPECT_EQ(script->height, table.height);
    // Stops on a mismatch, because the loop indexes both lists by the table's size.
    ASSERT_EQ(script->controls.size(), table.controls.size());
    // A Windows static text always wraps; the Qt table marks only the one laid out on two
    // lines, so wrapping is not compared.
    for (std::size_t i = 0; i < table.controls.size(); ++i) {
        const Control& rc = script->controls[i];
        const ControlTemplate& qt = table.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + qt.text + "\"");
        EXPECT_EQ(rc.kind, qt.kind);
        EXPECT_EQ(rc.id, qt.id);
        EXPECT_EQ(rc.text, qt.text);
        EXPECT_EQ(rc.picture, pictureNumber(qt.picture));
        EXPECT_EQ(rc.rect.x, qt.rect.x);
        EXPECT_EQ(rc.rect.y, qt.rect.y);
        EXPECT_EQ(rc.rect.width, qt.rect.width);
        EXPECT_EQ(rc.rect.height, qt.rect.height);
        EXPECT_EQ(rc.tabStop, qt.tabStop);
        EXPECT_EQ(rc.sunkenBorder, qt.sunkenBorder);
    }
}

// The generator drops the 17 characters of VANTRIXER_DIALOG_, leaving MAIN and ABOUT as the test
// names.
INSTANTIATE_TEST_SUITE_P(Both, DialogResources,
                         ::testing::Values(Case{"VANTRIXER_DIALOG_MAIN", mainWindowTemplate},
                                           Case{"VANTRIXER_DIALOG_ABOUT", aboutBoxTemplate}),
                         [](const auto& info) { return std::string(info.param.name).substr(17); });

TEST(DialogResourcesStrings, TheAboutEntryIsTheSameText)
{
    const Script script;
    const std::string rc = fileText(VANTRIXER_RC_FILE);
    // Including the space and the opening quote in the search passes over mentions of the name
    // that no text follows.
    const auto at = rc.find("VANTRIXER_STRING_ABOUT_ENTRY \"");
    ASSERT_NE(at, std::string::npos);
    const auto start = rc.find('"', at);
    // Both quotes are kept because Script::text expects them: with quotes at 10 and 20 the length
    // is 11. The text ends at the next quote, so the entry cannot contain a doubled one.
    EXPECT_EQ(script.text(rc.substr(start, rc.find('"', start + 1) - start + 1)), aboutEntryText);
}

}  // namespace
}  // namespace vantrixer::app
