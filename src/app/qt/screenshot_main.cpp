// Renders the main window and the About box into PNG files, for review and for the README:
//   vantrixer-screenshot FOLDER
#include "app/qt/about_box.h"
#include "app/qt/converter_dialog.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

namespace {

// Prints the path on standard output only once the file is written, so the output lists just the
// finished pictures.
bool save(QWidget& widget, const QString& file)
{
    widget.show();
    // Lets the pending show and layout events run first, so that the grab sees the widget as it
    // appears on screen.
    QApplication::processEvents();
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "vantrixer-screenshot: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Checked after QApplication has taken its own options out of argc, so "-platform offscreen
    // FOLDER" still counts as one argument.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrixer-screenshot FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    vantrixer::MachineState state;
    vantrixer::app::ConverterDialog window(state, vantrixer::TraceSink());
    if (!window.OnInitDialog()) {
        return EXIT_FAILURE;
    }
    vantrixer::app::AboutBox about(&window);
    // The About box is neither shown nor saved if the main window's picture fails.
    const bool saved = save(window, folder.filePath(QStringLiteral("screenshot-main.png"))) &&
                       save(about, folder.filePath(QStringLiteral("screenshot-about.png")));
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}
