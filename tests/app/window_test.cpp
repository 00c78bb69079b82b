// The real window on Qt's offscreen platform: its controls, texts, geometry and focus, the
// real file dialog and message box behind its buttons, the About entry and box, and drops.
#include "convert/state_files.h"
#include "app/qt/about_box.h"
#include "app/command_messages.h"
#include "app/qt/converter_app.h"
#include "app/qt/converter_dialog.h"
#include "app/qt/dialog_templates.h"
#include "app/qt/dialog_units.h"
#include "app/qt/dropped_file.h"
#include "app/qt/qt_paths.h"
#include "app/qt/start_request.h"
#include "formats/vantrix_file.h"
#include "formats/vba_file.h"
#include "modal_driver.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using vantrixer::MachineState;
using vantrixer::TraceSink;
using vantrixer::app::AboutBox;
using vantrixer::app::ConverterDialog;
using vantrixer::app::DialogRect;
using vantrixer::app::DialogUnits;
using vantrixer::testing::whenOpen;

// Lets a DialogRect travel through the test tables, which store their cells by metatype. The macro
// specialises a Qt template, so it has to stand outside the namespaces and before the first column
// of this type.
Q_DECLARE_METATYPE(DialogRect)

namespace {

// The controls in creation order, as the dialogs' own code made them.
QList<QWidget*> templateControls(QWidget& dialog)
{
    QList<QWidget*> controls;
    // Direct children only, since a control may have widgets of its own inside. Qt lists children
    // in the order they were added, which gives the indexes that controls() compares.
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The property marks a control of the template. Texts, pictures and group boxes have the
        // id 0, so the test is whether the property exists, not whether it is nonzero.
        if (child->property("controlId").isValid()) {
            controls.append(child);
        }
    }
    return controls;
}

// Finds a button by its object name, such as "control1000" for the id 1000. The result is null
// when there is no such button.
QPushButton* button(QWidget& dialog, int id)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("control%1").arg(id));
}

// A click where the button shows, handed to the window rather than to the button, so that
// whatever lies over the button would take it.
void clickThroughTheWindow(QWidget& window, int id)
{
    // The button's geometry is relative to the window it lies in, so its centre is already a point
    // of the window. windowHandle() is null before the native window exists, which is why callers
    // show the window first.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button(window, id)->geometry().center());
}

// A control's visible text, wherever its class keeps it. A picture, like a control of another
// kind, gives an empty string.
QString controlText(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* pushButton = qobject_cast<QPushButton*>(control)) {
        return pushButton->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title();
    }
    return {};
}

// A `.sgm` the library itself wrote, with its cartridge beside it.
void writeSaveState(const QString& folder, const QString& name)
{
    const std::string base = QFile::encodeName(folder).toStdString();
    QFile cartridge(folder + QStringLiteral("/game.gba"));
    QVERIFY(cartridge.open(QIODevice::WriteOnly));
    // 192 zero bytes with GAME at 160, where a GBA cartridge header has its title. Replacing four
    // bytes by four leaves the size as it was.
    QByteArray image(192, '\0');
    image.replace(160, 4, "GAME");
    cartridge.write(image);
    // Closing flushes the image to disk before writeVbaFile() is given its path.
    cartridge.close();
    // A state of its own rather than the fixture's: state_ must stay without memory areas until a
    // window creates them.
    auto state = vantrixer::makeMachineState();
    QVERIFY(state);
    QVERIFY(static_cast<bool>(vantrixer::writeVbaFile(*state, base + "/" + name.toStdString(),
                                                      base + "/game.gba", TraceSink())));
}

}  // namespace

// Qt Test runs each private slot as a test, once for each row of the `_data` slot of the same
// name, with init() before and cleanup() after it. Modal dialogs block the code that opens them,
// so a test first registers a whenOpen() callback that will operate the dialog, then starts the
// action. The callbacks' problems collect in failures_.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogUnitsFollowTheFont_data();
    void dialogUnitsFollowTheFont();
    void dialogUnitsScaleWithTheFontSize();
    void controls_data();
    void controls();
    void textsFitTheirPlaces_data();
    void textsFitTheirPlaces();
    void mainWindowFrame();
    void focusStartsOnTheFirstButtonAndTabStaysOnTheTwo();
    void closingEndsTheWindowAtOnce_data();
    void closingEndsTheWindowAtOnce();
    void theProgramLastsAsLongAsItsWindow();
    void memoryAreasAreCreatedWhileTheWindowInitialises();
    void noMemoryAreasIsToldAndTheWindowDoesNotStart();
    void convertButtonDrivesTheRealFileDialogAndMessageBox();
    void aTypedPatternFiltersAndCancellingShowsNothing();
    void theQuestionDefaultsToNo();
    void theCartridgeDialogAlsoOffersAllFiles();
    void aboutEntryOpensTheAboutBoxAsOftenAsAsked_data();
    void aboutEntryOpensTheAboutBoxAsOftenAsAsked();
    void droppedFiles_data();
    void droppedFiles();
    void droppingASgmConvertsIt();
    void startRequests_data();
    void startRequests();

private:
    // The state that the windows work on. It is replaced before each run and outlives the window,
    // which is a local of the test function.
    std::unique_ptr<MachineState> state_;
    // Current folder and working place of one run. The directory on disk goes when the object is
    // replaced or destroyed.
    std::unique_ptr<QTemporaryDir> folder_;
    QString startFolder_;
    // What whenOpen() could not do, such as "no QMessageBox opened". A test that expects such an
    // entry has to clear it before it ends.
    QStringList failures_;
};

void WindowTest::init()
{
    // A bare state, without memory areas; memoryAreasAreCreatedWhileTheWindowInitialises() starts
    // from that.
    state_ = std::make_unique<MachineState>();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // The window's first dialog opens in the folder the program was started in.
    startFolder_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_->path()));
    failures_.clear();
}

void WindowTest::cleanup()
{
    // Leaves the temporary folder before the next init() deletes it, so that the program never
    // stands in a folder that is gone.
    QDir::setCurrent(startFolder_);
    // Turns problems met inside the callbacks into a failure of the test, which may have passed
    // its own checks without noticing them.
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(u'\n')));
}

// ---------------------------------------------------------------------------------------

void WindowTest::dialogUnitsFollowTheFont_data()
{
    QTest::addColumn<int>("averageWidth");
    QTest::addColumn<int>("height");
    QTest::addColumn<DialogRect>("units");
    QTest::addColumn<QRect>("pixels");
    // A quarter of the average width across, an eighth of the height down; the edges are
    // rounded, so that 10 + 2 units across end where 12 units begin.
    QTest::newRow("8x16, exact") << 8 << 16 << DialogRect{139, 185, 10, 45} << QRect(278, 370, 20, 90);
    // The left edge is 139 * 7 / 4 = 243.25, so 243, and the right edge 140 * 7 / 4 = 245: width
    // 2. The top is 185 * 15 / 8 = 346.875, so 347, and the bottom 188 * 15 / 8 = 352.5, so 353:
    // height 6.
    QTest::newRow("7x15, rounded") << 7 << 15 << DialogRect{139, 185, 1, 3} << QRect(243, 347, 2, 6);
    // The left edge 10 * 9 / 4 = 22.5 goes up to 23 and the right one is exactly 27, which leaves
    // a width of 4, although 2 units alone would be 4.5. Down, 8.5 goes up to 9 and the bottom is
    // 34: height 25.
    QTest::newRow("9x17, halves up") << 9 << 17 << DialogRect{10, 4, 2, 12} << QRect(23, 9, 4, 25);
    QTest::newRow("zero") << 7 << 15 << DialogRect{0, 0, 0, 0} << QRect(0, 0, 0, 0);
}

void WindowTest::dialogUnitsFollowTheFont()
{
    QFETCH(int, averageWidth);
    QFETCH(int, height);
    QFETCH(DialogRect, units);
    QFETCH(QRect, pixels);
    QCOMPARE(DialogUnits(averageWidth, height).toPixels(units), pixels);
}

void WindowTest::dialogUnitsScaleWithTheFontSize()
{
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPointSize(10);
    QFont large = small;
    large.setPointSize(20);
    const DialogUnits smallUnits = DialogUnits::of(small);
    const DialogUnits largeUnits = DialogUnits::of(large);
    // Checked first, because two zero measurements would also pass the comparisons below.
    QVERIFY(smallUnits.averageCharWidth() > 0 && smallUnits.charHeight() > 0);
    // Font measurements are rounded to whole pixels, so twice the point size need not give exactly
    // twice the width or height. The tolerances leave room for that.
    QVERIFY(qAbs(largeUnits.averageCharWidth() - 2 * smallUnits.averageCharWidth()) <= 1);
    QVERIFY(qAbs(largeUnits.charHeight() - 2 * smallUnits.charHeight()) <= 2);
}

// Every control of both dialogs: kind, id, text and place, in creation order.
void WindowTest::controls_data()
{
    QTest::addColumn<bool>("about");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DialogRect>("place");

    // The texts are plain C strings; Qt Test turns a `const char*` cell into a QString, which is
    // the type of the columns.
    struct Row {
        const char* kind;
        int id;
        const char* text;
        DialogRect place;
    };
    // The position in this list is the index in templateControls(), so a new control needs its row
    // at the place where it is created, and the count in controls() has to follow. A QLabel with
    // an empty text is a picture.
    const Row main[] = {
        {"QPushButton", 1, "Exit", {25, 160, 110, 19}},
        {"QPushButton", 1000, "Load .sgm and convert into .sv0", {10, 45, 120, 20}},
        {"QPushButton", 1001, "Load .sv0 and convert into .sgm", {10, 115, 120, 20}},
        {"QLabel", 0, "Vantrix Converter (Beta)", {25, 5, 91, 8}},
        {"QGroupBox", 0, "", {5, 25, 130, 70}},
        {"QLabel", 0, "", {40, 30, 38, 10}},
        {"QLabel", 0, "", {10, 25, 16, 16}},
        {"QLabel", 0, "-->", {30, 30, 9, 8}},
        {"QGroupBox", 0, "", {5, 95, 130, 60}},
        {"QLabel", 0, "", {10, 100, 38, 10}},
        {"QLabel", 0, "", {60, 95, 16, 16}},
        {"QLabel", 0, "-->", {50, 100, 9, 8}},
        {"QLabel", 0, "", {5, 5, 16, 16}},
        {"QLabel", 0, "1. Select VBA save file(*.sgm).", {10, 65, 99, 8}},
        {"QLabel", 0, "2. Copy .sv0 file to Vantrix 'SaveData' folder", {10, 75, 113, 15}},
        {"QLabel", 0, "1. Select Vantrix save file(*.sv0).", {10, 135, 120, 8}},
        {"QLabel", 0, "2. Select ROM file (*.gba).", {10, 145, 84, 8}},
    };
    const Row about[] = {
        {"QLabel", 0, "", {11, 17, 20, 20}},
        {"QLabel", 0, "Vantrixer Version 1.0", {40, 10, 119, 8}},
        {"QPushButton", 1, "OK", {178, 7, 50, 14}},
    };
    int index = 0;
    for (const Row& row : main) {
        // The index makes the row names distinct, since several controls have the same text or
        // none.
        QTest::addRow("main %d %s", index, row.text)
            << false << index << row.kind << row.id << row.text << row.place;
        ++index;
    }
    // The index counts within one dialog, so it starts again for the about box.
    index = 0;
    for (const Row& row : about) {
        QTest::addRow("about %d %s", index, row.text)
            << true << index << row.kind << row.id << row.text << row.place;
        ++index;
    }
}

void WindowTest::controls()
{
    QFETCH(bool, about);
    QFETCH(int, index);
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(DialogRect, place);

    ConverterDialog window(*state_, TraceSink());
    AboutBox aboutBox;
    // Both dialogs are built for each row and one is chosen. The cast gives the two branches a
    // common type, so the reference binds to the dialog itself.
    QDialog& dialog = about ? static_cast<QDialog&>(aboutBox) : window;
    const QList<QWidget*> controls = templateControls(dialog);
    // Catches an additional control that has no row, and makes the access by index below valid.
    QCOMPARE(controls.size(), about ? 3 : 17);

    QWidget* control = controls.at(index);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->property("controlId").toInt(), id);
    QCOMPARE(controlText(control), text);
    const QRect expected = DialogUnits::of(dialog.font()).toPixels(place);
    // The position has to match exactly: a text may grow from its top left corner but not move.
    QCOMPARE(control->pos(), expected.topLeft());
    // Only a text may grow, and only as far as it needs: a one-line text to the right, a
    // wrapping one downwards.
    const auto* label = qobject_cast<QLabel*>(control);
    const bool oneLineText = label && !text.isEmpty() && !label->wordWrap();
    const bool wrapping = label && label->wordWrap();
    QCOMPARE(control->width(),
             oneLineText ? qMax(expected.width(), QFontMetrics(label->font()).horizontalAdvance(text)) : expected.width());
    // The height is asked for at the template's width, since a wrapping text keeps its width and
    // only gains lines.
    QCOMPARE(control->height(),
             wrapping ? qMax(expected.height(), label->heightForWidth(expected.width())) : expected.height());
    if (auto* label = qobject_cast<QLabel*>(control); label && text.isEmpty()) {
        QVERIFY2(!label->pixmap().isNull(), "a picture shows its image");
        // The banners have a sunken border; the icons none.
        QCOMPARE(label->frameShadow() == QFrame::Sunken, place.width == 38);
    }
}

void WindowTest::textsFitTheirPlaces_data()
{
    QTest::addColumn<bool>("about");
    QTest::newRow("main window") << false;
    QTest::newRow("about box") << true;
}

// The templates' typefaces are replaced by the desktop's: the texts must still be whole, and
// a text that grew must not run into the next control to its right.
void WindowTest::textsFitTheirPlaces()
{
    QFETCH(bool, about);
    ConverterDialog window(*state_, TraceSink());
    AboutBox aboutBox;
    QDialog& dialog = about ? static_cast<QDialog&>(aboutBox) : window;
    for (QWidget* control : templateControls(dialog)) {
        auto* label = qobject_cast<QLabel*>(control);
        // Only texts are measured here. Buttons, group boxes and pictures are skipped as subjects,
        // but buttons and pictures still count below as neighbours that a text must not touch.
        if (!label || label->text().isEmpty()) {
            continue;
        }
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
            // Without this a wide label could hold the text on one line, and the height check
            // above would prove nothing about wrapping.
            QVERIFY2(metrics.horizontalAdvance(label->text()) > label->width(),
                     "the wrapping text takes two lines");
        } else {
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
            // One pixel more than the label's height is let pass.
            QVERIFY2(metrics.height() <= label->height() + 1, qPrintable(label->text()));
        }
        for (QWidget* other : templateControls(dialog)) {
            // Group boxes are left out because texts lie inside them on purpose: the one at {10,
            // 65, 99, 8} is within the frame {5, 25, 130, 70}. Elsewhere space is tight: the first
            // "-->" ends at 30 + 9 = 39 units, and the banner beside it starts at 40.
            if (other != label && !qobject_cast<QGroupBox*>(other)) {
                QVERIFY2(!label->geometry().intersects(other->geometry()), qPrintable(label->text()));
            }
        }
    }
}

void WindowTest::mainWindowFrame()
{
    ConverterDialog window(*state_, TraceSink());
    QVERIFY(window.OnInitDialog());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantrixer"));
    const Qt::WindowFlags flags = window.windowFlags();
    // The mask separates the window's type from the hints, which share the same flags value.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);  // a window of its own, in the taskbar
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    const QSize size = DialogUnits::of(window.font()).toPixels(139, 185);
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(window.minimumSize(), size);
    QCOMPARE(window.maximumSize(), size);
    QVERIFY(!window.windowIcon().isNull());

    AboutBox about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About Vantrixer"));
    QCOMPARE(about.size(), DialogUnits::of(about.font()).toPixels(235, 55));
    QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // The default button is the one that Enter presses.
    QVERIFY(button(about, 1)->isDefault());
}

void WindowTest::focusStartsOnTheFirstButtonAndTabStaysOnTheTwo()
{
    ConverterDialog window(*state_, TraceSink());
    QVERIFY(window.OnInitDialog());
    window.show();
    // No widget has the application's focus until its window is active, so the focus is read only
    // after this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QPushButton* first = button(window, 1000);
    QPushButton* second = button(window, 1001);
    QCOMPARE(QApplication::focusWidget(), first);

    // Four steps go round the pair twice. A Tab that reached Exit, the control created first,
    // would break the sequence.
    const QWidget* expected[] = {second, first, second, first};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // The loop ended on the first button, so one step back has to wrap round to the second.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), second);
}

void WindowTest::closingEndsTheWindowAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit") << "exit";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

void WindowTest::closingEndsTheWindowAtOnce()
{
    QFETCH(QString, how);
    ConverterDialog window(*state_, TraceSink());
    QVERIFY(window.OnInitDialog());
    // Registered before exec(), which blocks until the window closes; the callback runs inside its
    // event loop.
    whenOpen<ConverterDialog>(failures_, [&](ConverterDialog* open) {
        if (how == u"exit") {
            QTest::mouseClick(button(*open, 1), Qt::LeftButton);
        } else if (how == u"escape") {
            QTest::keyClick(open, Qt::Key_Escape);
        } else {
            open->close();
        }
    });
    QElapsedTimer ran;
    ran.start();
    window.exec();  // returns only once the window has closed
    QVERIFY(!window.isVisible());
    // A generous bound, so that a slow machine does not fail the test while a window that lingers
    // does.
    QVERIFY(ran.elapsed() < 10'000);
}

void WindowTest::theProgramLastsAsLongAsItsWindow()
{
    vantrixer::app::ConverterApp program;
    bool windowOpened = false;
    // InitInstance() returns only when the window has closed, so the key press that closes it is
    // prepared beforehand.
    whenOpen<ConverterDialog>(failures_, [&](ConverterDialog* window) {
        windowOpened = true;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QCOMPARE(program.InitInstance(), EXIT_SUCCESS);
    // Shows that the success status came from a window that opened and closed, not from a program
    // that ended without one.
    QVERIFY(windowOpened);
}

void WindowTest::memoryAreasAreCreatedWhileTheWindowInitialises()
{
    ConverterDialog window(*state_, TraceSink());
    // The constructor alone must leave the state untouched; the areas belong to OnInitDialog().
    QVERIFY(!state_->hasMemoryAreas());
    QVERIFY(window.OnInitDialog());
    QVERIFY(state_->hasMemoryAreas());
    QVERIFY(window.aboutAction());
}

void WindowTest::noMemoryAreasIsToldAndTheWindowDoesNotStart()
{
    int attempts = 0;
    // The third argument takes the place of the step that creates the memory areas. It reports
    // failure here and counts its calls, so that a repeated attempt would show.
    ConverterDialog window(*state_, TraceSink(), [&attempts](MachineState&) {
        ++attempts;
        return false;
    });
    QString told;
    // The box opens inside OnInitDialog(), which waits for it, so the click on OK has to be
    // prepared first.
    whenOpen<QMessageBox>(failures_, [&](QMessageBox* box) {
        told = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QVERIFY(!window.OnInitDialog());
    QCOMPARE(attempts, 1);
    QCOMPARE(told, QString::fromUtf8(vantrixer::app::noMemoryAreasText));
    QVERIFY(!window.isVisible());
}

// Button 1000 with the real dialogs: the file dialog opens in the start folder with the
// pattern in its name box; a typed name is taken; the message box names the output.
void WindowTest::convertButtonDrivesTheRealFileDialogAndMessageBox()
{
    writeSaveState(folder_->path(), QStringLiteral("game1.sgm"));
    ConverterDialog window(*state_, TraceSink());
    QVERIFY(window.OnInitDialog());
    window.show();

    QString dialogFolder;
    QString prefilled;
    bool nonNative = false;
    QString message;
    QString caption;
    int buttons = 0;
    whenOpen<QFileDialog>(failures_, [&](QFileDialog* dialog) {
        dialogFolder = dialog->directory().absolutePath();
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        // "fileNameEdit" is the object name inside Qt's own file dialog. A native dialog has no
        // such child, so this test depends on the option read above.
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nameBox) {
            failures_.append(QStringLiteral("the file dialog has no name box"));
            // The dialog has to be closed even on this path, or the click that opened it would not
            // return.
            dialog->reject();
            return;
        }
        prefilled = nameBox->text();
        // The typed name replaces the selected "*.sgm" instead of being added to it.
        nameBox->selectAll();
        QTest::keyClicks(nameBox, QStringLiteral("game1.sgm"));
        // Typing may open the list of completions. As an active popup it would get the input meant
        // for the dialog, so it is closed first.
        if (QWidget* completion = QApplication::activePopupWidget()) {
            completion->close();
        }
        // Registered before Open is pressed, because the conversion, and with it the message box,
        // follows once the file dialog closes.
        whenOpen<QMessageBox>(failures_, [&](QMessageBox* box) {
            message = box->text();
            caption = box->windowTitle();
            buttons = static_cast<int>(box->buttons().size());
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    });
    // The dialogs run their own event loops within this click, so the values they left behind can
    // be checked straight after it.
    clickThroughTheWindow(window, 1000);

    QCOMPARE(dialogFolder, QDir(folder_->path()).absolutePath());
    QVERIFY(nonNative);
    QCOMPARE(prefilled, QStringLiteral("*.sgm"));
    // The stem game1 loses its slot digit, so the output is game.sv0.
    QCOMPARE(message, QStringLiteral("Convert to Vantrix file : game.sv0 \n"));
    QCOMPARE(caption, QStringLiteral("Vantrixer"));
    QCOMPARE(buttons, 1);
    QCOMPARE(QFileInfo(folder_->filePath(QStringLiteral("game.sv0"))).size(), 505'766);
    // A conversion does not end the program: the window stays for the next file.
    QVERIFY(window.isVisible());
}

// Yes and No, No the default and the answer to Esc: neither Enter nor Esc replaces a file.
void WindowTest::theQuestionDefaultsToNo()
{
    QWidget owner;
    vantrixer::app::QtPlatform platform(&owner);
    // The two keys take different routes to No: Return presses the default button, Esc the escape
    // button.
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QString caption;
        QString text;
        bool noIsDefault = false;
        bool noAnswersEsc = false;
        whenOpen<QMessageBox>(failures_, [&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            // Both conditions are needed: No is the default, and there is no third button beside
            // Yes and No.
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No) && box->buttons().size() == 2;
            noAnswersEsc = box->escapeButton() == box->button(QMessageBox::No);
            QTest::keyClick(box, static_cast<Qt::Key>(key));
        });
        QVERIFY(!platform.askYesNo("game1.sgm already exists in /tmp. Replace it?"));
        QCOMPARE(caption, QStringLiteral("Vantrixer"));
        QCOMPARE(text, QStringLiteral("game1.sgm already exists in /tmp. Replace it?"));
        QVERIFY(noIsDefault);
        QVERIFY(noAnswersEsc);
    }
    // The opposite case: without it, an askYesNo() that answered No whatever was pressed would
    // pass the loop above.
    whenOpen<QMessageBox>(failures_, [&](QMessageBox* box) {
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    QVERIFY(platform.askYesNo("Replace it?"));
}

// A cartridge image may be named otherwise (.agb, .bin); the save-state dialogs list their kind.
void WindowTest::theCartridgeDialogAlsoOffersAllFiles()
{
    QWidget owner;
    vantrixer::app::QtPlatform platform(&owner);
    for (const bool allFilesToo : {true, false}) {
        QStringList filters;
        whenOpen<QFileDialog>(failures_, [&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            // Cancelling is enough, since only the filters matter; chooseFileToOpen() then returns
            // nothing.
            dialog->reject();
        });
        QVERIFY(!platform.chooseFileToOpen("*.gba", vantrixer::app::pathFromQt(folder_->path()), allFilesToo));
        QCOMPARE(filters, allFilesToo ? QStringList({QStringLiteral("*.gba"), QStringLiteral("All files (*)")})
                                      : QStringList({QStringLiteral("*.gba")}));
    }
}

// A pattern typed into the name box filters the listing instead of being taken for a name;
// cancelling then ends the command without a word.
void WindowTest::aTypedPatternFiltersAndCancellingShowsNothing()
{
    ConverterDialog window(*state_, TraceSink());
    QVERIFY(window.OnInitDialog());
    window.show();
    QStringList filtersAfterTyping;
    bool stillOpen = false;
    bool messageShown = false;
    whenOpen<QFileDialog>(failures_, [&](QFileDialog* dialog) {
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        nameBox->setText(QStringLiteral("*.bak"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        // Read inside the callback, while the dialog still exists. Open has already been pressed,
        // so a pattern taken for a file name would show as a closed dialog or an unchanged filter.
        filtersAfterTyping = dialog->nameFilters();
        stillOpen = dialog->isVisible();
        dialog->reject();
        // Any message box would open now; the watcher gives up after two seconds.
        whenOpen<QMessageBox>(
            failures_,
            [&](QMessageBox* box) {
                messageShown = true;
                // An unexpected box is closed as well, so that the test fails on its check instead
                // of hanging.
                box->accept();
            },
            2'000);
    });
    clickThroughTheWindow(window, 1001);

    QVERIFY(stillOpen);
    QCOMPARE(filtersAfterTyping, QStringList{QStringLiteral("*.bak")});
    // The silence is proved by the watcher giving up: its entry in failures_ appears after about
    // two seconds, and the longer limit allows for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!failures_.isEmpty(), 15'000);
    QVERIFY(!messageShown);
    // The whole list is compared, so that a missing file dialog or some other problem cannot pass
    // for the expected entry.
    QCOMPARE(failures_, QStringList{QStringLiteral("no QMessageBox opened")});
    // The entry was wanted here; left in place, it would make cleanup() fail the test.
    failures_.clear();
}

void WindowTest::aboutEntryOpensTheAboutBoxAsOftenAsAsked_data()
{
    QTest::addColumn<QPoint>("where");  // in dialog units
    // The points follow from the template. The frames end at 5 + 130 = 135 of the window's 139
    // units, so 137 is bare background. (40, 8) lies in the title text {25, 5, 91, 8}. (120, 32)
    // lies in the upper frame, right of its banner and above its button.
    QTest::newRow("window background") << QPoint(137, 100);
    QTest::newRow("over a text") << QPoint(40, 8);
    QTest::newRow("inside a group box") << QPoint(120, 32);
}

void WindowTest::aboutEntryOpensTheAboutBoxAsOftenAsAsked()
{
    QFETCH(QPoint, where);
    ConverterDialog window(*state_, TraceSink());
    QVERIFY(window.OnInitDialog());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const DialogUnits units = DialogUnits::of(window.font());
    const QPoint at(units.toPixelsX(where.x()), units.toPixelsY(where.y()));

    // Two rounds on the same window: the second shows that the entry still works after the box has
    // closed once, and tries the other way of closing it.
    for (const bool closeWithEscape : {false, true}) {
        QStringList entries;
        QString caption;
        QString text;
        whenOpen<QMenu>(failures_, [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                entries.append(action->text());
            }
            // Prepared before the entry is clicked, because the about box opens as a result of
            // that click.
            whenOpen<AboutBox>(failures_, [&](AboutBox* box) {
                caption = box->windowTitle();
                // The picture's label has no text and adds nothing, so the joined string is just
                // the version line.
                for (QLabel* label : box->findChildren<QLabel*>()) {
                    text += label->text();
                }
                if (closeWithEscape) {
                    QTest::keyClick(box, Qt::Key_Escape);
                } else {
                    QTest::mouseClick(button(*box, 1), Qt::LeftButton);
                }
            });
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().value(0)).center());
        });
        // Through the window system, which turns a right-click into a context-menu request.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, at);
        // The menu and the box may open after the click has returned. The wait ends early when a
        // callback reports a failure, instead of using up its whole time.
        QTRY_VERIFY(!caption.isEmpty() || !failures_.isEmpty());
        // The caption is set while the box is still open. Waiting for it to close lets the
        // remaining values arrive and keeps it out of the next round.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

        QCOMPARE(entries, QStringList{QStringLiteral("&About Vantrixer...")});
        QCOMPARE(caption, QStringLiteral("About Vantrixer"));
        QCOMPARE(text, QStringLiteral("Vantrixer Version 1.0"));
        QVERIFY(window.isVisible());
    }
}

void WindowTest::droppedFiles_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<int>("kind");  // -1: not taken
    QTest::addColumn<QString>("name");
    using Kind = vantrixer::app::DroppedSaveState::Kind;
    const auto file = [](const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    QTest::newRow(".sgm") << QList<QUrl>{file("/saves/game1.sgm")} << int(Kind::sgm) << "game1.sgm";
    // The extension counts in capitals too, and the name is passed on as it was written.
    QTest::newRow(".SV0") << QList<QUrl>{file("/saves/GAME.SV0")} << int(Kind::sv0) << "GAME.SV0";
    QTest::newRow("cartridge") << QList<QUrl>{file("/roms/game.gba")} << -1 << "";
    // More than one file is refused as a whole, even if each would be accepted alone; the next row
    // shows that a good extension does not help a file that is not local.
    QTest::newRow("two files") << QList<QUrl>{file("/a1.sgm"), file("/b1.sgm")} << -1 << "";
    QTest::newRow("not local") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a1.sgm"))} << -1 << "";
    QTest::newRow("nothing") << QList<QUrl>{} << -1 << "";
}

void WindowTest::droppedFiles()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QMimeData data;
    data.setUrls(urls);
    const auto dropped = vantrixer::app::droppedSaveState(data);
    QCOMPARE(dropped.has_value(), kind >= 0);
    if (dropped) {
        QCOMPARE(int(dropped->kind), kind);
        QCOMPARE(QString::fromStdString(dropped->file.name), name);
        // Folder and name are compared separately: /saves/game1.sgm has to arrive as /saves and
        // game1.sgm.
        QCOMPARE(QString::fromStdString(dropped->file.folder.string()), QFileInfo(urls.front().toLocalFile()).absolutePath());
    }
}

void WindowTest::droppingASgmConvertsIt()
{
    writeSaveState(folder_->path(), QStringLiteral("dropped1.sgm"));
    ConverterDialog window(*state_, TraceSink());
    QVERIFY(window.OnInitDialog());
    window.show();

    QString message;
    // Registered before the drop, which starts the conversion and so the message box.
    whenOpen<QMessageBox>(failures_, [&](QMessageBox* box) {
        message = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The events only point to this object, so it has to live until both have been delivered.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder_->filePath(QStringLiteral("dropped1.sgm")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &enter);
    // Events sent by hand skip the drag machinery, which offers a drop only after the enter event
    // was accepted. The test therefore checks that step itself.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &drop);
    QVERIFY(drop.isAccepted());

    // Waits for the text, because the conversion need not have finished when the drop event
    // returns. The slot digit of dropped1 is gone from the output's name.
    QTRY_COMPARE_WITH_TIMEOUT(message, QStringLiteral("Convert to Vantrix file : dropped.sv0 \n"), 15'000);
    QCOMPARE(QFileInfo(folder_->filePath(QStringLiteral("dropped.sv0"))).size(), 505'766);
}

void WindowTest::startRequests_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");  // -1: no file
    QTest::addColumn<QString>("path");  // relative to the current folder
    QTest::addColumn<QString>("refusal");
    using Kind = vantrixer::app::DroppedSaveState::Kind;
    // Ends the refusals about how the program was called. A file of the wrong kind is refused
    // without it.
    const QString usage = QStringLiteral("\n\nUsage: vantrixer [FILE.sgm | FILE.sv0]");
    QTest::newRow("nothing") << QStringList{} << -1 << "" << "";
    QTest::newRow(".sgm, relative") << QStringList{"game1.sgm"} << int(Kind::sgm) << "game1.sgm" << "";
    QTest::newRow(".SV0, in a folder") << QStringList{"saves/GAME.SV0"} << int(Kind::sv0) << "saves/GAME.SV0" << "";
    // A file URL is decoded, so %20 becomes a space, and its path is absolute from the start.
    QTest::newRow("file: URL") << QStringList{"file:///saves/a%20b1.sgm"} << int(Kind::sgm) << "/saves/a b1.sgm" << "";
    // After "--" a leading dash no longer marks an option, so -odd.sgm is a file.
    QTest::newRow("-- before a dashed name") << QStringList{"--", "-odd.sgm"} << int(Kind::sgm) << "-odd.sgm" << "";
    QTest::newRow("two files") << QStringList{"a1.sgm", "b.sv0"} << -1 << ""
                               << "Vantrixer opens one save state at a time, but was given 2 files. Nothing was "
                                  "converted." + usage;
    // The unknown option decides, although a convertible file follows: neither that file nor the
    // number of arguments is mentioned.
    QTest::newRow("unknown option") << QStringList{"--frobnicate", "game1.sgm"} << -1 << ""
                                    << "Unknown option \"--frobnicate\"." + usage;
    QTest::newRow("short option") << QStringList{"-x"} << -1 << "" << "Unknown option \"-x\"." + usage;
    const QString notASaveState =
        QStringLiteral(" is neither a VBA save state (.sgm) nor a Vantrix save state (.sv0), so it was not converted.");
    QTest::newRow("cartridge") << QStringList{"game.gba"} << -1 << "" << "\"game.gba\"" + notASaveState;
    // A single dash is taken as a file name, not as an option, so it gets the refusal for a wrong
    // kind of file.
    QTest::newRow("a lone dash") << QStringList{"-"} << -1 << "" << "\"-\"" + notASaveState;
    // An empty argument is still an argument and is refused, while no argument at all gives
    // neither a file nor a refusal.
    QTest::newRow("empty") << QStringList{""} << -1 << "" << "\"\"" + notASaveState;
}

void WindowTest::startRequests()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QString, refusal);
    const vantrixer::app::StartRequest request = vantrixer::app::startRequest(arguments);
    QCOMPARE(QString::fromStdString(request.refusal), refusal);
    QCOMPARE(request.file.has_value(), kind >= 0);
    if (request.file) {
        QCOMPARE(int(request.file->kind), kind);
        // A relative path is completed from the current folder, which init() has set to the
        // temporary one; /saves/a b1.sgm stays as it is.
        const QFileInfo expected(QDir::current().absoluteFilePath(path));
        QCOMPARE(QString::fromStdString(request.file->file.path().string()), expected.absoluteFilePath());
    }
}

// Supplies main() with a QApplication and runs the slots. The generated file has to be included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
