/*
 * Builds mGBA save states in memory and checks three things: encoding and decoding, recognition
 * among other state kinds, and translation to a VBA machine state and back. One sample record
 * feeds most of the cases; it is encoded as a PNG or as a raw record, sometimes damaged byte by
 * byte, and decoded into a separate object. The decoder reuses storage between calls, so the order
 * of the reads in the reuse test is part of what it checks. The translation test bypasses the
 * files and works on the record directly.
 */
#include "formats/format_detection.h"
#include "formats/mgba_file.h"
#include "formats/sv0_layout.h"
#include "translate/mgba_translate.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrixer {
namespace {

// The marked values sit in separate parts of the record, the last byte of wram among them, so a
// part that is dropped or shifted shows up. The extra is 0x10000 bytes long, the size of the
// battery that the translation test pairs with savedata type 2. Each call makes its own record, so
// a caller may change it freely.
MgbaFile sampleFile(MgbaContainer container)
{
    MgbaFile file;
    file.record = makeMgbaRecord();
    file.record->gprs[15] = 0x08000130;
    file.record->cpsr = 0x6000001F;
    file.record->timers[2].nextEvent = 0x1234;
    file.record->savedata.type = 2;
    file.record->wram.back() = 0xA5;
    file.record->io[0x208] = 1;
    file.extras.push_back({mgba_extra::savedata, std::vector<std::uint8_t>(0x10000, 0x5A)});
    file.container = container;
    return file;
}

const std::vector<std::uint8_t> blackScreen(mgbaScreenBytes, 0);

// Encoding the decoded file again and comparing every byte also covers fields that have no check
// of their own, and it requires the encoder to give the same output for the same input.
TEST(MgbaFile, BothContainersReadBackWhatWasWritten)
{
    for (MgbaContainer container : {MgbaContainer::png, MgbaContainer::raw}) {
        const MgbaFile written = sampleFile(container);
        const std::vector<std::uint8_t> bytes = encodeMgbaFile(written, blackScreen);
        EXPECT_TRUE(isMgbaFileStart(bytes, bytes.size()));
        MgbaFile read;
        ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(bytes), read)) << static_cast<int>(container);
        EXPECT_EQ(read.container, container);
        EXPECT_EQ(read.record->gprs[15], 0x08000130u);
        EXPECT_EQ(read.record->timers[2].nextEvent, 0x1234u);
        EXPECT_EQ(read.record->wram.back(), 0xA5);
        ASSERT_NE(read.extra(mgba_extra::savedata), nullptr);
        EXPECT_EQ(read.extra(mgba_extra::savedata)->data, written.extras.front().data);
        // Written again, the same bytes.
        EXPECT_EQ(encodeMgbaFile(read, blackScreen), bytes);
    }
}

TEST(MgbaFile, DamagedFilesAreRefusedAndLeaveTheFileAsItWas)
{
    const std::vector<std::uint8_t> png = encodeMgbaFile(sampleFile(MgbaContainer::png), blackScreen);
    const std::vector<std::uint8_t> raw = encodeMgbaFile(sampleFile(MgbaContainer::raw), blackScreen);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short", {png.begin(), png.begin() + static_cast<long>(png.size() / 2)}});
    std::vector<std::uint8_t> flipped = png;
    flipped[png.size() / 2] ^= 0x40;
    cases.push_back({"a byte changed", flipped});
    std::vector<std::uint8_t> newer = raw;
    newer[0] = 8;  // version 8: newer than 0.10's
    cases.push_back({"a newer version", newer});
    std::vector<std::uint8_t> outside = raw;
    // The offset starts 8 bytes into the first extra's header. Byte 11 is its fourth byte, so read
    // as little-endian the offset is at least 0x7F0000FF, nearly 2 GiB, far past the end whatever
    // the bytes between them hold.
    outside[mgbaRecordBytes + 8] = 0xFF;  // the battery save's offset points past the end
    outside[mgbaRecordBytes + 11] = 0x7F;
    cases.push_back({"an extra outside the file", outside});
    cases.push_back({"a raw record cut short", {raw.begin(), raw.begin() + 0x1000}});
    for (const Case& c : cases) {
        // A new object for each case starts without a record, so a null record after the call
        // shows that the refused read stored nothing.
        MgbaFile file;
        EXPECT_FALSE(decodeMgbaFile(FileBytes::whole(c.bytes), file)) << c.what;
        EXPECT_EQ(file.record, nullptr) << c.what;
    }
}

// The decoder keeps its record and image from one file to the next: nothing of an earlier
// file may show in a later one, after a read that succeeded or one that failed.
TEST(MgbaFile, AReadAfterOthersSeesNothingOfThem)
{
    const std::vector<std::uint8_t> sample = encodeMgbaFile(sampleFile(MgbaContainer::png), blackScreen);
    MgbaFile plainFile;
    plainFile.record = makeMgbaRecord();
    plainFile.container = MgbaContainer::raw;
    const std::vector<std::uint8_t> plain = encodeMgbaFile(plainFile, blackScreen);
    // A PNG closes with a 12-byte IEND chunk, so dropping 20 bytes also takes the last 8 of the
    // chunk before it. The damage lies behind nearly all of the content.
    std::vector<std::uint8_t> cut(sample.begin(), sample.end() - 20);

    MgbaFile first, refused, second;
    ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(sample), first));
    EXPECT_FALSE(decodeMgbaFile(FileBytes::whole(cut), refused));
    ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(plain), second));
    std::vector<std::uint8_t> expected(mgbaRecordBytes), seen(mgbaRecordBytes);
    encodeMgbaRecord(*plainFile.record, expected);
    encodeMgbaRecord(*second.record, seen);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(second.extras.empty());
    // The first file's record is its own still, and reading into it again replaces it whole.
    EXPECT_EQ(first.record->wram.back(), 0xA5);
    ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(plain), first));
    encodeMgbaRecord(*first.record, seen);
    EXPECT_EQ(seen, expected);

    // A record given back is decoded into by the next read, which sees nothing of it.
    MgbaFile given, next;
    ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(sample), given));
    // Kept only to compare addresses: after the recycling this object no longer owns the record.
    // The comparison holds only if no other decode comes between the recycling and the next read.
    const MgbaRecord* recycled = given.record.get();
    recycleMgbaFile(given);
    EXPECT_EQ(given.record, nullptr);
    EXPECT_TRUE(given.extras.empty());
    ASSERT_TRUE(decodeMgbaFile(FileBytes::whole(plain), next));
    EXPECT_EQ(next.record.get(), recycled);
    encodeMgbaRecord(*next.record, seen);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(next.extras.empty());
}

// A .sv0's first word is a register's value, which may be anything: at a .sv0's sizes only
// a PNG is an mGBA state.
TEST(MgbaFile, DetectionTellsItFromTheOtherKinds)
{
    const std::vector<std::uint8_t> png = encodeMgbaFile(sampleFile(MgbaContainer::png), blackScreen);
    const std::vector<std::uint8_t> raw = encodeMgbaFile(sampleFile(MgbaContainer::raw), blackScreen);
    std::vector<std::uint8_t> sv0WithMagic(sv0FileBytes, 0);
    std::copy_n(raw.begin(), 4, sv0WithMagic.begin());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        StateFormat format;
    };
    const std::vector<Case> cases = {
        {"a PNG", png, StateFormat::mgba},
        {"a raw record", raw, StateFormat::mgba},
        {"the PNG's first 4 bytes of a file that long", {png.begin(), png.begin() + 4}, StateFormat::mgba},
        {"a .sv0 whose r0 is the magic", sv0WithMagic, StateFormat::vantrix},
    };
    for (const Case& c : cases) {
        DetectedFormat detected;
        // The second value is the size of the whole file, which may exceed the bytes at hand.
        // Taking the larger of the two lets the 4-byte case pose as the start of a file as long as
        // the PNG.
        ASSERT_TRUE(detectStateFormat({c.bytes, std::max<std::uint64_t>(c.bytes.size(), png.size())}, detected))
            << c.what;
        EXPECT_EQ(detected.format, c.format) << c.what;
    }
}

TEST(MgbaTranslation, ARunningStateGoesToVbaAndBack)
{
    MgbaFile file = sampleFile(MgbaContainer::png);
    MgbaRecord& record = *file.record;
    record.cpsr = 0x20000012 | 0x20;  // IRQ mode, Thumb, C set
    record.gprs[13] = 0x03007FA0;
    // In IRQ mode gprs[13] holds that mode's own stack pointer, so the user one has to come from
    // the bank. It must land in registers[26], and bankedSpsrs[3] in registers[30].
    record.bankedRegisters[0][0] = 0x03007F00;  // the user bank's r13
    record.bankedSpsrs[3] = 0x1F;
    record.io[0x102 + 8] = 0xC1;  // timer 2: 64 cycles a step, interrupt, on
    record.timers[2].flags = 6 | mgba_timer_flag::interrupt | mgba_timer_flag::enabled;
    // That is 256 whole steps of 64 cycles and 10 cycles more, so the counter needs 257 steps to
    // overflow: 0x10000 - 0x101 = 0xFEFF, the value expected in ioRegs[69]. The 6 in the flags is
    // the same step as a power of two.
    record.timers[2].nextEvent = 64 * 0x100 + 10;
    record.timers[2].reload = 0xFF00;
    record.videoNextEvent = 500;
    record.videoFlags = 2;
    record.miscFlags = mgba_misc_flag::halted;
    std::unique_ptr<MachineState> state = makeMachineState();
    const std::vector<std::uint8_t> battery(0x10000, 0x5A);
    translateMgbaToVba(record, battery, *state);
    EXPECT_EQ(state->cpuMode, 0x12u);
    EXPECT_EQ(state->armState, 0);
    EXPECT_EQ(state->flagC, 1);
    // The record's r15 stands one instruction past the next one to run, and a Thumb instruction
    // takes 2 bytes.
    EXPECT_EQ(state->nextPc, 0x08000130u - 2);
    EXPECT_EQ(state->core.registers[26], 0x03007F00u);
    EXPECT_EQ(state->core.registers[30], 0x1Fu);
    EXPECT_EQ(state->saveType, 2u);
    EXPECT_EQ(state->flashData.bytes()[0], 0x5A);
    EXPECT_EQ(state->lcdCycles, 500u);
    EXPECT_EQ(state->coreByte77, 1);
    EXPECT_EQ(state->ioRegs[69], 0xFFFF - 0x100);  // timer 2's counter as VBA shows it

    MgbaRecord back;
    std::vector<std::uint8_t> backBattery;
    // The ROM's checksum is supplied from outside the machine state, and the translation back must
    // copy it into the record.
    MgbaCartridgeIdentity cartridge;
    cartridge.crc32 = 0x12345678;
    translateVbaToMgba(*state, cartridge, back, backBattery);
    EXPECT_EQ(back.cpsr, record.cpsr);
    EXPECT_EQ(back.gprs, record.gprs);
    EXPECT_EQ(back.bankedRegisters[0][0], 0x03007F00u);
    EXPECT_EQ(back.timers[2].nextEvent, record.timers[2].nextEvent);
    EXPECT_EQ(back.timers[2].flags, record.timers[2].flags);
    EXPECT_EQ(back.timers[2].reload, 0xFF00);
    EXPECT_EQ(back.videoNextEvent, 500u);
    EXPECT_EQ(back.videoFlags, 2u);
    EXPECT_EQ(back.miscFlags & mgba_misc_flag::halted, mgba_misc_flag::halted);
    EXPECT_EQ(back.savedata.type, 2);
    EXPECT_EQ(backBattery, battery);
    EXPECT_EQ(back.romCrc32, 0x12345678u);
    EXPECT_EQ(back.biosChecksum, mgbaBuiltInBiosChecksum);
}

}  // namespace
}  // namespace vantrixer
