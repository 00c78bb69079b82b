#pragma once

#include "app/platform.h"

#include <windows.h>

namespace vantrixer::app {

// The platform layer on the Windows user interface: the system's file-open dialog and
// message box, both modal over the main window.
class Win32Platform final : public Platform {
public:
    void setOwner(HWND owner) { owner_ = owner; }

    std::optional<ChosenFile> chooseFileToOpen(const std::string& pattern,
                                               const std::filesystem::path& folder) override;
    void showMessage(const std::string& text) override;

private:
    HWND owner_ = nullptr;
};

// The program's name as Windows shows it in captions: the executable's name without its
// extension.
std::wstring applicationName();

}  // namespace vantrixer::app
