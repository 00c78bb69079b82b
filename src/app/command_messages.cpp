#include "app/command_messages.h"

namespace vantrixer::app {
namespace {

std::string sentence(std::string text)
{
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

}  // namespace

std::string sv0WrittenText(const std::string& outputName)
{
    return "Convert to Vantrix file : " + outputName + " \n";
}

std::string sgmWrittenText(const std::string& outputName)
{
    return "Convert to VBA file : " + outputName + " \n";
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

std::string nameTooShortText(const std::string& chosenName, std::size_t charactersNeeded)
{
    return "The name \"" + chosenName + "\" is too short to be converted: the output is named after it, "
           "which needs a name of at least " + std::to_string(charactersNeeded) + " characters.";
}

std::string warningsText(const std::vector<ConversionWarning>& warnings)
{
    std::string text;
    for (const ConversionWarning& warning : warnings) {
        if (!text.empty()) {
            text += '\n';
        }
        text += warning.text;
    }
    return text;
}

}  // namespace vantrixer::app
