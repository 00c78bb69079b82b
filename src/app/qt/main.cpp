#include "app/qt/converter_app.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Ties the window to its desktop entry, which gives it its icon on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrixer"));
    // Qt has taken its own options out of the arguments; the rest are the program's.
    return vantrixer::app::ConverterApp(QApplication::arguments().mid(1)).InitInstance();
}
