#include "engine/dialogs/layer_manager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/layer_tables.h"
#include "engine/database/palette.h"
#include "engine/dialogs/color_picker.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/dialogs/linetype_choice.h"
#include "engine/raster/viewport.h"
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

// Columns whose click keeps the other selected rows selected.
bool KeepsSelection(int column) { return column >= kLayOn && column <= kLaySnap; }

QColor LayerQc(std::uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

class LayersDialogWidget : public GxEngineDialog {
 public:
  LayersDialogWidget(GxWindow& window, LayerManagerModel& model)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 1922, 11, nullptr), window_(window), model_(model) {
    SetCloseCode(16);
    SetOkCode(kLayersOk);
    setSizeGripEnabled(true);
    setMinimumSize(600, 200);
    auto* newButton = ToolButton(104, u"DG_LAY_TT_NEW", QStringLiteral("+"));
    auto* deleteButton = ToolButton(105, u"DG_LAY_TT_DELETE", QStringLiteral("x"));
    auto* currentButton = ToolButton(106, u"DG_LAY_TT_CURRENT", QStringLiteral("\u2713"));
    currentLine_ = new QLabel(this);
    currentLine_->setObjectName(QStringLiteral("107"));
    grid_ = new QTableWidget(0, kLayColumnCount, this);
    grid_->setObjectName(QStringLiteral("109"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    QStringList titles;
    for (auto key : kColumnKeys) titles << Text(key);
    if (model_.ViewportMode()) titles[kLayStatus] = Text(u"DG_LAY_H_VP");
    grid_->setHorizontalHeaderLabels(titles);
    const auto& widths = Library().layersDialog.columns;
    for (int c = 0; c < kLayColumnCount; ++c)
      grid_->setColumnWidth(c, widths[static_cast<std::size_t>(c)] > 0 ? widths[static_cast<std::size_t>(c)]
                                                                         : kLayerColumnWidths[c]);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->viewport()->installEventFilter(this);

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
      if (GxDbLayer* l = RowLayer(grid_->currentRow())) MakeCurrent(*l);
    });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) { Clicked(row, column); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) { DoubleClicked(row, column); });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Edited(item); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { ContextMenu(at); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
      ascending_ = column == model_.SortColumn() ? !ascending_ : true;
      model_.SetSort(column, ascending_);
      Fill(nullptr);
    });

    const auto& place = Library().layersDialog;
    resize(std::max(600, place.w), std::max(200, place.h));
    Fill(nullptr);
    HideHelpWithoutHost({901, 2});
  }

  /// The grid's current column widths (the dialog's end keeps them).
  void StoreWidths() const {
    auto& widths = Library().layersDialog.columns;
    for (int c = 0; c < kLayColumnCount; ++c) widths[static_cast<std::size_t>(c)] = grid_->columnWidth(c);
  }

  GxDbLayer* RowLayer(int row) const {
    const auto& rows = model_.Rows();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : nullptr;
  }

  std::vector<GxDbLayer*> Selected() const {
    std::vector<GxDbLayer*> out;
    for (const QModelIndex& i : grid_->selectionModel()->selectedRows())
      if (GxDbLayer* l = RowLayer(i.row())) out.push_back(l);
    return out;
  }

  /// Fills the list again, selecting `select` (or the current layer).
  void Fill(const GxDbLayer* select) {
    filling_ = true;
    model_.Refill();
    const auto& rows = model_.Rows();
    grid_->clearSelection();
    grid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) ShowRow(r);
    const GxDbLayer* target = select ? select : model_.Drawing().Layers().CurrentLayer();
    const int row = model_.RowOf(target);
    if (row >= 0) {
      grid_->setCurrentCell(row, kLayName);
      grid_->selectRow(row);
    }
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    setWindowTitle(QString::fromStdU16String(model_.Title()));
    filling_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Clicks in the state, colour, lineweight and linetype cells keep the other
    // rows selected: they act on the selection instead of replacing it.
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      const QModelIndex index = grid_->indexAt(e->position().toPoint());
      if (e->button() == Qt::LeftButton && index.isValid() && KeepsSelection(index.column()) &&
          !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        Clicked(index.row(), index.column());
        return true;
      }
    }
    if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
      auto* e = static_cast<QMouseEvent*>(event);
      const QModelIndex index = grid_->indexAt(e->position().toPoint());
      if (index.isValid() && KeepsSelection(index.column())) return true;
    }
    return GxEngineDialog::eventFilter(watched, event);
  }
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

  QToolButton* ToolButton(int id, std::u16string_view tip, const QString& glyph) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setText(glyph);
    b->setToolTip(Text(tip).left(62));
    b->setFixedSize(22, 22);
    return b;
  }

  void ShowRow(int r) {
    const GxDbLayer& l = *RowLayer(r);
    const GxDbLayer* current = model_.Drawing().Layers().CurrentLayer();
    auto set = [&](int c, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (c == kLayName || c == kLayLineweight || c == kLayDescription) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      if (c == kLayObjects) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(r, c, item);
      return item;
    };
    // Our own small symbols stand for the status, bulb, lock and printer pictures.
    if (model_.ViewportMode())
      set(kLayStatus, model_.HasOverride(l) ? QStringLiteral("+") : QStringLiteral("\u2212"));
    else
      set(kLayStatus, &l == current                ? QStringLiteral("\u2714")
                    : (l.flags & kRecDeleted)    ? QStringLiteral("\u2716")
                    : l.useCount > 0             ? QStringLiteral("\u25A0")
                                                 : QStringLiteral("\u25A1"));
    for (int c : {kLayName, kLayLineweight, kLayLinetype, kLayObjects, kLayDescription}) {
      std::u16string text;
      model_.CellText(l, c, text);
      set(c, QString::fromStdU16String(text));
    }
    set(kLayOn, model_.Visible(l) ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB"));
    set(kLayLock, l.IsLocked() ? QStringLiteral("\u2612") : QStringLiteral("\u2610"));
    set(kLayPrint, (l.flags & kLayerNoPrint) ? QStringLiteral("\u2205") : QStringLiteral("\u2399"));
    auto* snap = set(kLaySnap, Text((l.flags & kLayerNoSnap) ? u"PROP_NO" : u"PROP_YES"));
    snap->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int c : {kLayColor, kLayFillColor}) {
      const std::int32_t color = model_.Color(l, c == kLayFillColor);
      const std::uint32_t rgb =
          color == PaletteColor(7) ? window_.foreground : ColorToRgb(color, &model_.Drawing());
      auto* item = set(c, QString::fromStdU16String(ColorToDisplayName(color)));
      item->setData(Qt::DecorationRole, LayerQc(rgb));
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
    filling_ = true;
    for (int r = 0; r < grid_->rowCount(); ++r) ShowRow(r);
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    filling_ = false;
  }

  void Clicked(int row, int column) {
    GxDbLayer* layer = RowLayer(row);
    if (!layer) return;
    const bool memoryColumn = column == kLayName || column == kLayLineweight || column == kLayDescription;
    if (!memoryColumn) {
      for (int& m : lastClick_) m = -1;
    }
    std::vector<GxDbLayer*> selected = Selected();
    switch (column) {
      case kLayName:
      case kLayLineweight:
      case kLayDescription: {
        int& memory = lastClick_[column == kLayName ? 0 : column == kLayLineweight ? 1 : 2];
        if (memory == row) {
          if (QTableWidgetItem* item = grid_->item(row, column)) grid_->editItem(item);
        }
        memory = row;
        return;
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
  }

  void DoubleClicked(int row, int column) {
    GxDbLayer* layer = RowLayer(row);
    if (!layer) return;
    if (column == kLayStatus && model_.ViewportMode()) {
      model_.ToggleOverride(*layer);
      KeepSelectionAndRepaint();
      return;
    }
    if (column == kLayStatus || column == kLayName || column == kLayObjects || column == kLayDescription)
      MakeCurrent(*layer);
  }

  void Edited(QTableWidgetItem* item) {
    if (filling_ || !item) return;
    GxDbLayer* layer = RowLayer(item->row());
    if (!layer) return;
    model_.SetCellText(*layer, item->column(), item->text().toStdU16String());
    // The grid is still inside the editor's commit: rebuild the rows afterwards.
    QMetaObject::invokeMethod(this, [this, layer] { Fill(layer); }, Qt::QueuedConnection);
  }

  void ContextMenu(const QPoint& at) {
    const QModelIndex index = grid_->indexAt(at);
    GxDbLayer* layer = RowLayer(index.row());
    if (!layer || model_.ViewportMode()) return;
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
    if (layer->useCount > 0) {
      menu.addSeparator();
      add(7, u"DG_LAY_M2_CLEAR");
    }
    menu.addSeparator();
    add(8, u"DG_LAY_M2_LOADSHP")->setEnabled(g_shapefileLoader != nullptr);
    QAction* chosen = menu.exec(grid_->viewport()->mapToGlobal(at));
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
        FormatText(GetLangStr(u"DG_LAY_ASK_CLEAR"), {IntText(layer.useCount), layer.Name()});
    const int answer = MessageBoxService().Show(window_.View(), question, EngineCaption(), kMbYesNo | kMbIconQuestion);
    setFocus();
    if (answer != kIdYes) return;
    for (CQvObject* o = block->Entities().Head(); o; o = o->Next()) {
      auto* e = static_cast<GxDbEntity*>(o);
      if (e->layer == &layer && !e->IsErased()) e->SetErased(true);
    }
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
    const int k = g_shapefileLoader(block, request.path, &layer);
    MessageBoxService().Show(window_.View(),
                             FormatText(GetLangStr(u"DG_SHP_LOADED"), {IntText(k), layer.Name(), request.path}),
                             EngineCaption(), kMbOk | kMbIconInformation);
    setFocus();
    if (k <= 0) return;
    window_.UpdateFromBlock();
    model_.Drawing().CountUsage();
    Fill(nullptr);
  }

  GxWindow& window_;
  LayerManagerModel& model_;
  QLabel* currentLine_;
  QTableWidget* grid_;
  int lastClick_[3] = {-1, -1, -1};
  bool filling_ = false;
  bool placed_ = false;
  bool ascending_ = true;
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
  int code = 0;
  {
    LayersDialogWidget dialog(window, model);
    code = dialog.Run();
    dialog.StoreWidths();
  }
  if (code == kLayersOk) model.PurgeMarked();
  window.Redraw();
  window.TakeFocus();
  return code == kLayersOk;
}

}  // namespace gx::dlg
