#include "app/qt/converter_app.h"
#include "app/start_arguments.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // --help and --version are answered before the toolkit starts, so that they need no display.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    switch (vantrixer::app::startAction(arguments)) {
    case vantrixer::app::StartAction::printHelp:
        return std::fputs(vantrixer::app::startHelpText, stdout) < 0 ? EXIT_FAILURE : EXIT_SUCCESS;
    case vantrixer::app::StartAction::printVersion:
        return std::fputs(vantrixer::app::startVersionText, stdout) < 0 ? EXIT_FAILURE : EXIT_SUCCESS;
    case vantrixer::app::StartAction::openWindow:
        break;
    }
    QApplication application(argc, argv);
    // Ties the window to its desktop entry, which gives it its icon on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrixer"));
    // Qt has taken its own options out of the arguments; the rest are the program's.
    return vantrixer::app::ConverterApp(QApplication::arguments().mid(1)).InitInstance();
}
