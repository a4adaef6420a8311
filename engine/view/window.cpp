/*
 * Runs the engine window's life: it registers the window, builds the view and its sibling widgets,
 * lays them out, shows a block and takes it all down again. Layout flows from the outer rectangle
 * through layout_ to widget geometry, pixel size, scroll bars and repaint, in that order. Showing
 * a block takes extents, colours and settings records from it and its drawing, then sets the view.
 * View changes go on to the host event, the block's saved view, the navigator and the property
 * sheet. Repaints and sheet updates asked for by worker threads are queued to the UI thread.
 */
#include "engine/view/window.h"
#include "engine/view/context_menu.h"
#include "engine/view/layer_order.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>
#include <QRegion>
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
#include "engine/view/key_state.h"
#include "engine/view/line_pen.h"
#include "engine/view/navigator.h"
#include "engine/view/paint_state.h"
#include "engine/view/progress_box.h"
#include "engine/view/prop_sheet.h"
#include "engine/view/tin_draw.h"
#include "engine/view/view_widget.h"
#include "engine/view/waiting_input.h"
#include "engine/view/tab_strip_widget.h"
#include "engine/view/window_tabs.h"
#include "engine/view/frame_strip.h"

GxWindowHead::GxWindowHead() : marker(gx::kMarkWindow) {}

// As the first base this is destroyed last, so IsValid still answers true while ~GxWindow runs.
GxWindowHead::~GxWindowHead() { marker = 0; }

GxWindow::GxWindow() { Construct(); }

namespace {

// The border and edges round the view: a sibling covering only the ring the
// view leaves free (its mask), painted outermost first (border, client edge,
// static edge).
class GxViewEdgeRing final : public QWidget {
 public:
  GxViewEdgeRing(unsigned flags, QWidget* parent) : QWidget(parent), flags_(flags) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The opening must match the rings painted below. With border and client edge e is 3, so a 100
    // x 50 widget leaves 94 x 44 pixels for the view.
    const int e = GxWindow::EdgeWidth(flags_);
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(e, e, -e, -e))));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect r = rect();
    // One ring of a pixel: top and left in one colour, bottom and right in another.
    auto ring = [&p, &r](const QColor& topLeft, const QColor& bottomRight) {
      // The second pen runs last and so owns the top-right and bottom-left corner pixels. The
      // rectangle then shrinks by a pixel on each side, which puts the next ring inside this one.
      p.setPen(topLeft);
      p.drawLine(r.left(), r.top(), r.right(), r.top());
      p.drawLine(r.left(), r.top(), r.left(), r.bottom());
      p.setPen(bottomRight);
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      p.drawLine(r.right(), r.top(), r.right(), r.bottom());
      r.adjust(1, 1, -1, -1);
    };
    const QPalette& pal = palette();
    if (flags_ & GxWindow::kBorder) ring(pal.color(QPalette::WindowText), pal.color(QPalette::WindowText));
    // The client edge takes two rings, the others one. The total must equal EdgeWidth, or a ring
    // would fall into the masked opening and stay invisible.
    if (flags_ & GxWindow::kClientEdge) {
      ring(pal.color(QPalette::Dark), pal.color(QPalette::Light));
      ring(pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
    }
    if (flags_ & GxWindow::kStaticEdge) ring(pal.color(QPalette::Dark), pal.color(QPalette::Light));
  }

 private:
  unsigned flags_;
};

}  // namespace

int GxWindow::EdgeWidth(unsigned flags) {
  return ((flags & kBorder) ? 1 : 0) + ((flags & kClientEdge) ? 2 : 0) + ((flags & kStaticEdge) ? 1 : 0);
}

// The children are created, placed and only then shown, so none appears at a default position.
// Event 154 comes last, when the host finds a finished window.
GxWindow::GxWindow(void* parentWidget, int x, int y, int width, int height, unsigned flags) {
  Construct();
  flags_ = flags;
  auto* parent = static_cast<QWidget*>(parentWidget);
  widget_ = new GxViewWidget(this, parent);
  InstallWaitingInputCheck(*this);
  // After the view, so that the view stays the host's first child.
  if (EdgeWidth(flags) > 0) {
    edge_ = new GxViewEdgeRing(flags, parent);
    edge_->setObjectName(QStringLiteral("ViewEdge"));
    // The host may delete its child widgets before this window. Clearing the pointer then keeps
    // the destructor from deleting the ring a second time.
    QObject::connect(edge_, &QObject::destroyed, [this] { edge_ = nullptr; });
  }
  layout_ = ComputeWindowLayout(x, y, width, height, (flags & kTabs) != 0, (flags & kRulers) != 0);
  CreateMissingStrips(parent);
  if (layout_.hasTabs) {
    CreateTabs(parent);
    tabStrip_->setObjectName(QStringLiteral("CWndTabs"));
    QObject::connect(tabStrip_, &QObject::destroyed, [this] { tabStrip_ = nullptr; });
  }
  PlaceChildren();
  SetPixelSizeFromView(false);
  if (edge_) edge_->show();
  widget_->show();
  for (QWidget* w : strips_)
    if (w) w->show();
  if (tabStrip_) tabStrip_->show();
  CancelCommand(1);
  if (GxEvent* ev = GetEventRec(154); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->Raise();
  }
}

// Existing strips are skipped, so Resize can call this on each layout. Index 0, 1, 2 means left,
// top, right here, in PlaceChildren and as the GxFrameStrip kind; the three must agree.
void GxWindow::CreateMissingStrips(QWidget* parent) {
  static const char* const kStripNames[3] = {"BaseWndFrameL", "BaseWndFrameT", "BaseWndFrameR"};
  const bool present[3] = {layout_.hasLeft, layout_.hasTop, layout_.hasRight};
  for (int i = 0; i < 3; ++i) {
    if (!present[i] || strips_[i]) continue;
    strips_[i] = new GxFrameStrip(this, static_cast<GxFrameStrip::Kind>(i), parent);
    strips_[i]->setObjectName(QLatin1String(kStripNames[i]));
    // A host that deletes its widgets first takes the strips along.
    QObject::connect(strips_[i], &QObject::destroyed, [this, i] { strips_[i] = nullptr; });
  }
}

// An unchanged value returns before any layout or event. The last outer rectangle is laid out
// again, so the view gives up or regains the room, not the window.
void GxWindow::SetRulers(bool on) {
  if (on == RulersShown()) return;
  if (on) flags_ |= kRulers;
  else flags_ &= ~static_cast<unsigned>(kRulers);
  Resize(options.lastX, options.lastY, options.lastWidth, options.lastHeight);
  for (QWidget* w : strips_)
    if (w) w->update();
  if (GxEvent* ev = GetEventRec(133); ev && ev->Prepare(true)) {
    // The property in 12021, its old value in 12023 and its new value in 12024.
    ev->window = this;
    ev->ints[0] = 320;
    ev->ints[2] = on ? 0 : 1;
    ev->ints[3] = on ? 1 : 0;
    ev->Raise();
  }
}

int GxWindow::ViewTopInStrip(const QWidget& strip) const {
  return widget_ ? widget_->geometry().top() - strip.geometry().top() : 0;
}

void GxWindow::SetPixelSizeFromView(bool update) {
  // The scroll bars take their strips off the view's client area.
  // The border and edges take theirs too.
  const GxPixelRect& v = layout_.view;
  // Edges count once per side: an 800-pixel view rectangle with a client edge and a 16-pixel
  // scroll bar leaves 800 - 4 - 16 = 780. The floor of 10 also matters for the unsigned cast,
  // which would turn a negative size into a huge one.
  const int edges = 2 * EdgeWidth(flags_);
  const int w = v.right - v.left - edges - (widget_ ? widget_->ScrollBarWidth() : 0);
  const int h = v.bottom - v.top - edges - (widget_ ? widget_->ScrollBarHeight() : 0);
  SetPixelSize(static_cast<unsigned>(std::max(10, w)), static_cast<unsigned>(std::max(10, h)), update);
}

void GxWindow::PlaceChildren() {
  auto place = [](QWidget* w, const GxPixelRect& r) {
    if (w) w->setGeometry(r.left, r.top, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
  };
  const int e = EdgeWidth(flags_);
  place(edge_, layout_.view);
  place(widget_, {layout_.view.left + e, layout_.view.top + e, layout_.view.right - e, layout_.view.bottom - e});
  place(strips_[0], layout_.left);
  place(strips_[1], layout_.top);
  place(strips_[2], layout_.right);
  place(tabStrip_, layout_.tabs);
  // A hidden strip gets no resize event until shown; its rules need the width now.
  if (tabs_) {
    tabs_->Move(std::max(1, layout_.tabs.right - layout_.tabs.left));
    tabs_->Relayout();
  }
}

namespace {
std::vector<GxWindow*>& LiveWindowList() {
  static std::vector<GxWindow*> windows;
  return windows;
}
}  // namespace

const std::vector<GxWindow*>& GxWindow::LiveWindows() { return LiveWindowList(); }

// Shared by both constructors. The registered handle is the GxWindowHead pointer, so the
// destructor must unregister that same pointer and IsLiveWindow must cast back through that type.
void GxWindow::Construct() {
  ps_ = std::make_unique<PaintState>();
  buf_ = std::make_unique<GxPaintBuf>();
  gx::RegisterObject(gx::ObjectKind::kWindow, static_cast<GxWindowHead*>(this));
  LiveWindowList().push_back(this);
  FillCommandList(this, commands_);
  RegisterViewKeyQueries();
  // The engine draws its own cross-hair, so the system cursor stays hidden over it.
  showSystemCursor = !CrosshairShown();
}

GxWindow::~GxWindow() {
  // Unregistering comes first, so IsLiveWindow refuses the handle while the rest is being taken
  // apart.
  gx::UnregisterObject(gx::ObjectKind::kWindow, static_cast<GxWindowHead*>(this));
  std::erase(LiveWindowList(), this);
  // Command loops still running inside this window return without touching it.
  *alive_ = false;
  running_ = nullptr;
  // The loops are woken after the flag is down and the running command forgotten, so a loop that
  // wakes finds that it must leave.
  WakeCommandLoops();
  if (FocusedWindow() == this) OnKillFocus();
  if (PopupTarget().window == this) ClearPopupTarget();
  CloseLayerWindowOf(*this);
  // The property window outlives its owner only as an empty sheet.
  if (propSheet_) propSheet_->DetachOwner(this);
  propSheet_ = nullptr;
  if (navigator_) {
    navigator_->Detach();
    delete navigator_;
    navigator_ = nullptr;
  }
  running_ = nullptr;
  commands_.Clear();
  // Strips, tab strip and ring are deleted in this body because deletion fires the destroyed
  // handlers connected at their creation. Those write to this window's pointers, so the members
  // must still exist.
  for (QWidget*& w : strips_) {
    if (w) static_cast<GxFrameStrip*>(w)->Detach();
    delete w;
    w = nullptr;
  }
  if (tabStrip_) static_cast<CQvTabsWidget*>(tabStrip_)->Detach();
  delete tabStrip_;
  tabStrip_ = nullptr;
  delete edge_;
  edge_ = nullptr;
  tabs_.reset();
  if (widget_) {
    widget_->XrefTimer().stop();
    widget_->CameraTimer().stop();
    widget_->CursorTimer().stop();
    widget_->Detach();
    delete widget_;
    widget_ = nullptr;
  }
}

CProgressWnd& GxWindow::ProgressWindow() {
  if (!progressWnd_) progressWnd_ = std::make_unique<CProgressWnd>();
  return *progressWnd_;
}

bool GxWindow::IsValid() const { return marker == gx::kMarkWindow; }

void* GxWindow::View() const { return static_cast<QWidget*>(widget_); }

bool GxWindow::IsLiveWindow(const void* handle) {
  // The registry is asked before this function dereferences the pointer. The cast from void must
  // then go through GxWindowHead, the registered type, to reach the right address. A registered
  // but hidden window still answers false.
  if (!gx::IsValidHandle(gx::ObjectKind::kWindow, handle)) return false;
  const auto* w = static_cast<const GxWindow*>(static_cast<const GxWindowHead*>(handle));
  return w->HasView();
}

void GxWindow::Resize(int x, int y, int width, int height) {
  if (!widget_) return;
  // Room for tabs depends on the strip being there, not on the creation flag: once the host has
  // deleted the strip, its space goes to the view.
  layout_ = ComputeWindowLayout(x, y, width, height, tabStrip_ != nullptr, (flags_ & kRulers) != 0);
  // Rulers switched on later need strips the window was created without.
  CreateMissingStrips(widget_->parentWidget());
  for (QWidget* w : strips_)
    if (w && widget_->isVisible()) w->show();
  PlaceChildren();
  // Scroll bars are computed from the visible rectangle and the scale, so the new pixel size has
  // to be set before they are updated.
  SetPixelSizeFromView(true);
  UpdateScrollBars();
  Redraw();
}

void GxWindow::Redraw() {
  ++redrawRequests_;
  if (!widget_) return;
  if (QThread::currentThread() == widget_->thread()) {
    widget_->update();
    for (QWidget* w : strips_)
      if (w) w->update();
    ShowScrollBarValues();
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

void GxWindow::UpdatePropSheet(bool rebuild) {
  if (!propSheet_) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    // The property window lives on the UI thread; a view changed from a worker
    // (under the host's drawing lock) refreshes it from there.
    std::weak_ptr<bool> alive = alive_;
    // The weak pointer covers a window destroyed before the queued call runs: the lock fails once
    // alive_ is gone, and the flag is false during the teardown. The call enters this function
    // again on the UI thread, where propSheet_ is tested anew.
    QMetaObject::invokeMethod(
        app,
        [this, alive, rebuild] {
          if (auto a = alive.lock(); a && *a) UpdatePropSheet(rebuild);
        },
        Qt::QueuedConnection);
    return;
  }
  propSheet_->Update(rebuild);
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
  if (navigator_) navigator_->SyncView();
  UpdatePropSheet(false);
}

// ---- Shown block ---------------------------------------------------------------------

GxDrawing* GxWindow::GetDrawing() const { return block_ ? block_->Drawing() : nullptr; }

// A block that is neither model space nor a layout counts as being edited; with no block the
// answer is false.
bool GxWindow::IsEditingBlock() const {
  return block_ && block_->BlockKind() != gx::kBlockModel && block_->BlockKind() != gx::kBlockLayout;
}

namespace {

GxExtents BoxOrDefault(const GxExtents& box) { return box.IsEmpty() ? GxExtents{0, 0, 100, 100} : box; }

}  // namespace

bool GxWindow::SetBlock(GxDbBlock* block, bool notify) {
  // Setting the shown block again refreshes its settings and the sheet, but leaves the view alone
  // and raises no event 112.
  if (block == block_) {
    UpdateFromBlock();
    UpdateXrefWatch();
    UpdatePropSheet(true);
    return true;
  }
  block_ = block;
  if (block_) {
    // Fonts are measured on this machine, not stored with the drawing.
    if (GxDrawing* d = block_->Drawing()) d->UpdateWinFonts();
    UpdateFromBlock();
    SetDrawingExtents(BoxOrDefault(block_->extents), true);
    if (!ViewLocked()) {
      // OnViewChanged keeps savedView current, so a block returns to where the user left it; one
      // with an empty savedView opens at its extents. A locked view skips this.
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
  } else {
    UpdateFromBlock();  // back to the window's own settings records
    if (GxEvent* ev = GetEventRec(103); ev && ev->Prepare(true)) {
      ev->window = this;
      ev->Raise();
    }
  }
  UpdateXrefWatch();
  if (navigator_) navigator_->Refresh();
  UpdatePropSheet(true);
  // A block without its tab (another drawing, the block editor and back) gets
  // the tabs rebuilt; otherwise only the current tab follows.
  if (notify && block_ && tabs_ && !SelectTabByKey(block_->Id())) RefreshTabs();
  return true;
}

void GxWindow::UpdateFromBlock() {
  if (!block_) {
    gridPrm = &ownGrid_;
    rectSnapPrm = &ownRectSnap_;
    osnapPrm = &ownOsnap_;
    polarPrm = &ownPolar_;
    orthoPrm = &ownOrtho_;
    return;
  }
  block_->UpdateChangedEntities();
  SetDrawingExtents(BoxOrDefault(block_->extents), true);
  GxDrawing* d = block_->Drawing();
  const bool layout = block_->BlockKind() == gx::kBlockLayout;
  if (layout) {
    SetLimits(block_->page.GetPaperRect());
  } else {
    SetLimits({});
  }
  if (d) TakeDrawingColors(*d, layout);
  // The window's paper follows the page setup; blocks without paper switch it off.
  if (block_->BlockKind() == gx::kBlockLayout && block_->page.hasPaper) {
    windowPaper_ = block_->page.Paper();
    paperEnabled_ = true;
  } else {
    paperEnabled_ = false;
  }
  imagesViaBitmap = block_->usesFillAlpha != 0;
  if (!d) return;
  gridPrm = &d->grid;
  rectSnapPrm = &d->rectSnap;
  osnapPrm = &d->osnap;
  polarPrm = &d->polar;
  orthoPrm = &d->ortho;
  // Both values lie outside what is accepted, so the call below takes the drawing's lineweight
  // settings even when they equal those taken last.
  takenLwMode_ = -1;
  takenLwScale_ = 0.0;
  FollowDrawingLineweights();
  // The minimum goes in before the limit that is checked against it; the other order would test
  // the new limit against the previous drawing's minimum.
  SetMinScale(d->minPixelSize);  // refuses values below 1e-10
  SetFixedExtents(nullptr);
  SetScaleLimit(d->scaleLimit);  // refuses values below the minimum scale
  if (block_->BlockKind() == gx::kBlockModel && d->fixedExtentsOn) SetFixedExtents(&d->fixedExtents);
}

void GxWindow::FollowDrawingLineweights() {
  const GxDrawing* d = GetDrawing();
  if (!block_ || !d) return;
  // The comparison is with the value last taken, not the one in use. If the drawing says 2 and the
  // host sets 1, the 1 stays until the drawing's mode changes. An out-of-range mode is remembered
  // but not applied.
  if (d->lwDisplayMode != takenLwMode_) {
    takenLwMode_ = d->lwDisplayMode;
    if (d->lwDisplayMode >= 0 && d->lwDisplayMode <= 2) lineweightMode = d->lwDisplayMode;
  }
  if (d->lwScale != takenLwScale_) {
    takenLwScale_ = d->lwScale;
    if (d->lwScale > 0.0) lineweightPixel = d->lwScale;
  }
}

void GxWindow::TakeDrawingColors(const GxDrawing& d, bool layout) {
  auto rgb = [](std::int32_t c) { return static_cast<GxRgb>(c) & 0xFFFFFF; };
  if (layout) {
    background = rgb(d.layoutBackground);
    cursorColor = rgb(d.layoutCursor);
    foreground = rgb(d.layoutForeground);
    paperColor = rgb(d.paperColor);
    furtherColor = paperColor;
  } else {
    background = rgb(d.modelBackground);
    cursorColor = rgb(d.modelCursor);
    foreground = rgb(d.color7);
  }
}

void GxWindow::SetDrawingExtents(const GxExtents& box, bool notify) {
  // The coordinate space gets the box widened by a shown surface, while event 113 reports the box
  // as passed in.
  SetExtents(WidenByShownTin(*this, box));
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
  // An empty drawing over a shown surface takes the surface's extents alone.
  GxExtents tin;
  // Without this case the default 100 x 100 square would be joined to the surface, and a small or
  // distant one would be lost in the extents.
  if (block_->extents.IsEmpty() && ShownTinExtents(*this, tin)) {
    SetDrawingExtents(tin, true);
    return;
  }
  SetDrawingExtents(BoxOrDefault(block_->extents), true);
}

void GxWindow::ShowModelSpace() {
  if (!block_ || block_->BlockKind() != gx::kBlockLayout) return;
  if (GxDrawing* d = GetDrawing()) SetBlock(d->ModelSpace(), true);
}

namespace {

// Walks model space and layouts in table order without wrapping. With Model, A and B, forward from
// A gives B and backward gives Model; forward from B gives null, as does a block outside the list.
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
  // With the default maximum of 3000 the half is 1500, so 1499 is the largest minimum accepted.
  if (value < 1 || value >= ltypeMax_ / 2) return false;
  ltypeMin_ = value;
  return true;
}

bool GxWindow::SetLtypeViewRange(int minimum, int maximum) {
  if (minimum < 1 || maximum <= 2LL * minimum) return false;
  ltypeMin_ = minimum;
  ltypeMax_ = maximum;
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

// Whatever is not a digit separates, a minus sign included, so "-10 / 3000" reads as 10 and 3000.
// Text after the second number is ignored, and nothing is stored until the checks pass.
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
  // The half is an integer: "10 - 21" fails because 21 / 2 is 10, while "10 - 22" passes.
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
  // The prompt box only: the command window shows what the commands print there.
  std::copy_n(text.begin(), n, prompt_.begin() + 1);
}

void GxWindow::SetCursorText(std::u16string_view key) {
  cursorText_ = key.empty() ? std::u16string() : GetLangStr(key).substr(0, 255);
}

bool GxWindow::SetCursorShape(std::int64_t code) {
  // Negative codes and those above 19 are stored as given, and CursorOf shows them as the arrow.
  if (code >= 9 && code <= 19) return false;
  cursorShape_ = code;
  ApplyCursor();
  return true;
}

namespace {

Qt::CursorShape CursorOf(std::int64_t code) {
  static constexpr Qt::CursorShape kShapes[9] = {Qt::BlankCursor,    Qt::ArrowCursor,      Qt::CrossCursor,
                                                 Qt::PointingHandCursor, Qt::WhatsThisCursor, Qt::ForbiddenCursor,
                                                 Qt::WaitCursor,     Qt::ClosedHandCursor, Qt::CrossCursor};
  return code >= 0 && code <= 8 ? kShapes[code] : Qt::ArrowCursor;
}

}  // namespace

int GxWindow::ApplyCursor() {
  // Without the system cursor the engine draws its own cross-hair over a blank one.
  const std::int64_t code = panning ? 7 : (showSystemCursor ? cursorShape_ : 0);
  if (widget_) widget_->setCursor(CursorOf(code));
  return static_cast<int>(CursorOf(code));
}

double GxWindow::PickBoxSize() const { return EngineCtx().selOptions.pickBoxSize * Scale(); }

GxExtents GxWindow::PickBox(const CGePoint& p) const {
  // Scale is world units per pixel: a pick size of 3 at scale 0.5 gives h = 1.5, a square of side
  // 3.
  const double h = PickBoxSize();
  return {p.x - h, p.y - h, p.x + h, p.y + h};
}

bool GxWindow::UpdateScrollBars() {
  if (!(flags_ & (kHScroll | kVScroll))) return false;
  const double s = Scale();
  const GxExtents& v = VisibleRect();
  // The range joins the view and the drawing, so a view panned beyond the drawing still gets an
  // offset that is not negative.
  GxExtents r = v;
  const GxExtents& x = WorldExtents();
  if (!x.IsEmpty())
    r = {std::min(v.xMin, x.xMin), std::min(v.yMin, x.yMin), std::max(v.xMax, x.xMax), std::max(v.yMax, x.yMax)};
  auto bar = [](double page, double range, double pos) {
    ScrollBar b;
    b.page = static_cast<int>(std::lround(std::min(page, 2e9)));
    b.range = static_cast<int>(std::lround(std::min(range, 2e9)));
    b.position = std::clamp(static_cast<int>(std::lround(std::clamp(pos, -2e9, 2e9))), 0, b.range);
    // A page that covers the whole range leaves nothing to scroll, so the thumb is centred.
    if (b.page >= b.range) b.position = b.range / 2;
    // The bars take 16-bit values.
    while (b.range > 65535) {
      // Halving all three keeps their proportions: range 200000 with page 1000 becomes 50000 with
      // page 250 after two rounds.
      b.range /= 2;
      b.page /= 2;
      b.position /= 2;
    }
    return b;
  };
  if (flags_ & kHScroll) hScroll_ = bar(v.Width() / s, r.Width() / s, (v.xMin - r.xMin) / s);
  // World y grows upward but the bar counts downward, so the position is measured from the top of
  // the range.
  if (flags_ & kVScroll) vScroll_ = bar(v.Height() / s, r.Height() / s, (r.yMax - v.yMax) / s);
  ShowScrollBarValues();
  return true;
}

void GxWindow::ShowScrollBarValues() {
  // On another thread the values just stay stored; the next Redraw on the view's own thread puts
  // them on the bars.
  if (!widget_ || QThread::currentThread() != widget_->thread()) return;
  if (flags_ & kHScroll) widget_->ShowScrollBar(true, hScroll_.range, hScroll_.page, hScroll_.position);
  if (flags_ & kVScroll) widget_->ShowScrollBar(false, vScroll_.range, vScroll_.page, vScroll_.position);
}

// Reads pixels through Get up to width, so the padding bits at the end of a row are not counted.
int GxMonoBitmap::CountSet() const {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += Get(x, y) ? 1 : 0;
  return n;
}
