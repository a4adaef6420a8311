#include "engine/view/waiting_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "engine/view/view_widget.h"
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
    // A key Qt takes as a shortcut (or for a shortcut's sake) arrives only as a
    // ShortcutOverride: it is handled as much as a KeyPress is.
    const QEvent::Type type = e->type();
    if (e->spontaneous() && (type == QEvent::Wheel || type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
      const auto t = static_cast<std::uint32_t>(static_cast<QInputEvent*>(e)->timestamp());
      std::uint32_t& upTo = type == QEvent::Wheel ? wheelUpTo : keyUpTo;
      if (upTo == 0 || static_cast<std::int32_t>(t - upTo) > 0) upTo = t;
    }
    return QObject::eventFilter(watched, e);
  }
};

struct WaitingInputWatch {
  bool tried = false;
  std::unique_ptr<platform::RawInputWatcher> watcher;
  QPointer<HandledInputClock> clock;  // owns the notifier
  QPointer<QSocketNotifier> notifier;
  int views = 0;  // live view windows that look

  // Nothing of ours may stay in the host's application once the engine goes:
  // its filter list and notifiers would call into unmapped code.
  void Stop() {
    if (clock) {
      if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(clock);
      delete clock.data();  // with the notifier, before its socket closes
    }
    watcher.reset();
    tried = false;
    views = 0;
  }
};

// Never destroyed: the library's unload steps, which run after the statics of
// this file have gone, still stop it.
WaitingInputWatch& Watch() {
  static WaitingInputWatch& watch = *new WaitingInputWatch;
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
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
      // The server Qt was given (-display, the platform's argument), not $DISPLAY.
      _XDisplay* qtDisplay = nullptr;
      if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) qtDisplay = x11->display();
      w.watcher = platform::RawInputWatcher::OpenOnDisplayOf(qtDisplay);
    }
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

// A cut paint is always finished afterwards: the input that cut it may zoom or
// pan (and repaint), or may turn out to be taken by Qt with no repaint at all (an
// input method, a shortcut of the host's).
void FinishCutPaintLater(QWidget* view) {
  auto* widget = dynamic_cast<GxViewWidget*>(view);
  if (!widget) {
    view->update();
    return;
  }
  // The cut paint counts itself when it ends.
  const int cutPaint = widget->PaintCount() + 1;
  QPointer<GxViewWidget> target(widget);
  QMetaObject::invokeMethod(
      widget,
      [target, cutPaint] {
        if (!target || target->PaintCount() > cutPaint || !target->isVisible()) return;
        // A paint asked for meanwhile may put only the old picture back (the cursor
        // graphics' paint); the one after it draws the drawing.
        target->repaint();
        if (target->PaintCount() == cutPaint) target->repaint();
      },
      Qt::QueuedConnection);
}

}  // namespace

bool WatchingInput() { return Watch().watcher != nullptr; }

void StopWatchingInput() { Watch().Stop(); }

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
  GxWindow::Interrupt why = GxWindow::kKeepDrawing;
  switch (watcher->Look(target)) {
    case platform::RawInputWaiting::kWheel: why = GxWindow::kWheelWaiting; break;
    case platform::RawInputWaiting::kNavigationKey: why = GxWindow::kNavKeyWaiting; break;
    case platform::RawInputWaiting::kNothing: break;
  }
  if (why != GxWindow::kKeepDrawing) FinishCutPaintLater(view);
  return why;
}

void InstallWaitingInputCheck(GxWindow& window) {
  window.interruptCheck = &LookForWaitingInput;
  // Watching starts with the first view, so a paint's first look already sees
  // what came after it, and ends with the last.
  if (!Watcher() || !window.View()) return;
  WaitingInputWatch& w = Watch();
  ++w.views;
  QObject::connect(static_cast<QWidget*>(window.View()), &QObject::destroyed, w.clock, [] {
    WaitingInputWatch& now = Watch();
    if (--now.views <= 0) now.Stop();
  });
}
