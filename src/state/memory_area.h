#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vantrixer {

// One of the console's memory areas: a fixed-size block that lives as long as its owner.
// Before `create` or `view` it holds nothing. Its bytes are either a zero-filled block of its
// own or, after `view`, a place in an image that the owning state keeps (its first image, or
// the decoded image a read hands over instead of copying the areas out of it).
class MemoryArea {
public:
    explicit MemoryArea(std::size_t size) : size_(size) {}
    MemoryArea(MemoryArea&& other) noexcept;
    MemoryArea& operator=(MemoryArea&& other) noexcept;
    MemoryArea(const MemoryArea&) = delete;
    MemoryArea& operator=(const MemoryArea&) = delete;
    ~MemoryArea() = default;

    // Allocates the zero-filled block; false when the memory cannot be had.
    bool create();
    // The area's bytes become the size() bytes at `bytes`, which the caller keeps alive as
    // long as the area uses them; its own block, if it had one, is freed.
    void view(std::uint8_t* bytes);
    // Copies the bytes it views into a block of its own; false when the memory cannot be had
    // (nothing changed then).
    bool makeOwn();
    bool exists() const { return data_ != nullptr; }
    std::size_t size() const { return size_; }

    std::span<std::uint8_t> bytes() { return {data_, exists() ? size_ : 0}; }
    std::span<const std::uint8_t> bytes() const { return {data_, exists() ? size_ : 0}; }

private:
    struct Release {
        void operator()(std::uint8_t* bytes) const;
    };
    std::size_t size_;
    std::unique_ptr<std::uint8_t, Release> owned_;
    std::uint8_t* data_ = nullptr;  // owned_, or a place in the owner's image
};

}  // namespace vantrixer
