/*
 * Assembles a file as an ordered list of spans. Small data gathers in one buffer as a run; a large
 * block ends that run and goes on the list as a view, and the next small data starts a new run.
 * Asking for the pieces ends the last run, so that bytes still pending are listed too.
 */
#include "formats/encoded_file.h"

#include <cstdlib>
#include <cstring>

namespace vantrixer {

std::uint8_t* EncodedFile::small(std::size_t count)
{
    if (count > fields_.size() - fieldsUsed_) {
        std::abort();  // the layout holds more small fields than the buffer was sized for
    }
    std::uint8_t* at = fields_.data() + fieldsUsed_;
    fieldsUsed_ += count;
    size_ += count;
    return at;
}

void EncodedFile::add(std::span<const std::uint8_t> block)
{
    // A block of exactly 4,096 bytes is already viewed, so the caller must keep it alive and
    // unchanged.
    if (block.size() < viewedBlockBytes) {
        std::memcpy(small(block.size()), block.data(), block.size());
        return;
    }
    endSmallRun();
    push(block);
    size_ += block.size();
}

std::span<const std::span<const std::uint8_t>> EncodedFile::pieces()
{
    endSmallRun();
    return std::span(pieces_).first(pieceCount_);
}

std::vector<std::uint8_t> EncodedFile::joined()
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size_);
    for (const std::span<const std::uint8_t> piece : pieces()) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

void EncodedFile::endSmallRun()
{
    // An empty run adds no piece, so calling pieces() twice lists nothing twice.
    if (fieldsUsed_ > runStart_) {
        push(std::span<const std::uint8_t>(fields_).subspan(runStart_, fieldsUsed_ - runStart_));
        runStart_ = fieldsUsed_;
    }
}

void EncodedFile::push(std::span<const std::uint8_t> piece)
{
    if (pieceCount_ == pieces_.size()) {
        std::abort();  // likewise for the number of pieces
    }
    pieces_[pieceCount_++] = piece;
}

}  // namespace vantrixer
