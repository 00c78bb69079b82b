// vantrixer.exe: the program is its main window, which lasts as long as the program does.
// The command line is not read.
#include "app/win32/converter_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // One machine state for the whole process; the library's trace lines go to standard
    // output, as diagnostics, when the program was started with one.
    const auto state = std::make_unique<vantrixer::MachineState>();
    vantrixer::app::ConverterDialog dialog(instance, *state, vantrixer::TraceSink(stdout));
    return dialog.DoModal() ? EXIT_SUCCESS : EXIT_FAILURE;
}
