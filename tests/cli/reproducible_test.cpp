// The same input gives the same bytes, through the real binary: in two runs, and with one
// job or eight (each thread had its own memory, whose addresses once went into every .sv0).
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace vantrixer::testing {
namespace {

namespace fs = std::filesystem;

constexpr int gameCount = 16;

// Every file in `folder` with its bytes.
std::map<std::string, std::vector<std::uint8_t>> contentOf(const fs::path& folder)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const std::string& name : filesIn(folder)) {
        files[name] = readBytes(folder / pathFromUtf8(name));
    }
    return files;
}

struct Direction {
    const char* name;
    std::vector<std::string> command;  // before the inputs
    const char* extension;             // of the inputs
};

void PrintTo(const Direction& direction, std::ostream* out)
{
    *out << direction.name;
}

class Reproducible : public ::testing::TestWithParam<Direction> {
protected:
    void SetUp() override
    {
        fs::create_directory(folder / "in");
        fs::create_directory(folder / "roms");
        for (int n = 1; n <= gameCount; ++n) {
            const std::string game = "game" + std::to_string(n);
            auto state = variedState(static_cast<std::uint32_t>(100 + n));
            writeCartridge(folder / ("roms/" + game + ".gba"), "GAME " + std::to_string(n));
            if (std::string(GetParam().extension) == ".sgm") {
                writeSgm(*state, folder / ("in/" + game + "1.sgm"));
                inputs.push_back("in/" + game + "1.sgm");
            } else {
                writeSv0(*state, folder / ("in/" + game + ".sv0"));
                inputs.push_back("in/" + game + ".sv0");
            }
        }
    }

    // The batch into `outDir` with `jobs` at a time.
    std::map<std::string, std::vector<std::uint8_t>> run(const std::string& outDir, const std::string& jobs)
    {
        std::vector<std::string> arguments = GetParam().command;
        arguments.insert(arguments.end(), {"-q", "-j", jobs, "--out-dir", outDir});
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const CommandResult result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return contentOf(folder / outDir);
    }

    TempDir folder;
    std::vector<std::string> inputs;
};

TEST_P(Reproducible, TwoRunsAndAnyNumberOfJobsGiveTheSameBytes)
{
    const auto first = run("first", "1");
    ASSERT_EQ(first.size(), std::size_t{gameCount});
    EXPECT_TRUE(first == run("second", "1")) << "a second run with one job";
    EXPECT_TRUE(first == run("eight", "8")) << "eight jobs";

    // One file on its own, in a process of its own, gives the same bytes too.
    std::vector<std::string> single = GetParam().command;
    single.insert(single.end(), {"-q", "--out-dir", "single", inputs.front()});
    ASSERT_EQ(runCli(single, folder.path()).exitStatus, 0);
    const auto alone = contentOf(folder / "single");
    ASSERT_EQ(alone.size(), 1U);
    EXPECT_TRUE(alone.begin()->second == first.at(alone.begin()->first)) << alone.begin()->first;
}

INSTANTIATE_TEST_SUITE_P(
    Directions, Reproducible,
    ::testing::Values(Direction{"ToSv0", {"to-sv0"}, ".sgm"},
                      Direction{"ToSgm", {"to-sgm", "--rom-dir", "roms"}, ".sv0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrixer::testing
