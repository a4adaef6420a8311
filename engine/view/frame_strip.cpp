/*
 * Paints the narrow strips around a drawing view: rulers on the top and left ones when the window
 * shows them, plain outlines otherwise. paintEvent fills the background and picks the painter for
 * the strip's kind. Both ruler painters turn the window's visible rectangle and scale into marks,
 * draw ticks, labels and dots, and finally blank the end where the rulers meet. A left click in
 * that corner of the left strip raises an event for the window.
 */
#include "engine/view/frame_strip.h"

#include <QMouseEvent>
#include <QPainter>

#include "engine/database/event.h"
#include "engine/view/ruler_marks.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

namespace {

const QColor kStripBack(0xF0, 0xF0, 0xF0);
const QColor kTickRed(0xFF, 0x00, 0x00);

QFont RulerFont() {
  QFont f(QStringLiteral("Sans Serif"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(11);
  return f;
}

}  // namespace

GxFrameStrip::GxFrameStrip(GxWindow* owner, Kind kind, QWidget* parent) : QWidget(parent), owner_(owner), kind_(kind) {
  // Qt no longer erases the background, so paintEvent has to fill the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void GxFrameStrip::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

// Accepted before the tests, so presses that do nothing here do not reach the parent widget
// either.
void GxFrameStrip::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (!owner_ || kind_ != kLeft || !owner_->RulersShown() || e->button() != Qt::LeftButton) return;
  const QPoint pt = e->position().toPoint();
  // Only pixels 0 to 18 on both axes count, the corner square that PaintVRuler keeps blank.
  if (pt.x() >= 19 || pt.y() >= 19) return;
  if (GxEvent* ev = GetEventRec(167); ev && ev->Prepare(true)) {
    // Window and drawing are filled in before Raise, so handlers can read them.
    ev->window = owner_;
    ev->drawing = owner_->GetDrawing();
    ev->Raise();
  }
}

void GxFrameStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kStripBack);
  // The ruler painters use owner_ unchecked and rely on this test for null.
  const bool rulers = owner_ && owner_->RulersShown();
  if (rulers && kind_ == kTop) {
    PaintHRuler(p);
    return;
  }
  if (rulers && kind_ == kLeft) {
    PaintVRuler(p);
    return;
  }
  // Without rulers the strips outline the view: top and left, top and right, right.
  p.setPen(Qt::black);
  const int r = width() - 1;
  if (kind_ == kLeft || kind_ == kTop) p.drawLine(0, 0, r, 0);
  if (kind_ == kLeft) p.drawLine(0, 0, 0, height() - 1);
  if (kind_ == kTop || kind_ == kRight) p.drawLine(r, 0, r, height() - 1);
}

void GxFrameStrip::PaintHRuler(QPainter& p) {
  const bool border = owner_->HasBorder();
  const int w = width();
  if (border) {
    p.setPen(Qt::black);
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(w - 1, 0, w - 1, 19);
  }
  const GxExtents& v = owner_->VisibleRect();
  // Positions grow with world x from the left edge; a border shifts them one pixel to the right.
  const GxRulerMarks m = ComputeRulerMarks(v.xMin, v.xMax, owner_->Scale(), v.xMin, 1, border ? 1 : 0);
  p.setFont(RulerFont());
  for (const GxRulerTick& t : m.ticks) {
    p.setPen(kTickRed);
    p.drawLine(t.pos, 18, t.pos, 18 - t.length);
    if (!t.labelled) continue;
    p.setPen(Qt::black);
    // The box is right-aligned and ends just left of this value: for a tick at 150 without border,
    // the text ends by pixel 148.
    const int right = border ? t.pos : t.pos - 1;
    p.drawText(QRect(right - 200, 0, 200, 12), Qt::AlignRight | Qt::AlignTop, gxview::Q(RulerLabel(t.value)));
  }
  p.setPen(Qt::black);
  for (int x : m.dots) {
    p.drawPoint(x, 15);
    p.drawPoint(x, 16);
  }
  // Drawn last to wipe marks from the first two columns; starting at y 1 spares the border line in
  // row 0.
  p.setPen(kStripBack);
  p.drawLine(0, 1, 0, 19);
  p.drawLine(1, 1, 1, 19);
}

void GxFrameStrip::PaintVRuler(QPainter& p) {
  const bool border = owner_->HasBorder();
  const int c = height();
  if (border) {
    p.setPen(Qt::black);
    p.drawLine(18, 0, 0, 0);
    p.drawLine(0, 0, 0, c - 1);
    p.drawLine(0, c - 1, 19, c - 1);
  }
  // The view's top edge inside this strip: ticks line up with the view's pixels.
  const int o = owner_->ViewTopInStrip(*this);
  const GxExtents& v = owner_->VisibleRect();
  // World y grows upwards, so marks are measured from yMax with direction -1.
  const GxRulerMarks m = ComputeRulerMarks(v.yMin, v.yMax, owner_->Scale(), v.yMax, -1, o);
  p.setFont(RulerFont());
  for (const GxRulerTick& t : m.ticks) {
    p.setPen(kTickRed);
    p.drawLine(18, t.pos, 18 - t.length, t.pos);
    if (!t.labelled) continue;
    p.setPen(Qt::black);
    // Restored after each label, or the shifts and rotations would add up from tick to tick.
    p.save();
    p.translate(0, t.pos + 2);
    p.rotate(-90);  // reading upwards
    p.drawText(QRect(0, 0, 200, 12), Qt::AlignLeft | Qt::AlignTop, gxview::Q(RulerLabel(t.value)));
    p.restore();
  }
  p.setPen(Qt::black);
  for (int y : m.dots) {
    p.drawPoint(15, y);
    p.drawPoint(16, y);
  }
  p.setPen(kStripBack);
  p.drawLine(1, 19, 19, 19);
  p.drawLine(1, 20, 19, 20);
  // With a border the fill starts at (1,1), which keeps the lines along row 0 and column 0.
  if (border) p.fillRect(1, 1, 18, 18, kStripBack);
  else p.fillRect(0, 0, 19, 19, kStripBack);
}
