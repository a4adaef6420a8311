/*
 * Shows a drawing window inside a Qt host: Qt events become calls on the window, and the picture
 * passes through two images. A full paint lets the window and its running command draw into back_;
 * screen_ is a copy that takes the blinking frames or the cursor graphics, and it is what reaches
 * the display. The flags blinkOnly_ and overlayOnly_ tell the next paintEvent how much of that it
 * can reuse. Key, mouse and wheel handlers store Shift and Ctrl in the shared key state before
 * they forward anything. After Detach window_ is null, and the handlers then forward nothing.
 */
#include "engine/view/view_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "engine/view/key_state.h"
#include "engine/view/qt_keys.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/window.h"

namespace {

// Runs first in the input handlers, so code called from the window reads the modifiers of the
// current event and not of an earlier one.
void TakeModifiers(Qt::KeyboardModifiers m) {
  GxKeyState& k = KeyState();
  k.shift = m & Qt::ShiftModifier;
  k.ctrl = m & Qt::ControlModifier;
}

// Key flags of a mouse message: buttons held, Shift and Ctrl.
unsigned MouseKeysOf(const QMouseEvent* e) {
  // On a press, buttons() already includes the button going down: a left click with Shift gives
  // kMkLButton | kMkShift.
  unsigned keys = 0;
  if (e->buttons() & Qt::LeftButton) keys |= GxWindow::kMkLButton;
  if (e->buttons() & Qt::RightButton) keys |= GxWindow::kMkRButton;
  if (e->buttons() & Qt::MiddleButton) keys |= GxWindow::kMkMButton;
  if (e->modifiers() & Qt::ShiftModifier) keys |= GxWindow::kMkShift;
  if (e->modifiers() & Qt::ControlModifier) keys |= GxWindow::kMkControl;
  return keys;
}

}  // namespace

GxViewWidget::GxViewWidget(GxWindow* window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("ClassBaseWnd"));
  // The whole picture comes from the back buffer: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, Qt reports moves only while a button is held, and the cursor graphics would
  // not follow the mouse.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The right button is the view's own (its context menu comes from the window).
  setContextMenuPolicy(Qt::PreventContextMenu);
  blink_.setObjectName(QStringLiteral("timer349"));
  blink_.setInterval(500);
  // The timer is only prepared here; SetBlinking starts and stops it.
  connect(&blink_, &QTimer::timeout, this, &GxViewWidget::Blink);
  xrefTimer_.setObjectName(QStringLiteral("timer18224"));
  connect(&xrefTimer_, &QTimer::timeout, this, [this] {
    if (window_) window_->OnXrefWatchTimer();
  });
  cursorTimer_.setObjectName(QStringLiteral("timer350"));
  cursorTimer_.setInterval(50);
  connect(&cursorTimer_, &QTimer::timeout, this, [this] {
    if (window_) window_->OnTimer(350);
  });
  cameraTimer_.setObjectName(QStringLiteral("timer18223"));
  connect(&cameraTimer_, &QTimer::timeout, this, [this] {
    if (window_) window_->OnCameraTimer();
  });
  // Without a window no bars are made, and the code below copes with null bars.
  const unsigned flags = window ? window->flags_ : 0;
  if (flags & GxWindow::kHScroll) {
    hBar_ = new QScrollBar(Qt::Horizontal, this);
    hBar_->setObjectName(QStringLiteral("hscroll"));
  }
  if (flags & GxWindow::kVScroll) {
    vBar_ = new QScrollBar(Qt::Vertical, this);
    vBar_->setObjectName(QStringLiteral("vscroll"));
  }
  for (QScrollBar* bar : {hBar_, vBar_}) {
    if (!bar) continue;
    // Until the first computation there is nothing to scroll.
    bar->setEnabled(false);
    // A click on a bar must not take the keyboard focus from the view.
    bar->setFocusPolicy(Qt::NoFocus);
    const bool horizontal = bar == hBar_;
    connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, horizontal](int action) { OnScrollAction(horizontal, action); });
    // A finished thumb drag puts the bars back on the view's values.
    connect(bar, &QAbstractSlider::sliderReleased, this, [this] {
      if (window_) window_->UpdateScrollBars();
    });
  }
}

// Turns a bar action into a scroll code and a new window position. Example: the bar was last shown
// at 1 and is dragged to 11, the window remembers 0, so the window is asked for 0 + 10.
void GxViewWidget::OnScrollAction(bool horizontal, int action) {
  QScrollBar* bar = horizontal ? hBar_ : vBar_;
  if (!window_ || !bar) return;
  int code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = 0; break;
    case QAbstractSlider::SliderSingleStepAdd: code = 1; break;
    case QAbstractSlider::SliderPageStepSub: code = 2; break;
    case QAbstractSlider::SliderPageStepAdd: code = 3; break;
    case QAbstractSlider::SliderMove: code = 5; break;
    case QAbstractSlider::SliderToMinimum: case QAbstractSlider::SliderToMaximum: code = 4; break;
    default: return;
  }
  // The bar counts from 1 while the window's positions count from 0: the thumb's
  // travel since the values were last shown is what moves the view.
  int& shown = horizontal ? hShown_ : vShown_;
  // Qt emits actionTriggered once sliderPosition has moved but before value() follows, so value()
  // would still be the old one here.
  const int travel = bar->sliderPosition() - shown;
  // Stored before the window is called, because that call may come back through ShowScrollBar and
  // set it anew. During a drag ShowScrollBar leaves it alone, so moves from 1 to 5 to 8 must count
  // as 4 and then 3.
  shown = bar->sliderPosition();
  const int remembered = horizontal ? window_->HScroll().position : window_->VScroll().position;
  if (horizontal) {
    window_->OnHScroll(code, remembered + travel);
  } else {
    window_->OnVScroll(code, remembered + travel);
  }
}

// Taken from the style and not from the bar's geometry, so it is right even before the bars have
// been placed. The vertical bar is the one that costs width.
int GxViewWidget::ScrollBarWidth() const {
  return vBar_ ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vBar_) : 0;
}

int GxViewWidget::ScrollBarHeight() const {
  return hBar_ ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, hBar_) : 0;
}

// With both bars the corner between them stays free: a 300 by 200 widget with 16 pixel bars puts
// the horizontal one at (0, 184), 284 wide, and the vertical one at (284, 0), 184 high.
void GxViewWidget::PlaceScrollBars() {
  const int cw = ClientWidth(width());
  const int ch = ClientHeight(height());
  if (hBar_) hBar_->setGeometry(0, ch, cw, ScrollBarHeight());
  if (vBar_) vBar_->setGeometry(cw, 0, ScrollBarWidth(), ch);
}

void GxViewWidget::ShowScrollBar(bool horizontal, int range, int page, int position) {
  QScrollBar* bar = horizontal ? hBar_ : vBar_;
  if (!bar) return;
  // The window counts like the system bars (thumb from 1 to range, page wide);
  // a Qt bar's value is the thumb start, up to range - page.
  const int page1 = std::max(1, page);
  // Range 100 with page 25 gives thumb starts 1 to 76. A page as large as the range or larger
  // gives 1, so the bar has a single position and is disabled below.
  const int last = std::max(1, range - page1 + 1);
  // The thumb under the user's drag stays where the user holds it.
  if (bar->isSliderDown()) return;
  // Range and value set by the window raise no signals from the bar.
  const QSignalBlocker quiet(bar);
  bar->setRange(1, last);
  bar->setPageStep(page1);
  bar->setValue(std::clamp(position, 1, last));
  (horizontal ? hShown_ : vShown_) = bar->value();
  bar->setEnabled(page < range);
  bar->show();
}

void GxViewWidget::SetBlinking(bool on) {
  // Starting an active QTimer would restart its interval, so repeated calls with true leave the
  // rhythm alone.
  if (on && !blink_.isActive()) blink_.start();
  if (!on) blink_.stop();
}

// Each tick flips the frames between inverted and plain and asks for a paint that reuses back_.
void GxViewWidget::Blink() {
  framesInverted_ = !framesInverted_;
  blinkOnly_ = true;
  update();
}

// A window that goes first must call Detach, or this would write into a destroyed object.
GxViewWidget::~GxViewWidget() {
  // Deleted with its host before the window: the window forgets its view.
  if (window_) window_->widget_ = nullptr;
}

void GxViewWidget::ShowCursorOverlay() {
  if (!window_ || back_.isNull()) return;
  // Starting again from the clean picture removes the cursor graphics of the previous move. The
  // images share pixels until the painter opens on screen_, which detaches it and leaves back_
  // untouched.
  screen_ = back_;
  QPainter painter(&screen_);
  GxQtPaintDevice dc(painter, screen_.width(), screen_.height());
  window_->DrawCursorOverlay(dc, window_->cursorPixel.x, window_->cursorPixel.y, window_->lastMoveKeys_,
                             window_->cursorColor);
  painter.end();
  overlayOnly_ = true;
  update();
}

void GxViewWidget::RestorePicture() {
  if (back_.isNull()) return;
  screen_ = back_;
  overlayOnly_ = true;
  update();
}

void GxViewWidget::paintEvent(QPaintEvent*) {
  if (!window_) return;
  const int w = ClientWidth(width());
  const int h = ClientHeight(height());
  // A ready overlay is copied as it is. A changed size or a pending blink step needs screen_ built
  // again below.
  if (overlayOnly_ && screen_.width() == w && screen_.height() == h && !blinkOnly_) {
    overlayOnly_ = false;
    QPainter screen(this);
    screen.drawImage(0, 0, screen_);
    return;
  }
  overlayOnly_ = false;
  // A blink step can reuse back_ only at the same size; otherwise it becomes a full paint.
  const bool blinkOnly = blinkOnly_ && back_.width() == w && back_.height() == h;
  blinkOnly_ = false;
  if (!blinkOnly) {
    // A new QImage has undefined pixels, so the window's paint has to cover the whole area.
    if (back_.width() != w || back_.height() != h) back_ = QImage(w, h, QImage::Format_RGB32);
    QPainter painter(&back_);
    GxQtPaintDevice dc(painter, w, h);
    // The window draws first and the command over it. Both go into back_, so what the command
    // draws here outlasts blink steps and cursor moves.
    window_->Paint(dc, 0);
    // What the running command keeps on the picture.
    if (GxViewCommand* cmd = window_->RunningCommand()) cmd->Paint(dc, window_->cursorColor);
    // Counts full paints only, not blink steps or overlay copies.
    ++paints_;
    framesInverted_ = false;  // the paint drew the frames plainly
  }
  screen_ = back_;
  // The frames are inverted on the copy, so the next step gets plain frames by leaving this out.
  if (framesInverted_ && window_->PrintPreview()) {
    QPainter painter(&screen_);
    GxQtPaintDevice dc(painter, w, h);
    dc.SetRasterOp(GxRasterOp::kNotXorPen);
    window_->DrawPrintFrames(dc, false);
  }
  if (!blinkOnly && !window_->mouseOutside_ && !window_->previewMode) {
    // The cursor graphics come back at the last cursor position.
    QPainter painter(&screen_);
    GxQtPaintDevice dc(painter, w, h);
    window_->DrawCursorOverlay(dc, window_->cursorPixel.x, window_->cursorPixel.y, window_->lastMoveKeys_,
                               window_->cursorColor);
  }
  QPainter screen(this);
  screen.drawImage(0, 0, screen_);
}

void GxViewWidget::keyPressEvent(QKeyEvent* event) {
  TakeModifiers(event->modifiers());
  const int vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
  // Qt's modifiers do not report Caps Lock, so its state is toggled on each press; repeats of a
  // held key must not flip it back.
  if (event->key() == Qt::Key_CapsLock && !event->isAutoRepeat()) KeyState().capsLock = !KeyState().capsLock;
  KeyState().SetDown(vk, true);
  // A key without a code goes to the base class, which lets the parent widget have it.
  if (!window_ || vk == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Key data as the system gives it: the repeat count, and bit 30 for a key
  // that was already down.
  window_->OnKeyDown(vk, 1u | (event->isAutoRepeat() ? 0x40000000u : 0u));
  event->accept();
}

// The window is not told of releases; they only clear the key in the shared state.
void GxViewWidget::keyReleaseEvent(QKeyEvent* event) {
  TakeModifiers(event->modifiers());
  KeyState().SetDown(VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier), false);
  QWidget::keyReleaseEvent(event);
}

void GxViewWidget::mouseMoveEvent(QMouseEvent* event) {
  TakeModifiers(event->modifiers());
  if (!window_) return;
  const QPoint p = event->position().toPoint();
  window_->OnMouseMove(MouseKeysOf(event), p.x(), p.y());
}

void GxViewWidget::mousePressEvent(QMouseEvent* event) {
  TakeModifiers(event->modifiers());
  if (!window_) return;
  const QPoint p = event->position().toPoint();
  switch (event->button()) {
    case Qt::LeftButton: window_->OnLButtonDown(MouseKeysOf(event), p.x(), p.y()); break;
    case Qt::RightButton: window_->OnRButtonDown(p.x(), p.y()); break;
    case Qt::MiddleButton: window_->OnMButtonDown(p.x(), p.y()); break;
    default: break;
  }
}

void GxViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  TakeModifiers(event->modifiers());
  if (!window_) return;
  const QPoint p = event->position().toPoint();
  switch (event->button()) {
    case Qt::LeftButton: window_->OnLButtonUp(p.x(), p.y()); break;
    case Qt::RightButton: window_->OnRButtonUp(); break;
    case Qt::MiddleButton:
      // A middle release can come without a pan, for instance after the double click that zooms to
      // the extents.
      if (window_->panning) window_->OnMButtonUp();
      break;
    default: break;
  }
}

// Qt sends this in place of the second press, so the window gets no second OnLButtonDown, though
// the release still follows.
void GxViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  TakeModifiers(event->modifiers());
  if (!window_ || window_->previewMode) return;
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    window_->OnLButtonDblClk(p.x(), p.y());
  } else if (event->button() == Qt::MiddleButton) {
    window_->ZoomExtents();
  }
}

void GxViewWidget::wheelEvent(QWheelEvent* event) {
  TakeModifiers(event->modifiers());
  if (!window_) return;
  const QPoint p = event->position().toPoint();
  // Only vertical turning is passed on; one notch of a common wheel is 120, positive when turned
  // away from the user.
  window_->OnMouseWheel(event->angleDelta().y(), p.x(), p.y());
  event->accept();
}

void GxViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (window_) window_->OnSetFocus();
}

void GxViewWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (window_) window_->OnKillFocus();
}

void GxViewWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (window_) window_->OnMouseLeave();
}

// On false, QWidget passes Tab and Shift+Tab on to keyPressEvent.
bool GxViewWidget::focusNextPrevChild(bool) { return false; }

void GxViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The window gets the area left beside the bars, at least 1 by 1, so the casts below never see a
  // negative size.
  PlaceScrollBars();
  if (window_)
    window_->SetPixelSize(static_cast<unsigned>(ClientWidth(width())), static_cast<unsigned>(ClientHeight(height())),
                          true);
}
