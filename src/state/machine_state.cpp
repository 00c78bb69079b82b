#include "state/machine_state.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

namespace vantrixer {

MachineState::MachineState()
{
    soundWord[0] = 1;
    soundWord[2] = 380 * soundScale;
    soundWord[3] = 380 * soundScale;
    soundWord[43] = 0x7F;
    soundWord[53] = 0x3FF;
}

bool MachineState::hasMemoryAreas() const
{
    return std::all_of(memoryAreaRows.begin(), memoryAreaRows.end(),
                       [this](const MemoryAreaRow& row) { return (this->*row.area).exists(); });
}

void storeMemoryMapAddresses(MachineState& state)
{
    for (const MemoryAreaRow& row : memoryAreaRows) {
        if (row.memoryMapEntry >= 0) {
            const auto entry = static_cast<std::size_t>(row.memoryMapEntry);
            state.core.memoryMap[entry][0] = memoryMapAddressWords[entry];
        }
    }
}

bool MachineState::viewsAreaImage(const MemoryArea& area) const
{
    const std::uint8_t* image = areaImage.data();
    const std::uint8_t* bytes = area.bytes().data();
    const std::less<const std::uint8_t*> before;
    return image != nullptr && bytes != nullptr && !before(bytes, image) &&
           before(bytes, image + areaImage.capacity());
}

namespace {

// Each area's place in firstImage starts on a cache line of its own.
constexpr std::size_t areaAlignment = 64;

std::size_t alignedSize(std::size_t size)
{
    return (size + areaAlignment - 1) / areaAlignment * areaAlignment;
}

}  // namespace

bool createMemoryAreas(MachineState& state)
{
    if (!state.hasMemoryAreas()) {
        std::size_t total = 0;
        for (const MemoryAreaRow& row : memoryAreaRows) {
            total += alignedSize((state.*row.area).size());
        }
        // calloc: fresh from the system, already zero, so no page is touched before it is used.
        MemoryArea image(total);
        if (!image.create()) {
            return false;
        }
        std::uint8_t* next = image.bytes().data();
        for (const MemoryAreaRow& row : memoryAreaRows) {
            MemoryArea& area = state.*row.area;
            if (!area.exists()) {
                area.view(next);
            }
            next += alignedSize(area.size());
        }
        state.firstImage = std::move(image);
    }
    storeMemoryMapAddresses(state);
    return true;
}

std::unique_ptr<MachineState> makeMachineState()
{
    std::unique_ptr<MachineState> state(new (std::nothrow) MachineState);
    if (!state || !createMemoryAreas(*state)) {
        return nullptr;
    }
    return state;
}

void resetMachineFields(MachineState& state)
{
    // 18 KB on the stack, which a thread's 8 MiB takes easily; on the heap it would be the
    // allocation per conversion that this function exists to avoid.
    MachineState fresh;
    for (const MemoryAreaRow& row : memoryAreaRows) {
        std::swap(state.*row.area, fresh.*row.area);  // the kept memory waits in `fresh`
    }
    std::swap(state.areaImage, fresh.areaImage);  // and the images the areas may view
    std::swap(state.firstImage, fresh.firstImage);
    state = std::move(fresh);
    storeMemoryMapAddresses(state);
}

void resetMachineState(MachineState& state)
{
    resetMachineFields(state);
    for (const MemoryAreaRow& row : memoryAreaRows) {
        const auto bytes = (state.*row.area).bytes();
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    }
}

}  // namespace vantrixer
