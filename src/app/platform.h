#pragma once

#include "convert/file_edge.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vantrixer::app {

// A file the user picked: the folder it was picked in and its bare name, kept apart because
// the output names are formed from the bare name alone.
struct ChosenFile {
    std::filesystem::path folder;
    std::string name;  // with its extension, without any folder

    std::filesystem::path path() const { return folder / pathFromUtf8(name); }
};

// The little the conversion commands need of a desktop: a file-open dialog and a message box.
// The window hands them the real one; the tests hand them a scripted one.
class Platform {
public:
    virtual ~Platform() = default;

    // A modal file-open dialog showing `folder`, its name box pre-filled with `pattern`
    // ("*.sgm"). A typed name of a file that does not exist is accepted, so that the read
    // can say what is wrong. Nothing when the user cancels.
    virtual std::optional<ChosenFile> chooseFileToOpen(const std::string& pattern,
                                                       const std::filesystem::path& folder) = 0;

    // A modal message with one OK button; returns once the user has closed it.
    virtual void showMessage(const std::string& text) = 0;
};

}  // namespace vantrixer::app
