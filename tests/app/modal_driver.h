#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vantrixer::testing {

// Modal windows run their own event loop, so a test acts on them from a timer: the next
// window of type T that opens (a modal dialog or a popup menu) is handed to `act` from
// inside its loop. When none opens in time, whatever modal window is open is closed so that
// the test cannot hang, and the failure is recorded in `failures`.
template <class T>
void whenOpen(QStringList& failures, std::function<void(T*)> act, int timeoutMs = 10'000)
{
    auto* poll = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, &failures, act, timeoutMs] {
        QWidget* open = QApplication::activePopupWidget();
        if (!open) {
            open = QApplication::activeModalWidget();
        }
        if (T* found = qobject_cast<T*>(open); found && found->isVisible()) {
            poll->stop();
            poll->deleteLater();
            act(found);
            return;
        }
        if (started->elapsed() > timeoutMs) {
            poll->stop();
            poll->deleteLater();
            failures.append(QStringLiteral("no %1 opened").arg(QLatin1String(T::staticMetaObject.className())));
            if (open) {
                open->close();
            }
        }
    });
    poll->start(10);
}

}  // namespace vantrixer::testing
