#include "state/memory_area.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vantrixer {

MemoryArea::MemoryArea(MemoryArea&& other) noexcept
    : size_(other.size_), owned_(std::move(other.owned_)), data_(std::exchange(other.data_, nullptr))
{
}

MemoryArea& MemoryArea::operator=(MemoryArea&& other) noexcept
{
    size_ = other.size_;
    owned_ = std::move(other.owned_);
    data_ = std::exchange(other.data_, nullptr);
    return *this;
}

bool MemoryArea::create()
{
    if (data_) {
        return true;
    }
    // calloc, not a zero-filling new: large blocks come fresh from the system, already zero,
    // so a page is only touched once a read writes to it.
    owned_.reset(static_cast<std::uint8_t*>(std::calloc(size_, 1)));
    data_ = owned_.get();
    return data_ != nullptr;
}

bool MemoryArea::makeOwn()
{
    std::unique_ptr<std::uint8_t, Release> block(static_cast<std::uint8_t*>(std::malloc(size_)));
    if (!block) {
        return false;
    }
    std::memcpy(block.get(), data_, size_);
    owned_ = std::move(block);
    data_ = owned_.get();
    return true;
}

void MemoryArea::view(std::uint8_t* bytes)
{
    owned_.reset();
    data_ = bytes;
}

void MemoryArea::Release::operator()(std::uint8_t* bytes) const
{
    std::free(bytes);
}
}  // namespace vantrixer
