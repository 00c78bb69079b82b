// One LoadedState read into again and again, as a long-running front end may: each read must
// give what a fresh LoadedState gives, with nothing of the file before it.
#include "convert/state_loader.h"
#include "formats/encoded_file.h"
#include "formats/mgba_file.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "support/test_support.h"
#include "translate/translate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vantrixer {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sgmFile()
{
    GameTitle title{};
    std::memcpy(title.data(), "LOADER SGM", 10);
    EncodedFile file;
    encodeVbaFile(*testing::variedState(11), title, TraceSink(), file);
    return file.joined();
}

Bytes sv0File()
{
    const auto state = testing::variedState(12);
    translateVbaToVantrix(*state);
    EncodedFile file;
    encodeVantrixFile(*state, TraceSink(), file);
    return file.joined();
}

// A raw mGBA state whose record says it was saved with a save type that a .sgm cannot
// carry as it is, so that its read has something to say.
Bytes mgbaFile()
{
    MgbaFile file;
    file.record = makeMgbaRecord();
    file.record->gprs[15] = 0x08000200;
    file.record->cpsr = 0x6000001F;
    file.record->savedata.type = 2;
    file.record->wram.front() = 0x3C;
    file.extras.push_back({mgba_extra::savedata, Bytes(0x10000, 0x77)});
    file.container = MgbaContainer::raw;
    return encodeMgbaFile(file, Bytes(mgbaScreenBytes, 0));
}

const std::map<std::string, Bytes>& files()
{
    static const std::map<std::string, Bytes> all{{"sgm", sgmFile()}, {"sv0", sv0File()}, {"mgba", mgbaFile()},
                                                  {"damaged", Bytes{0x1F, 0x8B, 8, 0, 0, 0}}};
    return all;
}

struct LoadSequence {
    const char* name;
    std::vector<std::string> reads;  // into one LoadedState; the last is compared
};

void PrintTo(const LoadSequence& sequence, std::ostream* out) { *out << sequence.name; }

class ReusedLoadedState : public ::testing::TestWithParam<LoadSequence> {};

TEST_P(ReusedLoadedState, GivesWhatAFreshOneGives)
{
    LoadedState reused;
    for (const std::string& kind : GetParam().reads) {
        const bool expected = kind != "damaged";
        ASSERT_EQ(static_cast<bool>(loadState(std::span(files().at(kind)), reused)), expected) << kind;
    }
    const std::string& last = GetParam().reads.back();
    LoadedState fresh;
    ASSERT_TRUE(loadState(std::span(files().at(last)), fresh));

    EXPECT_EQ(testing::differingFields(*fresh.state, *reused.state), std::vector<std::string>{});
    EXPECT_EQ(reused.detected.format, fresh.detected.format);
    EXPECT_EQ(reused.sgm.compressed, fresh.sgm.compressed);
    EXPECT_EQ(reused.sgm.version, fresh.sgm.version);
    EXPECT_EQ(reused.sgm.titleBytes, fresh.sgm.titleBytes);
    EXPECT_EQ(reused.mgba.version, fresh.mgba.version);
    EXPECT_EQ(reused.mgba.romCrc32, fresh.mgba.romCrc32);
    EXPECT_EQ(reused.mgba.title, fresh.mgba.title);
    EXPECT_EQ(reused.mgba.notCarried, fresh.mgba.notCarried);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ReusedLoadedState,
    ::testing::Values(LoadSequence{"sgmThenSv0", {"sgm", "sv0"}}, LoadSequence{"sv0ThenSgm", {"sv0", "sgm"}},
                      LoadSequence{"mgbaThenSgm", {"mgba", "sgm"}}, LoadSequence{"sgmThenMgba", {"sgm", "mgba"}},
                      LoadSequence{"mgbaThenSv0", {"mgba", "sv0"}}, LoadSequence{"sgmTwice", {"sgm", "sgm"}},
                      LoadSequence{"afterADamagedFile", {"mgba", "damaged", "sv0"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrixer
