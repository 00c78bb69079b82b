// `extract-save` writes the battery save that the state's save type names.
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
        {"eeprom512", 1, 512, 0x10000, {}, true, 512, "EEPROM"},
        {"eeprom8K", 1, 8192, 0x10000, {}, true, 8'192, "EEPROM"},
        {"eepromWithSensor", 4, 8192, 0x10000, {}, true, 8'192, "EEPROM"},
        {"eepromOversized", 1, 0x10000, 0x10000, {}, true, 8'192, "EEPROM"},
        {"sram", 2, 512, 0x20000, {}, false, 32'768, "SRAM"},
        {"flash64K", 3, 512, 0x10000, {}, false, 65'536, "flash"},
        {"flash128K", 3, 512, 0x20000, {}, false, 131'072, "flash"},
        {"flashOversized", 3, 512, 0x40000, {}, false, 131'072, "flash"},
        {"automaticAsEeprom", 0, 512, 0x10000, {"--type", "eeprom", "--size", "8192"}, true, 8'192, "EEPROM"},
        {"noneAsSram", 5, 512, 0x10000, {"--type", "sram"}, false, 32'768, "SRAM"},
        {"automaticAsFlash", 0, 512, 0x20000, {"-t", "flash"}, false, 131'072, "flash"},
        {"typeOverridesTheState", 3, 512, 0x20000, {"--type", "sram"}, false, 32'768, "SRAM"},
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

TEST(ExtractSaveRefusal, AutomaticAndNoneDoNotSayWhichMemoryTheGameUses)
{
    TempDir folder;
    for (const std::uint32_t saveType : {0u, 5u, 9u}) {
        auto state = variedState(32);
        state->saveType = saveType;
        writeSgm(*state, folder / "game1.sgm");

        const auto result = runCli({"extract-save", "game1.sgm"}, folder.path());

        EXPECT_EQ(result.exitStatus, 1) << saveType;
        EXPECT_TRUE(contains(result.err, "game1.sgm: the save type is " + std::to_string(saveType)));
        EXPECT_TRUE(contains(result.err, "does not say which memory the game saves to; give --type"));
        EXPECT_FALSE(std::filesystem::exists(folder / "game.sav"));
    }
}

TEST(ExtractSaveRefusal, AnEepromOfUnknownSizeNeedsSize)
{
    TempDir folder;
    auto state = variedState(33);
    state->saveType = 0;
    writeSgm(*state, folder / "auto1.sgm");
    state->saveType = 1;
    writeSv0(*state, folder / "eeprom.sv0");

    const std::vector<std::pair<Arguments, const char*>> refusals{
        {{"extract-save", "auto1.sgm", "--type", "eeprom"}, "give --size 512 or --size 8192"},
        {{"extract-save", "eeprom.sv0"}, "a .sv0 file does not record the EEPROM's size"},
        {{"extract-save", "auto1.sgm", "--type", "sram", "--size", "512"}, "--size is for EEPROM saves only"},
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
    state->saveType = 2;
    writeSv0(*state, folder / "sram.sv0");
    state->saveType = 3;
    state->flashSize = 0x20000;
    writeSv0(*state, folder / "flash.sv0");

    ASSERT_EQ(runCli({"extract-save", "sram.sv0"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(readBytes(folder / "sram.sav"), prefix(state->flashData, 32'768));
    ASSERT_EQ(runCli({"extract-save", "flash.sv0"}, folder.path()).exitStatus, 0);
    EXPECT_EQ(readBytes(folder / "flash.sav"), prefix(state->flashData, 65'536));
}

TEST(ExtractSaveOutput, KeepsAnExistingFileUnlessForcedAndRefusesUsageMistakes)
{
    TempDir folder;
    auto state = variedState(35);
    state->saveType = 2;
    writeSgm(*state, folder / "game1.sgm");
    writeBytes(folder / "game.sav", {7});

    const auto kept = runCli({"extract-save", "game1.sgm"}, folder.path());
    EXPECT_EQ(kept.exitStatus, 1);
    EXPECT_TRUE(contains(kept.err, "game.sav: already exists; use --force to replace it"));
    EXPECT_EQ(readBytes(folder / "game.sav"), std::vector<std::uint8_t>{7});

    const auto forced = runCli({"extract-save", "-f", "-q", "game1.sgm"}, folder.path());
    EXPECT_EQ(forced.exitStatus, 0);
    EXPECT_EQ(forced.out, "");
    EXPECT_EQ(readBytes(folder / "game.sav"), prefix(state->flashData, 32'768));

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
