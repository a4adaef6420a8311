#include "engine/view/layer_order.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/api/made_undo.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/record_undo.h"
#include "engine/database/undo.h"
#include "engine/view/progress_box.h"
#include "engine/view/window.h"

// ---- The list ----------------------------------------------------------------------------

void GxLayerOrderList::Rebuild(GxDrawing* drawing) {
  items_.clear();
  if (!drawing) return;
  for (GxDbTableRecord* r = drawing->Layers().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    if (r->flags & 0x80000000u) continue;
    items_.push_back({static_cast<GxDbLayer*>(r), static_cast<std::int32_t>(10 * (items_.size() + 1))});
  }
  SetTopRow(top_);
}

void GxLayerOrderList::Layout(int clientHeight) {
  visibleRows_ = std::max(0, clientHeight / kRowHeight);
  top_ = 0;
}

void GxLayerOrderList::SetTopRow(int row) {
  const int last = std::max(0, static_cast<int>(items_.size()) - visibleRows_);
  top_ = std::clamp(row, 0, last);
}

int GxLayerOrderList::ItemAt(int y) const {
  if (y < 0) return -1;
  const int i = top_ + y / kRowHeight;
  return i < static_cast<int>(items_.size()) ? i : -1;
}

namespace {

// The table's memory of the isolated layer, which is not saved: undo and redo of
// an isolation give it back with the layers' states, so that the next right click
// neither ends an isolation undo took back nor forgets one redo gave again.
class CUndoIsolatedLayer final : public CUndoRecord {
 public:
  CUndoIsolatedLayer(std::int64_t before, std::int64_t after)
      : CUndoRecord(kUndoTableRecord), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }

 private:
  // By id, found or not: a layer whose delete is still on the undo list comes back
  // isolated with it.
  static void Apply(GxDrawing& d, std::int64_t id) { d.Layers().SetIsolatedId(id); }
  std::int64_t before_, after_;
};

}  // namespace

bool GxLayerOrderList::ToggleOff(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return false;
  GxDbLayer* l = items_[index].layer;
  // One undo step, as a host's put of the layer's switch is.
  GxDrawing* d = l->Drawing();
  if (d) d->Undo().BeginGroup();
  {
    gx::RecordStateStep step(*l, gx::kPropLayerState);
    l->SetOff(!l->IsOff());
    step.Record();
  }
  if (d) {
    d->Undo().EndGroup();
    d->SetModified(true);
  }
  return true;
}

bool GxLayerOrderList::Isolate(GxDrawing* drawing, int index) {
  if (!drawing || index < 0 || index >= static_cast<int>(items_.size())) return false;
  // One undo step: every layer's switch and remembered state, and which layer is
  // isolated. Taken before any group, so that a click that changes nothing keeps
  // what could be redone.
  GxDbLayerTable& table = drawing->Layers();
  std::vector<std::unique_ptr<gx::RecordStateStep>> steps;
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r))
    steps.push_back(std::make_unique<gx::RecordStateStep>(*r, gx::kPropLayerState, true));
  const std::int64_t before = table.IsolatedId();
  table.IsolateLayer(items_[index].layer);
  const std::int64_t after = table.IsolatedId();
  GxUndoList& undo = drawing->Undo();
  const bool changed =
      before != after || std::any_of(steps.begin(), steps.end(), [](const auto& s) { return s->Changed(); });
  if (!changed || !undo.IsRecording()) return true;
  undo.BeginGroup();
  for (auto& s : steps) s->Record();
  if (before != after) undo.Add(std::make_unique<CUndoIsolatedLayer>(before, after));
  undo.EndGroup();
  drawing->SetModified(true);
  return true;
}

bool GxLayerOrderList::Drop(GxDrawing* drawing, int dragged, int y, GxDbBlock* block, GxProgress* progress) {
  if (!drawing || dragged < 0 || dragged >= static_cast<int>(items_.size()) || y < 0) return false;
  // Between two rows: the row's value less 5 is the place above it, plus 5 below.
  const std::int32_t order = (top_ + y / kRowHeight) * 10 + 5;
  if (std::abs(order - items_[dragged].order) <= 5) return false;
  // One undo step: the layers' draw orders, the table's order and the block's
  // entity order together.
  GxUndoList& undo = drawing->Undo();
  undo.BeginGroup();
  // The draw orders are an order, not a state: a layer deleted for good later
  // leaves the step instead of being kept by it.
  gx::LayerDrawOrderStep drawOrderStep(drawing->Layers());
  gx::TableOrderStep tableStep(drawing->Layers());
  std::optional<gx::OrderStep> entityStep;
  if (block) entityStep.emplace(*block);
  items_[dragged].order = order;
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
  const int count = static_cast<int>(items_.size());
  for (int i = 0; i < count; ++i) items_[i].layer->drawOrder = (count - i) * 10;
  drawing->Layers().Records().Sort(&CompareLayerDrawOrder);
  if (block) block->SortByLayers(progress);
  drawOrderStep.Record();
  tableStep.Record();
  if (entityStep) entityStep->Record();
  undo.EndGroup();
  drawing->SetModified(true);
  Rebuild(drawing);
  return true;
}

// ---- The window ------------------------------------------------------------------------

namespace {

constexpr int kLayerPageRows = 4;

// Size the window is created at; it follows every resize, so a window closed and
// opened again in the same run comes back as large as the operator made it.
int g_outerWidth = 150;
int g_outerHeight = 400;

class CLayerWnd : public QWidget {
 public:
  CLayerWnd(GxWindow& owner, QWidget* parent)
      : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), owner_(&owner), bar_(new QScrollBar(Qt::Vertical, this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("GxLayerWnd"));
    setWindowTitle(QString::fromStdU16String(GetLangStr(u"LAYERS_ORDER")));
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
      list_.SetTopRow(v);
      update();
    });
    // A page is four rows, whatever the window shows (the bar's page sizes its thumb).
    connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
      if (action == QAbstractSlider::SliderPageStepAdd) bar_->setSliderPosition(bar_->value() + kLayerPageRows);
      if (action == QAbstractSlider::SliderPageStepSub) bar_->setSliderPosition(bar_->value() - kLayerPageRows);
    });
    // The layers may change from anywhere (property window, host, undo): the list
    // follows at the next look.
    connect(&watch_, &QTimer::timeout, this, [this] {
      if (Signature() != signature_) Refresh();
    });
    watch_.start(200);
  }

  GxLayerOrderList& List() { return list_; }
  GxWindow* Owner() const { return owner_; }

  void Refresh() {
    list_.Rebuild(Drawing());
    signature_ = Signature();
    bar_->blockSignals(true);
    bar_->setRange(0, std::max(0, static_cast<int>(list_.Items().size()) - 1));
    bar_->setPageStep(std::max(1, list_.VisibleRows()));
    bar_->setValue(list_.TopRow());
    bar_->blockSignals(false);
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = bar_->sizeHint().width();
    bar_->setGeometry(width() - w, 0, w, height());
    list_.Layout(height());
    gx::Library().layerWindowW = width();
    gx::Library().layerWindowH = height();
    // The frame is the platform's: the size the window is created with is the one
    // it has here.
    g_outerWidth = width();
    g_outerHeight = height();
    Refresh();
  }
  void moveEvent(QMoveEvent*) override {
    // The same corner the window was placed by (the frame is the platform's).
    gx::Library().layerWindowX = geometry().x();
    gx::Library().layerWindowY = geometry().y();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!Drawing()) return;
    const auto& items = list_.Items();
    for (int row = 0; row <= list_.VisibleRows(); ++row) {
      const int i = list_.TopRow() + row;
      if (i >= static_cast<int>(items.size())) break;
      const int y = 3 + GxLayerOrderList::kRowHeight * row;
      DrawIcon(p, 3, y, !items[i].layer->IsOff());
      p.setPen(i == dragged_ && dragging_ ? QColor(255, 0, 0) : QColor(0, 0, 0));
      p.drawText(QRect(18, y, width() - 18, 14), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromStdU16String(items[i].layer->Name()));
    }
    if (dragging_ && markerRow_ >= 0) DrawMarker(p);
  }

  void mousePressEvent(QMouseEvent* e) override {
    Refresh();
    const int y = static_cast<int>(e->position().y());
    const int x = static_cast<int>(e->position().x());
    const int i = list_.ItemAt(y);
    dragged_ = i;
    if (i < 0) return;
    if (e->button() == Qt::LeftButton) {
      if (x <= GxLayerOrderList::kIconColumn) {
        list_.ToggleOff(i);
        if (owner_) owner_->Redraw();
        update();
      } else {
        dragging_ = true;
        markerRow_ = -1;
        update();
      }
    } else if (e->button() == Qt::RightButton && x <= GxLayerOrderList::kIconColumn) {
      list_.Isolate(Drawing(), i);
      if (owner_) owner_->Redraw();
      update();
    }
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    if (!dragging_) return;
    const int row = static_cast<int>(e->position().y()) / GxLayerOrderList::kRowHeight;
    // The row just below the last item takes a drop too.
    if (row != markerRow_ && row >= 0 && list_.TopRow() + row <= static_cast<int>(list_.Items().size())) {
      markerRow_ = row;
      update();
    }
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    markerRow_ = -1;
    GxDrawing* d = Drawing();
    // Re-sorting a large block's entities shows its progress over this window.
    GxBoxProgress sorting(this);
    const bool dropped =
        d && list_.Drop(d, dragged_, static_cast<int>(e->position().y()), owner_ ? owner_->CurrentBlock() : nullptr,
                        &sorting);
    sorting.Close();
    if (dropped) {
      if (owner_) {
        owner_->Redraw();
        owner_->TakeFocus();
      }
      Refresh();
    }
    update();
  }

  void wheelEvent(QWheelEvent* e) override {
    list_.SetTopRow(list_.TopRow() + (e->angleDelta().y() > 0 ? -1 : 1));
    bar_->setValue(list_.TopRow());
    update();
  }

 private:
  GxDrawing* Drawing() const { return owner_ ? owner_->GetDrawing() : nullptr; }

  // Names, flags and order of the listed layers: a change asks for a rebuild.
  std::size_t Signature() const {
    GxDrawing* d = Drawing();
    if (!d) return 0;
    std::size_t h = 1469598103934665603ull;
    for (GxDbTableRecord* r = d->Layers().First(); r; r = GxDbSymbolTable::NextOf(r)) {
      h = (h ^ reinterpret_cast<std::uintptr_t>(r)) * 1099511628211ull;
      h = (h ^ r->flags) * 1099511628211ull;
      for (char16_t c : r->Name()) h = (h ^ c) * 1099511628211ull;
    }
    return h;
  }

  static void DrawIcon(QPainter& p, int x, int y, bool on) {
    // A lamp: lit yellow when the layer is on, grey when off (12 x 14 pixels).
    p.setPen(QColor(64, 64, 64));
    p.setBrush(on ? QColor(255, 220, 0) : QColor(160, 160, 160));
    p.drawEllipse(x + 1, y, 10, 10);
    p.setBrush(Qt::NoBrush);
    p.drawLine(x + 4, y + 11, x + 8, y + 11);
    p.drawLine(x + 4, y + 13, x + 8, y + 13);
  }

  void DrawMarker(QPainter& p) {
    const int y = markerRow_ == 0 ? 2 : GxLayerOrderList::kRowHeight * markerRow_;
    const int x0 = 1;
    const int x1 = width() - bar_->width() - 2;
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 2));
    p.drawLine(x0 + 5, y, x1 - 5, y);
    const QPoint left[3] = {{x0, y - 5}, {x0 + 5, y}, {x0, y + 5}};
    const QPoint right[3] = {{x1, y - 5}, {x1 - 5, y}, {x1, y + 5}};
    p.drawPolyline(left, 3);
    p.drawPolyline(right, 3);
  }

  GxWindow* owner_;
  QScrollBar* bar_;
  QTimer watch_;
  GxLayerOrderList list_;
  std::size_t signature_ = 0;
  int dragged_ = -1;
  bool dragging_ = false;
  int markerRow_ = -1;
};

// Cleared by Qt when the window goes, whoever closes it (close box included).
QPointer<CLayerWnd> g_layerWnd;

}  // namespace

bool ToggleLayerWindow(GxWindow& window) {
  if (g_layerWnd) {
    delete g_layerWnd.data();
    window.TakeFocus();
    return false;
  }
  auto* view = static_cast<QWidget*>(window.View());
  auto* wnd = new CLayerWnd(window, view ? view->window() : nullptr);
  gx::LibrarySettings& s = gx::Library();
  int x = s.layerWindowX;
  int y = s.layerWindowY;
  // Kept on the screen, 2 pixels from its right or bottom edge.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    if (x + g_outerWidth > area.width()) x = area.width() - g_outerWidth - 2;
    if (y + g_outerHeight > area.height()) y = area.height() - g_outerHeight - 2;
  }
  x = std::max(0, x);
  y = std::max(0, y);
  s.layerWindowX = x;
  s.layerWindowY = y;
  wnd->setGeometry(x, y, g_outerWidth, g_outerHeight);
  g_layerWnd = wnd;
  wnd->show();
  wnd->Refresh();
  window.TakeFocus();
  return true;
}

QWidget* LayerWindow() { return g_layerWnd.data(); }
GxLayerOrderList* LayerWindowList() { return g_layerWnd ? &g_layerWnd->List() : nullptr; }

void CloseLayerWindowOf(const GxWindow& window) {
  if (g_layerWnd && g_layerWnd->Owner() == &window) delete g_layerWnd.data();
}

void FollowTableChange(const GxTableChange& change) {
  if (!change.drawing) return;
  // The widgets are touched only on the thread they live on; from a worker the
  // layer window catches up at its next look.
  const QCoreApplication* app = QCoreApplication::instance();
  const bool widgetThread = app && QThread::currentThread() == app->thread();
  if (widgetThread && g_layerWnd && g_layerWnd->Owner() && g_layerWnd->Owner()->GetDrawing() == change.drawing)
    g_layerWnd->Refresh();
  // A layer switched on or off changes the extents only while layers that are off
  // are left out of them.
  if (change.propId != gx::kPropLayerState || change.drawing->extentsInvisible) return;
  for (GxWindow* w : GxWindow::LiveWindows()) {
    GxDbBlock* block = w->CurrentBlock();
    if (!block || block->Drawing() != change.drawing) continue;
    block->UpdateExtents(nullptr);
    w->UpdateDrawingExtents();
    w->Redraw();
  }
}
