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
    return systemRom.exists() && workRam.exists() && internalRam.exists() && ioMemory.exists() &&
           paletteRam.exists() && videoRam.exists() && objectRam.exists() && pixelBuffer.exists();
}

void storeMemoryMapAddresses(MachineState& state)
{
    for (const std::size_t entry : {0U, 2U, 3U, 4U, 5U, 6U, 7U}) {
        state.core.memoryMap[entry][0] = memoryMapAddressWords[entry];
    }
}

bool createMemoryAreas(MachineState& state)
{
    // The order in which the emulator's own start-up allocates them.
    MemoryArea* const inOrder[] = {&state.internalRam, &state.paletteRam, &state.workRam,
                                   &state.videoRam,    &state.objectRam,  &state.pixelBuffer,
                                   &state.ioMemory,    &state.systemRom};
    for (MemoryArea* area : inOrder) {
        if (!area->create()) {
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

void resetMachineState(MachineState& state)
{
    MemoryArea MachineState::* const areas[] = {
        &MachineState::systemRom, &MachineState::workRam,   &MachineState::internalRam,
        &MachineState::ioMemory,  &MachineState::paletteRam, &MachineState::videoRam,
        &MachineState::objectRam, &MachineState::pixelBuffer};
    // 150 KB on the stack, which a thread's 8 MiB takes easily; on the heap it would be the
    // allocation per conversion that this function exists to avoid.
    MachineState fresh;
    for (MemoryArea MachineState::* area : areas) {
        std::swap(state.*area, fresh.*area);  // the kept memory waits in `fresh`
    }
    state = std::move(fresh);
    for (MemoryArea MachineState::* area : areas) {
        const auto bytes = (state.*area).bytes();
        std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    }
    storeMemoryMapAddresses(state);
}

}  // namespace vantrixer
