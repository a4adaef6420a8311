/*
 * Shows a drawing's properties in a dialog, a tree of groups beside a two-column grid, and passes
 * edits to a DrawingPropsModel. Choosing a group rebuilds the grid from rows that hold an id and a
 * reference to the model, so painting, clicking and typing all ask the model by id and no value is
 * cached here. The grid belongs to the process while its rows and callbacks point into one dialog
 * run, so the dialog has to empty it before the model goes. Placement and widths go straight into
 * the library settings, whether the run ends with OK or Cancel.
 */
#include "engine/dialogs/drawing_props.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "engine/api/library_settings.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/drawing_props_model.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/drawing_props_step.h"
#include "engine/view/grid_list.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// The result code of OK; Cancel ends with 0. DrawingPropsDialog applies the limits and returns
// true for this code alone.
constexpr int kDrawingPropsOk = 901;

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. ValueClicked packs a
// chosen colour the same way round.
QColor PropQc(std::uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// One property of the shown group: its label, and the text its value's editor starts
// with (the edit form, fewer decimals; none for rows without an editor). The value
// cell itself is painted by the dialog.
class CDrawingPropRow : public CQvTRow {
 public:
  // Keeps a reference to the model, so the model must outlive the row.
  CDrawingPropRow(int id, DrawingPropsModel& model) : id_(id), model_(model) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    if (columnId == 0) return GetLangStr(DrawingPropsModel::LabelKey(id_));
    const PropRowKind kind = DrawingPropsModel::Kind(id_);
    return kind == PropRowKind::kText || kind == PropRowKind::kCopyOnly ? model_.EditText(id_) : std::u16string();
  }
  // Copy-only rows open an editor too, so that their text can be selected, but the kind test drops
  // whatever was typed there. A text the model refuses is dropped as well, and the cell goes on
  // showing the stored value.
  void SetText(CQvGridCtrl&, int columnId, const std::u16string& text) override {
    if (columnId == 1 && DrawingPropsModel::Kind(id_) == PropRowKind::kText) model_.SetText(id_, text);
  }
  // The rows keep the model's order.
  int Compare(const CQvTRow&, int, bool) const override { return 0; }
  int Id() const { return id_; }

 private:
  int id_;
  DrawingPropsModel& model_;
};

class DrawingPropsWidget : public GxEngineDialog {
 public:
  DrawingPropsWidget(GxWindow& window, DrawingPropsModel& model)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 1945, 65, nullptr), model_(model) {
    SetCloseCode(0);
    setSizeGripEnabled(true);
    setMinimumSize(400, 200);
    setWindowTitle(Text(u"DG_DRWPROPS"));
    // A reference into the settings, not a copy: the move and resize handlers below write to the
    // same fields.
    auto& place = Library().drawingPropsDialog;
    splitter_ = new QSplitter(this);
    tree_ = new QTreeWidget(splitter_);
    tree_->setObjectName(QStringLiteral("101"));
    tree_->setHeaderHidden(true);
    // The grid may still hold the columns of an earlier opening, so it is emptied before new ones
    // are added.
    CQvGridCtrl& grid = DrawingPropsGrid();
    grid.Clear();
    grid.RemoveAllColumns();
    // A stored name width counts only from 10 to 400, so 450 falls back to 200; a stored value
    // width of 0 becomes 300.
    const int w0 = place.columns[0], w1 = place.columns[1];
    grid.AddColumn(0, Text(u"DG_DPR_H_NAME").toStdU16String(), w0 >= 10 && w0 <= 400 ? w0 : 200, CQvGridColumn::kLeft,
                   false);
    grid.AddColumn(1, Text(u"DG_DPR_H_VALUE").toStdU16String(), w1 != 0 ? w1 : 300, CQvGridColumn::kOwnerDrawn, false);
    // Asks the model at each paint, so a changed value needs no more than a repaint.
    grid.onDrawCell = [this](QPainter& p, const QRect& inner, CQvGridCtrl&, CQvTRow* row, int) {
      const int id = static_cast<CDrawingPropRow*>(row)->Id();
      int left = inner.left();  // the value at the cell's left + 1
      if (DrawingPropsModel::Kind(id) == PropRowKind::kColor) {
        // A swatch of the colour before its value.
        const QRect swatch(left + 1, inner.top() + 2, 20, inner.height() - 4);
        p.fillRect(swatch, PropQc(model_.Color(id)));
        p.drawRect(swatch);
        // For a cell starting at 100 the swatch covers 101 to 120, and the text begins at 125.
        left = swatch.right() + 5;
      }
      p.drawText(QRect(left, inner.top(), inner.right() - left, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromStdU16String(model_.ValueText(id)));
    };
    // Clicks on a name do nothing; Enter in the grid opens the editor on the current cell.
    grid.onClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool& startEdit) {
      if (column == 1) startEdit = ValueClicked(*static_cast<CDrawingPropRow*>(row));
    };
    grid_ = grid.CreateWidget(splitter_);
    grid_->setObjectName(QStringLiteral("102"));
    splitter_->setChildrenCollapsible(false);
    QPushButton* ok = AddButton(kDrawingPropsOk, u"DG_OK");
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");
    connect(ok, &QPushButton::clicked, this, [this] { done(kDrawingPropsOk); });
    // Drops every link from the button to this dialog first, so that a click ends it through the
    // lambda below with code 0.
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
    // Connected before the first group is selected further down, because that selection is what
    // fills the grid.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (item) ShowGroup(item->data(0, Qt::UserRole).toInt());
    });
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int pos) { SplitMoved(pos); });

    resize(std::max(400, place.w), std::max(200, place.h));
    ApplySplit();
    // Stays 0, the first group, when no group has been shown yet, since no tree item carries the
    // number 0.
    int shown = 0;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
      if (tree_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == LastDrawingPropsGroup()) shown = i;
    tree_->setCurrentItem(tree_->topLevelItem(shown));
    tree_->setFocus();
    HideHelpWithoutHost({kDrawingPropsOk, 2});
  }

  ~DrawingPropsWidget() override {
    // The grid outlives the dialog: it lets go of the rows and of this dialog.
    CQvGridCtrl& grid = DrawingPropsGrid();
    grid.Clear();
    grid.onDrawCell = nullptr;
    grid.onClick = nullptr;
  }

  // Must run while the two columns are those of this dialog; DrawingPropsDialog calls it after the
  // run ends, whichever button ended it.
  void StoreWidths() const {
    CQvGridCtrl& grid = DrawingPropsGrid();
    if (grid.ColumnCount() < 2) return;
    Library().drawingPropsDialog.columns[0] = grid.GetColumn(0)->width;
    Library().drawingPropsDialog.columns[1] = grid.GetColumn(1)->width;
  }

 protected:
  // Places the dialog on its first show only. placed_ is set before the move so that moveEvent
  // records the final position.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Forces the layout now, so that ApplySplit works with the splitter's real width.
    layout()->activate();
    ApplySplit();
    auto& place = Library().drawingPropsDialog;
    // A negative coordinate means that no place is stored, and the dialog is centred on the
    // primary screen.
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
    // Moves that come before the first show would overwrite the stored position, so they are
    // ignored.
    if (!placed_) return;
    Library().drawingPropsDialog.x = x();
    Library().drawingPropsDialog.y = y();
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    Library().drawingPropsDialog.w = width();
    Library().drawingPropsDialog.h = height();
    // The tree keeps its stored width, and the grid takes up the whole change in size.
    ApplySplit();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Enter edits the grid's current cell; it never ends the dialog.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      CQvGridCtrl& grid = DrawingPropsGrid();
      if (grid.CurrentRow()) grid.EditCurrentCell();
      // Returns even without a current row, since QDialog would otherwise press its default
      // button.
      return;
    }
    if (e->key() == Qt::Key_F1) {
      OnHelp();
      return;
    }
    GxEngineDialog::keyPressEvent(e);
  }

 private:
  // The stored width is that of the tree: 200 in a splitter of 700 with a handle of 5 leaves 495
  // for the grid. The lower bound of 1 covers a splitter narrower than the tree.
  void ApplySplit() {
    const int fw = Library().drawingPropsNameWidth;
    splitter_->setSizes({fw, std::max(1, splitter_->width() - fw - splitter_->handleWidth())});
  }
  void SplitMoved(int pos) {
    // Too narrow a tree, or one that leaves the grid less than 200 pixels, keeps
    // the old split.
    if (pos > 30 && pos < Library().drawingPropsDialog.w - 200) Library().drawingPropsNameWidth = pos;
    // Runs for a refused position too, which puts the handle back. With a dialog width of 800,
    // positions 31 to 599 are accepted. setSizes does not emit splitterMoved, so this does not
    // call itself again.
    ApplySplit();
  }

  // Also remembers the group, so that the next opening starts with it.
  void ShowGroup(int group) {
    LastDrawingPropsGroup() = group;
    CQvGridCtrl& grid = DrawingPropsGrid();
    grid.Clear();
    for (int id : DrawingPropsModel::RowsOf(group)) grid.AddRow(std::make_unique<CDrawingPropRow>(id, model_));
    grid.Refill();
    if (CQvTRow* first = grid.GetRow(0)) {
      grid.SetCurrentColumn(0);
      grid.SelectRow(first);
    }
  }

  // A click on a value: true when its editor is to open; yes/no values flip and
  // colours are chosen in the system's colour dialog.
  bool ValueClicked(const CDrawingPropRow& row) {
    const int id = row.Id();
    switch (DrawingPropsModel::Kind(id)) {
      case PropRowKind::kText:
      case PropRowKind::kCopyOnly: return true;
      case PropRowKind::kYesNo: model_.Flip(id); break;
      case PropRowKind::kColor: {
        QColorDialog d(PropQc(model_.Color(id)), this);
        d.setObjectName(QStringLiteral("system-color"));
        if (d.exec() == QDialog::Accepted) {
          const QColor c = d.selectedColor();
          // Packs red into the lowest byte, the reverse of PropQc.
          model_.SetColor(id, static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16)));
        }
        break;
      }
      default: break;
    }
    // Reached by the kinds without an editor; the cell is painted from the model, so this brings
    // up the new value.
    DrawingPropsGrid().Repaint();
    return false;
  }

  DrawingPropsModel& model_;
  // Qt's parent chain owns these widgets, so the destructor does not delete them.
  QSplitter* splitter_;
  QTreeWidget* tree_;
  QWidget* grid_;
  // False until the first show; until then moveEvent stores nothing.
  bool placed_ = false;
};

}  // namespace

// Created on first use and never deleted, so the reference stays valid for the rest of the
// process.
CQvGridCtrl& DrawingPropsGrid() {
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

bool DrawingPropsDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  if (!drawing || !gx::WidgetsAvailableFor("drawing properties")) return false;
  // Declared outside the dialog's block: the rows refer to the model until the dialog's destructor
  // clears the grid.
  DrawingPropsModel model(*drawing, window);
  // Made before the dialog can change anything, while the drawing is still in its opening state.
  DrawingPropsStep step(*drawing);
  int code = 0;
  {
    DrawingPropsWidget dialog(window, model);
    code = dialog.Run();
    dialog.StoreWidths();
  }
  if (code == kDrawingPropsOk) model.ApplyLimits();
  // Runs after Cancel too, because edits other than the limits are already in place by then. It
  // follows ApplyLimits so that the new limits are there as well.
  step.Record();
  window.Redraw();
  window.TakeFocus();
  return code == kDrawingPropsOk;
}

}  // namespace gx::dlg
