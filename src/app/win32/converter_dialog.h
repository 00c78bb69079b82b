#pragma once

#include "app/conversion_commands.h"
#include "app/win32/win32_platform.h"
#include "state/machine_state.h"
#include "state/trace.h"

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

namespace vantrixer::app {

// The main window, built on dialog template 102: the two conversion buttons with their
// pictures and instructions, and Exit. Exit, Esc and the close box end it at once; the
// window menu carries "&About Vantrixer...". A .sgm or .sv0 dropped on it is converted as
// if it had been chosen.
class ConverterDialog {
public:
    ConverterDialog(HINSTANCE instance, MachineState& state, TraceSink trace);
    ConverterDialog(const ConverterDialog&) = delete;
    ConverterDialog& operator=(const ConverterDialog&) = delete;

    // What the command line asked for, told or converted (as if dropped) once the window
    // is open: a refusal, or a save state of either kind.
    void openAtStart(std::string refusal, std::optional<ChosenFile> file);

    // Runs the window modally until it closes; false when it could not be created.
    bool DoModal();

private:
    static INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM first, LPARAM second);
    INT_PTR handle(UINT message, WPARAM first, LPARAM second);

    bool OnInitDialog();
    bool OnSysCommand(UINT commandId, LPARAM parameter);
    bool OnPaint();
    HICON OnQueryDragIcon() const { return icon_; }
    void OnDropFiles(HDROP drop);
    void runDropped();

    void ConvertSgmToSv0();
    void ConvertSv0ToSgm();
    // One command at a time: a drop that arrives while one runs is ignored.
    template <class Command>
    void runCommand(Command command);

    HINSTANCE instance_;
    MachineState& state_;
    HICON icon_;
    HWND window_ = nullptr;
    Win32Platform platform_;
    ConversionCommands commands_;
    std::optional<ChosenFile> dropped_;
    std::string startRefusal_;
    bool running_ = false;
};

// The About box, dialog 100, modal over `owner`; OK or Esc closes it.
void showAboutBox(HINSTANCE instance, HWND owner);

}  // namespace vantrixer::app
