// vantrixer.exe: the program is its main window, which lasts as long as the program does.
// A save state named on the command line (as "Open with" and a drop on the program's icon
// name it) is converted once the window is open, as if it had been dropped on it.
#include "app/start_arguments.h"
#include "app/win32/converter_dialog.h"
#include "app/win32/wide_text.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

namespace {

using namespace vantrixer::app;

// The arguments after the program's name, from the wide command line, so that quoted names
// and names beyond the code page arrive whole.
std::vector<std::wstring> wideArguments()
{
    std::vector<std::wstring> arguments;
    int count = 0;
    if (wchar_t** const list = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int n = 1; n < count; ++n) {
            arguments.emplace_back(list[n]);
        }
        ::LocalFree(list);
    }
    return arguments;
}

bool usableHandle(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A program of the window subsystem has no console of its own: the text goes to standard
// output when it leads somewhere (redirected, or under a console that handed it over), else
// to the console of the program that started this one, else into a message box.
int answer(const char* text)
{
    if (!usableHandle(::GetStdHandle(STD_OUTPUT_HANDLE))) {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS) || !std::freopen("CONOUT$", "w", stdout)) {
            ::MessageBoxW(nullptr, wideFromUtf8(text).c_str(), wideFromUtf8(programTitle).c_str(), MB_OK);
            return EXIT_SUCCESS;
        }
    }
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> arguments;
    for (const std::wstring& argument : wideArguments()) {
        arguments.push_back(utf8FromWide(argument));
    }
    switch (startAction(arguments)) {
    case StartAction::printHelp:
        return answer(startHelpText);
    case StartAction::printVersion:
        return answer(startVersionText);
    case StartAction::openWindow:
        break;
    }

    // One machine state for the whole process; the library's trace lines go to standard
    // output, as diagnostics, when the program was started with one.
    const auto state = std::make_unique<vantrixer::MachineState>();
    ConverterDialog dialog(instance, *state, vantrixer::TraceSink(stdout));
    const StartArguments start = readStartArguments(arguments);
    if (start.file) {
        std::error_code error;
        const std::filesystem::path given(wideFromUtf8(*start.file));
        const std::filesystem::path path = std::filesystem::absolute(given, error).lexically_normal();
        if (!error && saveStateKindOf(path)) {
            dialog.openAtStart({}, ChosenFile{path.parent_path(), utf8FromWide(path.filename().wstring())});
        } else {
            dialog.openAtStart(notASaveStateText(*start.file), std::nullopt);
        }
    } else {
        dialog.openAtStart(start.refusal, std::nullopt);
    }
    return dialog.DoModal() ? EXIT_SUCCESS : EXIT_FAILURE;
}
