#include "state/machine_state.h"

#include <algorithm>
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

bool createMemoryAreas(MachineState& state)
{
    for (const MemoryAreaRow& row : memoryAreaRows) {
        if (!(state.*row.area).create()) {
            return false;
        }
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
    // 22 KB on the stack, which a thread's 8 MiB takes easily; on the heap it would be the
    // allocation per conversion that this function exists to avoid.
    MachineState fresh;
    for (const MemoryAreaRow& row : memoryAreaRows) {
        std::swap(state.*row.area, fresh.*row.area);  // the kept memory waits in `fresh`
    }
    std::swap(state.areaImage, fresh.areaImage);  // and the image the areas may view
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
