#include "engine/view/waiting_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "platform/xinput/raw_input_watcher.h"

namespace {

// Remembers the server times of the newest wheel turn and key press the window
// system handed to the program: those up to then have been handled and wait no
// longer, so the wheel turn that started a zoom does not cut the paint it causes.
class HandledInputClock final : public QObject {
 public:
  explicit HandledInputClock(QObject* parent) : QObject(parent) {}
  std::uint32_t wheelUpTo = 0;
  std::uint32_t keyUpTo = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->spontaneous() && (e->type() == QEvent::Wheel || e->type() == QEvent::KeyPress)) {
      const auto t = static_cast<std::uint32_t>(static_cast<QInputEvent*>(e)->timestamp());
      std::uint32_t& upTo = e->type() == QEvent::Wheel ? wheelUpTo : keyUpTo;
      if (upTo == 0 || static_cast<std::int32_t>(t - upTo) > 0) upTo = t;
    }
    return QObject::eventFilter(watched, e);
  }
};

struct WaitingInputWatch {
  bool tried = false;
  std::unique_ptr<platform::RawInputWatcher> watcher;
  QPointer<HandledInputClock> clock;
  QPointer<QSocketNotifier> notifier;
};

WaitingInputWatch& Watch() {
  static WaitingInputWatch watch;
  return watch;
}

bool OnWidgetThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

platform::RawInputWatcher* Watcher() {
  WaitingInputWatch& w = Watch();
  if (!OnWidgetThread()) return nullptr;
  if (!w.tried) {
    w.tried = true;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) w.watcher = platform::RawInputWatcher::Open();
  }
  if (!w.watcher) return nullptr;
  if (!w.clock) {
    w.clock = new HandledInputClock(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(w.clock);
    // Between paints the raw input is read as it comes, so it does not pile up
    // on the connection.
    w.notifier = new QSocketNotifier(w.watcher->Fd(), QSocketNotifier::Read, w.clock);
    QObject::connect(w.notifier, &QSocketNotifier::activated, w.clock, [] {
      WaitingInputWatch& now = Watch();
      if (now.watcher && now.clock) now.watcher->Drain(now.clock->wheelUpTo, now.clock->keyUpTo);
    });
  }
  return w.watcher.get();
}

}  // namespace

GxWindow::Interrupt LookForWaitingInput(GxWindow* window) {
  if (!window || !window->HasView()) return GxWindow::kKeepDrawing;
  platform::RawInputWatcher* watcher = Watcher();
  if (!watcher) return GxWindow::kKeepDrawing;
  auto* view = static_cast<QWidget*>(window->View());
  if (!view->isVisible()) return GxWindow::kKeepDrawing;
  QWidget* top = view->window();
  const qreal ratio = top->devicePixelRatioF();
  const QPoint at = view->mapTo(top, QPoint(0, 0));
  platform::RawInputTarget target;
  target.window = static_cast<unsigned long>(top->winId());
  target.x = qRound(at.x() * ratio);
  target.y = qRound(at.y() * ratio);
  target.width = qRound(view->width() * ratio);
  target.height = qRound(view->height() * ratio);
  if (const HandledInputClock* clock = Watch().clock) {
    target.wheelHandledUpTo = clock->wheelUpTo;
    target.keyHandledUpTo = clock->keyUpTo;
  }
  switch (watcher->Look(target)) {
    case platform::RawInputWaiting::kWheel: return GxWindow::kWheelWaiting;
    case platform::RawInputWaiting::kNavigationKey: return GxWindow::kNavKeyWaiting;
    case platform::RawInputWaiting::kNothing: break;
  }
  return GxWindow::kKeepDrawing;
}

void InstallWaitingInputCheck(GxWindow& window) {
  window.interruptCheck = &LookForWaitingInput;
  // Watching starts with the first view, so a paint's first look already sees
  // what came after it.
  Watcher();
}
