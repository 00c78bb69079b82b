/*
 * Builds the window's message texts from file names, folders and outcomes, each as a new string
 * with no state kept between calls. A failure text passes its reason through sentence() and then
 * adds a second line saying what became of the output.
 */
#include "app/command_messages.h"

namespace vantrixer::app {
namespace {

std::string sentence(std::string text)
{
    // A reason that already ends in a full stop gains no second one, and an empty text stays
    // empty.
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

}  // namespace

std::string sv0WrittenText(const std::string& output)
{
    return "Convert to Vantrix file : " + output + " \n";
}

std::string sgmWrittenText(const std::string& output)
{
    return "Convert to VBA file : " + output + " \n";
}

std::string replaceQuestionText(const std::string& outputName, const std::string& folder)
{
    return outputName + " already exists in " + folder + ". Replace it?";
}

std::string notReplacedText(const std::string& outputName, const std::string& folder)
{
    return outputName + " in " + folder + " was left as it was.\nNothing was written.";
}

std::string readFailedText(const std::string& fileName, const Outcome& outcome)
{
    return sentence("Could not read " + fileName + ": " + outcome.reason()) + "\nNothing was written.";
}

std::string writeFailedText(const std::string& fileName, const Outcome& outcome)
{
    return sentence("Could not write " + fileName + ": " + outcome.reason()) +
           "\nAn earlier file of that name was left as it was.";
}

std::string warningsText(const std::vector<ConversionWarning>& warnings)
{
    std::string text;
    for (const ConversionWarning& warning : warnings) {
        // The break goes in front, once something has been added, so the texts "a" and "b" give
        // "a\nb" with no break at the end.
        if (!text.empty()) {
            text += '\n';
        }
        text += warning.text;
    }
    return text;
}

}  // namespace vantrixer::app
