#pragma once

#include "app/platform.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrixer::testing {

// A platform layer that answers the file dialogs from a script and writes down everything
// the user would have seen, in order:
//   "open *.sgm in saves"   a file dialog with its pattern and the folder it opened in
//                           (relative to `root`, "." for the root itself)
//   "message <text>"        a message box
//   "trace <line>"          a ">> sgm file" trace line, placed where it was printed
class ScriptedPlatform final : public app::Platform {
public:
    // `trace` is the text the commands' TraceSink writes to.
    ScriptedPlatform(std::filesystem::path root, const std::string& trace);

    // The next dialog's answer: a path relative to `root`, or nothing to cancel.
    void answer(std::optional<std::string> relativePath);

    std::optional<app::ChosenFile> chooseFileToOpen(const std::string& pattern,
                                                    const std::filesystem::path& folder) override;
    void showMessage(const std::string& text) override;

    // Everything seen so far, trace lines printed since the last event included.
    const std::vector<std::string>& events();
    // The texts of the message boxes only.
    std::vector<std::string> messages();
    bool answersLeft() const { return !answers_.empty(); }

private:
    void takeTraceLines();

    std::filesystem::path root_;
    const std::string& trace_;
    std::size_t traceSeen_ = 0;
    std::deque<std::optional<std::string>> answers_;
    std::vector<std::string> events_;
};

}  // namespace vantrixer::testing
