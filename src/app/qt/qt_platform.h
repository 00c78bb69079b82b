#pragma once

#include "app/platform.h"

class QWidget;

namespace vantrixer::app {

// The platform layer on Qt Widgets: Qt's own file dialog (the same on every desktop, and
// one that tests can drive), a message box and a question, all modal over `owner`.
class QtPlatform final : public Platform {
public:
    explicit QtPlatform(QWidget* owner) : owner_(owner) {}

    std::optional<ChosenFile> chooseFileToOpen(const std::string& pattern,
                                               const std::filesystem::path& folder,
                                               bool allFilesToo) override;
    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& question) override;

private:
    QWidget* owner_;
};

// The objects' names, for whoever needs to find the dialogs on screen.
inline constexpr const char* openFileDialogName = "openFileDialog";
inline constexpr const char* messageBoxName = "messageBox";
inline constexpr const char* questionBoxName = "questionBox";

}  // namespace vantrixer::app
