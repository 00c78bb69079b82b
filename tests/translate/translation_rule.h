#pragma once

#include "state/machine_state.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace vantrixer::testing {

// One rule of a translation: set part of one view, read one value of the other view back.
// Every case starts from a state full of varied values, so stale bits show.
struct TranslationRule {
    std::string name;
    std::function<void(MachineState&)> arrange;
    std::function<std::uint32_t(const MachineState&)> observe;
    std::uint32_t expected;
};

// Test names show the case by its name rather than as raw bytes.
inline void PrintTo(const TranslationRule& rule, std::ostream* out)
{
    *out << rule.name;
}

// The I/O positions of the low halves of DMA addresses 0 to 7 (channel 0 source, channel 0
// destination, channel 1 source, ...); each high half follows its low half.
inline constexpr std::size_t dmaLowHalves[8] = {41, 43, 47, 49, 53, 55, 59, 61};

}  // namespace vantrixer::testing
