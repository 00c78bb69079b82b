#pragma once

#include "app/platform.h"

#include <windows.h>

namespace vantrixer::app {

// The platform layer on the Windows user interface: the system's file-open dialog, message
// box and question, all modal over the main window.
class Win32Platform final : public Platform {
public:
    void setOwner(HWND owner) { owner_ = owner; }

    std::optional<ChosenFile> chooseFileToOpen(const std::string& pattern,
                                               const std::filesystem::path& folder,
                                               bool allFilesToo) override;
    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& question) override;

private:
    HWND owner_ = nullptr;
};

}  // namespace vantrixer::app
