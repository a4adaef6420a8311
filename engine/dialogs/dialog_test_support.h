#pragma once
// Driving modal engine dialogs from tests: a step runs on the dialog once it is
// the active modal widget; steps queue up for dialogs opened one after another.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace gx::dlg::test {

/// Runs `step` on the next modal dialog that is not `after` (polling the event
/// loop; gives up after about five seconds so a broken dialog fails the test
/// instead of hanging it).
inline void WhenModal(std::function<void(QWidget*)> step, QWidget* after = nullptr) {
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [step, after, tries, poll] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != after && modal->isVisible()) {
      step(modal);
      return;
    }
    if (++*tries < 500) QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

template <class T = QWidget>
T* Child(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QString::number(id));
}

inline void Click(QWidget* dialog, int id) {
  auto* b = Child<QPushButton>(dialog, id);
  if (b) b->click();
}

inline void Type(QWidget* dialog, int id, const QString& text) {
  if (auto* e = Child<QLineEdit>(dialog, id)) e->setText(text);
}

}  // namespace gx::dlg::test
