// A read that checks plausibility refuses a state that no emulator writes before it commits
// anything, for both formats, and lets every value the emulators write through.
#include "convert/state_files.h"
#include "formats/state_plausibility.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "support/test_support.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrixer {
namespace {

namespace fs = std::filesystem;

// One damaged field per case: `spoil` sets a bad value in an otherwise varied state, and `reason`
// is just the start of the refusal text, since it is compared with starts_with.
struct Spoilt {
    const char* label;
    bool sgm;
    std::function<void(MachineState&)> spoil;  // on the VBA view; the .sv0 gets it translated
    const char* reason;
};

void PrintTo(const Spoilt& test, std::ostream* out)
{
    *out << test.label;
}

class PlausibleRead : public ::testing::TestWithParam<Spoilt> {};

// The same file is read twice into one state. The checked read must fail and leave the state as it
// was; the unchecked read must succeed, and checking the state afterwards must give the same
// reason, which shows that the bad value really was in the file.
TEST_P(PlausibleRead, RefusesBeforeCommittingAndReadsUncheckedOtherwise)
{
    const Spoilt& test = GetParam();
    testing::TempDir folder;
    auto source = testing::variedState(51);
    test.spoil(*source);
    const fs::path file = folder / (test.sgm ? "s.sgm" : "s.sv0");
    if (test.sgm) {
        testing::writeCartridge(folder / "g.gba", "G");
        ASSERT_TRUE(writeVbaFile(*source, file, folder / "g.gba", TraceSink()));
    } else {
        // Translation follows the spoiling, yet the expected reasons quote the values set before
        // it, so it has to leave cpuMode and saveType as they are.
        translateVbaToVantrix(*source);
        ASSERT_TRUE(writeVantrixFile(*source, file, TraceSink()));
    }

    auto state = testing::variedState(52);
    // Equal seeds give equal states, and 52 differs from the 51 in the file, so a partly committed
    // read would show up as differing fields.
    const auto before = testing::variedState(52);
    const Outcome checked = test.sgm ? readVbaFile(*state, file, TraceSink(), nullptr, ReadCheck::plausible)
                                     : readVantrixFile(*state, file, ReadCheck::plausible);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(checked.reason().starts_with(test.reason)) << checked.reason();
    EXPECT_EQ(testing::differingFields(*state, *before), std::vector<std::string>{});

    const Outcome unchecked =
        test.sgm ? readVbaFile(*state, file, TraceSink()) : readVantrixFile(*state, file);
    ASSERT_TRUE(unchecked) << unchecked.reason();
    const StateFormat format = test.sgm ? StateFormat::vba : StateFormat::vantrix;
    const Outcome after = checkPlausibility(telltaleValues(*state, format));
    EXPECT_TRUE(after.reason().starts_with(test.reason)) << after.reason();
}

// The mode is quoted in hexadecimal, sizes with a thousands comma and saveType without one. An
// eepromSize of 4,096 lies between the allowed 512 and 8,192, so a plain range check would not
// refuse it.
const Spoilt spoilt[] = {
    {"SgmMode", true, [](MachineState& s) { s.cpuMode = 0x1E; }, "its processor mode is 0x1E"},
    {"SgmSaveType", true, [](MachineState& s) { s.saveType = 6; }, "its saveType is 6"},
    {"SgmEepromSize", true, [](MachineState& s) { s.eepromSize = 4'096; }, "its eepromSize is 4,096"},
    {"SgmFlashSize", true, [](MachineState& s) { s.flashSize = 0; }, "its flashSize is 0"},
    {"Sv0Mode", false, [](MachineState& s) { s.cpuMode = 0x20; }, "its processor mode is 0x20"},
    {"Sv0SaveType", false, [](MachineState& s) { s.saveType = 1'000; }, "its saveType is 1000"},
};

// The label becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Fields, PlausibleRead, ::testing::ValuesIn(spoilt),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Plausibility, TheInitialStateAndEveryValueEmulatorsWritePass)
{
    const auto initial = testing::freshState();
    EXPECT_TRUE(checkPlausibility(telltaleValues(*initial, StateFormat::vba)));
    translateVbaToVantrix(*initial);
    EXPECT_TRUE(checkPlausibility(telltaleValues(*initial, StateFormat::vantrix)));

    // All 7 x 6 x 2 x 2 = 168 combinations must pass, so no allowed value may depend on another.
    for (const std::uint32_t mode : {0x10u, 0x11u, 0x12u, 0x13u, 0x17u, 0x1Bu, 0x1Fu}) {
        for (const std::uint32_t saveType : {0u, 1u, 2u, 3u, 4u, 5u}) {
            for (const std::uint32_t eepromSize : {512u, 8'192u}) {
                for (const std::uint32_t flashSize : {65'536u, 131'072u}) {
                    EXPECT_TRUE(checkPlausibility({mode, saveType, eepromSize, flashSize}))
                        << mode << " " << saveType << " " << eepromSize << " " << flashSize;
                }
            }
        }
    }
    // Neighbours of the allowed values are refused.
    for (const TelltaleValues& values : std::vector<TelltaleValues>{
             {0x0F, 0, 512, 65'536}, {0x14, 0, 512, 65'536}, {0x1F, 6, 512, 65'536},
             {0x1F, 0, 511, 65'536}, {0x1F, 0, 8'193, 65'536}, {0x1F, 0, 512, 65'535},
             {0x1F, 0, 512, 131'073}, {0x9F, 0, std::nullopt, std::nullopt}}) {
        // A mode of 0x9F has 0x1F in its low five bits; a check that masked the mode would let it
        // through.
        EXPECT_FALSE(checkPlausibility(values)) << values.processorMode << " " << values.saveType;
    }
}

}  // namespace
}  // namespace vantrixer
