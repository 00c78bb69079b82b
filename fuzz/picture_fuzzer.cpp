// The renderer on any display: the input sets the display registers, the palette, the
// sprite memory and video memory (repeated to fill it, so that a short input still makes
// every tile and map busy), then the frame is drawn and scaled.
#include "fuzz_support.h"
#include "picture/render_frame.h"
#include "picture/rgb_image.h"

#include <algorithm>
#include <cstring>

using namespace vantrixer;

namespace {

constexpr std::size_t registerBytes = 0x60;  // the display registers, DISPCNT to BLDY

// `area` filled from `bytes`, repeated; all zero without any.
void fillFrom(std::span<std::uint8_t> area, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        return;
    }
    for (std::size_t at = 0; at < area.size(); at += bytes.size()) {
        std::memcpy(area.data() + at, bytes.data(), std::min(bytes.size(), area.size() - at));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MachineState& state = fuzzing::resetState(0);
    std::span<const std::uint8_t> input(data, size);
    const auto take = [&](std::size_t count) {
        const auto part = input.first(std::min(count, input.size()));
        input = input.subspan(part.size());
        return part;
    };
    const auto registers = take(registerBytes);
    std::memcpy(state.ioMemory.bytes().data(), registers.data(), registers.size());
    for (std::size_t i = 0; i + 1 < registers.size(); i += 2) {
        state.ioRegs[i / 2] = static_cast<std::uint16_t>(registers[i] | registers[i + 1] << 8);
    }
    fillFrom(state.paletteRam.bytes(), take(paletteRamSize));
    fillFrom(state.objectRam.bytes(), take(objectRamSize));
    fillFrom(state.videoRam.bytes(), input);

    const picture::Frame frame = picture::renderFrame(state);
    if (frame.mode != (state.ioRegs[0] & 7u)) {
        fuzzing::fail("the frame's mode is not the display control's");
    }
    for (const std::uint16_t pixel : frame.pixels) {
        if (pixel > 0x7FFF || (frame.forcedBlank && pixel != 0x7FFF)) {
            fuzzing::fail("a pixel outside 15 bits, or a forced blank not white");
        }
    }
    if (frame.shownLayers >> 6 != 0) {
        fuzzing::fail("a shown layer that does not exist");
    }
    // The thumbnail's shrinking, at a size the input chooses.
    const unsigned side = 1 + (size > 0 ? data[0] : 0u) % 300;
    const picture::RgbImage thumbnail = picture::fittedImage(frame, side);
    if (thumbnail.width > std::max(side, 240u) || thumbnail.height > std::max(side, 160u) ||
        thumbnail.bytes.size() != std::size_t{thumbnail.width} * thumbnail.height * 3) {
        fuzzing::fail("a thumbnail that does not fit its size");
    }
    return 0;
}
