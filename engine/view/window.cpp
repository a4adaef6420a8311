#include "engine/view/window.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cctype>

#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/paint_buf.h"
#include "engine/view/line_pen.h"
#include "engine/view/paint_state.h"
#include "engine/view/view_widget.h"

GxWindowHead::GxWindowHead() : marker(gx::kMarkWindow) {}

GxWindowHead::~GxWindowHead() { marker = 0; }

GxWindow::GxWindow() { Construct(); }

GxWindow::GxWindow(void* parentWidget, int x, int y, int width, int height, unsigned flags) {
  Construct();
  flags_ = flags;
  auto* parent = static_cast<QWidget*>(parentWidget);
  widget_ = new GxViewWidget(this, parent);
  const int s = (flags & kRulers) ? 19 : 0;
  widget_->setGeometry(x + s, y + s, std::max(1, width - s), std::max(1, height - s));
  SetPixelSize(static_cast<unsigned>(std::max(10, width - s)), static_cast<unsigned>(std::max(10, height - s)),
               false);
  widget_->show();
  if (GxEvent* ev = GetEventRec(154); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->Raise();
  }
}

void GxWindow::Construct() {
  ps_ = std::make_unique<PaintState>();
  buf_ = std::make_unique<GxPaintBuf>();
  gx::RegisterObject(gx::ObjectKind::kWindow, static_cast<GxWindowHead*>(this));
}

GxWindow::~GxWindow() {
  gx::UnregisterObject(gx::ObjectKind::kWindow, static_cast<GxWindowHead*>(this));
  if (widget_) {
    widget_->Detach();
    delete widget_;
    widget_ = nullptr;
  }
}

bool GxWindow::IsValid() const { return marker == gx::kMarkWindow; }

void* GxWindow::View() const { return static_cast<QWidget*>(widget_); }

bool GxWindow::IsLiveWindow(const void* handle) {
  if (!gx::IsValidHandle(gx::ObjectKind::kWindow, handle)) return false;
  const auto* w = static_cast<const GxWindow*>(static_cast<const GxWindowHead*>(handle));
  return w->HasView();
}

void GxWindow::Resize(int x, int y, int width, int height) {
  if (!widget_) return;
  // The ruler strips take 19 pixels on the left and at the top.
  const int s = (flags_ & kRulers) ? 19 : 0;
  const int w = std::max(1, width - s);
  const int h = std::max(1, height - s);
  widget_->setGeometry(x + s, y + s, w, h);
  SetPixelSize(static_cast<unsigned>(std::max(10, w)), static_cast<unsigned>(std::max(10, h)), true);
  UpdateScrollBars();
  Redraw();
}

void GxWindow::Redraw() {
  ++redrawRequests_;
  if (!widget_) return;
  if (QThread::currentThread() == widget_->thread()) {
    widget_->update();
  } else {
    // A worker thread may not touch the widget: the repaint is queued to the
    // thread the view lives on.
    QPointer<QWidget> target(widget_);
    QMetaObject::invokeMethod(
        widget_,
        [target] {
          if (target) target->update();
        },
        Qt::QueuedConnection);
  }
}

void GxWindow::OnViewChanged() {
  // Temporary views of off-screen rendering are not the user's view.
  if (suppressViewChanged_) return;
  Redraw();
  if (GxEvent* ev = GetEventRec(103); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->Raise();
  }
  if (block_) block_->savedView = VisibleRect();
}

// ---- Shown block ---------------------------------------------------------------------

GxDrawing* GxWindow::GetDrawing() const { return block_ ? block_->Drawing() : nullptr; }

bool GxWindow::IsEditingBlock() const {
  return block_ && block_->BlockKind() != gx::kBlockModel && block_->BlockKind() != gx::kBlockLayout;
}

namespace {

GxExtents BoxOrDefault(const GxExtents& box) { return box.IsEmpty() ? GxExtents{0, 0, 100, 100} : box; }

}  // namespace

bool GxWindow::SetBlock(GxDbBlock* block, bool notify) {
  (void)notify;  // the tab strip it would select is not part of this window yet
  if (block == block_) {
    if (block_) UpdateFromBlock();
    return true;
  }
  block_ = block;
  if (block_) {
    UpdateFromBlock();
    SetDrawingExtents(BoxOrDefault(block_->extents), true);
    if (!ViewLocked()) {
      const GxExtents view = block_->savedView.IsEmpty() ? WorldExtents() : block_->savedView;
      SetView(view, false);
      UpdateView();
    }
    if (GxEvent* ev = GetEventRec(112); ev && ev->Prepare(true)) {
      ev->window = this;
      ev->drawing = block_->Drawing();
      ev->block = block_;
      ev->Raise();
    }
  } else if (GxEvent* ev = GetEventRec(103); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->Raise();
  }
  return true;
}

void GxWindow::UpdateFromBlock() {
  if (!block_) return;
  block_->UpdateChangedEntities();
  SetDrawingExtents(BoxOrDefault(block_->extents), true);
  GxDrawing* d = block_->Drawing();
  if (block_->BlockKind() == gx::kBlockLayout) {
    const GxPageSetup& p = block_->page;
    if (p.paperWidth > 0 && p.paperHeight > 0) SetLimits({0, 0, p.paperWidth, p.paperHeight});
  } else {
    SetLimits({});
  }
  if (d) {
    if (d->minPixelSize >= 1e-10) SetMinScale(d->minPixelSize);
    foreground = static_cast<GxRgb>(d->color7) & 0xFFFFFF;
  }
}

void GxWindow::SetDrawingExtents(const GxExtents& box, bool notify) {
  SetExtents(box);
  if (!notify) return;
  if (GxEvent* ev = GetEventRec(113); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->drawing = GetDrawing();
    ev->block = block_;
    ev->doubles[0] = box.xMin;
    ev->doubles[1] = box.yMin;
    ev->doubles[2] = box.xMax;
    ev->doubles[3] = box.yMax;
    ev->Raise();
  }
}

void GxWindow::UpdateDrawingExtents() {
  if (!block_) return;
  SetDrawingExtents(BoxOrDefault(block_->extents), true);
}

bool GxWindow::EnterBlockEdit(GxDbBlock* block) {
  if (!block) return false;
  if (!blockBefore_) blockBefore_ = block_;
  editBase_ = block->basePoint;
  SetBlock(block, true);
  ZoomExtents();
  ClearZoomHistory();
  return true;
}

bool GxWindow::LeaveBlockEdit() {
  if (!IsEditingBlock()) return false;
  GxDrawing* d = GetDrawing();
  GxDbBlock* back = blockBefore_ ? blockBefore_ : (d ? d->ModelSpace() : nullptr);
  blockBefore_ = nullptr;
  SetBlock(back, true);
  if (block_) {
    block_->UpdateExtents();
    UpdateFromBlock();
  }
  ClearZoomHistory();
  return true;
}

void GxWindow::ShowModelSpace() {
  if (!block_ || block_->BlockKind() != gx::kBlockLayout) return;
  if (GxDrawing* d = GetDrawing()) SetBlock(d->ModelSpace(), true);
}

namespace {

GxDbBlock* StepLayout(GxDbBlock* from, bool forward) {
  GxDrawing* d = from->Drawing();
  if (!d) return nullptr;
  std::vector<GxDbBlock*> shown;
  for (auto* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    if (b->BlockKind() == gx::kBlockModel || b->BlockKind() == gx::kBlockLayout) shown.push_back(b);
  }
  auto it = std::find(shown.begin(), shown.end(), from);
  if (it == shown.end()) return nullptr;
  if (forward) return (it + 1) == shown.end() ? nullptr : *(it + 1);
  return it == shown.begin() ? nullptr : *(it - 1);
}

}  // namespace

bool GxWindow::ShowNextLayout() {
  if (!block_ || IsEditingBlock()) return false;
  GxDbBlock* b = StepLayout(block_, true);
  return b ? SetBlock(b, true) : false;
}

bool GxWindow::ShowPrevLayout() {
  if (!block_ || IsEditingBlock()) return false;
  GxDbBlock* b = StepLayout(block_, false);
  return b ? SetBlock(b, true) : false;
}

bool GxWindow::ZoomToSelection() {
  if (!block_) return false;
  GxExtents box;
  if (!block_->GetSelectionBox(box)) return false;
  box.ScaleAboutCenter(1.5);
  ZoomBox(box);
  return true;
}

bool GxWindow::SetLtypeViewMin(int value) {
  if (value < 1 || value >= ltypeMax_ / 2.0) return false;
  ltypeMin_ = value;
  return true;
}

bool GxWindow::SetLtypeViewMax(int value) {
  if (value <= 2 * ltypeMin_) return false;
  ltypeMax_ = value;
  return true;
}

std::u16string GxWindow::FormatLtypeViewRange() const {
  const std::string s = std::to_string(ltypeMin_) + " - " + std::to_string(ltypeMax_);
  return std::u16string(s.begin(), s.end());
}

bool GxWindow::ParseLtypeViewRange(std::u16string_view text) {
  long long v[2] = {0, 0};
  int found = 0;
  std::size_t i = 0;
  while (found < 2 && i < text.size()) {
    if (text[i] >= u'0' && text[i] <= u'9') {
      std::size_t digits = 0;
      long long value = 0;
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        if (++digits > 30) return false;
        // Values beyond what a pattern length can mean saturate instead of wrapping.
        if (value < 1000000000LL) value = value * 10 + (text[i] - u'0');
        ++i;
      }
      v[found++] = value;
    } else {
      ++i;
    }
  }
  if (found < 2 || v[0] <= 0 || v[0] >= v[1] / 2) return false;
  ltypeMin_ = static_cast<int>(v[0]);
  ltypeMax_ = static_cast<int>(std::min<long long>(v[1], 1000000000LL));
  return true;
}

// ---- Small services -----------------------------------------------------------------------

void GxWindow::SetCmdPrompt(std::u16string_view key) {
  if (key.empty()) {
    prompt_.clear();
    return;
  }
  const std::u16string text = GetLangStr(key);
  const std::size_t n = std::min<std::size_t>(text.size(), 254);
  prompt_.assign(n + 2, u' ');
  std::copy_n(text.begin(), n, prompt_.begin() + 1);
}

void GxWindow::SetCursorText(std::u16string_view key) {
  cursorText_ = key.empty() ? std::u16string() : GetLangStr(key).substr(0, 255);
}

bool GxWindow::SetCursorShape(std::int64_t code) {
  if (code >= 9 && code <= 19) return false;
  cursorShape_ = code;
  if (widget_) {
    static constexpr Qt::CursorShape kShapes[9] = {Qt::BlankCursor, Qt::ArrowCursor, Qt::CrossCursor,
                                                   Qt::PointingHandCursor, Qt::WhatsThisCursor,
                                                   Qt::ForbiddenCursor, Qt::WaitCursor, Qt::ClosedHandCursor,
                                                   Qt::CrossCursor};
    widget_->setCursor(code >= 0 && code <= 8 ? kShapes[code] : Qt::ArrowCursor);
  }
  return true;
}

double GxWindow::PickBoxSize() const { return EngineCtx().selOptions.pickBoxSize * Scale(); }

GxExtents GxWindow::PickBox(const CGePoint& p) const {
  const double h = PickBoxSize();
  return {p.x - h, p.y - h, p.x + h, p.y + h};
}

bool GxWindow::UpdateScrollBars() {
  if (!(flags_ & (kHScroll | kVScroll))) return false;
  const double s = Scale();
  const GxExtents& v = VisibleRect();
  GxExtents r = v;
  const GxExtents& x = WorldExtents();
  if (!x.IsEmpty())
    r = {std::min(v.xMin, x.xMin), std::min(v.yMin, x.yMin), std::max(v.xMax, x.xMax), std::max(v.yMax, x.yMax)};
  auto bar = [](double page, double range, double pos) {
    ScrollBar b;
    b.page = static_cast<int>(std::lround(std::min(page, 2e9)));
    b.range = static_cast<int>(std::lround(std::min(range, 2e9)));
    b.position = std::clamp(static_cast<int>(std::lround(std::clamp(pos, -2e9, 2e9))), 0, b.range);
    if (b.page >= b.range) b.position = b.range / 2;
    // The bars take 16-bit values.
    while (b.range > 65535) {
      b.range /= 2;
      b.page /= 2;
      b.position /= 2;
    }
    return b;
  };
  if (flags_ & kHScroll) hScroll_ = bar(v.Width() / s, r.Width() / s, (v.xMin - r.xMin) / s);
  if (flags_ & kVScroll) vScroll_ = bar(v.Height() / s, r.Height() / s, (r.yMax - v.yMax) / s);
  return true;
}

int GxMonoBitmap::CountSet() const {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += Get(x, y) ? 1 : 0;
  return n;
}
