// Writing a file from pieces: whatever their number and sizes, the file holds them back to
// back, as if they had been one block.
#include "files/atomic_file.h"
#include "files/durable_batch.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <vector>

namespace vantrixer {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PieceCase {
    const char* name;
    std::vector<std::size_t> sizes;  // 0: an empty piece
};

void PrintTo(const PieceCase& pieceCase, std::ostream* out) { *out << pieceCase.name; }

class AtomicFilePieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(AtomicFilePieces, FileHoldsThePiecesInOrder)
{
    std::vector<Bytes> pieces;
    Bytes expected;
    for (std::size_t i = 0; i < GetParam().sizes.size(); ++i) {
        Bytes piece(GetParam().sizes[i]);
        for (std::size_t k = 0; k < piece.size(); ++k) {
            piece[k] = static_cast<std::uint8_t>(i * 31 + k * 7 + 1);
        }
        expected.insert(expected.end(), piece.begin(), piece.end());
        pieces.push_back(std::move(piece));
    }
    const std::vector<std::span<const std::uint8_t>> views(pieces.begin(), pieces.end());

    testing::TempDir folder;
    const auto target = folder / "out.bin";
    AtomicFile file;
    ASSERT_TRUE(file.create(target));
    const Outcome written = file.writeAll(std::span(views));
    ASSERT_TRUE(written) << written.reason();
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(testing::readBytes(target), expected);
}

// More pieces than one system call takes (1,024 on Linux) must go out in several.
std::vector<std::size_t> manySmallPieces()
{
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 2'500; ++i) {
        sizes.push_back(i % 5);  // every fifth piece empty
    }
    return sizes;
}

INSTANTIATE_TEST_SUITE_P(Pieces, AtomicFilePieces,
                         ::testing::Values(PieceCase{"None", {}},
                                           PieceCase{"OnlyEmpty", {0, 0, 0}},
                                           PieceCase{"EmptyBetween", {3, 0, 4'096, 0, 0, 1}},
                                           PieceCase{"LargeAndSmall", {2'900, 262'144, 1'024, 131'072, 86}},
                                           PieceCase{"MoreThanOneCallTakes", manySmallPieces()}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef __linux__
// The descriptors the process has open, by number.
std::set<std::string> openDescriptors()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A batch keeps the files it replaces open for a while, so that their space is freed outside
// the renames: once it is done, every one is let go, and every target holds its new file.
TEST(DurableBatchReplacing, EveryTargetHoldsItsNewFileAndNoReplacedFileStaysOpen)
{
    testing::TempDir folder;
    const std::set<std::string> before = openDescriptors();
    for (const std::size_t count : {std::size_t{3}, std::size_t{100}}) {  // fewer and more than are held
        std::vector<std::filesystem::path> targets;
        for (std::size_t i = 0; i < count; ++i) {
            targets.push_back(folder / ("out" + std::to_string(i) + ".bin"));
            testing::writeBytes(targets.back(), Bytes(5'000, 0xEE));
        }
        DurableBatch batch;
        std::vector<Outcome> settled(count, Outcome::failure(Failure::writeFailed, "never settled"));
        const DurableBatch::Settled settle = [&](std::size_t key, const Outcome& outcome) { settled[key] = outcome; };
        for (std::size_t i = 0; i < count; ++i) {
            AtomicFile file;
            ASSERT_TRUE(file.create(targets[i]));
            ASSERT_TRUE(file.writeAll(Bytes(1'000 + i, static_cast<std::uint8_t>(i))));
            bool waits = false;
            ASSERT_TRUE(file.commitInto(batch, i, waits));
            EXPECT_TRUE(waits);
            batch.advance(settle, 16);
        }
        batch.finish(settle);
        batch.flushFolders();
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(settled[i]) << i << ": " << settled[i].reason();
            EXPECT_EQ(testing::readBytes(targets[i]), Bytes(1'000 + i, static_cast<std::uint8_t>(i))) << i;
        }
        EXPECT_EQ(openDescriptors(), before) << count << " files";
        EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder.path()),
                                                         std::filesystem::directory_iterator())),
                  count);
        for (const auto& target : targets) {
            std::filesystem::remove(target);
        }
    }
}
#endif

}  // namespace
}  // namespace vantrixer
