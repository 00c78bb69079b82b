// Writes the files the page's browser tests choose, drop and compare:
//   game1.sgm   a VBA state of varied content (MY GAME, game code AMGE), game.gba its cartridge
//   flash1.sgm  a state whose 128 KiB flash save holds data in the half a .sv0 cannot carry
//   damaged1.sgm, short1.sgm, random.bin   a flipped byte, the first half, no save state at all
// Their .sv0 counterparts the test makes with the real command line.

#include "convert/state_files.h"
#include "support/test_support.h"

#include <cstdio>
#include <random>

using namespace vantrixer;
using namespace vantrixer::testing;

namespace {

bool writeState(const MachineState& state, const std::filesystem::path& file, const std::filesystem::path& cartridge)
{
    const Outcome written = writeVbaFile(state, file, cartridge, TraceSink());
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", file.string().c_str(), written.reason().c_str());
    }
    return static_cast<bool>(written);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_page_fixtures FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::filesystem::path cartridge = folder / "game.gba";
    writeCartridge(cartridge, std::string("MY GAME") + std::string(5, '\0') + "AMGE", 4096);

    auto game = variedState(23);
    auto flash = variedState(24);
    flash->flashSize = 0x20000;
    for (std::size_t i = 0x10000; i < 0x20000; i += 97) {
        flash->flashData.bytes()[i] = static_cast<std::uint8_t>(i);
    }
    if (!writeState(*game, folder / "game1.sgm", cartridge) || !writeState(*flash, folder / "flash1.sgm", cartridge)) {
        return 1;
    }

    std::vector<std::uint8_t> sgm = readBytes(folder / "game1.sgm");
    std::vector<std::uint8_t> damaged = sgm;
    damaged[damaged.size() / 2] ^= 0x5A;
    writeBytes(folder / "damaged1.sgm", damaged);
    sgm.resize(sgm.size() / 2);
    writeBytes(folder / "short1.sgm", sgm);

    std::mt19937 random(23);
    std::vector<std::uint8_t> noise(20'000);
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    writeBytes(folder / "random.bin", noise);
    return 0;
}
