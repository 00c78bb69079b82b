/*
 * Makes the record on the heap, its fields at their defaults, without throwing.
 */
#include "state/mgba_record.h"

#include <new>

namespace vantrixer {

std::unique_ptr<MgbaRecord> makeMgbaRecord()
{
    return std::unique_ptr<MgbaRecord>(new (std::nothrow) MgbaRecord());
}

}  // namespace vantrixer
