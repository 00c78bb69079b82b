#pragma once

#include "app/conversion_commands.h"
#include "app/qt/qt_platform.h"
#include "app/qt/start_request.h"
#include "state/machine_state.h"
#include "state/trace.h"

#include <QDialog>
#include <QIcon>

#include <functional>

class QAction;

namespace vantrixer::app {

// The main window: the two conversion buttons with their pictures and instructions, and
// Exit. Exit, Esc and the close box end it at once. A right-click on its background offers
// the About box, since desktops do not let a program extend the window menu.
class ConverterDialog final : public QDialog {
    Q_OBJECT

public:
    using AreaCreator = std::function<bool(MachineState&)>;

    ConverterDialog(MachineState& state, TraceSink trace, AreaCreator createAreas = createMemoryAreas);

    // What the window does before it is first shown: the About entry, the icons and the
    // memory areas, so that no command can run without them. False when the areas cannot be
    // had; the user has been told, and the window must not be shown.
    bool OnInitDialog();

    // What the command line asked for, once OnInitDialog has succeeded: once the window is
    // open, a refusal is told over it and a file is converted as if dropped on it.
    void openAtStart(const StartRequest& request);

    const ConversionCommands& commands() const { return commands_; }
    QAction* aboutAction() const { return aboutAction_; }

public slots:
    void ConvertSgmToSv0();
    void ConvertSv0ToSgm();
    void showAboutBox();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // One command at a time: a drop or a click that arrives while one runs is ignored.
    void runCommand(const std::function<void()>& command);
    // Converts a dropped or named file after the event being handled has finished.
    void convertLater(const DroppedSaveState& file);

    MachineState& state_;
    AreaCreator createAreas_;
    QIcon icon_;
    QtPlatform platform_;
    ConversionCommands commands_;
    QAction* aboutAction_ = nullptr;
    bool running_ = false;
};

}  // namespace vantrixer::app
