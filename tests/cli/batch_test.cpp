// Batches of to-sv0, to-sgm and convert through the real binary.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vantrixer::testing {
namespace {

using Arguments = std::vector<std::string>;

// Expected length of a finished .sv0. The tests compare sizes with it, so an output that exists
// but was cut short still fails.
constexpr std::size_t sv0Bytes = 505'766;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// Three VBA states of different games plus one damaged file, all in one folder.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seed is also the number in the name, so seed 2 gives game2_1.sgm. In the output name
        // the digit before .sgm is dropped, so the tests look for game1_.sv0, game2_.sv0 and
        // game3_.sv0, three names that cannot collide.
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            auto state = variedState(seed);
            const std::string name = "game" + std::to_string(seed) + "_1.sgm";
            writeSgm(*state, folder / name);
        }
        // Half of a valid file keeps an intact start, so the conversion fails in the compressed
        // data, which is the message the first test expects.
        auto cut = readBytes(folder / "game2_1.sgm");
        cut.resize(cut.size() / 2);
        writeBytes(folder / "broken1.sgm", cut);
    }

    // GoogleTest constructs a new fixture object for each test, so outputs of one test are never
    // found as existing files by the next.
    TempDir folder;
};

TEST_F(BatchTest, AFailedFileStopsNoOtherAndTheSummarySaysSo)
{
    // The damaged file stands between two good ones, so the test sees both that the earlier result
    // is kept and that the later input is still converted.
    const auto result =
        runCli({"to-sv0", "game1_1.sgm", "broken1.sgm", "game3_1.sgm", "-j", "2"}, folder.path());

    // One failed input is enough for status 1, even though the other two were converted.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(readBytes(folder / "game1_.sv0").size(), sv0Bytes);
    EXPECT_EQ(readBytes(folder / "game3_.sv0").size(), sv0Bytes);
    EXPECT_FALSE(std::filesystem::exists(folder / "broken.sv0"));
    EXPECT_TRUE(contains(result.err, "vantrixer-cli: broken1.sgm: the compressed data"));
    // With a failure in the batch the summary goes to standard error. The exact comparison of
    // standard output below also proves that it is not printed there.
    EXPECT_TRUE(contains(result.err, "2 converted, 1 failed\n")) << result.err;
    // Lines come in the order of the inputs, whatever order the threads finished in.
    EXPECT_EQ(result.out, "game1_1.sgm -> game1_.sv0\ngame3_1.sgm -> game3_.sv0\n");
}

TEST_F(BatchTest, EveryFileConvertedEndsWithTheSummaryOnStandardOutput)
{
    // The test does not create the folder "out" beforehand; the run has to make it.
    const auto result = runCli({"to-sv0", "game1_1.sgm", "game2_1.sgm", "--out-dir", "out"}, folder.path());

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The whole listing is compared, so a stray file left beside the two outputs would fail the
    // test as well.
    EXPECT_EQ(filesIn(folder / "out"), (std::vector<std::string>{"game1_.sv0", "game2_.sv0"}));
    EXPECT_TRUE(result.out.ends_with("2 converted, 0 failed\n")) << result.out;
}

TEST_F(BatchTest, OneInputPrintsNoSummaryAndQuietBatchesPrintNothingOnSuccess)
{
    const auto single = runCli({"to-sv0", "game1_1.sgm"}, folder.path());
    EXPECT_EQ(single.exitStatus, 0);
    EXPECT_EQ(single.out, "game1_1.sgm -> game1_.sv0\n");

    // The run above already wrote game1_.sv0, so without -f this one would be refused for an
    // existing output and would not be silent.
    const auto quiet = runCli({"to-sv0", "-q", "-f", "game1_1.sgm", "game2_1.sgm"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");

    // No -f is needed here, since game3_.sv0 does not exist yet. -q drops the line of the
    // converted file, but the error and the summary still reach standard error.
    const auto failed = runCli({"to-sv0", "-q", "broken1.sgm", "game3_1.sgm"}, folder.path());
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(contains(failed.err, "1 converted, 1 failed\n")) << failed.err;
}

TEST_F(BatchTest, OutputsOfSeveralInputsGoToTheirOwnNamesAndExistingOnesAreKept)
{
    std::filesystem::create_directory(folder / "out");
    // Three bytes no conversion would produce: if the file were replaced or partly written, the
    // comparison below would show it.
    writeBytes(folder / "out" / "game2_.sv0", {1, 2, 3});

    const auto result =
        runCli({"to-sv0", "game1_1.sgm", "game2_1.sgm", "game3_1.sgm", "--out-dir", "out"}, folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(contains(result.err, shownName("out/game2_.sv0") + ": already exists; use --force to replace it"));
    EXPECT_EQ(readBytes(folder / "out" / "game2_.sv0"), (std::vector<std::uint8_t>{1, 2, 3}));
    // game3 comes after the refused game2 on the command line, so its output shows that the
    // refusal did not end the batch.
    EXPECT_EQ(readBytes(folder / "out" / "game3_.sv0").size(), sv0Bytes);
}

// Two slots of one game would both become game.sv0: which one won would depend on timing,
// so the later one on the command line is refused, whatever -j says.
TEST_F(BatchTest, TwoInputsWithOneOutputNameConvertOnlyTheFirst)
{
    // The copies come from different seeds, so the content of solo.sv0 tells which of the two
    // inputs was converted. The names differ only in the digit that is dropped, hence the shared
    // output.
    std::filesystem::copy_file(folder / "game1_1.sgm", folder / "solo1.sgm");
    std::filesystem::copy_file(folder / "game3_1.sgm", folder / "solo2.sgm");
    // A run of solo1.sgm by itself supplies the reference bytes. It writes to alone.sv0, so
    // solo.sv0 is still free for the loop.
    const auto alone = runCli({"to-sv0", "solo1.sgm", "-o", "alone.sv0"}, folder.path());
    ASSERT_EQ(alone.exitStatus, 0) << alone.err;

    for (const char* jobs : {"1", "8"}) {
        // The second round must not find the first round's output: without -f solo1.sgm would then
        // be refused as well, and nothing would be converted.
        std::filesystem::remove(folder / "solo.sv0");
        const auto result = runCli({"to-sv0", "-j", jobs, "solo1.sgm", "solo2.sgm"}, folder.path());

        EXPECT_EQ(result.exitStatus, 1);
        // The two files were written by different processes, so their memory maps may differ and
        // are blanked on both sides.
        EXPECT_EQ(withoutMemoryMap(readBytes(folder / "solo.sv0")), withoutMemoryMap(readBytes(folder / "alone.sv0")))
            << "-j " << jobs;
        EXPECT_TRUE(contains(result.err, "solo2.sgm: not converted: its output solo.sv0 is also the output "
                                         "of solo1.sgm"))
            << result.err;
        EXPECT_TRUE(contains(result.err, "1 converted, 1 failed"));
    }
}

// Converting a.sv0 and a1.sgm into each other at once would read one file while the other
// conversion replaces it: both are refused and both files stay as they were.
TEST_F(BatchTest, AnOutputThatIsAnotherInputIsRefused)
{
    auto state = variedState(7);
    writeSv0(*state, folder / "pair.sv0");
    writeSgm(*state, folder / "pair1.sgm");
    // The .sv0 to .sgm direction needs a cartridge image. With one supplied, a missing image
    // cannot be the reason for the refusal.
    writeCartridge(folder / "pair.gba", "PAIR");
    const auto sv0Before = readBytes(folder / "pair.sv0");
    const auto sgmBefore = readBytes(folder / "pair1.sgm");

    // -f allows existing files to be replaced, so only the clash between inputs and outputs is
    // left as a reason to refuse: pair.sv0 would become pair1.sgm, and pair1.sgm would become
    // pair.sv0.
    const auto result = runCli({"convert", "-f", "--rom", "pair.gba", "pair.sv0", "pair1.sgm"}, folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(contains(result.err, "pair.sv0: not converted: its output pair1.sgm is another input"))
        << result.err;
    EXPECT_TRUE(contains(result.err, "pair1.sgm: not converted: its output pair.sv0 is another input"));
    EXPECT_EQ(readBytes(folder / "pair.sv0"), sv0Before);
    EXPECT_EQ(readBytes(folder / "pair1.sgm"), sgmBefore);
}

TEST_F(BatchTest, MistakesInTheOptionsAreUsageErrors)
{
    // In order: one -o name for two inputs, -o together with --out-dir, zero jobs, a job count
    // that is no number, --rom together with --rom-dir, and no input at all.
    const std::vector<Arguments> cases{
        {"to-sv0", "game1_1.sgm", "game2_1.sgm", "-o", "x.sv0"},
        {"to-sv0", "game1_1.sgm", "-o", "x.sv0", "--out-dir", "out"},
        {"to-sv0", "game1_1.sgm", "-j", "0"},
        {"to-sv0", "game1_1.sgm", "-j", "many"},
        {"to-sgm", "a.sv0", "--rom", "a.gba", "--rom-dir", "roms"},
        {"convert"},
    };
    for (const Arguments& arguments : cases) {
        const auto result = runCli(arguments, folder.path());
        // Status 2 sets a wrong command line apart from status 1, which means that a file failed.
        // The last argument is printed to identify the case.
        EXPECT_EQ(result.exitStatus, 2) << arguments.back();
        EXPECT_TRUE(contains(result.err, "Try 'vantrixer-cli ")) << result.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "x.sv0"));
    }
}

TEST_F(BatchTest, StrictRefusesOnlyTheFileThatWarns)
{
    // 0x20000 is 131'072 bytes, so the halves meet at 65'536. The byte set at 100'000 lies in the
    // second half, which is what the warning is about.
    auto large = freshState();
    large->flashSize = 0x20000;
    large->flashData.bytes()[100'000] = 0x42;
    writeSgm(*large, folder / "large1.sgm");

    // Each run has its own output folder, so the strict run cannot fail merely because the lenient
    // one left its outputs behind.
    const auto lenient = runCli({"to-sv0", "large1.sgm", "game1_1.sgm", "--out-dir", "lenient"}, folder.path());
    EXPECT_EQ(lenient.exitStatus, 0);
    // Counted rather than searched for, so that a warning printed twice fails too.
    EXPECT_EQ(count(lenient.err, "vantrixer-cli: warning: large1.sgm: the second half"), 1u) << lenient.err;

    const auto strict =
        runCli({"to-sv0", "--strict", "large1.sgm", "game1_1.sgm", "--out-dir", "strict"}, folder.path());
    EXPECT_EQ(strict.exitStatus, 1);
    // The warning file leaves no output under --strict, while the other input of the same batch is
    // converted as usual.
    EXPECT_EQ(filesIn(folder / "strict"), std::vector<std::string>{"game1_.sv0"});
    EXPECT_TRUE(contains(strict.err, "large1.sgm: not converted (--strict)")) << strict.err;
    EXPECT_TRUE(contains(strict.err, "1 converted, 1 failed"));
}

// Each conversion has its own machine state: nothing of one file may reach the output of
// another, so the bytes cannot depend on how the files were spread over threads. (A .sv0's
// memory map holds the writing process's addresses and is left out of the comparison.)
TEST(BatchJobs, ParallelConversionsWriteTheSameBytesAsOneAtATime)
{
    TempDir folder;
    std::filesystem::create_directory(folder / "roms");
    Arguments inputs;
    // Even seeds (10, 12, 14) become .sgm inputs and odd ones (11, 13, 15) .sv0 inputs, so both
    // directions of convert run side by side in one batch.
    for (std::uint32_t seed = 10; seed < 16; ++seed) {
        auto state = variedState(seed);
        const std::string stem = "mixed" + std::to_string(seed);
        if (seed % 2 == 0) {
            writeSgm(*state, folder / (stem + "_1.sgm"));
            inputs.push_back(stem + "_1.sgm");
        } else {
            writeSv0(*state, folder / (stem + ".sv0"));
            // --rom-dir finds the image by the stem of the input: mixed11.sv0 goes with
            // roms/mixed11.gba. The titles differ, so a cartridge mixed up between two files would
            // change the output.
            writeCartridge(folder / "roms" / (stem + ".gba"), "GAME " + std::to_string(seed));
            inputs.push_back(stem + ".sv0");
        }
    }
    // Runs the same inputs in the same order each time; only the job count and the output folder
    // vary. Separate folders keep both results for comparison and avoid a refusal over existing
    // files.
    const auto convertInto = [&](const std::string& outDir, const std::string& jobs) {
        Arguments arguments{"convert", "--rom-dir", "roms", "--out-dir", outDir, "-j", jobs};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        return runCli(arguments, folder.path());
    };
    const auto serial = convertInto("serial", "1");
    const auto parallel = convertInto("parallel", "6");
    ASSERT_EQ(serial.exitStatus, 0) << serial.err;
    ASSERT_EQ(parallel.exitStatus, 0) << parallel.err;

    const auto names = filesIn(folder / "serial");
    // One output for each input. This must hold before the loops below, which would pass without
    // comparing anything if the list were empty.
    ASSERT_EQ(names.size(), inputs.size());
    EXPECT_EQ(filesIn(folder / "parallel"), names);
    // Only .sv0 outputs have the memory map blanked; .sgm outputs are compared byte for byte.
    const auto content = [&](const std::string& outDir, const std::string& name) {
        const auto bytes = readBytes(folder / outDir / name);
        return name.ends_with(".sv0") ? withoutMemoryMap(bytes) : bytes;
    };
    for (const std::string& name : names) {
        EXPECT_EQ(content("parallel", name), content("serial", name)) << name;
    }
    // And the same as each file converted by a run of its own.
    for (const std::string& input : inputs) {
        // Six separate runs share the folder "alone". That works without -f because the output
        // names are distinct, as the count above has shown.
        const auto alone = runCli({"convert", "--rom-dir", "roms", "--out-dir", "alone", input}, folder.path());
        ASSERT_EQ(alone.exitStatus, 0) << alone.err;
    }
    for (const std::string& name : names) {
        // Comparing with the serial run is enough, since the parallel run has already been found
        // equal to it.
        EXPECT_EQ(content("alone", name), content("serial", name)) << name;
    }
}

TEST(BatchToSgm, RomDirFindsEachCartridgeAndAMissingOneFailsOnlyItsFile)
{
    TempDir folder;
    std::filesystem::create_directory(folder / "roms");
    // The stem's length serves as the seed, 5 for alpha and 4 for beta, so the two states differ.
    for (const std::string stem : {"alpha", "beta"}) {
        auto state = variedState(static_cast<std::uint32_t>(stem.size()));
        writeSv0(*state, folder / (stem + ".sv0"));
    }
    // Only alpha gets an image; beta.sv0 is the input that has to fail.
    writeCartridge(folder / "roms" / "alpha.gba", "ALPHA TITLE");

    const auto result = runCli({"to-sgm", "alpha.sv0", "beta.sv0", "--rom-dir", "roms"}, folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    // Without --out-dir the .sgm lands beside the cartridge image in roms, not beside the .sv0.
    const auto written = gunzipFile(folder / "roms" / "alpha1.sgm");
    // The check below reads up to byte 14, so a shorter file has to stop the test here. The
    // title's 11 characters occupy bytes 4 to 14, after the four-byte version number.
    ASSERT_GE(written.size(), 20u);
    EXPECT_EQ(std::string(written.begin() + 4, written.begin() + 15), "ALPHA TITLE");
    EXPECT_TRUE(contains(result.err, "beta.sv0: no cartridge image " + shownName("roms/beta.gba"))) << result.err;
    EXPECT_TRUE(contains(result.err, "1 converted, 1 failed"));
}

// --- the progress bar ---


TEST_F(BatchTest, AProgressBarShowsOnATerminalOnly)
{
#ifdef _WIN32
    GTEST_SKIP() << "no pseudo-terminal: what a Windows console shows cannot be captured here";
#else
    // The bar has 20 cells, so one file of two fills 10. Each drawing starts with a carriage
    // return to overwrite the last one, and "\033[K" clears what a longer line left behind.
    const auto terminal = runOnTerminal({"to-sv0", "game1_1.sgm", "game2_1.sgm", "--out-dir", "tty"}, folder.path());
    EXPECT_EQ(terminal.exitStatus, 0);
    EXPECT_TRUE(contains(terminal.screen, "\r[--------------------]  0/2 files")) << terminal.screen;
    EXPECT_TRUE(contains(terminal.screen, "\r[##########----------]  1/2 files")) << terminal.screen;
    EXPECT_TRUE(contains(terminal.screen, " left\033[K")) << terminal.screen;
    // The newline is left out of this check because a terminal by default turns "\n" into "\r\n"
    // on output.
    EXPECT_TRUE(contains(terminal.screen, "2 converted, 0 failed"));

    const auto quiet =
        runOnTerminal({"to-sv0", "-q", "game1_1.sgm", "game2_1.sgm", "--out-dir", "quiet"}, folder.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    // The word "files" appears in the bar's text but not in the summary, so its absence means that
    // no bar was drawn.
    EXPECT_FALSE(contains(quiet.screen, "files")) << quiet.screen;

    const auto single = runOnTerminal({"to-sv0", "game1_1.sgm", "--out-dir", "single"}, folder.path());
    EXPECT_EQ(single.exitStatus, 0);
    EXPECT_FALSE(contains(single.screen, "files")) << single.screen;

    // Here standard error is captured without a terminal. The bar relies on carriage returns, so
    // finding none shows that it stayed off.
    const auto file = runCli({"to-sv0", "game1_1.sgm", "game2_1.sgm", "--out-dir", "file"}, folder.path());
    EXPECT_EQ(file.exitStatus, 0);
    EXPECT_FALSE(contains(file.err, "\r")) << file.err;
#endif
}

}  // namespace
}  // namespace vantrixer::testing
