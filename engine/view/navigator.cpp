/*
 * Draws a small picture of the whole drawing in a popup, marks the owner window's visible area on
 * it and pans the owner when that frame is dragged. Refresh fits the world rectangle to the popup
 * and sets scale_; the pixel conversions, the hit test and painting rely on that pair, so both
 * must change together. A drag runs from the press through OnMouseMove and MoveView to the owner's
 * SetView. The window methods open and close the popup, report states through events, and draw the
 * magnifier by rendering the area round the cursor off-screen and copying it into the corner.
 */
#include "engine/view/navigator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "engine/api/library_settings.h"
#include "engine/database/db_helpers.h"
#include "engine/database/event.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

namespace {

using gxview::Q;

}  // namespace

GxNavigator::GxNavigator(GxWindow* owner)
    : QWidget(owner && owner->View() ? static_cast<QWidget*>(owner->View())->window() : nullptr, Qt::Tool),
      owner_(owner) {
  setObjectName(QStringLiteral("GxNavigator"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setMinimumSize(kMinSide, kMinSide);
  setWindowTitle(Q(GetLangStr(u"NAV_TITLE")));
}

GxNavigator::~GxNavigator() {
  // Lets the window drop its pointer to this popup; after Detach there is no window left to tell.
  if (owner_) owner_->OnNavigatorDestroyed();
}

// The geometry is kept in the library settings and not in the widget, so it outlives the popup and
// places the next one. The setters refuse a bad value and leave the stored one unchanged.
int GxNavigator::GetX() { return gx::Library().navigatorX; }
int GxNavigator::GetY() { return gx::Library().navigatorY; }
int GxNavigator::GetWidth() { return gx::Library().navigatorW; }
int GxNavigator::GetHeight() { return gx::Library().navigatorH; }

bool GxNavigator::SetX(int v) {
  if (v < 0) return false;
  gx::Library().navigatorX = v;
  return true;
}

bool GxNavigator::SetY(int v) {
  if (v < 0) return false;
  gx::Library().navigatorY = v;
  return true;
}

bool GxNavigator::SetWidth(int v) {
  if (v < 150) return false;
  gx::Library().navigatorW = v;
  return true;
}

bool GxNavigator::SetHeight(int v) {
  if (v < 150) return false;
  gx::Library().navigatorH = v;
  return true;
}

void GxNavigator::Create(int x, int y, int width, int height) {
  // Clamped first, because the setters would refuse a bad value and keep the old one: a width of
  // 120 is stored as 150.
  SetX(std::max(0, x));
  SetY(std::max(0, y));
  SetWidth(std::max(150, width));
  SetHeight(std::max(150, height));
  setGeometry(GetX(), GetY(), GetWidth(), GetHeight());
  show();
  Refresh();
}

void GxNavigator::Refresh() {
  if (!owner_) return;
  world_ = owner_->WorldExtents();
  view_ = owner_->VisibleRect();
  const int w = std::max(1, width());
  const int h = std::max(1, height());
  const double ww = world_.Width();
  const double wh = world_.Height();
  // A drawing without height counts as extremely wide, which avoids a division by zero and lets
  // the width set the scale.
  const double aspect = wh > 0 ? ww / wh : 1e9;
  const CGePoint c = world_.Centre();
  // The picture keeps the drawing's longer side and grows the other to the
  // popup's proportions.
  if (aspect < static_cast<double>(w) / h) {
    // The height decides here: a 100 x 300 drawing in a 300 x 300 popup gives scale 1 and half
    // 150, so the rectangle grows to 300 x 300 about the same centre.
    scale_ = wh / h;
    const double half = scale_ * w / 2;
    world_ = {c.x - half, world_.yMin, c.x + half, world_.yMax};
  } else {
    scale_ = ww / w;
    const double half = scale_ * h / 2;
    world_ = {world_.xMin, c.y - half, world_.xMax, c.y + half};
  }
  // The negated test also catches NaN. A scale of zero, as from a drawing without size, would make
  // WorldToPixel divide by zero.
  if (!(scale_ > 0)) scale_ = 1.0;
  // While this is set SyncView does nothing, so view_ keeps the rectangle read above during the
  // render. The owner's scale limit is 0 for the render only and is put back whether or not it
  // succeeds; after a failure the earlier picture stays.
  refreshing_ = true;
  const double limit = owner_->ScaleLimit();
  owner_->SetScaleLimit(0.0);
  GxRasterImage raster;
  if (owner_->RenderToImage(world_, scale_, raster)) {
    picture_ = QImage(raster.width, raster.height, QImage::Format_RGB32);
    for (int y = 0; y < raster.height; ++y)
      std::copy_n(raster.pixels.data() + static_cast<std::size_t>(y) * raster.width, raster.width,
                  reinterpret_cast<std::uint32_t*>(picture_.scanLine(y)));
  }
  owner_->SetScaleLimit(limit);
  refreshing_ = false;
  update();
}

void GxNavigator::SyncView() {
  if (refreshing_ || !owner_) return;
  view_ = owner_->VisibleRect();
  update();
}

CGePoint GxNavigator::PixelToWorld(int x, int y) const {
  const CGePoint c = world_.Centre();
  // The popup's centre maps to the centre of world_, and y is subtracted because pixels run down
  // while the world runs up. With a 400 x 300 popup, scale 0.75 and centre (150, 50), pixel (0, 0)
  // is (0, 162.5).
  return {(x - width() / 2.0) * scale_ + c.x, c.y - (y - height() / 2.0) * scale_};
}

GxPixel GxNavigator::WorldToPixel(const CGePoint& p) const {
  const CGePoint c = world_.Centre();
  return {static_cast<int>((p.x - c.x) / scale_ + width() / 2.0 + 0.5),
          static_cast<int>(height() / 2.0 - (p.y - c.y) / scale_ + 0.5)};
}

GxPixel GxNavigator::FrameCentre() const { return WorldToPixel(view_.Centre()); }

bool GxNavigator::HitFrame(int x, int y) const {
  const CGePoint p = PixelToWorld(x, y);
  // The comparisons are strict, so a point on the border misses and an empty frame can't be
  // grabbed.
  return p.x > view_.xMin && p.x < view_.xMax && p.y > view_.yMin && p.y < view_.yMax;
}

void GxNavigator::SetCursorResource(int id) {
  cursorResource_ = id;
  setCursor(id == kCursorDragging ? Qt::ClosedHandCursor : id == kCursorOverFrame ? Qt::OpenHandCursor
                                                                                   : Qt::ArrowCursor);
}

// Pans without zooming: the new box has the size of view_ and is centred on the given pixel. view_
// itself is not written here; it changes through SyncView or Refresh.
void GxNavigator::MoveView(int x, int y) {
  if (!dragging_ || !owner_ || owner_->ViewLocked()) return;
  const CGePoint c = PixelToWorld(x, y);
  const double hw = view_.Width() / 2;
  const double hh = view_.Height() / 2;
  GxExtents box{c.x - hw, c.y - hh, c.x + hw, c.y + hh};
  if (box.IsEmpty()) box = owner_->WorldExtents();
  owner_->SetView(box, false);
  owner_->UpdateView();
}

void GxNavigator::OnLButtonDown(int x, int y) {
  if (!HitFrame(x, y)) {
    dragging_ = false;
    return;
  }
  SetCursorResource(kCursorDragging);
  const GxPixel c = FrameCentre();
  // Remembers where in the frame it was grabbed, so it doesn't jump to the pointer. With the
  // centre at (200, 150) and a press at (210, 145), the offset is (10, -5); a move to (230, 135)
  // then puts the centre at (220, 140).
  dragOffset_ = {x - c.x, y - c.y};
  dragging_ = true;
}

void GxNavigator::OnMouseMove(int x, int y) {
  if (dragging_) {
    dragAt_ = {x - dragOffset_.x, y - dragOffset_.y};
    update();
    MoveView(dragAt_.x, dragAt_.y);
    return;
  }
  SetCursorResource(HitFrame(x, y) ? kCursorOverFrame : 0);
}

void GxNavigator::OnLButtonUp() {
  if (!dragging_) return;
  dragging_ = false;
  // A negative x tells paintEvent that there is no drag position, so the frame is drawn at the
  // centre of view_ again.
  dragAt_ = {-1, -1};
  SetCursorResource(kCursorOverFrame);
}

void GxNavigator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The widget is marked as opaque, so Qt does not clear it beforehand and the whole area must be
  // painted here, even while there is no picture.
  p.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) p.drawImage(rect(), picture_);
  const GxPixel c = dragging_ && dragAt_.x >= 0 ? dragAt_ : FrameCentre();
  p.setPen(QPen(QColor(255, 0, 0), 1));
  p.drawLine(c.x - 3, c.y, c.x + 4, c.y);
  p.drawLine(c.x, c.y - 3, c.x, c.y + 4);
  const int hw = static_cast<int>(view_.Width() / 2 / scale_);
  const int hh = static_cast<int>(view_.Height() / 2 / scale_);
  p.setPen(QPen(QColor(255, 0, 0), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(c.x - hw, c.y - hh, 2 * hw, 2 * hh);
}

void GxNavigator::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void GxNavigator::mouseMoveEvent(QMouseEvent* e) { OnMouseMove(e->position().toPoint().x(), e->position().toPoint().y()); }

void GxNavigator::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonUp();
}

void GxNavigator::wheelEvent(QWheelEvent* e) {
  if (owner_) owner_->WheelZoomAtCentre(e->angleDelta().y());
}

void GxNavigator::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  SetX(std::max(0, x()));
  SetY(std::max(0, y()));
  if (owner_) owner_->NotifyNavigator();
}

void GxNavigator::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The widget itself may shrink to 149 pixels (kMinSide), but the setting accepts nothing below
  // 150.
  SetWidth(std::max(150, width()));
  SetHeight(std::max(150, height()));
  if (isVisible()) Refresh();
  if (owner_) owner_->NotifyNavigator();
}

void GxNavigator::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  Refresh();
}

// ---- The window's side: navigator and magnifier -----------------------------------------------

void GxWindow::OpenNavigator() {
  if (navigator_ || !widget_) return;
  // Assigned before Create, so events raised while the popup is placed and shown already report it
  // as open.
  navigator_ = new GxNavigator(this);
  navigator_->setAttribute(Qt::WA_DeleteOnClose);
  navigator_->Create(GxNavigator::GetX(), GxNavigator::GetY(), GxNavigator::GetWidth(), GxNavigator::GetHeight());
  NotifyNavigator();
}

void GxWindow::CloseNavigator() {
  // With WA_DeleteOnClose the popup is deleted later, not inside close(); navigator_ stays set
  // until the destructor calls OnNavigatorDestroyed.
  if (navigator_) navigator_->close();
}

void GxWindow::OnNavigatorDestroyed() {
  // Cleared before the event goes out, so that ints[0] reports 0 for closed.
  navigator_ = nullptr;
  NotifyNavigator();
  TakeFocus();
}

void GxWindow::NotifyNavigator() {
  GxEvent* ev = GetEventRec(116);
  if (!ev || !ev->Prepare(true)) return;
  ev->window = this;
  ev->drawing = GetDrawing();
  ev->block = block_;
  ev->ints[0] = navigator_ ? 1 : 0;
  ev->ints[1] = GxNavigator::GetX();
  ev->ints[2] = GxNavigator::GetY();
  ev->ints[3] = GxNavigator::GetWidth();
  ev->ints[4] = GxNavigator::GetHeight();
  ev->Raise();
}

void GxWindow::NotifyMagnifier() {
  GxEvent* ev = GetEventRec(115);
  if (!ev || !ev->Prepare(true)) return;
  ev->window = this;
  ev->drawing = GetDrawing();
  ev->block = block_;
  ev->ints[0] = magnifier_.on ? 1 : 0;
  ev->ints[1] = magnifier_.width;
  ev->ints[2] = magnifier_.height;
  ev->ints[3] = magnifier_.step;
  ev->ints[4] = magnifier_.options;
  ev->Raise();
}

void GxWindow::NotifyOrtho() {
  GxEvent* ev = GetEventRec(121);
  if (!ev || !ev->Prepare(true)) return;
  ev->window = this;
  ev->drawing = GetDrawing();
  ev->block = block_;
  ev->ints[0] = orthoPrm->on ? 1 : 0;
  ev->Raise();
}

void GxWindow::SetMagnifier(bool on, int width, int height, int step, int options) {
  magnifier_.on = on;
  // Width and height are taken only as a pair: 40 x 200 changes neither. Step and options are each
  // judged on their own.
  if (width >= 50 && width <= 500 && height >= 50 && height <= 500) {
    magnifier_.width = width;
    magnifier_.height = height;
  }
  if (step >= 0 && step <= 5) magnifier_.step = step;
  if (options >= 0) magnifier_.options = options;
}

bool GxWindow::IsCursorInMagnifier() const {
  if (!magnifier_.on) return false;
  // In a window 800 pixels wide with a magnifier of 200, left is 600 and x from 601 to 799 counts
  // as inside.
  const int left = static_cast<int>(PixelWidth()) - magnifier_.width;
  const int top = static_cast<int>(PixelHeight()) - magnifier_.height;
  return cursorPixel.x > left && cursorPixel.x < static_cast<int>(PixelWidth()) && cursorPixel.y > top &&
         cursorPixel.y < static_cast<int>(PixelHeight());
}

void GxWindow::DrawMagnifier(GxPaintDevice& dc) {
  // Stops a nested call while the Paint below is running, which would otherwise draw a magnifier
  // within the magnifier.
  if (magnifierPainting_) return;
  magnifierPainting_ = true;
  const int mw = magnifier_.width;
  const int mh = magnifier_.height;
  // The enlargement runs from 4 (step 0) to 14 (step 5). At scale 1 and 14 times, a 200-pixel box
  // covers about 14.3 world units.
  const double f = 4 + 2 * magnifier_.step;
  GxExtents box = VisibleRect();
  if (!ViewLocked()) {
    const double hw = mw * Scale() / f / 2;
    const double hh = mh * Scale() / f / 2;
    box = {cursorWorld.x - hw, cursorWorld.y - hh, cursorWorld.x + hw, cursorWorld.y + hh};
    if (box.IsEmpty()) box = WorldExtents();
  }
  QImage img(mw, mh, QImage::Format_RGB32);
  img.fill(QColor(RgbRed(background), RgbGreen(background), RgbBlue(background)));
  if (BeginOffscreen(box, mw, mh)) {
    {
      // The inner block ends the painter before EndOffscreen runs and before the pixels of img are
      // read.
      QPainter painter(&img);
      GxQtPaintDevice inner(painter, mw, mh);
      Paint(inner, 1);
    }
    EndOffscreen();
  }
  const int left = dc.Width() - mw;
  const int top = dc.Height() - mh;
  const GxImageView view{reinterpret_cast<const std::uint32_t*>(img.constBits()), mw, mh,
                         static_cast<int>(img.bytesPerLine() / 4)};
  dc.DrawImage(view, {left, top, left + mw, top + mh});
  const GxPen keep = dc.Pen();
  dc.SetPen({foreground, 1, GxPenStyle::kSolid});
  // Only the left and top edges are drawn, since the other two lie on the device's border.
  const GxPixel edge[3] = {{left, top + mh}, {left, top}, {left + mw, top}};
  dc.Polyline(edge, 3);
  if (magnifier_.options & 1) {
    const int cx = left + mw / 2;
    const int cy = top + mh / 2;
    // The arms run from 2 to 8 pixels off the centre, leaving the point under the cursor
    // uncovered.
    const GxPixel arms[4][2] = {{{cx, cy - 2}, {cx, cy - 8}}, {{cx, cy + 2}, {cx, cy + 8}},
                                {{cx - 2, cy}, {cx - 8, cy}}, {{cx + 2, cy}, {cx + 8, cy}}};
    for (const auto& a : arms) dc.Polyline(a, 2);
  }
  dc.SetPen(keep);
  magnifierPainting_ = false;
}
