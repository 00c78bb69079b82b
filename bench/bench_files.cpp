/*
 * Makes the benchmark's input files in the given folder and returns an empty string, or the reason
 * for the first failure. One state serves both saves, so the order matters: it is written as .sgm
 * first, then translated in place, then written as .sv0.
 */
#include "convert/state_files.h"
#include "bench_files.h"

#include "realistic_state.h"

#include "formats/cartridge.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/translate.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace vantrixer::bench {

std::string writeBenchFiles(const std::filesystem::path& folder, std::uint32_t seed)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path cartridge = folder / "game.gba";
    std::vector<char> image(192, '\0');
    const std::string title = "BENCH GAME";
    std::copy(title.begin(), title.end(), image.begin() + cartridgeTitleOffset);
    image[cartridgeFixedByteOffset] = static_cast<char>(cartridgeFixedByte);
    // The temporary stream closes at the end of this statement, so the image is complete before
    // writeVbaFile gets its path.
    std::ofstream(cartridge, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

    const auto state = realisticState(seed);
    if (!state) {
        return "no memory for a state";
    }
    if (Outcome written = writeVbaFile(*state, folder / "game1.sgm", cartridge, TraceSink()); !written) {
        return "cannot write game1.sgm: " + written.reason();
    }
    translateVbaToVantrix(*state);
    if (Outcome written = writeVantrixFile(*state, folder / "game.sv0", TraceSink()); !written) {
        return "cannot write game.sv0: " + written.reason();
    }
    return {};
}

}  // namespace vantrixer::bench
