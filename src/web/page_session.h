#pragma once

#include "state/machine_state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vantrixer::web {

// What the page shows of a save state: a few lines of its summary and its picture.
struct StateSummary {
    std::vector<std::pair<std::string, std::string>> lines;  // label, value
    std::vector<std::uint8_t> pictureRgba;                   // 240 x 160, four bytes a pixel
};

// One conversion as the page tells it, in the command line's words.
struct PageOutcome {
    bool converted = false;
    std::string outputName;
    std::vector<std::uint8_t> output;
    // "game1.sgm -> game.sv0", or why nothing was converted ("game1.sgm: the file is damaged").
    std::string line;
    std::vector<std::string> warnings;  // "warning: ..."
    // Of the .sgm side, which holds the game's title: the input or the output.
    std::optional<StateSummary> summary;
};

// What a chosen file is, told by its content as `convert` tells it.
struct JudgedFile {
    enum class Kind { sgm, sv0, refused } kind = Kind::refused;
    std::string line;  // the refusal, or for a .sv0 the request for its cartridge
    std::string outputName;  // by the command line's rule; known before anything is converted
};

// The page's conversions. One machine state serves the whole page, as one serves the whole
// window: what a `.sv0` does not carry comes from a `.sgm` converted before. A reload of the
// page makes a new session.
class PageSession {
public:
    JudgedFile judge(std::span<const std::uint8_t> content, const std::string& name) const;
    PageOutcome toSv0(std::span<const std::uint8_t> sgm, const std::string& name);
    PageOutcome toSgm(std::span<const std::uint8_t> sv0, const std::string& name,
                      std::span<const std::uint8_t> cartridge, const std::string& cartridgeName);

private:
    MachineState* state();

    std::unique_ptr<MachineState> state_;
};

}  // namespace vantrixer::web
