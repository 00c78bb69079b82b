/*
 * Runs the main window as a modal Win32 dialog and passes its buttons, drops and start file on to
 * the conversion commands. Messages reach dialogProcedure, which finds the object behind the
 * window and hands them to handle. A file from a drop or the command line waits in dropped_ until
 * a posted message makes runDropped take it. Buttons and drops both go through runCommand, whose
 * running_ flag keeps a second command from starting while the first has a dialog open.
 */
#include "app/win32/converter_dialog.h"

#include "app/command_messages.h"
#include "app/minimised_icon.h"
#include "app/start_arguments.h"
#include "app/win32/resource_ids.h"
#include "app/win32/wide_text.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace vantrixer::app {
namespace {

// Posted to itself once a drop has been taken, so that the program the file came from is
// not kept waiting while the command's dialogs are open.
constexpr UINT convertDroppedMessage = WM_APP + 1;
// Posted once the window is open, to tell what the command line could not be used for.
constexpr UINT startRefusalMessage = WM_APP + 2;

// Keeps no state of its own. Esc and the close box arrive as IDCANCEL, so they end the box just as
// OK does.
INT_PTR CALLBACK aboutProcedure(HWND window, UINT message, WPARAM first, LPARAM)
{
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(first) == IDOK || LOWORD(first) == IDCANCEL)) {
        ::EndDialog(window, LOWORD(first));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void showAboutBox(HINSTANCE instance, HWND owner)
{
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(VANTRIXER_DIALOG_ABOUT), owner, aboutProcedure, 0);
}

// platform_ has no owner window yet when commands_ is given it; dialogProcedure sets the owner
// once the dialog exists. An icon from LoadIconW is shared, so it is not destroyed here.
ConverterDialog::ConverterDialog(HINSTANCE instance, MachineState& state, TraceSink trace)
    : instance_(instance),
      state_(state),
      icon_(::LoadIconW(instance, MAKEINTRESOURCEW(VANTRIXER_ICON_PROGRAM))),
      commands_(state, platform_, trace, std::filesystem::current_path())
{
}

// Has to come before DoModal, because WM_INITDIALOG reads both values. A refusal takes precedence
// over a file there, and at most one message is posted.
void ConverterDialog::openAtStart(std::string refusal, std::optional<ChosenFile> file)
{
    startRefusal_ = std::move(refusal);
    dropped_ = std::move(file);
}

// Blocks until the dialog ends. False means that the dialog could not be created; one that ends
// itself with IDABORT during its setup still gives true.
bool ConverterDialog::DoModal()
{
    return ::DialogBoxParamW(instance_, MAKEINTRESOURCEW(VANTRIXER_DIALOG_MAIN), nullptr, dialogProcedure,
                             reinterpret_cast<LPARAM>(this)) != -1;
}

INT_PTR CALLBACK ConverterDialog::dialogProcedure(HWND window, UINT message, WPARAM first, LPARAM second)
{
    // The object travels as the parameter of DialogBoxParamW and is kept in the window's DWLP_USER
    // slot. window_ and the platform's owner must be set before handle runs, since OnInitDialog
    // uses both.
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<ConverterDialog*>(second);
        ::SetWindowLongPtrW(window, DWLP_USER, second);
        dialog->window_ = window;
        dialog->platform_.setOwner(window);
    }
    auto* dialog = reinterpret_cast<ConverterDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, while the slot is still zero; they
    // get the default handling.
    return dialog ? dialog->handle(message, first, second) : FALSE;
}

INT_PTR ConverterDialog::handle(UINT message, WPARAM first, LPARAM second)
{
    switch (message) {
    case WM_INITDIALOG:
        if (!OnInitDialog()) {
            ::EndDialog(window_, IDABORT);
        } else if (!startRefusal_.empty()) {
            ::PostMessageW(window_, startRefusalMessage, 0, 0);
        } else if (dropped_) {
            ::PostMessageW(window_, convertDroppedMessage, 0, 0);
        }
        return TRUE;  // the focus goes to the first tab stop, the .sgm button
    case startRefusalMessage:
        // The text is taken out before the box opens, so it is told once.
        platform_.showMessage(std::exchange(startRefusal_, std::string()));
        return TRUE;
    case WM_SYSCOMMAND:
        return OnSysCommand(static_cast<UINT>(first), second);
    case WM_PAINT:
        return OnPaint();
    case WM_QUERYDRAGICON:
        // WM_QUERYDRAGICON is one of the few messages whose result is the dialog procedure's own
        // return value, so the handle is returned directly.
        return reinterpret_cast<INT_PTR>(OnQueryDragIcon());
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(first));
        return TRUE;
    case convertDroppedMessage:
        runDropped();
        return TRUE;
    case WM_COMMAND:
        // BN_CLICKED is 0, so the IDCANCEL that Windows sends for Esc or the close box passes this
        // test as well.
        if (HIWORD(first) != BN_CLICKED) {
            return FALSE;
        }
        switch (LOWORD(first)) {
        case VANTRIXER_BUTTON_SGM_TO_SV0:
            ConvertSgmToSv0();
            return TRUE;
        case VANTRIXER_BUTTON_SV0_TO_SGM:
            ConvertSv0ToSgm();
            return TRUE;
        case IDOK:  // Exit
        case IDCANCEL:  // Esc, the close box, Close on the window menu
            ::EndDialog(window_, LOWORD(first));
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

bool ConverterDialog::OnInitDialog()
{
    if (const HMENU menu = ::GetSystemMenu(window_, FALSE)) {
        wchar_t entry[256] = {};
        // Without the string neither the separator nor the entry is added.
        if (::LoadStringW(instance_, VANTRIXER_STRING_ABOUT_ENTRY, entry, 256) > 0) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, VANTRIXER_COMMAND_ABOUT, entry);
        }
    }
    ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    ::DragAcceptFiles(window_, TRUE);
    // Areas that already exist are kept. If they cannot be created, the user is told and false
    // makes handle end the dialog.
    if (!state_.hasMemoryAreas() && !createMemoryAreas(state_)) {
        platform_.showMessage(noMemoryAreasText);
        return false;
    }
    return true;
}

bool ConverterDialog::OnSysCommand(UINT commandId, LPARAM)
{
    // Windows uses the low four bits of a system command itself, so they are masked off. The About
    // id must have them clear, or it would never match.
    if ((commandId & 0xFFF0) != VANTRIXER_COMMAND_ABOUT) {
        return false;  // the system's own handling
    }
    showAboutBox(instance_, window_);
    return true;
}

bool ConverterDialog::OnPaint()
{
    // Tested before BeginPaint, which would validate the window and leave the default painting
    // nothing to draw.
    if (!::IsIconic(window_)) {
        return false;
    }
    PAINTSTRUCT paint;
    const HDC context = ::BeginPaint(window_, &paint);
    ::SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    RECT client;
    ::GetClientRect(window_, &client);
    const IconOrigin at = minimisedIconOrigin(client.right - client.left, client.bottom - client.top,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON));
    ::DrawIcon(context, at.x, at.y, icon_);
    ::EndPaint(window_, &paint);
    return true;
}

void ConverterDialog::OnDropFiles(HDROP drop)
{
    // One file whose name ends in .sgm or .sv0, in any case; anything else, several files
    // included, starts nothing.
    std::optional<ChosenFile> file;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        // The length comes without the terminator, hence the extra character: "C:\a.sgm" has 8
        // characters and needs 9.
        std::vector<wchar_t> name(::DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
        ::DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size()));
        const std::filesystem::path path(std::wstring(name.data()));
        if (saveStateKindOf(path)) {
            file = ChosenFile{path.parent_path(), utf8FromWide(path.filename().wstring())};
        }
    }
    ::DragFinish(drop);
    // There is no queue: a drop is let go while a command runs or another file waits.
    if (file && !running_ && !dropped_) {
        dropped_ = std::move(file);
        ::PostMessageW(window_, convertDroppedMessage, 0, 0);
    }
}

void ConverterDialog::runDropped()
{
    if (!dropped_) {
        return;
    }
    // Taken out before the command starts, so that dropped_ is free again for a later drop. If a
    // command is already running, this file is let go rather than kept.
    const ChosenFile file = *std::exchange(dropped_, std::nullopt);
    runCommand([this, &file] {
        // Any name other than .sgm goes the .sv0 way, so other kinds have to be sorted out before
        // dropped_ is set.
        if (saveStateKindOf(file.path()) == SaveStateKind::sgm) {
            commands_.ConvertSgmToSv0(file);
        } else {
            commands_.ConvertSv0ToSgm(file);
        }
    });
}

template <class Command>
void ConverterDialog::runCommand(Command command)
{
    // A command's modal dialogs keep dispatching this window's messages, so a posted drop can
    // arrive here in the middle of a command. It all happens on one thread, and a plain flag is
    // enough.
    if (running_ || !state_.hasMemoryAreas()) {
        return;
    }
    running_ = true;
    command();
    running_ = false;
    std::fflush(stdout);  // the trace lines of the command, for whoever reads them now
}

void ConverterDialog::ConvertSgmToSv0()
{
    runCommand([this] { commands_.ConvertSgmToSv0(); });
}

void ConverterDialog::ConvertSv0ToSgm()
{
    runCommand([this] { commands_.ConvertSv0ToSgm(); });
}

}  // namespace vantrixer::app
