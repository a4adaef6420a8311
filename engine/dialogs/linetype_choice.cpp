#include "engine/dialogs/linetype_choice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_memory.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/line.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kLinetypeChoiceHelpTopic = 12;

int CompareCodeUnits(const std::u16string& a, const std::u16string& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The preview: one line in a drawing of its own, drawn with a copy of the linetype
// under the selection, eight patterns long.
class LinetypeChoicePreview {
 public:
  explicit LinetypeChoicePreview(PreviewFrame* frame) : frame_(frame) {
    scratch_.InitNew();
    line_ = static_cast<GxDbLine*>(scratch_.ModelSpace()->AppendEntity(GxDbLine::New(scratch_.ModelSpace())));
    frame_->Show(scratch_.ModelSpace());
  }
  void Show(const GxDbLinetype* linetype) {
    if (!line_ || !linetype) return;
    if (!copy_) copy_ = scratch_.Linetypes().Add(u"Preview", linetype->Definition(), u"");
    if (copy_) {
      copy_->CopyFrom(*linetype);
      line_->SetLinetype(copy_);
    }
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

}  // namespace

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

int CompareLinetypeRows(const GxDbLinetype& a, const GxDbLinetype& b, int column, bool ascending) {
  const int r = column == 1 ? CompareCodeUnits(a.Description(), b.Description()) : CompareCodeUnits(a.Name(), b.Name());
  return ascending ? r : -r;
}

bool DlgSelectLinetype(QWidget* owner, GxWindow* view, GxDbLinetype*& linetype) {
  GxDrawing* drawing = view ? view->GetDrawing() : nullptr;
  if (!drawing || !gx::WidgetsAvailableFor("linetype choice")) return false;
  drawing->CountUsage();
  std::vector<GxDbLinetype*> rows = LinetypeCandidates(*drawing);
  int sortColumn = 0;
  bool ascending = true;
  GxDbLinetype* chosen = linetype;

  GxEngineDialog dialog(owner, 1926, kLinetypeChoiceHelpTopic, &PlaceOf(1926));
  dialog.SetCloseCode(16);
  dialog.SetOkCode(901);
  dialog.setWindowTitle(Text(u"DG_SELLTYPE"));
  auto* grid = new QTableWidget(0, 2, &dialog);
  grid->setObjectName(QStringLiteral("102"));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->setHorizontalHeaderLabels({Text(u"DG_SLT_H_NAME"), Text(u"DG_SLT_H_DESCR")});
  grid->setColumnWidth(0, 150);
  grid->setColumnWidth(1, 350);
  RecallDialogSize(&dialog, grid, 1926, false);
  grid->horizontalHeader()->setSortIndicatorShown(true);
  bool filling = false;
  auto fill = [&] {
    filling = true;
    std::stable_sort(rows.begin(), rows.end(), [&](const GxDbLinetype* a, const GxDbLinetype* b) {
      return CompareLinetypeRows(*a, *b, sortColumn, ascending) < 0;
    });
    grid->setRowCount(0);
    grid->clearSelection();
    for (GxDbLinetype* lt : rows) {
      const int r = grid->rowCount();
      grid->insertRow(r);
      grid->setItem(r, 0, new QTableWidgetItem(QString::fromStdU16String(lt->Name())));
      grid->setItem(r, 1, new QTableWidgetItem(QString::fromStdU16String(lt->Description())));
      if (lt == chosen) grid->selectRow(r);
    }
    grid->horizontalHeader()->setSortIndicator(sortColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    filling = false;
  };
  fill();
  QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, &dialog, [&](int column) {
    ascending = column == sortColumn ? !ascending : true;
    sortColumn = column;
    fill();
  });
  auto* frame = new PreviewFrame(&dialog, 0.95);
  frame->setObjectName(QStringLiteral("103"));
  frame->setMinimumSize(100, 50);
  LinetypeChoicePreview preview(frame);
  preview.Show(chosen);
  // A click chooses; moving with the keyboard only previews.
  QObject::connect(grid, &QTableWidget::cellClicked, &dialog, [&](int row, int) {
    if (!filling && row >= 0 && row < static_cast<int>(rows.size())) chosen = rows[static_cast<std::size_t>(row)];
  });
  QObject::connect(grid, &QTableWidget::currentCellChanged, &dialog, [&](int row, int) {
    if (!filling && row >= 0 && row < static_cast<int>(rows.size())) preview.Show(rows[static_cast<std::size_t>(row)]);
  });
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
  layout->addWidget(grid);
  layout->addWidget(frame);
  layout->addLayout(row);
  dialog.HideHelpWithoutHost({901, 2});
  const int code = dialog.Run();
  KeepDialogSize(&dialog, grid, 1926, false);
  if (code != 901) return false;
  linetype = chosen;
  return true;
}

}  // namespace gx::dlg
