#pragma once
// Driving a chain of modal dialogs by their names: a step waits for the active
// modal dialog with that object name, so a dialog that closes and opens again (or
// its owner showing in between) is never mistaken for the next one.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace gx::dlg::test {

/// Runs `step` on the next visible active modal widget named `name` (gives up
/// after about five seconds so a broken dialog fails the test instead of hanging).
/// A wait that may outlive its test (the dialog never comes) belongs to an `owner`
/// that the test frees, so it cannot catch the next test's dialog.
inline void WhenNamedModal(const QString& name, std::function<void(QWidget*)> step,
                           QObject* owner = QCoreApplication::instance()) {
  auto* timer = new QTimer(owner);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, name, step, tries = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    const bool ready = modal && modal->isVisible() && modal->objectName() == name;
    if (ready || ++tries >= 500) {
      timer->stop();
      timer->deleteLater();
    }
    if (!ready) return;
    step(modal);
    if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible() && QApplication::activeModalWidget() == d)
      d->done(-1);
  });
  timer->start();
}

}  // namespace gx::dlg::test
