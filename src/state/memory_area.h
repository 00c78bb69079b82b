#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vantrixer {

// One of the console's memory areas: a fixed-size, zero-filled block that is created once
// and then lives as long as its owner. Before `create` it holds nothing.
class MemoryArea {
public:
    explicit MemoryArea(std::size_t size) : size_(size) {}

    // Allocates the zero-filled block; false when the memory cannot be had.
    bool create();
    bool exists() const { return data_ != nullptr; }
    std::size_t size() const { return size_; }

    std::span<std::uint8_t> bytes() { return {data_.get(), exists() ? size_ : 0}; }
    std::span<const std::uint8_t> bytes() const { return {data_.get(), exists() ? size_ : 0}; }

private:
    struct Release {
        void operator()(std::uint8_t* bytes) const;
    };
    std::size_t size_;
    std::unique_ptr<std::uint8_t, Release> data_;
};

}  // namespace vantrixer
