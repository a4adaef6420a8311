#include "engine/view/view_widget.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include "engine/view/qt_paint_device.h"
#include "engine/view/window.h"

GxViewWidget::GxViewWidget(GxWindow* window, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("ClassBaseWnd"));
  // The whole picture comes from the back buffer: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  blink_.setObjectName(QStringLiteral("timer349"));
  blink_.setInterval(500);
  connect(&blink_, &QTimer::timeout, this, &GxViewWidget::Blink);
  xrefTimer_.setObjectName(QStringLiteral("timer18224"));
  connect(&xrefTimer_, &QTimer::timeout, this, [this] {
    if (window_) window_->OnXrefWatchTimer();
  });
  cameraTimer_.setObjectName(QStringLiteral("timer18223"));
  connect(&cameraTimer_, &QTimer::timeout, this, [this] {
    if (window_) window_->OnCameraTimer();
  });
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
    bar->setFocusPolicy(Qt::NoFocus);
  }
}

int GxViewWidget::ScrollBarWidth() const {
  return vBar_ ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vBar_) : 0;
}

int GxViewWidget::ScrollBarHeight() const {
  return hBar_ ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, hBar_) : 0;
}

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
  const int last = std::max(1, range - page1 + 1);
  const QSignalBlocker quiet(bar);
  bar->setRange(1, last);
  bar->setPageStep(page1);
  bar->setValue(std::clamp(position, 1, last));
  bar->setEnabled(page < range);
  bar->show();
}

void GxViewWidget::SetBlinking(bool on) {
  if (on && !blink_.isActive()) blink_.start();
  if (!on) blink_.stop();
}

void GxViewWidget::Blink() {
  framesInverted_ = !framesInverted_;
  blinkOnly_ = true;
  update();
}

GxViewWidget::~GxViewWidget() {
  // Deleted with its host before the window: the window forgets its view.
  if (window_) window_->widget_ = nullptr;
}

void GxViewWidget::paintEvent(QPaintEvent*) {
  if (!window_) return;
  const int w = ClientWidth(width());
  const int h = ClientHeight(height());
  const bool blinkOnly = blinkOnly_ && back_.width() == w && back_.height() == h;
  blinkOnly_ = false;
  if (!blinkOnly) {
    if (back_.width() != w || back_.height() != h) back_ = QImage(w, h, QImage::Format_RGB32);
    QPainter painter(&back_);
    GxQtPaintDevice dc(painter, w, h);
    window_->Paint(dc, 0);
    ++paints_;
    framesInverted_ = false;  // the paint drew the frames plainly
  }
  screen_ = back_;
  if (framesInverted_ && window_->PrintPreview()) {
    QPainter painter(&screen_);
    GxQtPaintDevice dc(painter, w, h);
    dc.SetRasterOp(GxRasterOp::kNotXorPen);
    window_->DrawPrintFrames(dc, false);
  }
  QPainter screen(this);
  screen.drawImage(0, 0, screen_);
}

void GxViewWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceScrollBars();
  if (window_)
    window_->SetPixelSize(static_cast<unsigned>(ClientWidth(width())), static_cast<unsigned>(ClientHeight(height())),
                          true);
}
