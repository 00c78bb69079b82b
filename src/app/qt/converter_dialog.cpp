/*
 * Runs the main window. Button clicks, dropped files and the start request all end in runCommand,
 * which lets one conversion at a time through to commands_. Buttons call it directly, while drops
 * and start files pass through convertLater and a zero timer. OnInitDialog comes first, as it
 * makes the About action and the memory areas that later calls test for.
 */
#include "app/qt/converter_dialog.h"

#include "app/qt/about_box.h"
#include "app/command_messages.h"
#include "app/qt/dialog_templates.h"
#include "app/qt/dropped_file.h"
#include "app/qt/pictures.h"
#include "app/qt/qt_paths.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace vantrixer::app {

// commands_ keeps a reference to platform_, so platform_ must stay declared before it. The first
// file dialog opens in the process's current folder.
ConverterDialog::ConverterDialog(MachineState& state, TraceSink trace, AreaCreator createAreas)
    // A window of its own (with a taskbar entry) that has a close box but neither a
    // minimise nor a maximise box.
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      state_(state),
      createAreas_(std::move(createAreas)),
      icon_(pictureIcon(Picture::icon128)),
      platform_(this),
      commands_(state, platform_, trace, pathFromQt(QDir::currentPath()))
{
    setObjectName(QStringLiteral("converterDialog"));
    buildDialog(*this, mainWindowTemplate);
    // The buttons are looked up by object name, "control" followed by the id, so buildDialog has
    // to run before this.
    connect(findChild<QPushButton*>(QStringLiteral("control%1").arg(sgmToSv0ButtonId)), &QPushButton::clicked,
            this, &ConverterDialog::ConvertSgmToSv0);
    connect(findChild<QPushButton*>(QStringLiteral("control%1").arg(sv0ToSgmButtonId)), &QPushButton::clicked,
            this, &ConverterDialog::ConvertSv0ToSgm);
    setAcceptDrops(true);
}

bool ConverterDialog::OnInitDialog()
{
    if (!aboutAction_) {
        aboutAction_ = new QAction(QString::fromUtf8(aboutEntryText), this);
        aboutAction_->setObjectName(QStringLiteral("aboutAction"));
        connect(aboutAction_, &QAction::triggered, this, &ConverterDialog::showAboutBox);
    }
    setWindowIcon(icon_);
    findChild<QPushButton*>(QStringLiteral("control%1").arg(sgmToSv0ButtonId))->setFocus();

    // A state that already has its areas keeps them, and createAreas_ is not called.
    if (!state_.hasMemoryAreas() && !createAreas_(state_)) {
        platform_.showMessage(noMemoryAreasText);
        return false;
    }
    return true;
}

void ConverterDialog::runCommand(const std::function<void()>& command)
{
    // A command's modal dialogs run their own event loop, so another request can arrive here
    // before command() returns. It is dropped, not queued.
    if (running_ || !state_.hasMemoryAreas()) {
        return;
    }
    running_ = true;
    command();
    running_ = false;
}

void ConverterDialog::ConvertSgmToSv0()
{
    runCommand([this] { commands_.ConvertSgmToSv0(); });
}

void ConverterDialog::ConvertSv0ToSgm()
{
    runCommand([this] { commands_.ConvertSv0ToSgm(); });
}

void ConverterDialog::showAboutBox()
{
    AboutBox box(this);
    box.exec();
}

void ConverterDialog::contextMenuEvent(QContextMenuEvent* event)
{
    if (!aboutAction_) {
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("windowMenu"));
    menu.addAction(aboutAction_);
    menu.exec(event->globalPos());
}

void ConverterDialog::dragEnterEvent(QDragEnterEvent* event)
{
    if (!running_ && droppedSaveState(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void ConverterDialog::dropEvent(QDropEvent* event)
{
    // running_ is tested again because a command may have started since the drag entered the
    // window.
    const std::optional<DroppedSaveState> dropped = droppedSaveState(*event->mimeData());
    if (!dropped || running_) {
        return;
    }
    event->acceptProposedAction();
    // After the drop has finished, so that the program the file came from is not kept
    // waiting while the command's dialogs are open.
    convertLater(*dropped);
}

void ConverterDialog::openAtStart(const StartRequest& request)
{
    // The refusal is captured by value, since the caller's request may be gone when the event loop
    // starts and the timer fires.
    if (!request.refusal.empty()) {
        // Over the open window, where it belongs, rather than alone in a corner of the screen.
        QTimer::singleShot(0, this, [this, refusal = request.refusal] { platform_.showMessage(refusal); });
    }
    if (request.file) {
        convertLater(*request.file);
    }
}

void ConverterDialog::convertLater(const DroppedSaveState& file)
{
    // The timer holds its own copy of the file, and the inner lambda can refer to that copy
    // because runCommand finishes before it goes away. With this as the context, nothing fires
    // once the window is destroyed.
    QTimer::singleShot(0, this, [this, file] {
        runCommand([this, &file] {
            if (file.kind == DroppedSaveState::Kind::sgm) {
                commands_.ConvertSgmToSv0(file.file);
            } else {
                commands_.ConvertSv0ToSgm(file.file);
            }
        });
    });
}

}  // namespace vantrixer::app
