#pragma once

#include <QDialog>

namespace vantrixer::app {

// The About box: the program's icon, its name and version, and OK. OK or Esc closes it.
class AboutBox final : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* owner = nullptr);
};

}  // namespace vantrixer::app
