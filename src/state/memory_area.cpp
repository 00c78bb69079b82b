#include "state/memory_area.h"

#include <new>

namespace vantrixer {

bool MemoryArea::create()
{
    if (data_) {
        return true;
    }
    data_.reset(new (std::nothrow) std::uint8_t[size_]());
    return data_ != nullptr;
}

}  // namespace vantrixer
