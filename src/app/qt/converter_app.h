#pragma once

#include "state/machine_state.h"

#include <memory>

namespace vantrixer::app {

// The program: one machine state for the whole process, and the main window run modally
// on it. The program lasts as long as the window is open.
class ConverterApp {
public:
    ConverterApp();

    // Runs the main window until it closes, however it is closed; the result is the exit
    // status (failure only when the window could not start). Needs a QApplication.
    int InitInstance();

private:
    std::unique_ptr<MachineState> state_;
};

}  // namespace vantrixer::app
