// Writes the files a window test converts: game1.sgm (a state with varied content, as the
// VBA emulator writes it) and game.gba (a cartridge image titled WINDOW TEST).
//   make-fixtures FOLDER
#include "cli/cli_fixtures.h"
#include "support/test_support.h"

#include <cstdio>
#include <filesystem>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: make-fixtures FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const auto state = vantrixer::testing::variedState(2024);
    if (!state) {
        return 1;
    }
    vantrixer::testing::writeSgm(*state, folder / "game1.sgm", "WINDOW TEST");
    vantrixer::testing::writeCartridge(folder / "game.gba", "WINDOW TEST");
    return 0;
}
