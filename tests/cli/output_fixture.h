#pragma once

// What the tests of unusual outputs share on every system: game1.sgm and game.sv0 (with
// game.gba), and the .sv0 and .sgm the binary makes of them, to compare what arrives with.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vantrixer::testing {

using Arguments = std::vector<std::string>;

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

inline std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

#ifndef _WIN32
// Every file in `folder` with its bytes, to show that nothing changed.
inline std::map<std::string, std::vector<std::uint8_t>> snapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink()) {
            files[entry.path().lexically_relative(folder).string()] = readBytes(entry.path());
        }
    }
    return files;
}
#endif

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = variedState(5);
        writeSgm(*state, folder / "game1.sgm", "GAME");
        writeSv0(*state, folder / "game.sv0");
        writeCartridge(folder / "game.gba", "GAME");
        std::filesystem::create_directory(folder / "reference");
        ASSERT_EQ(runCli({"to-sv0", "game1.sgm", "-o", "reference/game.sv0"}, folder.path()).exitStatus, 0);
        ASSERT_EQ(runCli({"to-sgm", "game.sv0", "--rom", "game.gba", "-o", "reference/game1.sgm"},
                         folder.path())
                      .exitStatus,
                  0);
        sv0 = withoutMemoryMap(readBytes(folder / "reference" / "game.sv0"));
        sgm = readBytes(folder / "reference" / "game1.sgm");
    }

    TempDir folder;
    std::vector<std::uint8_t> sv0;  // memory map zeroed
    std::vector<std::uint8_t> sgm;
};

}  // namespace vantrixer::testing
