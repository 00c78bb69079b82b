// Writing a file from pieces: whatever their number and sizes, the file holds them back to
// back, as if they had been one block.
#include "files/atomic_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace vantrixer
