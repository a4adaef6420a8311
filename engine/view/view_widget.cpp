#include "engine/view/view_widget.h"

#include <QPainter>
#include <QResizeEvent>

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
  const int w = std::max(1, width());
  const int h = std::max(1, height());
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
  if (window_) window_->SetPixelSize(static_cast<unsigned>(width()), static_cast<unsigned>(height()), true);
}
