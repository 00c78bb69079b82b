#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace vantrixer {

// Working memory that one thread keeps from one file to the next. A batch then allocates it
// once per worker instead of once per file: large blocks come from the system's memory map,
// whose lock the threads would otherwise queue on. Never zero-filled: every user overwrites
// what it reads back. A state's memory areas may view one (MachineState::areaImage).
class ScratchBuffer {
public:
    ScratchBuffer() = default;
    ScratchBuffer(ScratchBuffer&& other) noexcept { swap(other); }
    ScratchBuffer& operator=(ScratchBuffer&& other) noexcept
    {
        bytes_ = std::move(other.bytes_);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    // At least `size` bytes; the earlier content is not kept. Throws std::bad_alloc.
    std::span<std::uint8_t> reserve(std::size_t size)
    {
        if (size > capacity_) {
            bytes_.reset();
            // Left uninitialised, as make_unique_for_overwrite would (which not every library has).
            bytes_.reset(new std::uint8_t[size]);
            capacity_ = size;
        }
        return {bytes_.get(), size};
    }

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t capacity() const { return capacity_; }
    void swap(ScratchBuffer& other) noexcept
    {
        bytes_.swap(other.bytes_);
        std::swap(capacity_, other.capacity_);
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace vantrixer
