#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vantrixer::bench {

// The files of one realistic game in `folder`: game.gba (a cartridge image that is only a
// header), game1.sgm and game.sv0, both from realisticState(seed). Empty on success, else
// what went wrong.
std::string writeBenchFiles(const std::filesystem::path& folder, std::uint32_t seed = 1);

}  // namespace vantrixer::bench
