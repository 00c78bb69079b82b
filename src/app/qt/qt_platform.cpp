#include "app/qt/qt_platform.h"

#include "app/qt/qt_paths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace vantrixer::app {
namespace {

// A name box that holds a pattern filters the listing rather than naming a file: the
// pattern the dialog opens with shows only the expected kind, and one the user types
// ("*.bak") shows that kind instead of being taken for a file name.
class OpenFileDialog final : public QFileDialog {
public:
    OpenFileDialog(QWidget* owner, const QString& pattern, const QString& folder, bool allFilesToo)
        : QFileDialog(owner)
    {
        setObjectName(QString::fromLatin1(openFileDialogName));
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
        // Any name is accepted, also one of a file that does not exist: the read then says so.
        setFileMode(QFileDialog::AnyFile);
        setDirectory(folder);
        QStringList filters{pattern};
        if (allFilesToo) {
            filters.append(QString::fromLatin1(allFilesFilter));
        }
        setNameFilters(filters);
        selectFile(pattern);
    }

protected:
    void accept() override
    {
        const auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = nameBox ? nameBox->text().trimmed() : QString();
        if (typed.contains(u'*') || typed.contains(u'?')) {
            setNameFilter(typed);
            return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<ChosenFile> QtPlatform::chooseFileToOpen(const std::string& pattern,
                                                       const std::filesystem::path& folder, bool allFilesToo)
{
    OpenFileDialog dialog(owner_, QString::fromStdString(pattern), qtFromPath(folder), allFilesToo);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo chosen(files.front());
    return ChosenFile{pathFromQt(chosen.absolutePath()), nameFromQt(chosen.fileName())};
}

namespace {

// A box of the window's own: its title, plain text, no toolkit markup read into it.
void prepareBox(QMessageBox& box, const char* name, QMessageBox::Icon icon, const std::string& text)
{
    box.setObjectName(QString::fromLatin1(name));
    box.setWindowTitle(QString::fromLatin1(programTitle));
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setText(qtFromText(text));
}

}  // namespace

void QtPlatform::showMessage(const std::string& text)
{
    QMessageBox box(owner_);
    prepareBox(box, messageBoxName, QMessageBox::NoIcon, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtPlatform::askYesNo(const std::string& question)
{
    QMessageBox box(owner_);
    prepareBox(box, questionBoxName, QMessageBox::Question, question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace vantrixer::app
