#include "app/qt/converter_app.h"

#include "app/qt/converter_dialog.h"

#include <cstdio>
#include <cstdlib>

namespace vantrixer::app {

ConverterApp::ConverterApp(QStringList arguments)
    : state_(std::make_unique<MachineState>()), arguments_(std::move(arguments))
{
}

int ConverterApp::InitInstance()
{
    // The library's trace lines go to standard output, as diagnostics.
    ConverterDialog dialog(*state_, TraceSink(stdout));
    if (!dialog.OnInitDialog()) {
        return EXIT_FAILURE;
    }
    dialog.openAtStart(startRequest(arguments_));
    dialog.exec();
    return EXIT_SUCCESS;
}

}  // namespace vantrixer::app
