#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrixer {

// A file's content as an encoder made it: pieces written one after another. The fields are
// encoded into a small buffer of its own, large blocks stay where they are (the state's memory
// areas, a compressor's output), so that the file is never copied into one image before it
// goes to the kernel. The pieces stay valid while this object and what they view do.
class EncodedFile {
public:
    EncodedFile() = default;
    EncodedFile(const EncodedFile&) = delete;
    EncodedFile& operator=(const EncodedFile&) = delete;

    // Room for `count` bytes of fields at the end of the file.
    std::uint8_t* small(std::size_t count);
    // `block` at the end of the file: copied when small, viewed otherwise.
    void add(std::span<const std::uint8_t> block);

    std::span<const std::span<const std::uint8_t>> pieces();
    std::size_t size() const { return size_; }
    // The content in one buffer, for a front end that hands bytes on (a download).
    std::vector<std::uint8_t> joined();

private:
    static constexpr std::size_t viewedBlockBytes = 4'096;

    void endSmallRun();
    void push(std::span<const std::uint8_t> piece);

    // About 6 KiB of a .sv0 are fields and small blocks; about ten pieces in all.
    std::array<std::uint8_t, 8'192> fields_;
    std::array<std::span<const std::uint8_t>, 32> pieces_{};
    std::size_t fieldsUsed_ = 0;
    std::size_t runStart_ = 0;
    std::size_t pieceCount_ = 0;
    std::size_t size_ = 0;
};

}  // namespace vantrixer
