#include "state/memory_area.h"

#include <cstdlib>

namespace vantrixer {

bool MemoryArea::create()
{
    if (data_) {
        return true;
    }
    // calloc, not a zero-filling new: large blocks come fresh from the system, already zero,
    // so a page is only touched once a read writes to it.
    data_.reset(static_cast<std::uint8_t*>(std::calloc(size_, 1)));
    return data_ != nullptr;
}

void MemoryArea::Release::operator()(std::uint8_t* bytes) const
{
    std::free(bytes);
}
}  // namespace vantrixer
