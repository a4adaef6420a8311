#pragma once
// Driving modal engine dialogs from tests: a step runs on the dialog once it is
// the active modal widget; steps queue up for dialogs opened one after another.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace gx::dlg::test {

/// Runs `step` on the next modal dialog that is not `after` (polling the event
/// loop; gives up after about five seconds so a broken dialog fails the test
/// instead of hanging it).
inline void WhenModal(std::function<void(QWidget*)> step, QWidget* after = nullptr) {
  // The timer belongs to the application, so whatever is left of it at the end
  // stays reachable.
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step, after, tries = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    const bool ready = modal && modal != after && modal->isVisible();
    if (ready || ++tries >= 3000) {
      timer->stop();
      timer->deleteLater();
    }
    if (!ready) return;
    step(modal);
    // A step that stopped early (a failed assertion) must not leave the test
    // waiting on an open dialog.
    if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible() && QApplication::activeModalWidget() == d)
      d->done(-1);
  });
  timer->start();
}

template <class T = QWidget>
T* Child(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QString::number(id));
}

inline void Click(QWidget* dialog, int id) {
  auto* b = Child<QAbstractButton>(dialog, id);
  if (b) b->click();
}

inline void Type(QWidget* dialog, int id, const QString& text) {
  if (auto* e = Child<QLineEdit>(dialog, id)) e->setText(text);
}

}  // namespace gx::dlg::test
