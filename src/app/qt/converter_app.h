#pragma once

#include "state/machine_state.h"

#include <QStringList>

#include <memory>

namespace vantrixer::app {

// The program: one machine state for the whole process, and the main window run modally
// on it. The program lasts as long as the window is open. A save state named on the
// command line is converted once the window is open, as if it had been dropped on it.
class ConverterApp {
public:
    // `arguments` without the program's name.
    explicit ConverterApp(QStringList arguments = {});

    // Runs the main window until it closes, however it is closed; the result is the exit
    // status (failure only when the window could not start). Needs a QApplication.
    int InitInstance();

private:
    std::unique_ptr<MachineState> state_;
    QStringList arguments_;
};

}  // namespace vantrixer::app
