#include "engine/dialogs/layer_manager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QCursor>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/api/made_undo.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"
#include "engine/database/record_undo.h"
#include "engine/database/undo.h"
#include "engine/dialogs/color_picker.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_pictures.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/drawing_props_step.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/dialogs/linetype_choice.h"
#include "engine/raster/viewport.h"
#include "engine/view/grid_list.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

GxShapefileLoader g_shapefileLoader = nullptr;
std::u16string g_shapefileFolder;

constexpr int kLayersOk = 971;
constexpr std::u16string_view kColumnKeys[kLayColumnCount] = {
    u"DG_LAY_H_STATUS", u"DG_LAY_H_NAME",  u"DG_LAY_H_ON",    u"DG_LAY_H_LOCK",
    u"DG_LAY_H_COLOR",  u"DG_LAY_H_FCOLOR", u"DG_LAY_H_LW",   u"DG_LAY_H_LTYPE",
    u"DG_LAY_H_PRINT",  u"DG_LAY_H_OSNAP", u"DG_LAY_H_OBJS", u"DG_LAY_H_DESCR"};

// The grid's column attributes: painted cells (3) for the status and the states,
// text for the others; the state, colour, lineweight and linetype cells keep the
// other marked rows (0x100), so that a click there acts on all of them.
int LayerColumnKind(int column) {
  switch (column) {
    case kLayStatus: return CQvGridColumn::kOwnerDrawn;
    case kLayOn:
    case kLayLock:
    case kLayColor:
    case kLayFillColor:
    case kLayPrint:
    case kLaySnap: return CQvGridColumn::kOwnerDrawn | CQvGridColumn::kKeepMarks;
    case kLayLineweight:
    case kLayLinetype: return CQvGridColumn::kLeft | CQvGridColumn::kKeepMarks;
    case kLayObjects: return CQvGridColumn::kRight;
    default: return CQvGridColumn::kLeft;
  }
}

// What one session of the manager changes is one undo step, taken when it ends:
// its edits take effect at once and stay after Cancel too, so OK and Cancel alike
// record them. The layers as they were, the viewport's records of them and the
// current layer are taken before any group, so that a session that changed nothing
// opens none and what could be redone stays.
class LayerSessionStep {
 public:
  LayerSessionStep(GxDrawing& drawing, GxDbViewport* viewport)
      : drawing_(drawing), viewport_(viewport), props_(drawing), hostGroup_(drawing.Undo().CanRecord()) {
    for (GxDbTableRecord* r = drawing.Layers().First(); r; r = GxDbSymbolTable::NextOf(r)) {
      known_.insert(r);
      layers_.push_back(std::make_unique<gx::RecordStateStep>(*r, 0, true));
    }
    for (GxDbTableRecord* r = drawing.PntStyles().First(); r; r = GxDbSymbolTable::NextOf(r)) known_.insert(r);
    if (viewport_) viewportBefore_ = gx::EntityStateStep::Begin(*viewport_, true);
  }

  /// An entity a shapefile load appended to `block` while no host group was open:
  /// it is added in the session's step, after the layers and point styles it names.
  void NoteLoaded(GxDbBlock& block, const GxDbEntity* entity) {
    loadedBlock_ = &block;
    loaded_.insert(entity);
  }

  /// Given the model (OK), the marked layers go too, in the same step.
  void End(LayerManagerModel* purge) {
    GxUndoList& undo = drawing_.Undo();
    // A refused mark is taken back before the layers' states are kept, so that
    // the step holds what stays.
    if (purge) purge->KeepUndeletable(undo.IsRecording());
    // Layers New added while no group was open recorded nothing of their own.
    std::vector<GxDbTableRecord*> added;
    if (!hostGroup_)
      for (GxDbSymbolTable* table : {static_cast<GxDbSymbolTable*>(&drawing_.Layers()),
                                     static_cast<GxDbSymbolTable*>(&drawing_.PntStyles())})
        for (GxDbTableRecord* r = table->First(); r; r = GxDbSymbolTable::NextOf(r))
          if (!known_.count(r)) added.push_back(r);
    // The loaded entities still in their block (Clear Layer may have deleted some).
    std::vector<const GxDbEntity*> loaded;
    if (loadedBlock_)
      for (const CQvObject* o : loadedBlock_->Entities())
        if (loaded_.count(static_cast<const GxDbEntity*>(o))) loaded.push_back(static_cast<const GxDbEntity*>(o));
    // A read-only drawing keeps its marked layers: no purge, so no change.
    const bool changed = !added.empty() || !loaded.empty() || (purge && !purge->Locked() && purge->AnyMarked()) ||
                         std::any_of(layers_.begin(), layers_.end(), [](const auto& s) { return s->Changed(); }) ||
                         ViewportChanged();
    if (!changed || !undo.IsRecording()) {
      // Only the current layer, if anything: the drawing's own step opens no group
      // when it did not change.
      props_.Record();
      if (purge) purge->PurgeMarked();
      return;
    }
    undo.BeginGroup();
    for (GxDbTableRecord* r : added) gx::RecordTableAdd(*r);
    for (const GxDbEntity* e : loaded) undo.AddEntity(e);
    for (auto& s : layers_) s->Record();
    if (viewport_) gx::EntityStateStep::End(*viewport_, std::move(viewportBefore_));
    props_.Record();
    if (purge) purge->PurgeMarked();
    undo.EndGroup();
    drawing_.SetModified(true);
  }

 private:
  bool ViewportChanged() const {
    if (!viewport_ || viewportBefore_.empty()) return false;
    return !(gx::EntityStateStep::Begin(*viewport_, true) == viewportBefore_);
  }

  GxDrawing& drawing_;
  GxDbViewport* viewport_;
  DrawingPropsStep props_;
  bool hostGroup_;
  std::unordered_set<const GxDbTableRecord*> known_;
  GxDbBlock* loadedBlock_ = nullptr;
  std::unordered_set<const GxDbEntity*> loaded_;
  std::vector<std::unique_ptr<gx::RecordStateStep>> layers_;
  gx::EntityState viewportBefore_;
};

QColor LayerQc(std::uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// One layer of the list: its text cells, edits and order come from the model.
class CLayRow : public CQvTRow {
 public:
  CLayRow(GxDbLayer& layer, LayerManagerModel& model) : layer_(layer), model_(model) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    std::u16string text;
    model_.CellText(layer_, columnId, text);
    return text;
  }
  void SetText(CQvGridCtrl&, int columnId, const std::u16string& text) override {
    model_.SetCellText(layer_, columnId, text);
  }
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    const int c = model_.Compare(layer_, static_cast<const CLayRow&>(other).layer_, columnId);
    return ascending ? c : -c;
  }
  GxDbLayer& Layer() const { return layer_; }

 private:
  GxDbLayer& layer_;
  LayerManagerModel& model_;
};

class LayersDialogWidget : public GxEngineDialog {
 public:
  /// The step the session's edits, shapefile loads included, are recorded in.
  void SetSession(LayerSessionStep* session) { session_ = session; }

  LayersDialogWidget(GxWindow& window, LayerManagerModel& model)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 1922, 11, nullptr), window_(window), model_(model) {
    SetCloseCode(16);
    SetOkCode(kLayersOk);
    setSizeGripEnabled(true);
    setMinimumSize(600, 200);
    const bool viewport = model_.ViewportMode();
    auto* newButton = ToolButton(104, u"DG_LAY_TT_NEW", viewport ? kPicVpNew : kPicLayerNew);
    auto* deleteButton = ToolButton(105, u"DG_LAY_TT_DELETE", viewport ? kPicVpDelete : kPicLayerDelete);
    auto* currentButton = ToolButton(106, u"DG_LAY_TT_CURRENT", viewport ? kPicVpCurrent : kPicLayerCurrent);
    currentLine_ = new QLabel(this);
    currentLine_->setObjectName(QStringLiteral("107"));
    CQvGridCtrl& grid = LayerManagerGrid();
    grid.Clear();
    grid.RemoveAllColumns();
    const auto& widths = Library().layersDialog.columns;
    for (int c = 0; c < kLayColumnCount; ++c) {
      const std::u16string title = GetLangStr(c == kLayStatus && model_.ViewportMode() ? u"DG_LAY_H_VP" : kColumnKeys[c]);
      const int w = widths[static_cast<std::size_t>(c)] > 0 ? widths[static_cast<std::size_t>(c)] : kLayerColumnWidths[c];
      grid.AddColumn(c, title, w, LayerColumnKind(c), true);
    }
    grid.onDrawCell = [this](QPainter& p, const QRect& inner, CQvGridCtrl&, CQvTRow* row, int column) {
      PaintCell(p, inner, static_cast<CLayRow*>(row)->Layer(), column);
    };
    grid.onClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool& startEdit) {
      startEdit = Clicked(static_cast<CLayRow*>(row)->Layer(), column);
    };
    grid.onDblClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool&) {
      DoubleClicked(static_cast<CLayRow*>(row)->Layer(), column);
    };
    grid.onRightClick = [this](CQvGridCtrl&, CQvTRow* row, int) {
      if (row) ContextMenu(static_cast<CLayRow*>(row)->Layer());
    };
    grid_ = grid.CreateWidget(this);
    grid_->setObjectName(QStringLiteral("109"));

    QPushButton* ok = AddButton(901, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");

    auto* bar = new QHBoxLayout;
    bar->addWidget(newButton);
    bar->addWidget(deleteButton);
    bar->addWidget(currentButton);
    bar->addWidget(currentLine_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, [this] { done(kLayersOk); });
    connect(newButton, &QToolButton::clicked, this, [this] {
      if (!RefusedInViewport()) New();
    });
    connect(deleteButton, &QToolButton::clicked, this, [this] {
      if (!RefusedInViewport()) Delete();
    });
    connect(currentButton, &QToolButton::clicked, this, [this] {
      if (RefusedInViewport()) return;
      if (auto* row = static_cast<CLayRow*>(LayerManagerGrid().CurrentRow())) MakeCurrent(row->Layer());
    });

    const auto& place = Library().layersDialog;
    resize(std::max(600, place.w), std::max(200, place.h));
    Fill(nullptr);
    HideHelpWithoutHost({901, 2});
  }

  ~LayersDialogWidget() override {
    // The grid outlives the dialog: it lets go of the rows and of this dialog.
    CQvGridCtrl& grid = LayerManagerGrid();
    grid.Clear();
    grid.onDrawCell = nullptr;
    grid.onClick = nullptr;
    grid.onDblClick = nullptr;
    grid.onRightClick = nullptr;
  }

  /// The grid's current column widths (the dialog's end keeps them).
  void StoreWidths() const {
    auto& widths = Library().layersDialog.columns;
    CQvGridCtrl& grid = LayerManagerGrid();
    for (int c = 0; c < kLayColumnCount && c < grid.ColumnCount(); ++c)
      widths[static_cast<std::size_t>(c)] = grid.GetColumn(c)->width;
  }

  /// The marked rows, else the current one.
  std::vector<GxDbLayer*> Selected() const {
    CQvGridCtrl& grid = LayerManagerGrid();
    std::vector<GxDbLayer*> out;
    for (int i = 0; i < grid.DisplayCount(); ++i)
      if (grid.GetRow(i)->marked) out.push_back(&static_cast<CLayRow*>(grid.GetRow(i))->Layer());
    if (out.empty() && grid.CurrentRow()) out.push_back(&static_cast<CLayRow*>(grid.CurrentRow())->Layer());
    return out;
  }

  /// Fills the list again, sorted by name, selecting `select` (or the current layer).
  void Fill(const GxDbLayer* select) {
    CQvGridCtrl& grid = LayerManagerGrid();
    grid.Clear();
    model_.Refill();
    CLayRow* target = nullptr;
    const GxDbLayer* wanted = select ? select : model_.Drawing().Layers().CurrentLayer();
    for (GxDbLayer* l : model_.Rows()) {
      auto row = std::make_unique<CLayRow>(*l, model_);
      if (l == wanted) target = row.get();
      grid.AddRow(std::move(row));
    }
    grid.SetCurrentColumn(kLayName);
    grid.SetSortColumn(kLayName);
    grid.Refill();
    if (target) {
      grid.SelectRow(target);
      target->SetMarked(true);
    }
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    setWindowTitle(QString::fromStdU16String(model_.Title()));
    grid.Repaint();
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    auto& place = Library().layersDialog;
    DialogPlace at{place.x, place.y};
    if (!at.Remembered()) {
      const QRect screen = QGuiApplicationScreen();
      at = CentredPlace(screen.width(), screen.height(), frameGeometry().width(), frameGeometry().height());
    }
    move(at.x, at.y);
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (!placed_) return;
    Library().layersDialog.x = x();
    Library().layersDialog.y = y();
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    Library().layersDialog.w = width();
    Library().layersDialog.h = height();
  }

 private:
  static QRect QGuiApplicationScreen();

  QToolButton* ToolButton(int id, std::u16string_view tip, int picture) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setIcon(QIcon(DialogPicture(picture)));
    b->setIconSize(QSize(16, 15));
    b->setToolTip(Text(tip).left(62));
    b->setFixedSize(22, 22);
    return b;
  }

  // The status, bulb, lock and printer pictures, copied 1:1 one pixel below the
  // cell's top: the status at 2 pixels from its left edge, the others at 3.
  void PaintCell(QPainter& p, const QRect& inner, const GxDbLayer& l, int column) {
    const GxDbLayer* current = model_.Drawing().Layers().CurrentLayer();
    auto picture = [&](int id, int fromLeft) { p.drawPixmap(inner.left() - 1 + fromLeft, inner.top(), DialogPicture(id)); };
    switch (column) {
      case kLayStatus:
        if (model_.ViewportMode())
          picture(model_.HasOverride(l) ? kPicVpOverride : kPicVpNoOverride, 2);
        else
          picture(&l == current               ? kPicLayerCurrentMark
                  : (l.flags & kRecDeleted)   ? kPicLayerDeleted
                  : model_.Objects(l) > 0     ? kPicLayerUsed
                                              : kPicLayerUnused,
                  2);
        return;
      case kLayOn: picture(model_.Visible(l) ? kPicBulbOn : kPicBulbOff, 3); return;
      case kLayLock: picture(l.IsLocked() ? kPicLockClosed : kPicLockOpen, 3); return;
      case kLayPrint: picture((l.flags & kLayerNoPrint) ? kPicPrinterNo : kPicPrinter, 3); return;
      case kLaySnap:
        p.drawText(inner.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                   Text((l.flags & kLayerNoSnap) ? u"PROP_NO" : u"PROP_YES"));
        return;
      case kLayColor:
      case kLayFillColor: {
        const std::int32_t color = model_.Color(l, column == kLayFillColor);
        const std::uint32_t rgb =
            color == PaletteColor(7) ? window_.foreground : ColorToRgb(color, &model_.Drawing());
        const QRect swatch(inner.left() + 2, inner.top() + 3, 10, inner.height() - 6);
        p.fillRect(swatch, LayerQc(rgb));
        p.drawRect(swatch);
        p.drawText(inner.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdU16String(ColorToDisplayName(color)));
        return;
      }
      default: return;
    }
  }

  // New, Delete and Current act on the layer table, which a viewport does not own.
  bool RefusedInViewport() {
    if (!model_.ViewportMode()) return false;
    MessageBoxService().Show(this, GetLangStr(u"DG_LAY_NOTVP"), EngineCaption(), kMbOk | kMbIconError);
    return true;
  }

  void Refused(std::u16string_view key) {
    MessageBoxService().Show(this, GetLangStr(key), EngineCaption(), kMbOk | kMbIconWarning);
  }

  void New() {
    if (GxDbLayer* layer = model_.NewLayer()) Fill(layer);
  }

  void Delete() {
    const auto result = model_.Delete(Selected());
    const std::u16string warning = LayerManagerModel::DeleteWarning(result);
    if (!warning.empty()) MessageBoxService().Show(this, warning, EngineCaption(), kMbOk | kMbIconWarning);
    KeepSelectionAndRepaint();
    grid_->setFocus();
  }

  void MakeCurrent(GxDbLayer& layer) {
    if (!LayerManagerModel::CanBeCurrent(layer)) {
      Refused(u"DG_LAY_NOCUR");
      return;
    }
    bool turnOn = false;
    if (layer.IsOff())
      turnOn = MessageBoxService().Show(this, GetLangStr(u"DG_LAY_CUROFF"), EngineCaption(),
                                        kMbYesNo | kMbIconWarning) == kIdYes;
    model_.MakeCurrent(layer, turnOn);
    KeepSelectionAndRepaint();
  }

  // Repaints every row without changing the selection or the order.
  void KeepSelectionAndRepaint() {
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    LayerManagerGrid().Repaint();
  }

  // A click in a cell; true when the cell's editor is to open (a second click on
  // the same row in the name, lineweight or description column).
  bool Clicked(GxDbLayer& clicked, int column) {
    GxDbLayer* layer = &clicked;
    const bool memoryColumn = column == kLayName || column == kLayLineweight || column == kLayDescription;
    if (!memoryColumn) {
      for (const GxDbLayer*& m : lastClick_) m = nullptr;
    }
    std::vector<GxDbLayer*> selected = Selected();
    switch (column) {
      case kLayName:
      case kLayLineweight:
      case kLayDescription: {
        const GxDbLayer*& memory = lastClick_[column == kLayName ? 0 : column == kLayLineweight ? 1 : 2];
        const bool edit = memory == layer;
        memory = layer;
        return edit;
      }
      case kLayOn: {
        bool keepOn = false;
        if (model_.OnClickAsks(*layer))
          keepOn = MessageBoxService().Show(this, GetLangStr(u"DG_LAY_CUROFF"), EngineCaption(),
                                            kMbYesNo | kMbIconWarning) == kIdYes;
        model_.ClickOn(*layer, selected, keepOn);
        break;
      }
      case kLayLock: model_.ClickFlag(*layer, kLayerLocked, selected); break;
      case kLayPrint: model_.ClickFlag(*layer, kLayerNoPrint, selected); break;
      case kLayColor:
      case kLayFillColor: {
        const bool fill = column == kLayFillColor;
        std::int32_t color = model_.Color(*layer, fill);
        const bool chosen = DlgSelectColor(this, &window_, color, false);
        model_.SetColors(*layer, fill, chosen ? &color : nullptr, selected);
        break;
      }
      case kLayLinetype: {
        GxDbLinetype* lt = model_.Linetype(*layer);
        if (DlgSelectLinetype(this, &window_, lt)) model_.SetLinetype(*layer, lt);
        break;
      }
      case kLaySnap: model_.ClickSnap(*layer); break;
      default: break;
    }
    KeepSelectionAndRepaint();
    return false;
  }

  void DoubleClicked(GxDbLayer& clicked, int column) {
    GxDbLayer* layer = &clicked;
    if (column == kLayStatus && model_.ViewportMode()) {
      model_.ToggleOverride(*layer);
      KeepSelectionAndRepaint();
      return;
    }
    if (column == kLayStatus || column == kLayName || column == kLayObjects || column == kLayDescription)
      MakeCurrent(*layer);
  }

  void ContextMenu(GxDbLayer& clicked) {
    GxDbLayer* layer = &clicked;
    if (model_.ViewportMode()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("layer-menu"));
    auto add = [&](int id, std::u16string_view key) {
      QAction* a = menu.addAction(Text(key));
      a->setData(id);
      return a;
    };
    add(2, u"DG_LAY_M2_CURRENT");
    add(3, u"DG_LAY_M2_NEW");
    add(4, (layer->flags & kRecDeleted) ? u"DG_LAY_M2_UNDELETE" : u"DG_LAY_M2_DELETE");
    bool separated = false;
    if (layer->IsLocked()) {
      menu.addSeparator();
      separated = true;
      add(5, u"DG_LAY_M2_UNLOCK");
    }
    if (layer->IsOff()) {
      if (!separated) menu.addSeparator();
      add(6, u"DG_LAY_M2_VIEW");
    }
    if (model_.Objects(*layer) > 0) {
      menu.addSeparator();
      add(7, u"DG_LAY_M2_CLEAR");
    }
    menu.addSeparator();
    add(8, u"DG_LAY_M2_LOADSHP")->setEnabled(g_shapefileLoader != nullptr);
    QAction* chosen = menu.exec(QCursor::pos());
    RunMenuCommand(chosen ? chosen->data().toInt() : 0, layer);
  }

 public:
  /// The context menu's commands on the clicked layer.
  void RunMenuCommand(int command, GxDbLayer* layer) {
    switch (command) {
      case 2: MakeCurrent(*layer); return;
      case 3: New(); return;
      case 4: Delete(); return;
      case 5: model_.UnlockAll(); Fill(nullptr); return;
      case 6: model_.ViewAll(); Fill(nullptr); return;
      case 7:
      case 8: {
        GxDbLayer* target = nullptr;
        for (GxDbLayer* l : Selected())
          if (!(l->flags & kRecDeleted)) {
            target = l;
            break;
          }
        if (!target) return;
        if (command == 7)
          ClearLayer(*target);
        else
          LoadShapefile(*target);
        return;
      }
      default: return;
    }
  }

 private:
  void ClearLayer(GxDbLayer& layer) {
    GxDbBlock* block = window_.CurrentBlock();
    if (!block || model_.Locked()) return;
    const std::u16string question =
        FormatText(GetLangStr(u"DG_LAY_ASK_CLEAR"), {IntText(model_.Objects(layer)), layer.Name()});
    const int answer = MessageBoxService().Show(window_.View(), question, EngineCaption(), kMbYesNo | kMbIconQuestion);
    setFocus();
    if (answer != kIdYes) return;
    // The entities go for good (not merely erased): no undo step of the command that
    // drew them can bring them back, and the emptied layer can then be purged.
    block->Clear(&layer);
    window_.UpdateFromBlock();
    window_.Redraw();
    model_.Drawing().CountUsage();
    Fill(nullptr);
  }

  void LoadShapefile(GxDbLayer& layer) {
    GxDbBlock* block = window_.CurrentBlock();
    if (!g_shapefileLoader || !block || model_.Locked()) return;
    if (g_shapefileFolder.empty()) g_shapefileFolder = Library().programFolder;
    GxFileRequest request;
    request.filter = u"ESRI Shapefile  (*.shp)|*.shp|";
    request.defaultExt = u"shp";
    request.folder = g_shapefileFolder;
    request.owner = this;
    if (!FileDialogService().OpenFile(request)) return;
    g_shapefileFolder = request.folder;
    const GxDbEntity* lastBefore = block->LastEntity();
    // The loader appends without recording. In a host's open group its point style
    // and shapes are recorded as they come (the session records the current layer
    // and point style it set); otherwise they are part of the session's own step, so
    // one undo takes back the load with the layers made for it.
    GxDrawing& drawing = model_.Drawing();
    GxUndoList& undo = drawing.Undo();
    const bool inGroup = undo.CanRecord();
    gx::TableAddsStep records(&drawing);
    const int k = g_shapefileLoader(block, request.path, &layer);
    if (inGroup) records.Record();
    if (k > 0) {
      bool added = lastBefore == nullptr;
      for (const CQvObject* o : block->Entities()) {
        const auto* e = static_cast<const GxDbEntity*>(o);
        if (added && inGroup) undo.AddEntity(e);
        else if (added && session_) session_->NoteLoaded(*block, e);
        added = added || o == lastBefore;
      }
    }
    if (k > 0) model_.Drawing().SetModified(true);
    MessageBoxService().Show(window_.View(),
                             FormatText(GetLangStr(u"DG_SHP_LOADED"), {IntText(k), layer.Name(), request.path}),
                             EngineCaption(), kMbOk | kMbIconInformation);
    setFocus();
    if (k <= 0) return;
    window_.UpdateFromBlock();
    window_.ZoomExtents();  // the new shapes are brought into sight
    model_.Drawing().CountUsage();
    Fill(nullptr);
  }

  LayerSessionStep* session_ = nullptr;
  GxWindow& window_;
  LayerManagerModel& model_;
  QLabel* currentLine_;
  QWidget* grid_;
  // The last clicked row of the name, lineweight and description columns.
  const GxDbLayer* lastClick_[3] = {nullptr, nullptr, nullptr};
  bool placed_ = false;
};

}  // namespace
}  // namespace gx::dlg

#include <QGuiApplication>
#include <QScreen>

namespace gx::dlg {

namespace {
QRect LayersDialogWidget::QGuiApplicationScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

void RegisterShapefileLoader(GxShapefileLoader loader) { g_shapefileLoader = loader; }

CQvGridCtrl& LayerManagerGrid() {
  // One grid for the process, as each list dialog has; the dialog makes its window.
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

bool LayersDialog(GxWindow& window, GxDbEntity* viewport) {
  GxDrawing* drawing = window.GetDrawing();
  if (!window.CurrentBlock() || !drawing) return false;
  // Only a viewport of the window's own drawing can hold records of its layers; an
  // erased one keeps its records for the undo that brings it back.
  GxDbViewport* vp = nullptr;
  if (viewport) {
    if (viewport->TypeCode() != gx::kTypeViewport || viewport->Drawing() != drawing) return false;
    vp = static_cast<GxDbViewport*>(viewport);
  }
  if (!gx::WidgetsAvailableFor("layer manager")) return false;
  drawing->CountUsage();
  LayerManagerModel model(*drawing, window.foreground, vp);
  LayerSessionStep step(*drawing, vp);
  int code = 0;
  {
    LayersDialogWidget dialog(window, model);
    dialog.SetSession(&step);
    code = dialog.Run();
    dialog.StoreWidths();
  }
  step.End(code == kLayersOk ? &model : nullptr);
  window.Redraw();
  window.TakeFocus();
  return code == kLayersOk;
}

}  // namespace gx::dlg
