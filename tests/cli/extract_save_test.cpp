// `extract-save` writes what the VBA emulator's own battery file would hold: the memory its
// save type names (0 not decided yet, 1 SRAM, 2 flash, 3 EEPROM, 5 none), EEPROM also when
// the type is still undecided but the EEPROM is in use.
#include "cli_fixtures.h"

#include <gtest/gtest.h>

namespace vantrixer::testing {
namespace {

using Arguments = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::uint8_t> prefix(std::span<const std::uint8_t> bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

struct SaveCase {
    const char* label;
    std::uint32_t saveType;
    std::uint32_t eepromSize;
    std::uint32_t flashSize;
    bool eepromInUse;
    Arguments options;
    bool fromEeprom;    // otherwise from flashData
    std::size_t bytes;  // the size of the .sav
    const char* memory;
};

void PrintTo(const SaveCase& test, std::ostream* out)
{
    *out << test.label;
}

const std::vector<SaveCase>& saveCases()
{
    static const std::vector<SaveCase> all{
        {"eeprom512", 3, 512, 0x10000, false, {}, true, 512, "EEPROM"},
        {"eeprom8K", 3, 8192, 0x10000, true, {}, true, 8'192, "EEPROM"},
        {"undecidedWithEepromInUse", 0, 8192, 0x20000, true, {}, true, 8'192, "EEPROM"},
        {"eepromOversizedUnchecked", 3, 0x10000, 0x10000, true, {"--unchecked"}, true, 8'192, "EEPROM"},
        {"sram", 1, 512, 0x20000, false, {}, false, 65'536, "SRAM"},
        // The emulator takes the EEPROM once the game has used it, before the save type.
        {"sramTypeWithEepromInUse", 1, 512, 0x10000, true, {}, true, 512, "EEPROM"},
        {"flashTypeWithEepromInUse", 2, 8192, 0x20000, true, {}, true, 8'192, "EEPROM"},
        {"noneWithEepromInUse", 5, 512, 0x10000, true, {}, true, 512, "EEPROM"},
        {"flashTypeWithEepromInUseAsFlash", 2, 8192, 0x20000, true, {"--type", "flash"}, false, 131'072, "flash"},
        {"sram32K", 1, 512, 0x10000, false, {"--size", "32768"}, false, 32'768, "SRAM"},
        {"flash64K", 2, 512, 0x10000, false, {}, false, 65'536, "flash"},
        {"flash128K", 2, 8192, 0x20000, false, {}, false, 131'072, "flash"},
        {"flashOversizedUnchecked", 2, 512, 0x40000, false, {"--unchecked"}, false, 131'072, "flash"},
        {"undecidedAsEeprom", 0, 512, 0x10000, false, {"--type", "eeprom", "--size", "8192"}, true, 8'192, "EEPROM"},
        {"noneAsSram", 5, 512, 0x10000, false, {"--type", "sram"}, false, 65'536, "SRAM"},
        {"undecidedAsFlash", 0, 512, 0x20000, false, {"-t", "flash"}, false, 131'072, "flash"},
        {"typeOverridesTheState", 2, 512, 0x20000, false, {"--type", "sram", "--size", "32768"}, false, 32'768, "SRAM"},
    };
    return all;
}

class ExtractSave : public ::testing::TestWithParam<SaveCase> {};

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

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const auto expected = test.fromEeprom ? prefix(state->eepromData, test.bytes) : prefix(state->flashData, test.bytes);
    EXPECT_EQ(readBytes(folder / "game.sav"), expected);
    EXPECT_TRUE(contains(result.out, std::string("game1.sgm -> game.sav (") + test.memory)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(SaveTypes, ExtractSave, ::testing::ValuesIn(saveCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ExtractSaveRefusal, UndecidedAndNoneDoNotSayWhichMemoryTheGameUses)
{
    TempDir folder;
    for (const std::uint32_t saveType : {0u, 4u, 5u}) {
        auto state = variedState(32);
        state->saveType = saveType;
        state->eepromByte4 = 0;
        writeSgm(*state, folder / "game1.sgm");

        const auto result = runCli({"extract-save", "game1.sgm"}, folder.path());

        EXPECT_EQ(result.exitStatus, 1) << saveType;
        EXPECT_TRUE(contains(result.err, "game1.sgm: the save type is " + std::to_string(saveType)));
        EXPECT_TRUE(contains(result.err, "does not say which memory the game saves to; give --type"));
        EXPECT_FALSE(std::filesystem::exists(folder / "game.sav"));
    }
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
    writeSv0(*state, folder / "eeprom.sv0");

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
    for (const auto& [arguments, reason] : refusals) {
        const auto result = runCli(arguments, folder.path());
        EXPECT_EQ(result.exitStatus, 1) << arguments[1];
        EXPECT_TRUE(contains(result.err, reason)) << result.err;
    }
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"auto1.sgm", "eeprom.sv0"}));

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
    state->flashSize = 0x20000;
    writeSv0(*state, folder / "flash.sv0");

    ASSERT_EQ(runCli({"extract-save", "sram.sv0"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(readBytes(folder / "sram.sav"), prefix(state->flashData, 65'536));
    ASSERT_EQ(runCli({"extract-save", "flash.sv0"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(readBytes(folder / "flash.sav"), prefix(state->flashData, 65'536));
}

TEST(ExtractSaveOutput, KeepsAnExistingFileUnlessForcedAndRefusesUsageMistakes)
{
    TempDir folder;
    auto state = variedState(35);
    state->saveType = 1;
    state->eepromByte4 = 0;  // a used EEPROM would be the save
    writeSgm(*state, folder / "game1.sgm");
    writeBytes(folder / "game.sav", {7});

    const auto kept = runCli({"extract-save", "game1.sgm"}, folder.path());
    EXPECT_EQ(kept.exitStatus, 1);
    EXPECT_TRUE(contains(kept.err, "game.sav: already exists; use --force to replace it"));
    EXPECT_EQ(readBytes(folder / "game.sav"), std::vector<std::uint8_t>{7});

    const auto forced = runCli({"extract-save", "-f", "-q", "game1.sgm"}, folder.path());
    EXPECT_EQ(forced.exitStatus, 0);
    EXPECT_EQ(forced.out, "");
    EXPECT_EQ(readBytes(folder / "game.sav"), prefix(state->flashData, 65'536));

    for (const Arguments& arguments : std::vector<Arguments>{
             {"extract-save", "game1.sgm", "--type", "rom"},
             {"extract-save", "game1.sgm", "--type", "eeprom", "--size", "1024"},
             {"extract-save", "game1.sgm", "game1.sgm"},
             {"extract-save"},
         }) {
        EXPECT_EQ(runCli(arguments, folder.path()).exitStatus, 2) << arguments.back();
    }
}

}  // namespace
}  // namespace vantrixer::testing
