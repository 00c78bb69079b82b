/*
 * Runs the page's conversions in memory. judge looks at a file's content and name without touching
 * the machine state. toSv0 and toSgm choose the output name, build a request whose output goes
 * straight into the result, and run it on the one state the session keeps. After a success the
 * summary is made by loading the .sgm bytes into a state of its own, so showing a file does not
 * disturb what the next conversion takes from the session.
 */
#include "page_session.h"

#include "convert/conversion.h"
#include "convert/file_edge.h"
#include "convert/output_names.h"
#include "convert/state_facts.h"
#include "convert/state_loader.h"
#include "picture/picture.h"
#include "picture/render_frame.h"

#include <cstdio>

namespace vantrixer::web {
namespace {

std::string hexWord(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// {"A", "B"} becomes "A B". An empty list becomes "none", so that the summary line does not end in
// nothing.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text.empty() ? "none" : text;
}

// Four bytes for each pixel in the order red, green, blue, alpha. The state's colours have no
// alpha, so it is set to 0xFF, fully opaque.
std::vector<std::uint8_t> pictureOf(const MachineState& state)
{
    const picture::Frame frame = picture::renderFrame(state);
    std::vector<std::uint8_t> rgba;
    rgba.reserve(picture::screenPixels * 4);
    for (const std::uint16_t colour : frame.pixels) {
        const picture::Rgb rgb = picture::toRgb(colour);
        rgba.insert(rgba.end(), {rgb.r, rgb.g, rgb.b, 0xFF});
    }
    return rgba;
}

// The lines `info` would lead with, for the page's summary; nothing when the bytes are no state.
std::optional<StateSummary> summaryOf(std::span<const std::uint8_t> content)
{
    LoadedState loaded;
    if (!loadState(content, loaded)) {
        return std::nullopt;
    }
    const StateFacts facts = factsOf(loaded);
    StateSummary summary;
    const auto line = [&](const char* label, std::string value) { summary.lines.emplace_back(label, std::move(value)); };
    if (facts.titleBytes) {
        line("Game", titleDescription(*facts.titleBytes, false));
    }
    // A mode value without a known name falls back to the text the facts give for it, so the line
    // is complete for odd states too.
    const auto mode = processorModeName(facts.cpuMode);
    line("Processor", hexWord(facts.programCounter) + (facts.thumb ? ", Thumb state" : ", ARM state") + ", " +
                          (mode ? *mode : facts.cpuModeName) + " mode");
    line("Display", "mode " + std::to_string(facts.displayMode) + ", layers " + joined(facts.layers));
    line("Save type", std::to_string(facts.saveType) + " (" + facts.saveTypeName +
                          (facts.eepromInUse ? "; EEPROM in use" : "") + ")");
    summary.pictureRgba = pictureOf(*loaded.state);
    return summary;
}

std::string nameOf(const std::filesystem::path& path)
{
    return utf8Name(path.filename());
}

}  // namespace

// The state is made at the first conversion and then kept. When none could be made the pointer
// stays null: runOnPage reports that, and the next conversion tries again.
MachineState* PageSession::state()
{
    if (!state_) {
        state_ = makeMachineState();
    }
    return state_.get();
}

JudgedFile PageSession::judge(std::span<const std::uint8_t> content, const std::string& name) const
{
    DetectedFormat detected;
    if (Outcome outcome = detectStateFormat(content, detected); !outcome) {
        return {JudgedFile::Kind::refused, name + ": " + outcome.reason()};
    }
    // A .sgm needs nothing more from the user, so its line stays empty.
    if (detected.format == StateFormat::vba) {
        return {JudgedFile::Kind::sgm, {}, nameOf(defaultSv0Name(pathFromUtf8(name)))};
    }
    if (detected.format == StateFormat::mgba) {
        return {JudgedFile::Kind::refused, name + " is an mGBA save state: this page converts .sgm and .sv0 files"};
    }
    // What is left is a .sv0. Its output name is worked out with an empty cartridge path, since
    // none has been chosen yet; toSgm works it out again with the cartridge's name.
    return {JudgedFile::Kind::sv0,
            name + " is a Vantrix save state (.sv0); converting it into a .sgm needs the game's cartridge "
                   "image: choose it (.gba)",
            nameOf(defaultSgmName(pathFromUtf8(name), {}, firstSlot))};
}

namespace {

// The conversion of one file on the page: its result, warnings and line as the command line
// words them; false, with no output kept, when it failed.
bool runOnPage(MachineState* machine, const ConversionRequest& request, const KindAdvice& advice, PageOutcome& page)
{
    // The caller must have set page.outputName and pointed the request at page.output, because the
    // success line and the clearing below rely on both.
    if (machine == nullptr) {
        page.line = request.input.shown + ": not enough memory for a machine state";
        return false;
    }
    const ConversionResult result = runConversion(*machine, request, TraceSink());
    // Warnings are taken over before the result is tested, so a failed conversion shows them too.
    for (const ConversionWarning& warning : result.warnings) {
        page.warnings.push_back("warning: " + warning.text);
    }
    if (!result) {
        page.line = failureLine(result, request, advice);
        // A failure may come after bytes were already put into the output; the page must not offer
        // them.
        page.output.clear();
        return false;
    }
    page.converted = true;
    page.line = request.input.shown + " -> " + page.outputName;
    return true;
}

}  // namespace

PageOutcome PageSession::toSv0(std::span<const std::uint8_t> sgm, const std::string& name)
{
    PageOutcome page;
    page.outputName = nameOf(defaultSv0Name(pathFromUtf8(name)));
    // The request holds a pointer to page.output and the name set just above, so the name has to
    // come first and page must stay in place until the conversion has run.
    const ConversionRequest request{.direction = Direction::toSv0,
                                    .input = {pathFromUtf8(name), name, sgm},
                                    .output = {pathFromUtf8(page.outputName), page.outputName},
                                    .outputContent = &page.output};
    if (runOnPage(state(), request, {"use to-sgm, or convert", "--base takes an earlier .sv0"}, page)) {
        page.summary = summaryOf(sgm);
    }
    return page;
}

PageOutcome PageSession::toSgm(std::span<const std::uint8_t> sv0, const std::string& name,
                               std::span<const std::uint8_t> cartridge, const std::string& cartridgeName)
{
    PageOutcome page;
    page.outputName = nameOf(defaultSgmName(pathFromUtf8(name), pathFromUtf8(cartridgeName), firstSlot));
    const ConversionRequest request{.direction = Direction::toSgm,
                                    .input = {pathFromUtf8(name), name, sv0},
                                    .cartridge = {pathFromUtf8(cartridgeName), cartridgeName, cartridge},
                                    .output = {pathFromUtf8(page.outputName), page.outputName},
                                    .outputContent = &page.output};
    if (runOnPage(state(), request, {"use to-sv0, or convert", "--base takes an earlier .sgm"}, page)) {
        // The summary reads back the .sgm just made, so it shows what the file really holds, with
        // the title from the chosen cartridge.
        page.summary = summaryOf(page.output);
    }
    return page;
}

}  // namespace vantrixer::web
