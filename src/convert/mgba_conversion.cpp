/*
 * Moves states between mGBA's file format and the `.sgm` and `.sv0` formats, with the VBA view of
 * a MachineState as the meeting point. One direction takes two calls: readMgbaState fills the
 * state and an MgbaRead, and writeMgbaStateAs then needs both. The other, convertToMgba, goes from
 * reading to writing in one call.
 */
#include "convert/mgba_conversion.h"

#include "convert/state_files.h"
#include "convert/state_loader.h"
#include "files/atomic_file.h"
#include "files/input_file.h"
#include "formats/crc32.h"
#include "picture/render_frame.h"
#include "picture/rgb_image.h"
#include "translate/mgba_translate.h"
#include "translate/sound_from_registers.h"
#include "translate/translate.h"

#include <algorithm>
#include <array>

namespace vantrixer {
namespace {

// The size is checked against `limit` before the buffer grows, so an oversized file costs no
// memory; one of exactly `limit` bytes is accepted.
Outcome readWhole(const std::filesystem::path& fileName, std::vector<std::uint8_t>& bytes, std::uint64_t limit)
{
    InputFile file;
    if (Outcome opened = InputFile::open(fileName, file); !opened) {
        return opened;
    }
    if (file.size() > limit) {
        return Outcome::failure(Failure::tooLarge, "is too large (" + std::to_string(file.size()) + " bytes)");
    }
    bytes.resize(static_cast<std::size_t>(file.size()));
    if (file.readAt(0, bytes.data(), bytes.size()) != static_cast<long long>(bytes.size())) {
        return Outcome::failure(Failure::tooShort, "the file became shorter while it was read");
    }
    return Outcome::success();
}

constexpr std::uint64_t cartridgeLimit = 32u << 20;

}  // namespace

bool isMgbaStateFile(const std::filesystem::path& fileName)
{
    // Only a regular file is looked into: standard input and pipes are read once, by the
    // command that gets them.
    std::error_code error;
    if (fileName == "-" || !std::filesystem::is_regular_file(fileName, error)) {
        return false;
    }
    InputFile file;
    if (!InputFile::open(fileName, file)) {
        return false;
    }
    std::array<std::uint8_t, 8> start{};
    const long long got = file.readAt(0, start.data(), start.size());
    // A file shorter than eight bytes passes on only what was read: with 5 bytes the span has 5,
    // without the zeros that pad the array.
    return got > 0 && isMgbaFileStart(std::span(start).first(static_cast<std::size_t>(got)), file.size());
}

// Each failure returns before the translation, the first step to write to `state` or `read`, so a
// failed read leaves both as they were.
Outcome readMgbaState(const std::filesystem::path& fileName, MachineState& state, MgbaRead& read)
{
    if (!state.hasMemoryAreas()) {
        return Outcome::failure(Failure::noMemoryAreas, "the memory areas were not created");
    }
    std::vector<std::uint8_t> bytes;
    if (Outcome whole = readWhole(fileName, bytes, stateFileReadLimit); !whole) {
        return whole;
    }
    MgbaFile file;
    if (Outcome decoded = decodeMgbaFile(FileBytes::whole(bytes), file); !decoded) {
        return decoded;
    }
    // `battery` points into `file`, so the move into `read` must wait until the translation has
    // used it. Without a savedata item the translation gets an empty span.
    const MgbaExtra* battery = file.extra(mgba_extra::savedata);
    read.notCarried = translateMgbaToVba(*file.record, battery ? std::span<const std::uint8_t>(battery->data)
                                                               : std::span<const std::uint8_t>(), state);
    read.file = std::move(file);
    return Outcome::success();
}

// Works on `state` in place, and needs a `read` filled by a successful readMgbaState: the `.sgm`
// branch takes its title from the record there.
Outcome writeMgbaStateAs(MachineState& state, const MgbaRead& read, const std::filesystem::path& output, bool toSgm)
{
    if (!toSgm) {
        translateVbaToVantrix(state);
        return writeVantrixFile(state, output, TraceSink());
    }
    soundFromRegisters(state);
    GameTitle title{};
    std::copy(read.file.record->title.begin(), read.file.record->title.end(), title.begin());
    // The game code goes to offset 12, right behind the title, as in the cartridge header, where
    // the title starts at 0xA0 and the code at 0xAC.
    std::copy(read.file.record->gameCode.begin(), read.file.record->gameCode.end(), title.begin() + 12);
    return writeVbaFile(state, output, title, TraceSink());
}

std::filesystem::path mgbaOutputName(const std::filesystem::path& cartridge, int slot)
{
    std::filesystem::path name = cartridge;
    name.replace_extension(".ss" + std::to_string(slot));
    return name;
}

// The cartridge is read first, so a bad one is reported before `state` is touched. Its failures
// carry its file name, to tell them from those of the state input, which are passed on as they
// come.
MgbaWriteResult convertToMgba(MachineState& state, const std::filesystem::path& input,
                              const std::filesystem::path& cartridge, const std::filesystem::path& output,
                              const TraceSink& trace)
{
    MgbaWriteResult result;
    std::vector<std::uint8_t> rom;
    if (Outcome read = readWhole(cartridge, rom, cartridgeLimit); !read) {
        result.outcome = Outcome::failure(read.failure(), cartridge.filename().string() + ": " + read.reason());
        return result;
    }
    // The copies below read up to 0xB0 (176), so this minimum of 180 bytes keeps them inside the
    // buffer.
    if (rom.size() < 0xB0 + 4) {
        result.outcome = Outcome::failure(Failure::tooShort, cartridge.filename().string() +
                                                                 ": too short for a cartridge image");
        return result;
    }
    MgbaCartridgeIdentity identity;
    std::copy_n(rom.begin() + 0xA0, 12, identity.title.begin());
    std::copy_n(rom.begin() + 0xAC, 4, identity.gameCode.begin());
    identity.crc32 = crc32Of(rom);

    DetectedFormat detected;
    if (Outcome kind = detectStateFormat(input, detected); !kind) {
        result.outcome = kind;
        return result;
    }
    Outcome read = detected.format == StateFormat::vba ? readVbaFile(state, input, TraceSink(), nullptr, ReadCheck::plausible)
                                                       : readVantrixFile(state, input, ReadCheck::plausible);
    if (!read) {
        result.outcome = read;
        return result;
    }
    // translateVbaToMgba works from the VBA view, so a `.sv0` has to be translated into it first.
    if (detected.format == StateFormat::vantrix) {
        translateVantrixToVba(state, trace);
    }
    MgbaFile file;
    file.record = makeMgbaRecord();
    if (!file.record) {
        result.outcome = Outcome::failure(Failure::noMemoryAreas, "there is not enough memory for the state record");
        return result;
    }
    std::vector<std::uint8_t> battery;
    result.notCarried = translateVbaToMgba(state, identity, *file.record, battery);
    if (!battery.empty()) {
        file.extras.push_back({mgba_extra::savedata, std::move(battery)});
    }
    const picture::RgbImage screen = picture::scaledImage(picture::renderFrame(state), 1);
    const std::vector<std::uint8_t> bytes = encodeMgbaFile(file, screen.bytes);
    result.outcome = writeWholeFile(output, bytes);
    return result;
}

}  // namespace vantrixer
