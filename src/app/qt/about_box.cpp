/*
 * Builds the About dialog from its template, with a title bar and close box but no minimise or
 * maximise box.
 */
#include "app/qt/about_box.h"

#include "app/qt/dialog_templates.h"

namespace vantrixer::app {

AboutBox::AboutBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("aboutBox"));
    buildDialog(*this, aboutBoxTemplate);
}

}  // namespace vantrixer::app
