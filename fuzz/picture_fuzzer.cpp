// The renderer on any display: the input sets the display registers, the palette, the
// sprite memory and video memory (repeated to fill it, so that a short input still makes
// every tile and map busy), then a band of one to four lines is drawn.
//
// Every line is drawn by the same code, on its own, so a band reaches what a whole frame
// reaches for a fortieth of the time. One input in 4 also draws the band's last line alone
// and compares (nothing may carry over from line to line), one in 64 shrinks the picture to a
// thumbnail, and one in 1,024 draws the whole frame, which must hold the band's lines.
//
// Input: the band's first line (modulo 160); its number of lines less one (the low two bits);
// the thumbnail's side (two bytes); the registers (DISPCNT to BLDY), the palette, sprite
// memory, then video memory.
#include "fuzz_support.h"
#include "picture/render_frame.h"
#include "picture/rgb_image.h"

#include <algorithm>
#include <cstring>

using namespace vantrixer;

namespace {

constexpr std::size_t registerBytes = 0x60;  // the display registers, DISPCNT to BLDY

// Which of the costlier checks an input gets comes from a hash of all of it, not from a byte
// of it: libFuzzer keeps and mutates the inputs that reach something new, and a thumbnail of
// a new side runs its loops a new number of times, which counts as new; a byte asking for it
// would be kept with them, until most inputs asked. A mutation changes the hash, so the share
// stays what is chosen here.
// Each check its own bits of the hash, all of them set.
constexpr std::uint64_t lastLineAloneBits = 0x3;   // one input in 4
constexpr std::uint64_t thumbnailBits = 0xFC;      // one input in 64
constexpr std::uint64_t wholeFrameBits = 0x3FF00;  // one input in 1,024

// The state is made once; each input then sets all of what the renderer reads (the I/O
// registers, the palette, sprite memory and video memory), so its picture depends on that
// input alone and a crash reproduces from it.
MachineState& stateFor(std::span<const std::uint8_t> registers, std::span<const std::uint8_t> palette,
                       std::span<const std::uint8_t> sprites, std::span<const std::uint8_t> video)
{
    static MachineState& state = fuzzing::resetState(0);
    std::memset(state.ioMemory.bytes().data(), 0, state.ioMemory.bytes().size());
    std::memcpy(state.ioMemory.bytes().data(), registers.data(), registers.size());
    state.ioRegs.fill(0);
    for (std::size_t i = 0; i + 1 < registers.size(); i += 2) {
        state.ioRegs[i / 2] = static_cast<std::uint16_t>(registers[i] | registers[i + 1] << 8);
    }
    fuzzing::fillRepeated(state.paletteRam.bytes(), palette);
    fuzzing::fillRepeated(state.objectRam.bytes(), sprites);
    fuzzing::fillRepeated(state.videoRam.bytes(), video);
    return state;
}

void checkLines(const picture::Frame& frame, picture::ScreenLines lines, unsigned displayControl)
{
    if (frame.mode != (displayControl & 7u)) {
        fuzzing::fail("the frame's mode is not the display control's");
    }
    if (frame.forcedBlank != ((displayControl & 0x80u) != 0)) {
        fuzzing::fail("a forced blank that the display control does not ask for");
    }
    for (unsigned y = lines.first; y < lines.end; ++y) {
        for (unsigned x = 0; x < picture::screenWidth; ++x) {
            const std::uint16_t pixel = frame.at(x, y);
            if (pixel > 0x7FFF || (frame.forcedBlank && pixel != 0x7FFF)) {
                fuzzing::fail("a pixel outside 15 bits, or a forced blank not white");
            }
        }
    }
    if (frame.shownLayers >> 6 != 0 || (lines.first < lines.end && !frame.forcedBlank && frame.shownLayers == 0)) {
        fuzzing::fail("a shown layer that does not exist, or a line with none in front");
    }
}

// The band's last line drawn alone must come out as it did after the lines before it: nothing
// may carry over from one line to the next (the sprites' line time and mosaic counter, the
// line buffers reused). Its front layers are among the band's.
void compareLastLineAlone(const MachineState& state, const picture::Frame& frame, picture::ScreenLines lines)
{
    static picture::Frame alone;
    const unsigned last = lines.end - 1;
    picture::renderLines(state, {last, lines.end}, alone);
    const auto row = [last](const picture::Frame& f) {
        return f.pixels.begin() + std::size_t{last} * picture::screenWidth;
    };
    if (!std::equal(row(alone), row(alone) + picture::screenWidth, row(frame))) {
        fuzzing::fail("a line drawn alone differs from the same line drawn after others");
    }
    if ((alone.shownLayers & ~frame.shownLayers) != 0) {
        fuzzing::fail("a line shows a layer in front that its band does not");
    }
}

// The whole frame, drawn as the command line and the thumbnailer draw it, holds the band's
// lines; its other lines pass the same checks.
const picture::Frame& compareWholeFrame(const MachineState& state, const picture::Frame& frame,
                                        picture::ScreenLines lines)
{
    static picture::Frame whole;
    whole = picture::renderFrame(state);
    checkLines(whole, picture::wholeScreen, state.ioRegs[0]);
    const auto row = [](const picture::Frame& f, unsigned y) {
        return f.pixels.begin() + std::size_t{y} * picture::screenWidth;
    };
    if (!std::equal(row(frame, lines.first), row(frame, lines.end), row(whole, lines.first))) {
        fuzzing::fail("a band differs from the same lines of the whole frame");
    }
    if ((frame.shownLayers & ~whole.shownLayers) != 0) {
        fuzzing::fail("a band shows a layer in front that the whole frame does not");
    }
    return whole;
}

void checkThumbnail(const picture::Frame& frame, unsigned side)
{
    const picture::RgbImage thumbnail = picture::fittedImage(frame, side);
    if (thumbnail.width > std::max(side, 240u) || thumbnail.height > std::max(side, 160u) ||
        thumbnail.bytes.size() != std::size_t{thumbnail.width} * thumbnail.height * 3) {
        fuzzing::fail("a thumbnail that does not fit its size");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> input(data, size);
    const auto take = [&](std::size_t count) {
        const auto part = input.first(std::min(count, input.size()));
        input = input.subspan(part.size());
        return part;
    };
    const auto byte = [&] {
        const auto part = take(1);
        return part.empty() ? 0u : unsigned{part[0]};
    };
    const std::uint64_t hash = fuzzing::inputHash(input);
    const unsigned firstLine = byte() % picture::screenHeight;
    const unsigned bandLines = 1 + (byte() & 3);
    const unsigned sideLow = byte();
    const unsigned side = 1 + (sideLow | byte() << 8) % 300;
    const auto registers = take(registerBytes);
    const auto palette = take(paletteRamSize);
    const auto sprites = take(objectRamSize);
    const MachineState& state = stateFor(registers, palette, sprites, input);

    const picture::ScreenLines lines{firstLine, std::min(firstLine + bandLines, picture::screenHeight)};
    const bool thumbnail = (hash & thumbnailBits) == thumbnailBits;
    static picture::Frame frame;
    if (thumbnail) {
        // The lines outside the band are read too: the same for every input.
        frame.pixels.fill(0);
    }
    picture::renderLines(state, lines, frame);
    checkLines(frame, lines, state.ioRegs[0]);
    if ((hash & lastLineAloneBits) == lastLineAloneBits && lines.end - lines.first > 1) {
        compareLastLineAlone(state, frame, lines);
    }
    if (thumbnail) {
        checkThumbnail(frame, side);
    }
    if ((hash & wholeFrameBits) == wholeFrameBits) {
        checkThumbnail(compareWholeFrame(state, frame, lines), side);
    }
    return 0;
}
