#include "app/shell/manual_block_sort_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/camfiles/job_data.h"
#include "app/editing/block_grid_state.h"
#include "app/editing/editor.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"

namespace {
constexpr int kBlockSortTemplate = 635;
const char* const kNotChosen = "background: rgb(0, 255, 0)";
const char* const kChosen = "background: rgb(255, 0, 255)";

bool SameBlocks(const DVBlockList& a, const DVBlockList& b) {
  if (a.Length() != b.Length()) return false;
  for (const auto& block : b) {
    bool found = false;
    for (const auto& kept : a) found = found || kept.get() == block.get();
    if (!found) return false;
  }
  return true;
}
}  // namespace

CManualBlockSortDlg::CManualBlockSortDlg(TJobContext& context, QWidget* parent) : QDialog(parent), m_context(context) {
  setObjectName(QString::number(kBlockSortTemplate));
  setWindowTitle(QString::fromUtf8(
      res::SelectLangText(res::InterfaceLanguage(), "手动块排序", "Manual block sort", "手動塊排序")));
  auto* top = new QVBoxLayout(this);
  m_grid = new QGridLayout;
  m_grid->setSpacing(1);
  top->addLayout(m_grid);
  auto* reset = new QPushButton(
      QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "重置", "Reset", "重置")));
  reset->setObjectName("1031");
  reset->setAutoDefault(false);
  top->addWidget(reset);
  connect(reset, &QPushButton::clicked, this, [this] { ResetOrder(); });
  auto* notes = new QLabel(QString::fromUtf8(res::SelectLangText(
      res::InterfaceLanguage(),
      "注意事项：\n"
      "1、导入的cvn文件不可手动排序；\n"
      "2、顺序回到手动排序前点重置即可；\n"
      "3、应用手动块排序的前提分块时切割顺序是默认；\n"
      "4、重新分块后需要关闭窗口重新打开或者重置；\n"
      "5、紫色孔为手动排序块，绿色自动按弓字形排序。",
      "Notes:\n"
      "1. A loaded cvn file cannot be sorted by hand;\n"
      "2. Reset brings back the order before the hand sort;\n"
      "3. The hand block sort needs the default cutting order when the job is split;\n"
      "4. After a new split, close and reopen the window or reset;\n"
      "5. Purple blocks are sorted by hand, green ones automatically in a zigzag.",
      "注意事項：\n"
      "1、匯入的cvn檔案不可手動排序；\n"
      "2、順序回到手動排序前點重置即可；\n"
      "3、應用手動塊排序的前提分塊時切割順序是預設；\n"
      "4、重新分塊後需要關閉視窗重新開啟或者重置；\n"
      "5、紫色孔為手動排序塊，綠色自動按弓字形排序。")));
  notes->setObjectName("notes");
  top->addWidget(notes);
  TakeKeptBlocks();
  BuildGrid();
}

void CManualBlockSortDlg::TakeKeptBlocks() {
  CCorvaneDoc& doc = m_context.doc;
  const DVBlockList& job = doc.m_jobData.m_blockData.m_seqBlocks;
  if (doc.m_jobData.m_nBlockMode == 2 && !SameBlocks(doc.m_blockSnapshot, job)) {
    // Blocks made since the list was kept: sorting from it would put the old
    // blocks back into the job.
    doc.m_blockSnapshot = job;
    doc.m_bReadDone = 1;
  }
  m_kept = doc.m_blockSnapshot;
}

void CManualBlockSortDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  TakeKeptBlocks();
  const DVJobData& job = m_context.doc.m_jobData;
  if (job.m_nBlockMode != 2) {
    BuildGrid();
    return;
  }
  if (m_bBlockGrid && job.m_blockData.m_nColumns == m_nColumns && job.m_blockData.m_nRows == m_nRows &&
      !m_context.doc.m_bReadDone)
    return;
  m_context.doc.m_bReadDone = 0;
  ResetToKeptOrder();
  BuildGrid();
}

void CManualBlockSortDlg::BuildGrid() {
  for (QPushButton* cell : m_cells) delete cell;
  m_cells.clear();
  m_clicked.clear();
  const DVJobData& job = m_context.doc.m_jobData;
  m_bBlockGrid = job.m_nBlockMode == 2;
  m_nColumns = m_bBlockGrid ? std::max(job.m_blockData.m_nColumns, 1) : 1;
  m_nRows = m_bBlockGrid ? std::max(job.m_blockData.m_nRows, 1) : 1;
  // One cell per grid place, row 0 at the bottom; the cell of kept position
  // row x columns + column + 1.
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nColumns; ++c) {
      const int position = r * m_nColumns + c + 1;
      auto* cell = new QPushButton;
      cell->setObjectName(QString("cell%1_%2").arg(c).arg(r));
      cell->setAutoDefault(false);
      cell->setStyleSheet(kNotChosen);
      m_grid->addWidget(cell, m_nRows - 1 - r, c);
      if (m_bBlockGrid && position <= m_kept.Length()) {
        cell->setText(QString::number(position));
        connect(cell, &QPushButton::clicked, this, [this, position] { ClickBlock(position); });
      }
      m_cells.push_back(cell);
    }
  }
}

void CManualBlockSortDlg::ClickBlock(int block) {
  // A cell beyond the kept list, or a job not split, has no block to move.
  if (!m_bBlockGrid || block < 1 || block > m_kept.Length() || block > static_cast<int>(m_cells.size())) return;
  const auto it = std::find(m_clicked.begin(), m_clicked.end(), block);
  if (it == m_clicked.end()) {
    m_clicked.push_back(block);
    m_cells[block - 1]->setStyleSheet(kChosen);
  } else {
    m_clicked.erase(it);
    m_cells[block - 1]->setStyleSheet(kNotChosen);
  }
  ApplyOrder();
}

void CManualBlockSortDlg::ApplyOrder() {
  const std::vector<int> order = ManualBlockOrder(m_kept.Length(), m_nColumns, m_clicked);
  DVBlockData& data = m_context.doc.m_jobData.m_blockData;
  TBlockGridState before = TBlockGridState::Of(data);
  DVBlockList& list = data.m_seqBlocks;
  list.Clear();
  for (std::size_t place = 0; place < order.size(); ++place) {
    list.Append(m_kept(order[place]));
    if (order[place] <= static_cast<int>(m_cells.size()))
      m_cells[order[place] - 1]->setText(QString::number(place + 1));
  }
  // Each click is one step: undo gives the order of before it back.
  if (m_context.pEditor) m_context.pEditor->RecordBlockOrder(std::move(before), TBlockGridState::Of(data));
}

void CManualBlockSortDlg::ResetToKeptOrder() {
  m_clicked.clear();
  if (m_context.doc.m_jobData.m_nBlockMode == 2) m_context.doc.m_jobData.m_blockData.m_seqBlocks = m_kept;
}

void CManualBlockSortDlg::ResetOrder() {
  // The panel's "select none" clears the processing marks and the canvas selection.
  if (auto* view = dynamic_cast<CCorvaneView*>(parentWidget())) view->Dispatch(ID_BTN_ALL_CLEAR);
  TakeKeptBlocks();
  m_context.doc.m_bReadDone = 0;
  DVBlockData& data = m_context.doc.m_jobData.m_blockData;
  TBlockGridState before = TBlockGridState::Of(data);
  ResetToKeptOrder();
  // The kept order back is a step of its own too.
  if (m_context.pEditor && m_context.doc.m_jobData.m_nBlockMode == 2)
    m_context.pEditor->RecordBlockOrder(std::move(before), TBlockGridState::Of(data));
  BuildGrid();
}

void RegisterManualBlockSortDialog() {
  CDialogRegistry::Instance().Register(kBlockSortTemplate, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CManualBlockSortDlg(view->JobContext(), parent);
  });
}
