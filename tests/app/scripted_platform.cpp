/*
 * Plays the user's part from two queues, one for file dialogs and one for questions, and logs each
 * dialog, message and question in one list. Before logging or handing out the list it collects the
 * trace printed so far, which keeps trace lines and dialogs in their real order. A request with an
 * empty queue fails the test and counts as a cancel or a No, so the command under test can still
 * finish. The trace string is held by reference and must outlive the object.
 */
#include "scripted_platform.h"

#include <gtest/gtest.h>

#include <utility>

namespace vantrixer::testing {

ScriptedPlatform::ScriptedPlatform(std::filesystem::path root, const std::string& trace)
    : root_(std::move(root)), trace_(trace)
{
}

void ScriptedPlatform::answer(std::optional<std::string> relativePath)
{
    answers_.push_back(std::move(relativePath));
}

void ScriptedPlatform::answerQuestion(bool yes)
{
    questionAnswers_.push_back(yes);
}

std::optional<app::ChosenFile> ScriptedPlatform::chooseFileToOpen(const std::string& pattern,
                                                                 const std::filesystem::path& folder,
                                                                 bool allFilesToo)
{
    takeTraceLines();
    events_.push_back("open " + pattern + (allFilesToo ? " or all" : "") + " in " +
                      folder.lexically_relative(root_).string());
    if (answers_.empty()) {
        ADD_FAILURE() << "a file dialog that the script did not expect: " << pattern;
        return std::nullopt;
    }
    std::optional<std::string> next = std::move(answers_.front());
    answers_.pop_front();
    // A queued empty answer is a deliberate cancel, unlike an empty queue.
    if (!next) {
        return std::nullopt;
    }
    // "chosen/game1.sgm" becomes the folder root/chosen and the name game1.sgm; whether the file
    // exists is not checked.
    const std::filesystem::path chosen = root_ / pathFromUtf8(*next);
    return app::ChosenFile{chosen.parent_path(), utf8Name(chosen.filename())};
}

void ScriptedPlatform::showMessage(const std::string& text)
{
    takeTraceLines();
    events_.push_back("message " + text);
}

bool ScriptedPlatform::askYesNo(const std::string& question)
{
    takeTraceLines();
    events_.push_back("question " + question);
    if (questionAnswers_.empty()) {
        ADD_FAILURE() << "a question that the script did not expect: " << question;
        return false;
    }
    const bool yes = questionAnswers_.front();
    questionAnswers_.pop_front();
    return yes;
}

const std::vector<std::string>& ScriptedPlatform::events()
{
    takeTraceLines();
    return events_;
}

std::vector<std::string> ScriptedPlatform::messages()
{
    std::vector<std::string> texts;
    for (const std::string& event : events()) {
        if (event.starts_with("message ")) {
            // 8 is the length of "message ", so only the text remains.
            texts.push_back(event.substr(8));
        }
    }
    return texts;
}

void ScriptedPlatform::takeTraceLines()
{
    // Only the command's own line: the library's many lines would drown the order.
    static const std::string ownLine = ">> sgm file = ";
    while (traceSeen_ < trace_.size()) {
        const std::size_t end = trace_.find('\n', traceSeen_);
        // A line without its newline is still being printed; it stays unread until a later call
        // finds it whole.
        if (end == std::string::npos) {
            break;
        }
        const std::string line = trace_.substr(traceSeen_, end - traceSeen_);
        if (line.starts_with(ownLine)) {
            events_.push_back("trace " + line);
        }
        traceSeen_ = end + 1;
    }
}

}  // namespace vantrixer::testing
