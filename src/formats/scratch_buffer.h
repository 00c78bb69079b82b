#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vantrixer {

// Working memory that one thread keeps from one file to the next. A batch then allocates it
// once per worker instead of once per file: large blocks come from the system's memory map,
// whose lock the threads would otherwise queue on. Never zero-filled: every user overwrites
// what it reads back.
class ScratchBuffer {
public:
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

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace vantrixer
