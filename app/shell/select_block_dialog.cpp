/*
 * Shows the job's blocks as a grid of buttons and turns the chosen cells into a selection on the
 * canvas. BuildGrid sizes the grid from the job, ToggleCell keeps m_chosen in step with the cell
 * colours, and ApplyBlockChoice walks m_chosen and selects the usable drills of each block. Labels
 * and selection both translate a cell through BlockPositionOfCell. Cells count from 0, block
 * positions from 1. The old selection is cleared through the parent view, so the factory accepts
 * only a CCorvaneView as parent.
 */
#include "app/shell/select_block_dialog.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/camfiles/job_data.h"
#include "app/editing/block_order.h"
#include "app/editing/canvas_drills.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {
constexpr int kSelectBlockTemplate = 543;
constexpr int kBlockBorderLayer = 20;
const char* const kCellNotChosen = "background: rgb(0, 255, 0)";
const char* const kCellChosen = "background: rgb(255, 0, 255)";
}  // namespace

CSelectBlockDlg::CSelectBlockDlg(TJobContext& context, QWidget* parent) : QDialog(parent), m_context(context) {
  setObjectName(QString::number(kSelectBlockTemplate));
  setWindowTitle(QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "选择块", "Select Block", "選擇塊")));
  auto* top = new QVBoxLayout(this);
  m_grid = new QGridLayout;
  top->addLayout(m_grid);
  auto button = [this, top](int id, const char* simplified, const char* english, const char* traditional) {
    auto* b = new QPushButton(QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional)));
    b->setObjectName(QString::number(id));
    // QDialog makes its push buttons auto-default, so without this the Enter key could press one
    // of them.
    b->setAutoDefault(false);
    top->addWidget(b);
    return b;
  };
  connect(button(1024, "应用", "Apply", "應用"), &QPushButton::clicked, this, [this] { ApplyBlockChoice(); });
  connect(button(1031, "重置", "Reset", "重置"), &QPushButton::clicked, this, [this] { ResetChoice(); });
  connect(button(2630, "根据当前选择确定块选择", "Select blocks of the selection", "根據當前選擇確定塊選擇"), &QPushButton::clicked, this,
          [this] { SelectWholeBlocks(); });
  BuildGrid();
}

void CSelectBlockDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const DVJobData& job = m_context.doc.m_jobData;
  // The operator's choices stay while the grid is the one shown.
  const bool blocks = job.m_nBlockMode == 2;
  // This must follow the same sizing rule as BuildGrid. If the two differed, the comparison below
  // would rebuild on every show and lose the choices.
  const int columns = blocks ? std::max(job.m_blockData.m_nColumns, 1) : 1;
  const int rows = blocks ? std::max(job.m_blockData.m_nRows, 1) : 1;
  // An unsplit job is rebuilt each time: a split job of one block is also 1 x 1, so sizes alone
  // would not reveal that its numbered cell is out of date.
  if (!blocks || columns != m_nColumns || rows != m_nRows) BuildGrid();
}

void CSelectBlockDlg::BuildGrid() {
  // takeAt gives up the layout item but leaves the button a child of the dialog. Deleting both at
  // once also keeps ToggleCell's lookup by name from finding an old cell.
  while (QLayoutItem* item = m_grid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  m_chosen.clear();
  const DVJobData& job = m_context.doc.m_jobData;
  // A job that is not split shows one cell.
  const bool blocks = job.m_nBlockMode == 2;
  m_nColumns = blocks ? std::max(job.m_blockData.m_nColumns, 1) : 1;
  m_nRows = blocks ? std::max(job.m_blockData.m_nRows, 1) : 1;
  const int order = m_context.app.Params().Settings.Info.CutOrder.Get();
  const int language = res::InterfaceLanguage();
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nColumns; ++c) {
      // Each cell names its block, so the operator knows which one a click chooses.
      auto* cell = new QPushButton;
      if (blocks) {
        const int position = BlockPositionOfCell(c, r, m_nColumns, m_nRows, order);
        cell->setText(QString::number(position));
        cell->setToolTip(QString::fromUtf8(platform::FormatC(
            res::SelectLangText(language, "块 %d（列 %d，行 %d）", "Block %d (column %d, row %d)", "塊 %d（列 %d，行 %d）"),
            position, c + 1, r + 1)));
      }
      cell->setObjectName(QString("cell%1_%2").arg(c).arg(r));
      cell->setAutoDefault(false);
      cell->setStyleSheet(kCellNotChosen);
      // Layout rows grow downwards while block rows grow upwards: with 3 rows, row 0 lands in
      // layout row 2, at the bottom.
      m_grid->addWidget(cell, m_nRows - 1 - r, c);
      connect(cell, &QPushButton::clicked, this, [this, c, r] { ToggleCell(c, r); });
    }
  }
}

void CSelectBlockDlg::ToggleCell(int column, int row) {
  const auto key = std::make_pair(column, row);
  // erase returns how many keys it removed. 0 means the cell was not chosen, so it becomes chosen;
  // 1 means this click has just unchosen it.
  const bool chosen = !m_chosen.erase(key);
  if (chosen) m_chosen.insert(key);
  if (auto* cell = findChild<QPushButton*>(QString("cell%1_%2").arg(column).arg(row)))
    cell->setStyleSheet(chosen ? kCellChosen : kCellNotChosen);
}

int CSelectBlockDlg::ApplyBlockChoice() {
  DVJobData& job = m_context.doc.m_jobData;
  // Leaving before the clear keeps the present selection when the job is not split.
  if (job.m_nBlockMode != 2) return 0;
  // The choice replaces what was selected or marked to cut before.
  if (auto* view = dynamic_cast<CCorvaneView*>(parentWidget())) view->Dispatch(ID_BTN_ALL_CLEAR);
  const int order = m_context.app.Params().Settings.Info.CutOrder.Get();
  CJobLock lock(m_context);
  GxEngineHandle shown = m_context.ShownBlock();
  int selected = 0;
  for (const auto& [column, row] : m_chosen) {
    const int position = BlockPositionOfCell(column, row, m_nColumns, m_nRows, order);
    // The grid can have more cells than the job has blocks: with 5 blocks in a 2 x 3 grid,
    // position 6 has no block and is skipped.
    if (position < 1 || position > job.m_blockData.m_seqBlocks.Length()) continue;
    const auto& block = job.m_blockData.m_seqBlocks(position);
    if (!block) continue;
    for (const Handle(GxEntity)& object : block->m_seqDrill) {
      // DownCast gives a null handle for an entity that is not a drill, so the null test has to
      // come first.
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (drill.IsNull() || !IsDrillUsable(*drill) || drill->m_nLayerId == kBlockBorderLayer) continue;
      if (gxBlockSelectEnt(shown, drill->m_hEntity, 1)) ++selected;
    }
  }
  if (GxEngineHandle window = m_context.Window()) gxWndRedraw(window);
  return selected;
}

int CSelectBlockDlg::SelectWholeBlocks() {
  int added = 0;
  {
    CJobLock lock(m_context);
    // The leading :: is needed, as the plain name would find this member function instead of the
    // free one.
    added = ::SelectWholeBlocks(m_context.doc.m_jobData, m_context.ShownBlock());
    if (GxEngineHandle window = m_context.Window()) gxWndRedraw(window);
  }
  return added;
}

void CSelectBlockDlg::ResetChoice() {
  // The panel's "select none" clears the processing marks and the canvas selection.
  if (auto* view = dynamic_cast<CCorvaneView*>(parentWidget())) view->Dispatch(ID_BTN_ALL_CLEAR);
  // Rebuilding empties m_chosen and makes every cell anew in the unchosen colour.
  BuildGrid();
}

void RegisterSelectBlockDialog() {
  CDialogRegistry::Instance().Register(kSelectBlockTemplate, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CSelectBlockDlg(view->JobContext(), parent);
  });
}
