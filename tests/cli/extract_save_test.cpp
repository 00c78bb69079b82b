// `extract-save` writes what the VBA emulator's own battery file would hold: the EEPROM once
// the game has used it, otherwise the memory its save type names (0 not decided yet, 1 SRAM,
// 2 flash, 3 EEPROM, 5 none); a --type that says otherwise is followed with a warning. Many
// states at a time, as a batch.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrixer::testing {
namespace {

using Arguments = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Copies the first count bytes into a vector that can be compared with what readBytes returns. The
// count must not exceed the span's size, as nothing here checks it.
std::vector<std::uint8_t> prefix(std::span<const std::uint8_t> bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

// One extraction that must succeed: the fields up to eepromInUse are put into the state, options
// go on the command line, and the rest is what must come out. Refusals have tests of their own.
struct SaveCase {
    const char* label;
    std::uint32_t saveType;
    std::uint32_t eepromSize;
    std::uint32_t flashSize;
    // Written to the state as eepromByte4, 1 or 0. When set, it outranks saveType unless --type
    // says otherwise.
    bool eepromInUse;
    Arguments options;
    bool fromEeprom;    // otherwise from flashData
    // Also the length of the prefix that is compared, so it must be the size after any limit:
    // eepromOversizedUnchecked puts 0x10000 into the state but expects 8,192.
    std::size_t bytes;  // the size of the .sav
    const char* memory;
    // A row that sets this must spell its option --type, not -t, because the test looks for that
    // word to build the expected message.
    const char* warning;  // after "game1.sgm: --type T disagrees with the state: "; nullptr: none
};

void PrintTo(const SaveCase& test, std::ostream* out)
{
    *out << test.label;
}

// The rows cover the order in which the memory is chosen: --type first, then an EEPROM in use,
// then the save type. For example, save type 1 with the EEPROM in use gives 512 bytes of EEPROM,
// while save type 2 with the EEPROM in use and --type flash gives 131,072 bytes of flash and a
// warning.
const std::vector<SaveCase>& saveCases()
{
    static const std::vector<SaveCase> all{
        {"eeprom512", 3, 512, 0x10000, false, {}, true, 512, "EEPROM", nullptr},
        {"eeprom8K", 3, 8192, 0x10000, true, {}, true, 8'192, "EEPROM", nullptr},
        {"undecidedWithEepromInUse", 0, 8192, 0x20000, true, {}, true, 8'192, "EEPROM", nullptr},
        {"eepromOversizedUnchecked", 3, 0x10000, 0x10000, true, {"--unchecked"}, true, 8'192, "EEPROM", nullptr},
        {"sram", 1, 512, 0x20000, false, {}, false, 65'536, "SRAM", nullptr},
        // The emulator takes the EEPROM once the game has used it, before the save type.
        {"sramTypeWithEepromInUse", 1, 512, 0x10000, true, {}, true, 512, "EEPROM", nullptr},
        {"flashTypeWithEepromInUse", 2, 8192, 0x20000, true, {}, true, 8'192, "EEPROM", nullptr},
        {"noneWithEepromInUse", 5, 512, 0x10000, true, {}, true, 512, "EEPROM", nullptr},
        {"flashTypeWithEepromInUseAsFlash", 2, 8192, 0x20000, true, {"--type", "flash"}, false, 131'072, "flash",
         "the game has used its EEPROM, which the VBA emulator saves before it looks at the save type, 2 (flash); "
         "extracted as flash anyway"},
        {"eepromInUseAsEeprom", 2, 512, 0x10000, true, {"--type", "eeprom"}, true, 512, "EEPROM", nullptr},
        {"sramAsSram", 1, 512, 0x10000, false, {"--type", "sram"}, false, 65'536, "SRAM", nullptr},
        {"sram32K", 1, 512, 0x10000, false, {"--size", "32768"}, false, 32'768, "SRAM", nullptr},
        {"flash64K", 2, 512, 0x10000, false, {}, false, 65'536, "flash", nullptr},
        {"flash128K", 2, 8192, 0x20000, false, {}, false, 131'072, "flash", nullptr},
        {"flashOversizedUnchecked", 2, 512, 0x40000, false, {"--unchecked"}, false, 131'072, "flash", nullptr},
        {"undecidedAsEeprom", 0, 512, 0x10000, false, {"--type", "eeprom", "--size", "8192"}, true, 8'192, "EEPROM", nullptr},
        {"noneAsSram", 5, 512, 0x10000, false, {"--type", "sram"}, false, 65'536, "SRAM", nullptr},
        {"undecidedAsFlash", 0, 512, 0x20000, false, {"-t", "flash"}, false, 131'072, "flash", nullptr},
        {"typeOverridesTheState", 2, 512, 0x20000, false, {"--type", "sram", "--size", "32768"}, false, 32'768, "SRAM",
         "its save type is 2 (flash), so the VBA emulator saves the flash memory; extracted as SRAM anyway"},
        {"eepromTypeAsFlash", 3, 512, 0x10000, false, {"--type", "flash", "--size", "65536"}, false, 65'536, "flash",
         "its save type is 3 (EEPROM), so the VBA emulator saves the EEPROM; extracted as flash anyway"},
    };
    return all;
}

class ExtractSave : public ::testing::TestWithParam<SaveCase> {};

// Each row starts from the same varied state and overrides the four fields that decide the memory
// and its size, so a row's result does not depend on what variedState put there.
TEST_P(ExtractSave, WritesTheMemoryThatTheSaveTypeNames)
{
    const SaveCase& test = GetParam();
    TempDir folder;
    auto state = variedState(31);
    state->saveType = test.saveType;
    state->eepromSize = test.eepromSize;
    state->flashSize = test.flashSize;
    state->eepromByte4 = test.eepromInUse ? 1 : 0;
    writeSgm(*state, folder / "game1.sgm");

    Arguments arguments{"extract-save", "game1.sgm"};
    arguments.insert(arguments.end(), test.options.begin(), test.options.end());
    const auto result = runCli(arguments, folder.path());

    // Fatal, since the checks below read the file that a failed run would not have written.
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // SRAM and flash share flashData, so sram32K expects its first 32,768 bytes and flash128K its
    // first 131,072.
    const auto expected = test.fromEeprom ? prefix(state->eepromData, test.bytes) : prefix(state->flashData.bytes(), test.bytes);
    EXPECT_EQ(readBytes(folder / "game.sav"), expected);
    EXPECT_TRUE(contains(result.out, std::string("game1.sgm -> game.sav (") + test.memory)) << result.out;
    if (test.warning) {
        // Takes the word after --type: with the options --type, sram, --size, 32768 the position
        // is 0 and the word at 1 is sram. If --type were missing, the index would lie past the
        // end.
        const std::string type = test.options[std::distance(test.options.begin(),
                                                            std::find(test.options.begin(), test.options.end(), "--type")) + 1];
        EXPECT_EQ(result.err, "vantrixer-cli: warning: game1.sgm: --type " + type + " disagrees with the state: " +
                                  test.warning + "\n");
    } else {
        // Rules out only the warning about --type; other text on the error stream does not fail
        // the row.
        EXPECT_FALSE(contains(result.err, "disagrees")) << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(SaveTypes, ExtractSave, ::testing::ValuesIn(saveCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ExtractSaveRefusal, UndecidedAndNoneDoNotSayWhichMemoryTheGameUses)
{
    TempDir folder;
    for (const std::uint32_t saveType : {0u, 4u, 5u}) {
        auto state = variedState(32);
        state->saveType = saveType;
        // A used EEPROM would answer the question by itself: the row noneWithEepromInUse extracts
        // save type 5 without any --type.
        state->eepromByte4 = 0;
        writeSgm(*state, folder / "game1.sgm");

        const auto result = runCli({"extract-save", "game1.sgm"}, folder.path());

        EXPECT_EQ(result.exitStatus, 1) << saveType;
        EXPECT_TRUE(contains(result.err, "game1.sgm: the save type is " + std::to_string(saveType)));
        EXPECT_TRUE(contains(result.err, "does not say which memory the game saves to; give --type"));
        EXPECT_FALSE(std::filesystem::exists(folder / "game.sav"));
    }
    // --type settles a save type that names no memory, as in noneAsSram with type 5, but it does
    // not rescue a value outside 0 to 5: the state itself is refused.
    auto implausible = variedState(32);
    implausible->saveType = 9;
    writeSgm(*implausible, folder / "game1.sgm");
    const auto result = runCli({"extract-save", "game1.sgm", "--type", "sram"}, folder.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(contains(result.err, "game1.sgm: its saveType is 9 (0 to 5), which no emulator writes")) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "game.sav"));
}

TEST(ExtractSaveRefusal, AnEepromOfUnknownSizeNeedsSize)
{
    TempDir folder;
    auto state = variedState(33);
    state->saveType = 0;
    state->eepromByte4 = 0;
    writeSgm(*state, folder / "auto1.sgm");
    state->saveType = 3;
    // The same state with only its save type changed, so its eepromData also serves as the
    // expected content of out.sav at the end.
    writeSv0(*state, folder / "eeprom.sv0");

    // The inputs fail for different reasons: auto1.sgm has an undecided save type, so --type
    // eeprom also needs a size, and eeprom.sv0 names the EEPROM but cannot give its size.
    const std::vector<std::pair<Arguments, const char*>> refusals{
        {{"extract-save", "auto1.sgm", "--type", "eeprom"}, "give --size 512 or --size 8192"},
        {{"extract-save", "eeprom.sv0"}, "a .sv0 file does not record the EEPROM's size"},
        {{"extract-save", "auto1.sgm", "--type", "sram", "--size", "512"},
         "an SRAM save is 32768 or 65536 bytes, not 512"},
        {{"extract-save", "auto1.sgm", "--type", "eeprom", "--size", "65536"},
         "an EEPROM save is 512 or 8192 bytes, not 65536"},
        {{"extract-save", "eeprom.sv0", "--type", "flash", "--size", "131072"},
         "a .sv0 file holds only the first 65,536 bytes of the flash memory"},
    };
    // Sizes that exist for another memory are refused with status 1, such as 65536 for an EEPROM.
    // A size of 1024 for an EEPROM is a usage mistake with status 2, as tested further down.
    for (const auto& [arguments, reason] : refusals) {
        const auto result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 1) << arguments[1];
        EXPECT_TRUE(contains(result.err, reason)) << result.err;
    }
    // Checked once after all the refusals: only the two inputs may be left, so none of the runs
    // wrote a save.
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"auto1.sgm", "eeprom.sv0"}));

    // The same file that was refused above goes through once --size supplies what it does not
    // record.
    const auto sized = runCli({"extract-save", "eeprom.sv0", "--size", "512", "-o", "out.sav"}, folder.path());
    ASSERT_EQ(sized.exitStatus, 0) << sized.err;
    EXPECT_EQ(readBytes(folder / "out.sav"), prefix(state->eepromData, 512));
}

TEST(ExtractSaveSv0, TakesSramAndTheFlashHalfThatASv0Holds)
{
    TempDir folder;
    auto state = variedState(34);
    state->saveType = 1;
    writeSv0(*state, folder / "sram.sv0");
    state->saveType = 2;
    // The state has 131,072 bytes of flash, yet the save expected below is 65,536 bytes long, the
    // half that the .sv0 holds. No --size is given, so this is not refused as the explicit 131072
    // is in the test above.
    state->flashSize = 0x20000;
    writeSv0(*state, folder / "flash.sv0");

    ASSERT_EQ(runCli({"extract-save", "sram.sv0"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(readBytes(folder / "sram.sav"), prefix(state->flashData.bytes(), 65'536));
    ASSERT_EQ(runCli({"extract-save", "flash.sv0"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(readBytes(folder / "flash.sav"), prefix(state->flashData.bytes(), 65'536));
}

TEST(ExtractSaveOutput, KeepsAnExistingFileUnlessForcedAndRefusesUsageMistakes)
{
    TempDir folder;
    auto state = variedState(35);
    state->saveType = 1;
    state->eepromByte4 = 0;  // a used EEPROM would be the save
    writeSgm(*state, folder / "game1.sgm");
    // A single byte that no extraction here would produce, so it shows whether the file was left
    // alone or replaced.
    writeBytes(folder / "game.sav", {7});

    const auto kept = runCli({"extract-save", "game1.sgm"}, folder.path());
    EXPECT_EQ(kept.exitStatus, 1);
    EXPECT_TRUE(contains(kept.err, "game.sav: already exists; use --force to replace it"));
    EXPECT_EQ(readBytes(folder / "game.sav"), std::vector<std::uint8_t>{7});

    // With -f the existing file is replaced by the full save, and -q keeps the line naming the
    // output from being printed.
    const auto forced = runCli({"extract-save", "-f", "-q", "game1.sgm"}, folder.path());
    EXPECT_EQ(forced.exitStatus, 0);
    EXPECT_EQ(forced.out, "");
    EXPECT_EQ(readBytes(folder / "game.sav"), prefix(state->flashData.bytes(), 65'536));

    // Mistakes in the command line give status 2, unlike a state that cannot be extracted, which
    // gives 1. Among them are one -o for two inputs and -o together with --out-dir.
    for (const Arguments& arguments : std::vector<Arguments>{
             {"extract-save", "game1.sgm", "--type", "rom"},
             {"extract-save", "game1.sgm", "--type", "eeprom", "--size", "1024"},
             {"extract-save", "game1.sgm", "game.sav", "-o", "one.sav"},
             {"extract-save", "game1.sgm", "-o", "one.sav", "--out-dir", "saves"},
             {"extract-save", "game1.sgm", "-j", "0"},
             {"extract-save"},
         }) {
        EXPECT_EQ(runCli(arguments, folder.path()).exitStatus, 2) << arguments.back();
    }
}

// Several states at a time, as the conversions take them: each save named after its own
// state (told by its content), the lines in the order of the inputs, a summary at the end.
TEST(ExtractSaveBatch, EachStateGivesItsOwnSaveAndAFailedOneStopsNoOther)
{
    TempDir folder;
    auto sram = variedState(36);
    sram->saveType = 1;
    sram->eepromByte4 = 0;
    writeSgm(*sram, folder / "sram1.sgm");
    writeSgm(*sram, folder / "hand1.dat");  // a .sgm by its content: slot 1 of hand.gba
    auto flash = variedState(37);
    flash->saveType = 2;
    flash->eepromByte4 = 0;
    writeSv0(*flash, folder / "flash1.sv0");  // a .sv0 has no slot: flash1.sav
    // Half of a good file keeps its gzip beginning but ends too early, so it fails on its content
    // and not because it is missing.
    auto cut = readBytes(folder / "sram1.sgm");
    cut.resize(cut.size() / 2);
    writeBytes(folder / "broken1.sgm", cut);

    // The broken state stands second among four inputs with three jobs, so two good ones follow it
    // and must still be written.
    const auto result = runCli({"extract-save", "-j", "3", "--out-dir", "saves", "sram1.sgm", "broken1.sgm",
                                "flash1.sv0", "hand1.dat"},
                               folder.path());

    EXPECT_EQ(result.exitStatus, 1);
    // The folder did not exist before the run, so extract-save has to create it; broken1.sgm must
    // leave nothing in it.
    EXPECT_EQ(filesIn(folder / "saves"), (std::vector<std::string>{"flash1.sav", "hand.sav", "sram.sav"}));
    EXPECT_EQ(readBytes(folder / "saves" / "sram.sav"), prefix(sram->flashData.bytes(), 65'536));
    EXPECT_EQ(readBytes(folder / "saves" / "flash1.sav"), prefix(flash->flashData.bytes(), 65'536));
    const std::string saves = shownName("saves/");
    // The lines follow the order of the inputs, whichever job ends first, and the failed state has
    // no line here.
    EXPECT_EQ(result.out, "sram1.sgm -> " + saves + "sram.sav (SRAM, 65,536 bytes)\nflash1.sv0 -> " + saves +
                              "flash1.sav (flash, 65,536 bytes)\nhand1.dat -> " + saves +
                              "hand.sav (SRAM, 65,536 bytes)\n");
    EXPECT_TRUE(contains(result.err, "vantrixer-cli: broken1.sgm: ")) << result.err;
    EXPECT_TRUE(result.err.ends_with("3 converted, 1 failed\n")) << result.err;
}

TEST(ExtractSaveBatch, TwoStatesWithOneSaveNameWriteOnlyTheFirstAndAnEmptyOutDirGoes)
{
    TempDir folder;
    auto first = variedState(38);
    first->saveType = 1;
    first->eepromByte4 = 0;
    writeSgm(*first, folder / "game1.sgm");
    auto second = variedState(39);
    second->saveType = 1;
    second->eepromByte4 = 0;
    writeSgm(*second, folder / "game2.sgm");

    // Run with one job and with four, because the first input must win by its place on the command
    // line and not by finishing first.
    for (const char* jobs : {"1", "4"}) {
        // The save of the previous round would otherwise be refused as an existing file. In the
        // first round there is nothing to remove, which is not an error for remove.
        std::filesystem::remove(folder / "game.sav");
        const auto result = runCli({"extract-save", "-j", jobs, "game1.sgm", "game2.sgm"}, folder.path());
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(readBytes(folder / "game.sav"), prefix(first->flashData.bytes(), 65'536)) << "-j " << jobs;
        EXPECT_TRUE(contains(result.err, "game2.sgm: not converted: its output game.sav is also the output of "
                                         "game1.sgm"))
            << result.err;
    }

    // No input succeeds, so neither saves nor its parent new may remain; checking new covers both.
    const auto nothing = runCli({"extract-save", "--out-dir", "new/saves", "missing1.sgm"}, folder.path());
    EXPECT_EQ(nothing.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));
}

}  // namespace
}  // namespace vantrixer::testing
