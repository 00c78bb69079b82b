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
//                           (relative to `root`, "." for the root itself); "open *.gba or
//                           all in roms" when it also offers all files
//   "message <text>"        a message box
//   "question <text>"       a Yes/No question
//   "trace <line>"          a ">> sgm file" trace line, placed where it was printed
class ScriptedPlatform final : public app::Platform {
public:
    // `trace` is the text the commands' TraceSink writes to.
    ScriptedPlatform(std::filesystem::path root, const std::string& trace);

    // The next dialog's answer: a path relative to `root`, or nothing to cancel.
    void answer(std::optional<std::string> relativePath);
    // The next question's answer: true for Yes.
    void answerQuestion(bool yes);

    std::optional<app::ChosenFile> chooseFileToOpen(const std::string& pattern,
                                                    const std::filesystem::path& folder,
                                                    bool allFilesToo) override;
    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& question) override;

    // Everything seen so far, trace lines printed since the last event included.
    const std::vector<std::string>& events();
    // The texts of the message boxes only.
    std::vector<std::string> messages();
    bool answersLeft() const { return !answers_.empty() || !questionAnswers_.empty(); }

private:
    void takeTraceLines();

    std::filesystem::path root_;
    const std::string& trace_;
    std::size_t traceSeen_ = 0;
    std::deque<std::optional<std::string>> answers_;
    std::deque<bool> questionAnswers_;
    std::vector<std::string> events_;
};

}  // namespace vantrixer::testing
