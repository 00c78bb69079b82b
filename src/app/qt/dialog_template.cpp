#include "app/qt/dialog_template.h"

#include "app/qt/pictures.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace vantrixer::app {
namespace {

QPushButton* createButton(QDialog& dialog, const ControlTemplate& control)
{
    auto* button = new QPushButton(QString::fromUtf8(control.text), &dialog);
    // Only the tab stops take the focus from the keyboard; a click still focuses a button.
    button->setFocusPolicy(control.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    button->setAutoDefault(true);
    if (control.id == okButtonId) {
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    }
    return button;
}

QLabel* createText(QDialog& dialog, const ControlTemplate& control)
{
    auto* label = new QLabel(QString::fromUtf8(control.text), &dialog);
    label->setTextFormat(Qt::PlainText);  // an ampersand or angle bracket shows as it is
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(control.wraps);
    return label;
}

QLabel* createPicture(QDialog& dialog, const ControlTemplate& control, const QRect& place)
{
    auto* label = new QLabel(&dialog);
    const QIcon icon = pictureIcon(control.picture);
    if (control.sunkenBorder) {
        // A banner fills its sunken frame, so it scales with the layout.
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        label->setScaledContents(true);
        const int frame = 2 * label->frameWidth();
        label->setPixmap(icon.pixmap(QSize(place.width() - frame, place.height() - frame)));
    } else {
        // An icon keeps its square shape in the top-left corner of its place.
        const int side = std::min(place.width(), place.height());
        label->setPixmap(icon.pixmap(QSize(side, side)));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return label;
}

QWidget* createControl(QDialog& dialog, const ControlTemplate& control, const QRect& place)
{
    switch (control.kind) {
    case ControlKind::pushButton:
    case ControlKind::defaultPushButton:
        return createButton(dialog, control);
    case ControlKind::text:
        return createText(dialog, control);
    case ControlKind::groupBox:
        return new QGroupBox(QString::fromUtf8(control.text), &dialog);
    case ControlKind::picture:
        return createPicture(dialog, control, place);
    }
    return nullptr;
}

// The desktop's font may be larger than the one the layout was drawn for. A text then grows
// rather than losing its end: a one-line text to the right, a wrapping one downwards.
void fitText(QWidget& widget, const ControlTemplate& control)
{
    auto* label = qobject_cast<QLabel*>(&widget);
    if (control.kind != ControlKind::text || !label) {
        return;
    }
    QSize size = label->size();
    if (control.wraps) {
        size.setHeight(std::max(size.height(), label->heightForWidth(size.width())));
    } else {
        size.setWidth(std::max(size.width(), QFontMetrics(label->font()).horizontalAdvance(label->text())));
    }
    label->resize(size);
}

}  // namespace

std::vector<QWidget*> buildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate)
{
    dialog.setWindowTitle(QString::fromUtf8(dialogTemplate.caption));
    // The templates' own typefaces are not found on every desktop: take the desktop's
    // general font at the template's size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(dialogTemplate.fontPointSize);
    dialog.setFont(font);

    const DialogUnits units = DialogUnits::of(font);
    dialog.setFixedSize(units.toPixels(dialogTemplate.width, dialogTemplate.height));

    std::vector<QWidget*> controls;
    QPushButton* firstDefault = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const QRect place = units.toPixels(control.rect);
        QWidget* widget = createControl(dialog, control, place);
        widget->setGeometry(place);
        fitText(*widget, control);
        // Frames, pictures and texts only show: the mouse goes through them to whatever
        // lies below, so that a group box made after its buttons does not take their clicks.
        if (control.kind == ControlKind::groupBox || control.kind == ControlKind::picture ||
            control.kind == ControlKind::text) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        widget->setProperty(controlIdProperty, control.id);
        if (control.id != noControlId) {
            widget->setObjectName(QStringLiteral("control%1").arg(control.id));
        }
        if (control.kind == ControlKind::defaultPushButton && !firstDefault) {
            firstDefault = static_cast<QPushButton*>(widget);
        }
        controls.push_back(widget);
    }
    if (firstDefault) {
        firstDefault->setDefault(true);
    }

    // The tab order is the order of creation.
    QWidget* previous = nullptr;
    for (QWidget* widget : controls) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previous) {
                QWidget::setTabOrder(previous, widget);
            }
            previous = widget;
        }
    }
    return controls;
}

}  // namespace vantrixer::app
