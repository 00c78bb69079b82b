#include "cli_fixtures.h"

#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrixer::testing {

void writeSgm(const MachineState& state, const std::filesystem::path& file, const std::string& title)
{
    TempDir scratch;
    writeCartridge(scratch / "game.gba", title);
    const Outcome written = writeVbaFile(state, file, scratch / "game.gba", TraceSink());
    ASSERT_TRUE(written) << written.reason();
}

namespace {

std::vector<std::uint8_t> sgmContent(const MachineState& state, std::uint32_t version)
{
    TempDir scratch;
    writeSgm(state, scratch / "plain.sgm");
    std::vector<std::uint8_t> plain = gunzipFile(scratch / "plain.sgm");
    EXPECT_GE(plain.size(), 4u);
    for (std::size_t i = 0; i < 4 && i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(version >> (8 * i));
    }
    return plain;
}

}  // namespace

void writeUncompressedSgm(const MachineState& state, const std::filesystem::path& file, std::uint32_t version)
{
    writeBytes(file, sgmContent(state, version));
}

void writeSgmWithVersion(const MachineState& state, const std::filesystem::path& file, std::uint32_t version)
{
    writeBytes(file, gzipBytes(sgmContent(state, version)));
}

void writeSv0(MachineState& state, const std::filesystem::path& file)
{
    translateVbaToVantrix(state);
    const Outcome written = writeVantrixFile(state, file, TraceSink());
    ASSERT_TRUE(written) << written.reason();
}

std::vector<std::uint8_t> withoutMemoryMap(std::vector<std::uint8_t> sv0)
{
    constexpr std::size_t mapOffset = 848;
    constexpr std::size_t mapBytes = 2'048;
    if (sv0.size() >= mapOffset + mapBytes) {
        std::fill_n(sv0.begin() + mapOffset, mapBytes, std::uint8_t{0});
    }
    return sv0;
}

std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vantrixer::testing
