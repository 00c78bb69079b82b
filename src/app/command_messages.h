#pragma once

#include "state/outcome.h"
#include "convert/conversion.h"

#include <string>
#include <vector>

namespace vantrixer::app {

// What the window tells the user. The first six are the program's fixed texts, kept byte
// for byte (the trailing space and line break included).
inline constexpr const char* selectCartridgeText = "Now, select cartridge(ROM) file ";
inline constexpr const char* noCartridgeText = "No input ROM file..";
// The buttons, named by the message that sends the user to the other one.
inline constexpr const char* sgmToSv0ButtonText = "Load .sgm and convert into .sv0";
inline constexpr const char* sv0ToSgmButtonText = "Load .sv0 and convert into .sgm";

// "Convert to Vantrix file : %s \n" and "Convert to VBA file : %s \n": the output's name,
// or its whole path when it is not in the folder of the file the user chose.
std::string sv0WrittenText(const std::string& output);
std::string sgmWrittenText(const std::string& output);

// "game1.sgm already exists in /home/me/roms. Replace it?", and what No leads to.
std::string replaceQuestionText(const std::string& outputName, const std::string& folder);
std::string notReplacedText(const std::string& outputName, const std::string& folder);

// "Could not read game1.sgm: the file is empty." The reason comes from the library.
std::string readFailedText(const std::string& fileName, const Outcome& outcome);
std::string writeFailedText(const std::string& fileName, const Outcome& outcome);

// The library's warning texts, one per line, for a single message box.
std::string warningsText(const std::vector<ConversionWarning>& warnings);

// The window cannot give the state its memory areas, so no conversion could run.
inline constexpr const char* noMemoryAreasText =
    "Vantrixer cannot start: there is not enough memory for the emulated console's memory.";

}  // namespace vantrixer::app
