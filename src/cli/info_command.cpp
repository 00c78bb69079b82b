/*
 * Shows what save states hold, as text for a person or as one JSON object per line for a program.
 * Each operand is loaded, turned into a StateFacts and given either to printText or to jsonOf and
 * printJson, so both forms draw on the same facts. What a state does not tell is left out or put
 * into words in the text, while JSON mostly gives null for it. A file that cannot be read does not
 * stop the ones after it, but it makes the exit status a failure.
 */
#include "convert/file_edge.h"
#include "cli/info_command.h"


#include "convert/battery_save.h"
#include "cli/command_support.h"
#include "convert/state_facts.h"
#include "cli/terminal_text.h"
#include "state/outcome.h"

#include <nlohmann/json.hpp>

namespace vantrixer::cli {


namespace {

// The number of digits is a minimum: 0x1F with 4 digits gives 0x001F, and a wider value is not
// cut. The callers here ask for 1 to 8 digits, so the longest result is 10 characters and fits the
// buffer.
std::string hexWord(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// Two digits per byte with nothing between them, so zeros and bytes that cannot be printed stay
// visible.
std::string hexBytes(const GameTitle& bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
        text += digits;
    }
    return text;
}

// An empty list gives "none", so a line reads "windows none" and does not end in nothing.
std::string joined(const std::vector<std::string>& names)
{
    if (names.empty()) {
        return "none";
    }
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

std::string byteSize(std::uint32_t bytes)
{
    // Zero also divides evenly by 1024, so it is kept out and reads "0 bytes (0x0)". 65536 gives
    // "64 KiB (0x10000)", and 1536, no whole number of KiB, is told in bytes.
    if (bytes != 0 && bytes % 1024 == 0) {
        return std::to_string(bytes / 1024) + " KiB (" + hexWord(bytes, 1) + ")";
    }
    return groupedNumber(bytes) + " bytes (" + hexWord(bytes, 1) + ")";
}

// Used by the text and the JSON alike, so that both use the same words.
const char* secondHalf(bool holdsData)
{
    return holdsData ? "holds data" : "blank";
}

constexpr const char* notInSv0 = "not recorded in a .sv0 file";

// The memory the emulator writes its battery file from, and why, when the EEPROM overrides
// the save type: a person reading "2 (flash)" would expect flash.
std::string batterySaveText(const StateFacts& facts)
{
    if (!facts.batterySave) {
        return "not told by the state (extract-save needs --type)";
    }
    const std::string memory = saveMemoryName(*facts.batterySave);
    if (facts.eepromInUse && facts.saveType != 3) {
        return memory + " (in use, which the emulator heeds before the save type)";
    }
    return memory;
}

void printText(const std::string& file, const StateFacts& facts, std::FILE* out)
{
    // The label column is 16 wide, which "cartridge CRC-32" fills exactly; a longer label would
    // push its value out of line.
    const auto line = [out](const char* label, const std::string& value) {
        std::fprintf(out, "  %-16s %s\n", label, value.c_str());
    };
    std::fprintf(out, "%s\n", terminalSafe(file).c_str());
    const bool sgm = facts.format == "sgm";
    // The optional answers two questions: it is set only for an mGBA state, and its value then
    // tells a PNG from a raw file. Testing it without the star asks the first question, not the
    // second.
    if (facts.mgbaPng) {
        line("format", std::string("mGBA save state, ") + (*facts.mgbaPng ? "a PNG holding the state" : "raw") +
                           ", " + groupedNumber(facts.size) + " bytes");
    } else {
        line("format", std::string(sgm ? "VBA save state (.sgm)" : "Vantrix save state (.sv0)") +
                           (sgm ? (facts.compressed ? ", gzip-compressed" : ", uncompressed") : "") + ", " +
                           groupedNumber(facts.size) + " bytes");
    }
    if (facts.ignoredTrailingBytes > 0) {
        line("ignored", groupedNumber(facts.ignoredTrailingBytes) +
                            (facts.ignoredTrailingBytes == 1 ? " byte" : " bytes") +
                            " after the compressed data, no part of the save state");
    }
    if (facts.version) {
        line("version", std::to_string(*facts.version) + (facts.versionKnown ? " (known)" : " (not a known version)"));
    }
    if (facts.titleBytes) {
        line("title", terminalSafe(titleDescription(*facts.titleBytes, false)));
    }
    if (facts.mgbaCartridgeCrc32) {
        line("cartridge CRC-32", hexWord(*facts.mgbaCartridgeCrc32, 8));
    }
    line("program counter", hexWord(facts.programCounter, 8) + (facts.thumb ? ", Thumb state" : ", ARM state"));
    // A mode value without a known name falls back to the text in cpuModeName, and the hex value
    // is then not added here.
    const auto modeName = processorModeName(facts.cpuMode);
    line("processor mode", modeName ? *modeName + " (" + hexWord(facts.cpuMode, 2) + ")" : facts.cpuModeName);
    line("flags", facts.flags);
    line("display", "mode " + std::to_string(facts.displayMode) + ", layers " + joined(facts.layers) +
                        ", windows " + joined(facts.windows));
    // A forced blank makes the whole screen white whatever the layers hold, so they are not listed
    // then.
    line("picture", facts.pictureForcedBlank ? std::string("white (forced blank)")
                                             : "shows " + joined(facts.pictureLayers));
    line("save type", std::to_string(facts.saveType) + " (" + facts.saveTypeName +
                          (facts.eepromInUse ? "; EEPROM in use" : "") + ")");
    line("battery save", batterySaveText(facts));
    line("EEPROM size", facts.eepromSize ? groupedNumber(*facts.eepromSize) + " bytes" : notInSv0);
    if (facts.flashSize) {
        std::string flash = byteSize(*facts.flashSize);
        // Whether the second half holds data is optional on its own: when it is not known, nothing
        // is said, which is not the same as "blank".
        if (facts.flashSecondHalfHoldsData) {
            flash += std::string(", second half ") + secondHalf(*facts.flashSecondHalfHoldsData);
        }
        line("flash size", flash);
    } else {
        line("flash size", notInSv0);
    }
    line("direct sound A", facts.directSoundA ? "on" : "off");
    // Stopped timers are noise to a person: say which run, then how far each one is.
    std::string running;
    // The first pass only collects the numbers, so timers 0 and 2 give "0 2 running"; the second
    // prints the details of those two.
    for (std::size_t k = 0; k < facts.timers.size(); ++k) {
        if (facts.timers[k].on) {
            running += (running.empty() ? "" : " ") + std::to_string(k);
        }
    }
    line("timers", running.empty() ? "none running" : running + " running");
    for (std::size_t k = 0; k < facts.timers.size(); ++k) {
        const TimerFacts& timer = facts.timers[k];
        if (!timer.on) {
            continue;
        }
        // The label is a temporary string that lives until the whole call has ended, so its
        // c_str() stays valid while the line is printed.
        line(("timer " + std::to_string(k)).c_str(),
             "counter " + hexWord(timer.counter, 4) + ", steps every " + groupedNumber(timer.cyclesPerStep) +
                 (timer.cyclesPerStep == 1 ? " cycle, " : " cycles, ") + groupedNumber(timer.cyclesGoneBy) +
                 " cycles gone by");
    }
    // Tells why a conversion would refuse the state. The state is still described in full, and the
    // exit status does not change because of it.
    if (facts.implausibility) {
        line("not converted", *facts.implausibility + " (--unchecked converts it anyway)");
    }
}

// Numbers stay numbers here, without the hex or grouping of the text form. A key whose value is
// not known is kept with null, so a reader need not test whether it is there; the exceptions are
// container and cartridgeCrc32, which are added only for an mGBA state.
nlohmann::json jsonOf(const std::string& file, const StateFacts& facts)
{
    // Works for each optional type used below; the value is read only after the test, so an empty
    // one is never dereferenced.
    const auto orNull = [](const auto& value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    // The library turns a braced list into an object when each element is a pair that starts with
    // a string, so an entry that breaks this shape would turn the whole into an array.
    nlohmann::json object{
        {"file", file},
        {"format", facts.format},
        {"compressed", facts.compressed},
        {"size", facts.size},
        {"ignoredTrailingBytes", facts.format == "sgm" ? nlohmann::json(facts.ignoredTrailingBytes) : nlohmann::json(nullptr)},
        {"version", orNull(facts.version)},
        {"versionKnown", facts.version ? nlohmann::json(facts.versionKnown) : nlohmann::json(nullptr)},
        {"title", orNull(facts.title)},
        {"titleBytes", facts.titleBytes ? nlohmann::json(hexBytes(*facts.titleBytes)) : nlohmann::json(nullptr)},
        {"gameCode", facts.titleBytes ? orNull(gameCode(*facts.titleBytes)) : nlohmann::json(nullptr)},
        {"programCounter", facts.programCounter},
        {"instructionSet", facts.thumb ? "Thumb" : "ARM"},
        {"processorMode", facts.cpuModeName},
        {"processorModeValue", facts.cpuMode},
        {"flags", facts.flags},
        {"displayMode", facts.displayMode},
        {"layers", facts.layers},
        {"windows", facts.windows},
        {"pictureForcedBlank", facts.pictureForcedBlank},
        {"pictureLayers", facts.pictureLayers},
        {"saveType", facts.saveType},
        {"saveTypeName", facts.saveTypeName},
        // A .sv0 does not carry the EEPROM's state.
        {"eepromInUse", facts.format == "sgm" ? nlohmann::json(facts.eepromInUse) : nlohmann::json(nullptr)},
        {"batterySave", facts.batterySave ? nlohmann::json(saveMemoryName(*facts.batterySave)) : nlohmann::json(nullptr)},
        {"eepromSize", orNull(facts.eepromSize)},
        {"flashSize", orNull(facts.flashSize)},
        {"flashSecondHalf", facts.flashSecondHalfHoldsData
                                ? nlohmann::json(secondHalf(*facts.flashSecondHalfHoldsData))
                                : nlohmann::json(nullptr)},
        {"directSoundA", facts.directSoundA},
        {"timerCountMeaning", "cycles gone by since the timer's last step, as version 8 counts them"},
        {"implausibility", orNull(facts.implausibility)},
    };
    // Made an array explicitly, because a default JSON value is null and would be printed as null
    // if there were no timers. Each entry pushed is a list of pairs and so becomes an object.
    nlohmann::json timers = nlohmann::json::array();
    for (const TimerFacts& timer : facts.timers) {
        timers.push_back({{"on", timer.on},
                          {"counter", timer.counter},
                          {"control", timer.control},
                          {"cyclesPerStep", timer.cyclesPerStep},
                          {"cyclesGoneBy", timer.cyclesGoneBy}});
    }
    object["timers"] = std::move(timers);
    // The CRC is read without a test of its own, so the facts must hold it whenever mgbaPng is
    // set.
    if (facts.mgbaPng) {
        object["container"] = *facts.mgbaPng ? "png" : "raw";
        object["cartridgeCrc32"] = *facts.mgbaCartridgeCrc32;
    }
    return object;
}

// An indent of -1 puts the object on a single line, and line breaks inside strings are escaped, so
// the output for several files can be read line by line.
void printJson(const nlohmann::json& object, std::FILE* out)
{
    // Names and titles come from files; bytes that are no UTF-8 must not stop the output.
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out, "%s\n", text.c_str());
}

}  // namespace

int runInfo(std::span<const std::string> arguments, const Console& console)
{
    ParsedCommand parsed = parseCommand(arguments, "info", console);
    if (!parsed.arguments) {
        return parsed.exitStatus;
    }
    const bool json = parsed.arguments->has("json");
    int status = exitSuccess;
    bool first = true;
    for (const std::string& file : parsed.arguments->operands) {
        // A new object for each file, so that nothing of the previous state can remain in it.
        LoadedState loaded;
        if (Outcome read = loadState(pathFromUtf8(file), loaded); !read) {
            reportError(console, file + ": " + read.reason());
            // With --json the failure also becomes an object with the file and the reason, so a
            // program reading the output finds one line for each operand, in their order.
            if (json) {
                printJson({{"file", file}, {"error", read.reason()}}, console.out);
            }
            status = exitFailure;
            continue;
        }
        const StateFacts facts = factsOf(loaded);
        if (json) {
            printJson(jsonOf(file, facts), console.out);
        } else {
            // The blank line goes between descriptions. The flag is cleared only after one was
            // printed, so a first file that cannot be read leaves no blank line at the top.
            if (!first) {
                std::fputc('\n', console.out);
            }
            printText(file, facts, console.out);
            first = false;
        }
    }
    return status;
}

}  // namespace vantrixer::cli
