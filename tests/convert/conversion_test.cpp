/*
 * Runs save states through the conversion code itself, `.sgm` to `.sv0` and back, and checks the
 * fields, the warnings, the stage a failure is put down to and the files left on disk. The fixture
 * supplies a temporary folder with a cartridge image, and its helper turns a machine state into an
 * `.sgm` there for the conversions to read. Output is mostly judged by reading it back into a
 * fresh state. Some steps use files that earlier statements left in the folder, so their order
 * matters. The last test takes the file route's output as the reference for the in-memory one.
 */
#include "convert/state_files.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "support/test_support.h"
#include "convert/conversion.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrixer {
namespace {

using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Offset of the first byte in the second half of a 0x20000-byte flash; the last byte of that half
// is at 131,071.
constexpr std::size_t halfFlash = 65'536;

class Conversion : public ::testing::Test {
protected:
    // The cartridge image has to exist before a test body runs, because `sgmOf` and the
    // conversions to `.sgm` take its path.
    void SetUp() override { testing::writeCartridge(cartridge, "GAME"); }

    // A `.sgm` of `state` whose version field says `version`.
    std::filesystem::path sgmOf(const MachineState& state, std::uint32_t version = 8,
                                const std::string& name = "game1.sgm")
    {
        const std::filesystem::path file = dir / name;
        // EXPECT rather than ASSERT: the fatal form returns without a value, which a function
        // returning a path cannot do. A failed write is therefore reported, but the helper goes
        // on.
        EXPECT_TRUE(writeVbaFile(state, file, cartridge, TraceSink()));
        if (version != 8) {
            Bytes image = testing::gunzipFile(file);
            // Only the lowest byte of the version field is replaced, so `version` must stay below
            // 256. Everything after it remains as written for version 8: a file marked 10 differs
            // from one marked 8 in its number alone.
            image[0] = static_cast<std::uint8_t>(version);
            testing::writeBytes(file, testing::gzipBytes(image));
        }
        return file;
    }

    TempDir dir;
    // Initialised from `dir`, so it must stay declared after it: members are set up in declaration
    // order.
    std::filesystem::path cartridge = dir / "game.gba";
};

TEST_F(Conversion, BothDirectionsCarryTheStateThroughTheFiles)
{
    auto source = testing::variedState(81);
    auto state = testing::freshState();
    ASSERT_TRUE(source && state);
    // 64 KiB, so the flash has no second half to lose and the list of warnings can be expected to
    // be empty.
    source->flashSize = 0x10000;

    const ConversionResult toSv0 = convertVbaToVantrix(*state, sgmOf(*source), dir / "game.sv0", TraceSink());
    ASSERT_TRUE(toSv0) << toSv0.outcome.reason();
    EXPECT_TRUE(toSv0.warnings.empty());
    EXPECT_EQ(toSv0.failedAt, ConversionResult::Stage::none);

    // The `.sv0` holds the translation of what the `.sgm` held.
    auto expected = testing::freshState();
    ASSERT_TRUE(readVbaFile(*expected, dir / "game1.sgm", TraceSink()));
    // Translates in place. The expected values thus come from the same `.sgm` by way of memory
    // alone, and a difference from `sv0` points to the writing or reading of the `.sv0`.
    translateVbaToVantrix(*expected);
    auto sv0 = testing::freshState();
    ASSERT_TRUE(readVantrixFile(*sv0, dir / "game.sv0"));
    EXPECT_EQ(sv0->core.ioRegWords, expected->core.ioRegWords);
    EXPECT_EQ(sv0->core.psrFlags, expected->core.psrFlags);
    EXPECT_EQ(sv0->core.cpuStateBytes, expected->core.cpuStateBytes);
    EXPECT_EQ(sv0->dmaRegisterWords, expected->dmaRegisterWords);
    // Registers and video memory are compared with the source directly, since the translation must
    // leave them as they were.
    EXPECT_EQ(sv0->core.registers, source->core.registers);
    EXPECT_TRUE(std::equal(sv0->videoRam.bytes().begin(), sv0->videoRam.bytes().end(),
                           source->videoRam.bytes().begin()));

    // And back: the `.sgm` written from that `.sv0` gives the VBA view again.
    auto back = testing::freshState();
    ASSERT_TRUE(back);
    const ConversionResult toSgm =
        convertVantrixToVba(*back, dir / "game.sv0", cartridge, dir / "again1.sgm", TraceSink());
    ASSERT_TRUE(toSgm) << toSgm.outcome.reason();
    auto reread = testing::freshState();
    ASSERT_TRUE(readVbaFile(*reread, dir / "again1.sgm", TraceSink()));
    EXPECT_EQ(reread->ioRegs, source->ioRegs);
    EXPECT_EQ(reread->dmaAddress, source->dmaAddress);
    EXPECT_EQ(reread->timerWord1, source->timerWord1);
    EXPECT_EQ(reread->timerWord2, source->timerWord2);
    EXPECT_EQ(reread->cpuMode, source->cpuMode);
    // The flag comes back as 0 or 1 whatever non-zero value the source held: a 7 would return as
    // 1.
    EXPECT_EQ(reread->flagN, source->flagN != 0 ? 1 : 0);
    EXPECT_TRUE(std::equal(reread->workRam.bytes().begin(), reread->workRam.bytes().end(),
                           source->workRam.bytes().begin()));
    // Not carried by a `.sv0`: the initial values of a fresh state.
    EXPECT_EQ(reread->eepromSize, 512u);
    EXPECT_EQ(reread->coreWord78, 0u);
    EXPECT_TRUE(std::all_of(reread->pixelBuffer.bytes().begin(), reread->pixelBuffer.bytes().end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Conversion, FailuresNameTheirStageAndWriteNothing)
{
    auto state = testing::freshState();
    ASSERT_TRUE(state);
    const ConversionResult missing = convertVbaToVantrix(*state, dir / "missing.sgm", dir / "out.sv0", TraceSink());
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.failedAt, ConversionResult::Stage::read);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.sv0"));

    // `sgmOf` runs before the conversion is entered, so the input exists and only the missing
    // output folder can fail. The `game1.sgm` it leaves behind is also the wrong-kind input of the
    // next conversion.
    const ConversionResult unwritable =
        convertVbaToVantrix(*state, sgmOf(*state), dir / "no-folder" / "out.sv0", TraceSink());
    EXPECT_FALSE(unwritable);
    EXPECT_EQ(unwritable.failedAt, ConversionResult::Stage::write);

    ASSERT_TRUE(writeVantrixFile(*testing::variedState(82), dir / "in.sv0", TraceSink()));
    const ConversionResult shortSv0 = convertVantrixToVba(*state, dir / "game1.sgm", cartridge, dir / "x1.sgm", TraceSink());
    EXPECT_EQ(shortSv0.failedAt, ConversionResult::Stage::input) << "a .sgm is no .sv0";
    EXPECT_EQ(shortSv0.otherKind, StateFormat::vba);
    EXPECT_FALSE(std::filesystem::exists(dir / "x1.sgm"));

    // A missing cartridge image is found before the save state is read: the state stays.
    auto target = testing::variedState(5);
    // The same seed gives the same state twice, so `before` serves as an untouched copy of
    // `target`. `in.sv0` was made from seed 82, so loading it into `target` would show up as
    // differing fields.
    const auto before = testing::variedState(5);
    ASSERT_TRUE(target && before);
    const ConversionResult noCartridge =
        convertVantrixToVba(*target, dir / "in.sv0", dir / "missing.gba", dir / "out1.sgm", TraceSink());
    EXPECT_EQ(noCartridge.failedAt, ConversionResult::Stage::cartridge);
    EXPECT_EQ(noCartridge.outcome.failure(), Failure::cannotOpen);
    EXPECT_EQ(testing::differingFields(*target, *before), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir / "out1.sgm"));
}

TEST_F(Conversion, WarnsWhenTheSecondHalfOfALargeFlashHoldsData)
{
    struct Case {
        const char* what;
        std::uint32_t flashSize;
        std::uint8_t fill;         // the second half of flashData
        std::size_t odd;           // one byte there that differs, or none
        bool warns;
    };
    // Offset 0 can stand for "no odd byte" because it lies in the first half, which no case uses
    // for its odd byte.
    const std::size_t none = 0;
    // The odd bytes sit at both ends of the second half and inside it, so a scan that starts late
    // or stops early is caught. A half filled evenly with 0x00 or 0xFF counts as empty. In the
    // last case the byte at 131,071 lies beyond the 64 KiB in use and must not warn.
    const Case cases[] = {
        {"128 KiB with data at its end", 0x20000, 0x00, 131'071, true},
        {"128 KiB with data at its middle", 0x20000, 0x00, halfFlash, true},
        {"128 KiB with one cleared byte among erased ones", 0x20000, 0xFF, 100'000, true},
        {"128 KiB, second half all 0x00", 0x20000, 0x00, none, false},
        {"128 KiB, second half all 0xFF", 0x20000, 0xFF, none, false},
        {"64 KiB with data past its end", 0x10000, 0x00, 131'071, false},
    };
    for (const Case& c : cases) {
        auto state = testing::freshState();
        ASSERT_TRUE(state);
        state->flashSize = c.flashSize;
        std::fill(state->flashData.bytes().begin() + halfFlash, state->flashData.bytes().end(), c.fill);
        state->flashData.bytes()[0] = 0x12;  // the first half never matters
        if (c.odd != none) {
            // The XOR gives a byte that is neither 0x00 nor 0xFF: fill 0x00 becomes 0x5A, and fill
            // 0xFF becomes 0xA5.
            state->flashData.bytes()[c.odd] = static_cast<std::uint8_t>(c.fill ^ 0x5A);
        }
        const auto warnings = sv0CarryWarnings(*state, "slot.sgm");
        ASSERT_EQ(warnings.size(), c.warns ? 1u : 0u) << c.what;
        if (c.warns) {
            EXPECT_EQ(warnings[0].kind, ConversionWarning::Kind::flashSecondHalfDropped);
            EXPECT_TRUE(warnings[0].text.starts_with("slot.sgm")) << warnings[0].text;
            EXPECT_NE(warnings[0].text.find(".sgm file"), std::string::npos) << "tells to keep the .sgm";
        }
    }
}

TEST_F(Conversion, StrictRefusesAWarningAndWritesNothing)
{
    auto source = testing::freshState();
    ASSERT_TRUE(source);
    source->flashSize = 0x20000;
    source->flashData.bytes()[halfFlash + 10] = 0x01;
    const std::filesystem::path sgm = sgmOf(*source);
    // An output that already exists, with contents no conversion would produce, shows whether a
    // refusal leaves the old file alone.
    testing::writeBytes(dir / "earlier.sv0", {1, 2, 3});

    auto state = testing::freshState();
    ASSERT_TRUE(state);
    const ConversionResult strict =
        convertVbaToVantrix(*state, sgm, dir / "earlier.sv0", TraceSink(), {.strict = true});
    EXPECT_FALSE(strict);
    // The refusal falls between reading and writing: the input was read well enough to find the
    // warning, which is still handed back with the failure.
    EXPECT_EQ(strict.failedAt, ConversionResult::Stage::check);
    EXPECT_EQ(strict.outcome.failure(), Failure::refusedByWarning);
    EXPECT_EQ(strict.warnings.size(), 1u);
    EXPECT_EQ(testing::readBytes(dir / "earlier.sv0"), (Bytes{1, 2, 3}));
    const ConversionResult strictNew = convertVbaToVantrix(*state, sgm, dir / "new.sv0", TraceSink(), {.strict = true});
    EXPECT_FALSE(strictNew);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.sv0"));

    // The same input without `strict` succeeds and carries the same single warning, so strictness
    // decides the outcome and not what is detected.
    const ConversionResult lenient = convertVbaToVantrix(*state, sgm, dir / "new.sv0", TraceSink());
    EXPECT_TRUE(lenient) << lenient.outcome.reason();
    EXPECT_EQ(lenient.warnings.size(), 1u);
    EXPECT_EQ(testing::readBytes(dir / "new.sv0").size(), 505'766u);
}

TEST_F(Conversion, WarnsAboutVersionsOtherThanTheTwoKnownOnes)
{
    // 7 and 10 are the direct neighbours of the known pair, so a bound that is off by one on
    // either side fails here.
    const std::pair<std::uint32_t, bool> cases[] = {{7, true}, {8, false}, {9, false}, {10, true}};
    for (const auto& [version, warns] : cases) {
        auto source = testing::freshState();
        auto state = testing::freshState();
        ASSERT_TRUE(source && state);
        const std::filesystem::path sgm = sgmOf(*source, version, "v" + std::to_string(version) + ".sgm");
        const ConversionResult result = convertVbaToVantrix(*state, sgm, dir / "out.sv0", TraceSink());
        ASSERT_TRUE(result) << result.outcome.reason();
        ASSERT_EQ(result.warnings.size(), warns ? 1u : 0u) << "version " << version;
        if (warns) {
            EXPECT_EQ(result.warnings[0].kind, ConversionWarning::Kind::unknownSgmVersion);
            EXPECT_NE(result.warnings[0].text.find(utf8Name(sgm)), std::string::npos);
            EXPECT_NE(result.warnings[0].text.find("made by an emulator version whose layout may differ; "
                                                   "the converted state may not load"),
                      std::string::npos)
                << result.warnings[0].text;
        }
        const ConversionResult strict =
            convertVbaToVantrix(*state, sgm, dir / "strict.sv0", TraceSink(), {.strict = true});
        EXPECT_EQ(static_cast<bool>(strict), !warns) << "version " << version;
        // Each round starts without the strict output. For 7 and 10 there is none to delete, and
        // `remove` then returns false instead of throwing.
        std::filesystem::remove(dir / "strict.sv0");
    }
}

// A front end that holds the files' bytes (a web page) gets the same conversion as one that
// names files: the same output, the same refusals, nothing read from or written to disk.
TEST_F(Conversion, BytesInBytesOutAsFilesInFilesOut)
{
    auto source = testing::variedState(91);
    auto state = testing::freshState();
    ASSERT_TRUE(source && state);
    source->flashSize = 0x10000;
    const Bytes sgm = testing::readBytes(sgmOf(*source));
    const Bytes rom = testing::readBytes(cartridge);

    ASSERT_TRUE(convertVbaToVantrix(*state, dir / "game1.sgm", dir / "game.sv0", TraceSink()));
    Bytes sv0;
    ConversionRequest toSv0;
    toSv0.direction = Direction::toSv0;
    // The span only views `sgm`, so that vector must stay alive and unchanged until the conversion
    // has run. The same holds for `rom` and `sv0` below.
    toSv0.input = {"", "game1.sgm", std::span<const std::uint8_t>(sgm)};
    toSv0.output = {"", "game.sv0"};
    toSv0.outputContent = &sv0;
    const ConversionResult inMemory = runConversion(*state, toSv0, TraceSink());
    ASSERT_TRUE(inMemory) << inMemory.outcome.reason();
    EXPECT_EQ(sv0, testing::readBytes(dir / "game.sv0"));

    ASSERT_TRUE(convertVantrixToVba(*state, dir / "game.sv0", cartridge, dir / "back1.sgm", TraceSink()));
    Bytes back;
    ConversionRequest toSgm;
    toSgm.direction = Direction::toSgm;
    // The bytes just produced in memory become the input of the way back, so this half relies on
    // the comparison above having held.
    toSgm.input = {"", "game.sv0", std::span<const std::uint8_t>(sv0)};
    toSgm.cartridge = {"", "game.gba", std::span<const std::uint8_t>(rom)};
    toSgm.output = {"", "game1.sgm"};
    toSgm.outputContent = &back;
    ASSERT_TRUE(runConversion(*state, toSgm, TraceSink()));
    testing::writeBytes(dir / "back-in-memory1.sgm", back);
    // The inflated contents are compared, so a difference in the gzip wrapping alone does not
    // count. `gunzipFile` takes a path, which is why the bytes are first put on disk.
    EXPECT_EQ(testing::gunzipFile(dir / "back-in-memory1.sgm"), testing::gunzipFile(dir / "back1.sgm"));

    // A .sgm handed over as the .sv0 is named as such; nothing is produced.
    Bytes none;
    toSgm.input = {"", "game1.sgm", std::span<const std::uint8_t>(sgm)};
    // A separate empty vector, because `back` already holds the earlier result and could not show
    // that nothing was produced.
    toSgm.outputContent = &none;
    const ConversionResult refused = runConversion(*state, toSgm, TraceSink());
    EXPECT_EQ(refused.failedAt, ConversionResult::Stage::input);
    EXPECT_EQ(refused.otherKind, StateFormat::vba);
    EXPECT_TRUE(none.empty());
    // The message is put together from the name given with the input, the kind that was detected
    // and the first of the two hints.
    EXPECT_EQ(failureLine(refused, toSgm, {"use to-sv0", ""}),
              "game1.sgm is a VBA save state (.sgm), not a Vantrix one: use to-sv0");
}

}  // namespace
}  // namespace vantrixer
