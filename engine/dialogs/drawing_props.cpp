#include "engine/dialogs/drawing_props.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/api/library_settings.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/drawing_props_model.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kDrawingPropsOk = 901;

QColor PropQc(std::uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

class DrawingPropsWidget : public GxEngineDialog {
 public:
  DrawingPropsWidget(GxWindow& window, DrawingPropsModel& model)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 1945, 65, nullptr), model_(model) {
    SetCloseCode(0);
    setSizeGripEnabled(true);
    setMinimumSize(400, 200);
    setWindowTitle(Text(u"DG_DRWPROPS"));
    auto& place = Library().drawingPropsDialog;
    splitter_ = new QSplitter(this);
    tree_ = new QTreeWidget(splitter_);
    tree_->setObjectName(QStringLiteral("101"));
    tree_->setHeaderHidden(true);
    grid_ = new QTableWidget(0, 2, splitter_);
    grid_->setObjectName(QStringLiteral("102"));
    grid_->setHorizontalHeaderLabels({Text(u"DG_DPR_H_NAME"), Text(u"DG_DPR_H_VALUE")});
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int w0 = place.columns[0], w1 = place.columns[1];
    grid_->setColumnWidth(0, w0 >= 10 && w0 <= 400 ? w0 : 200);
    grid_->setColumnWidth(1, w1 != 0 ? w1 : 300);
    splitter_->setChildrenCollapsible(false);
    QPushButton* ok = AddButton(kDrawingPropsOk, u"DG_OK");
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");
    connect(ok, &QPushButton::clicked, this, [this] { done(kDrawingPropsOk); });
    disconnect(cancel, nullptr, this, nullptr);
    connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_, 1);
    layout->addLayout(buttons);

    for (int group : DrawingPropsModel::Groups()) {
      auto* item = new QTreeWidgetItem(tree_, {Text(DrawingPropsModel::GroupKey(group))});
      item->setData(0, Qt::UserRole, group);
    }
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (item) ShowGroup(item->data(0, Qt::UserRole).toInt());
    });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) { Clicked(row, column); });
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Edited(item); });
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int pos) { SplitMoved(pos); });

    resize(std::max(400, place.w), std::max(200, place.h));
    ApplySplit();
    int shown = 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
      if (tree_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == LastDrawingPropsGroup()) shown = i;
    tree_->setCurrentItem(tree_->topLevelItem(shown));
    tree_->setFocus();
    HideHelpWithoutHost({kDrawingPropsOk, 2});
  }

  void StoreWidths() const {
    Library().drawingPropsDialog.columns[0] = grid_->columnWidth(0);
    Library().drawingPropsDialog.columns[1] = grid_->columnWidth(1);
  }
  int RowId(int row) const {
    QTableWidgetItem* item = grid_->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    layout()->activate();
    ApplySplit();
    auto& place = Library().drawingPropsDialog;
    if (place.x < 0 || place.y < 0) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QSize s = screen ? screen->geometry().size() : QSize(1024, 768);
      const DialogPlace at = CentredPlace(s.width(), s.height(), width(), height());
      place.x = at.x;
      place.y = at.y;
    }
    move(place.x, place.y);
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (!placed_) return;
    Library().drawingPropsDialog.x = x();
    Library().drawingPropsDialog.y = y();
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    Library().drawingPropsDialog.w = width();
    Library().drawingPropsDialog.h = height();
    ApplySplit();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Enter edits the current cell; it never ends the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if (grid_->currentRow() >= 0 && grid_->currentColumn() >= 0) Clicked(grid_->currentRow(), 1);
      return;
    }
    if (e->key() == Qt::Key_F1) {
      OnHelp();
      return;
    }
    GxEngineDialog::keyPressEvent(e);
  }

 private:
  void ApplySplit() {
    const int fw = Library().drawingPropsNameWidth;
    splitter_->setSizes({fw, std::max(1, splitter_->width() - fw - splitter_->handleWidth())});
  }
  void SplitMoved(int pos) {
    // Too narrow a tree, or one that leaves the grid less than 200 pixels, keeps
    // the old split.
    if (pos > 30 && pos < Library().drawingPropsDialog.w - 200) Library().drawingPropsNameWidth = pos;
    ApplySplit();
  }

  void ShowGroup(int group) {
    LastDrawingPropsGroup() = group;
    filling_ = true;
    const std::vector<int> ids = DrawingPropsModel::RowsOf(group);
    grid_->clearContents();
    grid_->setRowCount(static_cast<int>(ids.size()));
    for (int r = 0; r < static_cast<int>(ids.size()); ++r) {
      auto* label = new QTableWidgetItem(Text(DrawingPropsModel::LabelKey(ids[static_cast<std::size_t>(r)])));
      label->setData(Qt::UserRole, ids[static_cast<std::size_t>(r)]);
      label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      grid_->setItem(r, 0, label);
      ShowValue(r);
    }
    if (!ids.empty()) grid_->setCurrentCell(0, 0);
    filling_ = false;
  }

  void ShowValue(int row) {
    const int id = RowId(row);
    const PropRowKind kind = DrawingPropsModel::Kind(id);
    auto* value = new QTableWidgetItem(QString::fromStdU16String(model_.ValueText(id)));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (kind == PropRowKind::kText || kind == PropRowKind::kCopyOnly) flags |= Qt::ItemIsEditable;
    value->setFlags(flags);
    if (kind == PropRowKind::kColor) value->setData(Qt::DecorationRole, PropQc(model_.Color(id)));
    const bool was = filling_;
    filling_ = true;
    grid_->setItem(row, 1, value);
    filling_ = was;
  }

  void Clicked(int row, int column) {
    if (column != 1) return;
    const int id = RowId(row);
    switch (DrawingPropsModel::Kind(id)) {
      case PropRowKind::kText:
      case PropRowKind::kCopyOnly: {
        QTableWidgetItem* item = grid_->item(row, 1);
        if (!item) return;
        // The editor starts with the edit form of the value (fewer decimals).
        filling_ = true;
        item->setText(QString::fromStdU16String(model_.EditText(id)));
        filling_ = false;
        grid_->editItem(item);
        return;
      }
      case PropRowKind::kYesNo: model_.Flip(id); break;
      case PropRowKind::kColor: {
        QColorDialog d(PropQc(model_.Color(id)), this);
        d.setObjectName(QStringLiteral("system-color"));
        if (d.exec() == QDialog::Accepted) {
          const QColor c = d.selectedColor();
          model_.SetColor(id, static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16)));
        }
        break;
      }
      default: return;
    }
    ShowValue(row);
  }

  void Edited(QTableWidgetItem* item) {
    if (filling_ || !item || item->column() != 1) return;
    const int row = item->row();
    const int id = RowId(row);
    if (DrawingPropsModel::Kind(id) == PropRowKind::kText) model_.SetText(id, item->text().toStdU16String());
    QMetaObject::invokeMethod(this, [this, row] { ShowValue(row); }, Qt::QueuedConnection);
  }

  DrawingPropsModel& model_;
  QSplitter* splitter_;
  QTreeWidget* tree_;
  QTableWidget* grid_;
  bool filling_ = false;
  bool placed_ = false;
};

}  // namespace

bool DrawingPropsDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("drawing properties")) return false;
  DrawingPropsModel model(*drawing, window);
  int code = 0;
  {
    DrawingPropsWidget dialog(window, model);
    code = dialog.Run();
    dialog.StoreWidths();
  }
  if (code == kDrawingPropsOk) model.ApplyLimits();
  window.Redraw();
  window.TakeFocus();
  return code == kDrawingPropsOk;
}

}  // namespace gx::dlg
