#pragma once

#include "app/platform.h"
#include "convert/conversion.h"
#include "state/machine_state.h"
#include "state/trace.h"

#include <filesystem>
#include <optional>

namespace vantrixer::app {

// The window's two conversions, run to the end on the caller's thread. They talk to the user
// only through `Platform`, and they share one `MachineState` for the whole process, so that
// what one file does not carry comes from what an earlier command left.
//
// The toolkit's file dialogs do not move the current folder, so the commands remember the
// folder of the last choice themselves: every dialog opens there and every file is resolved
// in the folder it was chosen in.
class ConversionCommands {
public:
    ConversionCommands(MachineState& state, Platform& platform, TraceSink trace,
                       std::filesystem::path startFolder);

    // `.sgm` to `.sv0`: choose the `.sgm`; the `.sv0` is written next to it. Both commands
    // name their output as the command line does and ask before replacing a different file.
    void ConvertSgmToSv0();
    // The same with the `.sgm` already chosen (a file dropped on the window).
    void ConvertSgmToSv0(const ChosenFile& sgm);

    // `.sv0` to `.sgm`: choose the `.sv0`, then the cartridge; the `.sgm` is written into
    // the cartridge's folder, where the VBA emulator looks for it.
    void ConvertSv0ToSgm();
    void ConvertSv0ToSgm(const ChosenFile& sv0);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::optional<ChosenFile> choose(const char* pattern);
    // Runs the conversion, asking before an existing, different output is replaced, and
    // tells the user how it ended.
    void convert(const ConversionRequest& request, const ChosenFile& output,
                 const std::filesystem::path& chosenFolder);

    MachineState& state_;
    Platform& platform_;
    TraceSink trace_;
    std::filesystem::path folder_;
};

}  // namespace vantrixer::app
