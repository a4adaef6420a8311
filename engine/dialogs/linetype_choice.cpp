/*
 * Lets the user pick one of a drawing's linetypes in a modal dialog with a sortable list and a
 * preview. DlgSelectLinetype turns the candidates into grid rows that refer to the drawing's own
 * linetypes, and the grid's callbacks pass the current row on to the preview or to the choice. The
 * grid outlives the dialog, so its rows and callbacks have to be released at the end of every run.
 * The caller's pointer is written only after OK, while size and column widths are remembered
 * either way.
 */
#include "engine/dialogs/linetype_choice.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_memory.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/line.h"
#include "engine/view/grid_list.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kLinetypeChoiceHelpTopic = 12;

// Plain code unit order without regard to language or case: 'B' (66) comes before 'd' (100), so
// "Border" precedes "dashed".
int CompareCodeUnits(const std::u16string& a, const std::u16string& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The preview: one line in a drawing of its own, drawn with a copy of the linetype
// under the selection, eight patterns long.
class LinetypeChoicePreview {
 public:
  // The frame is borrowed, not owned. The line is added once and reshaped by each Show, so the
  // scratch drawing does not grow.
  explicit LinetypeChoicePreview(PreviewFrame* frame) : frame_(frame) {
    scratch_.InitNew();
    line_ = static_cast<GxDbLine*>(scratch_.ModelSpace()->AppendEntity(GxDbLine::New(scratch_.ModelSpace())));
    frame_->Show(scratch_.ModelSpace());
  }
  // Null leaves the last picture standing. The copy is made at the first call and overwritten
  // afterwards, so the line uses a linetype of its own drawing and the user's drawing is not
  // touched.
  void Show(const GxDbLinetype* linetype) {
    if (!line_ || !linetype) return;
    if (!copy_) copy_ = scratch_.Linetypes().Add(u"Preview", linetype->Definition(), u"");
    if (copy_) {
      copy_->CopyFrom(*linetype);
      line_->SetLinetype(copy_);
    }
    // A pattern of length 2 at scale 1 gives a line of 16. A linetype without a pattern gives 0,
    // and the line then gets length 1 so that it does not shrink to a point.
    const double length = 8 * linetype->patternLength * linetype->scale;
    line_->x1 = line_->y1 = line_->y2 = 0;
    line_->x2 = length != 0 ? length : 1;
    line_->MarkChanged();
    frame_->Refit();
  }
  const GxDbLine* Line() const { return line_; }

 private:
  PreviewFrame* frame_;
  GxDrawing scratch_;
  GxDbLine* line_ = nullptr;
  GxDbLinetype* copy_ = nullptr;
};

// One linetype of the list; no cell is edited.
class CSltRow : public CQvTRow {
 public:
  explicit CSltRow(GxDbLinetype& linetype) : linetype_(linetype) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    return columnId == 1 ? linetype_.Description() : linetype_.Name();
  }
  void SetText(CQvGridCtrl&, int, const std::u16string&) override {}
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override;
  GxDbLinetype& Linetype() const { return linetype_; }

 private:
  GxDbLinetype& linetype_;
};

// The grid lets go of the rows and of the dialog's callbacks when the dialog ends.
struct SltGridRelease {
  CQvGridCtrl& grid;
  ~SltGridRelease() {
    grid.Clear();
    grid.onClick = nullptr;
    grid.onSelChange = nullptr;
    grid.onEnter = nullptr;
  }
};

}  // namespace

// Created at the first call and never destroyed, so it plays no part in the order of teardown at
// exit.
CQvGridCtrl& LinetypeChoiceGrid() {
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

std::vector<GxDbLinetype*> LinetypeCandidates(GxDrawing& drawing) {
  std::vector<GxDbLinetype*> out;
  GxDbLinetypeTable& table = drawing.Linetypes();
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r)) {
    // Flag bit 1 marks ByBlock and ByLayer, which are no linetypes of their own.
    if ((r->flags & kRecDeleted) || (r->flags & 2u)) continue;
    out.push_back(static_cast<GxDbLinetype*>(r));
  }
  return out;
}

// Negating is enough for descending order, because the comparison gives only -1, 0 or 1. Any
// column other than 1 compares names.
int CompareLinetypeRows(const GxDbLinetype& a, const GxDbLinetype& b, int column, bool ascending) {
  const int r = column == 1 ? CompareCodeUnits(a.Description(), b.Description()) : CompareCodeUnits(a.Name(), b.Name());
  return ascending ? r : -r;
}

namespace {
// The cast relies on this grid holding CSltRow rows and no others.
int CSltRow::Compare(const CQvTRow& other, int columnId, bool ascending) const {
  return CompareLinetypeRows(linetype_, static_cast<const CSltRow&>(other).linetype_, columnId, ascending);
}
}  // namespace

bool DlgSelectLinetype(QWidget* owner, GxWindow* view, GxDbLinetype*& linetype) {
  GxDrawing* drawing = view ? view->GetDrawing() : nullptr;
  // Without a view, a drawing or widgets the answer is the same as for Cancel, and the argument
  // keeps its value.
  if (!drawing || !gx::WidgetsAvailableFor("linetype choice")) return false;
  drawing->CountUsage();
  std::vector<GxDbLinetype*> rows = LinetypeCandidates(*drawing);
  // Starts with the given linetype, so OK without a click returns it, even one the list leaves
  // out, such as ByLayer.
  GxDbLinetype* chosen = linetype;

  GxEngineDialog dialog(owner, 1926, kLinetypeChoiceHelpTopic, &PlaceOf(1926));
  // Closing the window ends with a code other than 901 and so counts as a cancel.
  dialog.SetCloseCode(16);
  dialog.SetOkCode(901);
  dialog.setWindowTitle(Text(u"DG_SELLTYPE"));
  // The grid list of the drawing's linetypes, sorted by name; the widths are kept
  // while the library stays loaded.
  CQvGridCtrl& grid = LinetypeChoiceGrid();
  // Declared after the dialog and therefore destroyed before it, so the grid is emptied while its
  // window still exists.
  SltGridRelease release{grid};
  // The shared grid still has the columns of the previous opening; without removing them they
  // would be added twice.
  grid.Clear();
  grid.RemoveAllColumns();
  DialogSizeMemory& memory = SizeMemoryOf(1926);
  // A width that is missing or 0 falls back to the default, which is the case at the first
  // opening.
  auto width = [&](int c, int fallback) {
    return c < static_cast<int>(memory.columns.size()) && memory.columns[static_cast<std::size_t>(c)] > 0
               ? memory.columns[static_cast<std::size_t>(c)]
               : fallback;
  };
  grid.AddColumn(0, Text(u"DG_SLT_H_NAME").toStdU16String(), width(0, 150), CQvGridColumn::kLeft, true);
  grid.AddColumn(1, Text(u"DG_SLT_H_DESCR").toStdU16String(), width(1, 350), CQvGridColumn::kLeft, true);
  // Stays null when the given linetype is not among the candidates; no row is selected then.
  CSltRow* given = nullptr;
  for (GxDbLinetype* lt : rows) {
    auto row = std::make_unique<CSltRow>(*lt);
    // The pointer is taken before the row is moved into the grid and stays valid, since the move
    // hands over ownership and not the object.
    if (lt == chosen) given = row.get();
    grid.AddRow(std::move(row));
  }
  grid.SetSortColumn(0);
  grid.Refill();
  QWidget* gridWindow = grid.CreateWidget(&dialog);
  gridWindow->setObjectName(QStringLiteral("102"));
  gridWindow->setMinimumSize(300, 150);
  RecallDialogSize(&dialog, nullptr, 1926, false);
  auto* frame = new PreviewFrame(&dialog, 0.95);
  frame->setObjectName(QStringLiteral("103"));
  frame->setMinimumSize(100, 50);
  LinetypeChoicePreview preview(frame);
  preview.Show(chosen);
  // A click chooses; moving with the keyboard only previews.
  grid.onClick = [&](CQvGridCtrl&, CQvTRow* row, int, bool&) { chosen = &static_cast<CSltRow*>(row)->Linetype(); };
  // The row can be null when nothing is selected; the preview then keeps its last picture.
  grid.onSelChange = [&](CQvGridCtrl&, CQvTRow* row) {
    if (row) preview.Show(&static_cast<CSltRow*>(row)->Linetype());
  };
  grid.onEnter = [](CQvGridCtrl&, CQvTRow*, int, bool&) {};  // no cell is edited
  if (given) {
    // Comes after the callbacks are set and the rows are filled, so that a selection change finds
    // both in place.
    grid.SelectRow(given);
    given->SetMarked(true);
  }
  QPushButton* ok = dialog.AddButton(901, u"DG_OK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(901); });
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  row->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(gridWindow, 1);
  layout->addWidget(frame);
  layout->addLayout(row);
  dialog.HideHelpWithoutHost({901, 2});
  const int code = dialog.Run();
  KeepDialogSize(&dialog, nullptr, 1926, false);
  // Read before the guard clears the grid and before the code is checked, so widths changed in a
  // cancelled dialog are kept as well.
  memory.columns.assign(static_cast<std::size_t>(grid.ColumnCount()), 0);
  for (int c = 0; c < grid.ColumnCount(); ++c) memory.columns[static_cast<std::size_t>(c)] = grid.GetColumn(c)->width;
  if (code != 901) return false;
  linetype = chosen;
  return true;
}

}  // namespace gx::dlg
