#pragma once

#include "convert/file_edge.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vantrixer::app {

// The caption of every message box and question: the window's own name.
inline constexpr const char* programTitle = "Vantrixer";
// The listing a file dialog may switch to besides the expected kind.
inline constexpr const char* allFilesFilter = "All files (*)";

// A file the user picked: the folder it was picked in and its bare name, kept apart because
// the output names are formed from the bare name alone.
struct ChosenFile {
    std::filesystem::path folder;
    std::string name;  // with its extension, without any folder

    std::filesystem::path path() const { return folder / pathFromUtf8(name); }
};

// The little the conversion commands need of a desktop: a file-open dialog, a message box
// and a question.
// The window hands them the real one; the tests hand them a scripted one.
class Platform {
public:
    virtual ~Platform() = default;

    // A modal file-open dialog showing `folder`, its name box pre-filled with `pattern`
    // ("*.sgm"), which is also the listing's filter; with `allFilesToo` the user may switch
    // to "All files (*)". A typed name of a file that does not exist is accepted, so that the
    // read can say what is wrong. Nothing when the user cancels.
    virtual std::optional<ChosenFile> chooseFileToOpen(const std::string& pattern,
                                                       const std::filesystem::path& folder,
                                                       bool allFilesToo) = 0;

    // A modal message with one OK button; returns once the user has closed it.
    virtual void showMessage(const std::string& text) = 0;

    // A modal question with Yes and No, No the default, so that Enter (and Esc, where the
    // desktop lets it answer) never says Yes. True only for Yes.
    virtual bool askYesNo(const std::string& question) = 0;
};

}  // namespace vantrixer::app
