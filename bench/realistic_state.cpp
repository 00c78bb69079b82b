/*
 * Fills a machine state with pseudo-random content that has the repetition, blank stretches and
 * noise of a game's memory, so that compressing it costs about what real data would. One
 * generator, seeded once, feeds each fill in turn. Adding, removing or reordering a draw therefore
 * changes all the content drawn after it, and with it the benchmark's inputs. The fixed values at
 * the end overwrite random ones and must stay behind the loops.
 */
#include "realistic_state.h"

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <vector>

namespace vantrixer::bench {
namespace {

using Random = std::mt19937;

std::uint8_t randomByte(Random& random)
{
    return static_cast<std::uint8_t>(random() & 0xFF);
}

// The draw lies in [0, 1), so a probability of 0.0 never succeeds, yet it still advances the
// generator.
bool chance(Random& random, double probability)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < probability;
}

// Blocks of `blockSize` bytes picked from a set of `distinct` random blocks; a few bytes are
// then overwritten with noise and some blocks are left blank, as in real tile and map data.
void fillWithBlocks(std::span<std::uint8_t> area, Random& random, std::size_t blockSize,
                    std::size_t distinct, double blankShare, double noiseShare)
{
    std::vector<std::uint8_t> blocks(blockSize * distinct);
    // The mask 0x77 keeps each 4-bit half in 0 to 7, which leaves fewer byte values and so
    // compresses better than pure noise.
    std::generate(blocks.begin(), blocks.end(), [&] { return static_cast<std::uint8_t>(random() & 0x77); });
    for (std::size_t at = 0; at < area.size(); at += blockSize) {
        // The last block is cut short when the area is not a multiple of blockSize.
        const std::size_t count = std::min(blockSize, area.size() - at);
        if (chance(random, blankShare)) {
            std::fill_n(area.begin() + static_cast<std::ptrdiff_t>(at), count, std::uint8_t{0});
            continue;
        }
        const std::size_t pick = random() % distinct;
        std::copy_n(blocks.begin() + static_cast<std::ptrdiff_t>(pick * blockSize), count,
                    area.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // An upper limit on the changed bytes, as positions may repeat and a random byte may equal the
    // old one.
    const auto noisy = static_cast<std::size_t>(static_cast<double>(area.size()) * noiseShare);
    for (std::size_t i = 0; i < noisy; ++i) {
        area[random() % area.size()] = randomByte(random);
    }
}

// Records of 16 bytes: a type, a counter that rises, coordinates that drift, padding.
void fillWithRecords(std::span<std::uint8_t> area, Random& random, double noiseShare)
{
    std::uint32_t counter = random() & 0xFFFF;
    std::uint16_t x = 40;
    std::uint16_t y = 80;
    for (std::size_t at = 0; at + 16 <= area.size(); at += 16) {
        // Skips the first 1 KiB of each 4 KiB. Skipped bytes keep what they held before, which is
        // 0xFF in the flash area.
        if (at % 4096 < 1024) {
            continue;  // unused stretches stay zero
        }
        std::uint8_t* record = area.data() + at;
        record[0] = static_cast<std::uint8_t>(random() % 6);
        record[1] = 0x01;
        record[2] = static_cast<std::uint8_t>(counter);
        record[3] = static_cast<std::uint8_t>(counter >> 8);
        // A step of -1, 0 or +1. The subtraction may wrap in unsigned arithmetic, but the cast
        // back to 16 bits gives the right result: 40 with a draw of 0 becomes 39.
        x = static_cast<std::uint16_t>(x + random() % 3 - 1);
        y = static_cast<std::uint16_t>(y + random() % 3 - 1);
        record[4] = static_cast<std::uint8_t>(x);
        record[5] = static_cast<std::uint8_t>(x >> 8);
        record[6] = static_cast<std::uint8_t>(y);
        record[7] = static_cast<std::uint8_t>(y >> 8);
        // Bytes 8 to 15 of the record are not written, and the counter rises by 3 from one written
        // record to the next.
        counter += 3;
    }
    const auto noisy = static_cast<std::size_t>(static_cast<double>(area.size()) * noiseShare);
    for (std::size_t i = 0; i < noisy; ++i) {
        area[random() % area.size()] = randomByte(random);
    }
}

// 15-bit colours in smooth ramps, 16 to a palette.
void fillWithPalettes(std::span<std::uint8_t> area, Random& random)
{
    for (std::size_t at = 0; at + 32 <= area.size(); at += 32) {
        // Starting at 15 at most, a channel reaches 15 + 15 = 30 in the last shade. That fits in 5
        // bits, so no channel carries into the next one.
        const unsigned red = random() % 16;
        const unsigned green = random() % 16;
        const unsigned blue = random() % 16;
        for (unsigned shade = 0; shade < 16; ++shade) {
            const unsigned colour = (red + shade) | ((green + shade) << 5) | ((blue + shade) << 10);
            area[at + 2 * shade] = static_cast<std::uint8_t>(colour);
            area[at + 2 * shade + 1] = static_cast<std::uint8_t>(colour >> 8);
        }
    }
}

// A rendered picture: runs of one colour along each line, changing every few pixels.
void fillWithPicture(std::span<std::uint8_t> area, Random& random)
{
    std::uint16_t colour = 0;
    std::size_t runLeft = 0;
    for (std::size_t at = 0; at + 2 <= area.size(); at += 2) {
        if (runLeft == 0) {
            colour = static_cast<std::uint16_t>(random() & 0x7FFF);
            // Runs of 2 to 15 pixels. They are not cut at line ends, so one may continue on the
            // next line.
            runLeft = 2 + random() % 14;
        }
        --runLeft;
        area[at] = static_cast<std::uint8_t>(colour);
        area[at + 1] = static_cast<std::uint8_t>(colour >> 8);
    }
}

}  // namespace

std::unique_ptr<MachineState> realisticState(std::uint32_t seed)
{
    // Null when there is no memory; the caller has to check.
    auto state = makeMachineState();
    if (!state) {
        return state;
    }
    Random random(seed);

    fillWithBlocks(state->videoRam.bytes(), random, 32, 96, 0.30, 0.01);
    fillWithBlocks(state->objectRam.bytes(), random, 8, 24, 0.40, 0.02);
    fillWithRecords(state->workRam.bytes(), random, 0.02);
    fillWithRecords(state->internalRam.bytes(), random, 0.04);
    fillWithPalettes(state->paletteRam.bytes(), random);
    fillWithPicture(state->pixelBuffer.bytes(), random);
    fillWithBlocks(state->ioMemory.bytes(), random, 4, 16, 0.60, 0.05);

    // An erased flash chip (0xFF) with the game's save records at its start.
    std::fill(state->flashData.bytes().begin(), state->flashData.bytes().end(), std::uint8_t{0xFF});
    // Must follow the erase above, which would wipe the records. Only the first 6000 bytes are
    // used: with the skipped stretches, records lie at 1024 to 4095 and 5120 to 5999.
    fillWithRecords(state->flashData.bytes().first(6'000), random, 0.01);
    fillWithBlocks(state->soundBlock69, random, 2, 64, 0.0, 0.3);
    fillWithBlocks(state->soundBlock70, random, 2, 64, 0.0, 0.3);

    for (std::size_t i = 0; i < state->core.registers.size(); ++i) {
        // Word-aligned addresses in the console's 32 KiB internal RAM, 0x03000000 to 0x03007FFC,
        // as pointers in a running game would be.
        state->core.registers[i] = 0x0300'0000u + static_cast<std::uint32_t>(random() & 0x7FFC);
    }
    // Register 15 is the program counter, so it gets an address in cartridge space instead of the
    // random one from the loop.
    state->core.registers[15] = 0x0800'1A2Cu;
    for (auto& value : state->ioRegs) {
        value = static_cast<std::uint16_t>(random() & 0x1F3F);
    }
    state->ioRegs[0] = 0x1F40;  // display control: mode 0, four backgrounds, objects
    for (auto& value : state->soundWord) {
        value = random() & 0x3FF;
    }
    state->saveType = 2;
    state->flashSize = 0x10000;
    state->directSoundATimer = 1;
    state->directSoundAOn = 1;
    for (std::size_t k = 0; k < dmaAddressCount; ++k) {
        // Aligned addresses within the 256 KiB of work RAM that starts at 0x02000000.
        state->dmaAddress[k] = 0x0200'0000u + static_cast<std::uint32_t>(random() & 0x3FFFC);
    }
    return state;
}

}  // namespace vantrixer::bench
