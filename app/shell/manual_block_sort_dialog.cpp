#include "app/shell/manual_block_sort_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/camfiles/job_data.h"
#include "app/editing/block_grid_state.h"
#include "app/editing/editor.h"
#include "app/process/block_select_ctrl.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"

namespace {
constexpr int kBlockSortTemplate = 635;
constexpr int kBlockGridControl = 2122;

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
  // The block grid in numbering mode: each click builds the processing order, which
  // the grid hands back for the job.
  m_grid = new CBlockSelectCtrl(this);
  m_grid->setObjectName(QString::number(kBlockGridControl));
  m_grid->Grid().SetNumberingMode(true);
  m_grid->Grid().onOrderChanged = [this](const CBlockSelectGrid::BlockList& order) { ApplyOrder(order); };
  // A click is first checked against the job, which the main window's undo may have
  // changed since the grid's last click.
  m_grid->installEventFilter(this);
  top->addWidget(m_grid);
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
  FollowEditor();
}

void CManualBlockSortDlg::FollowEditor() {
  DVEditor* editor = m_context.pEditor;
  if (editor == m_pFollowed) return;
  m_pFollowed = editor;
  // An undo or redo made anywhere (the main window, the split windows) shows at once
  // in an open window; a hidden one catches up when it is shown.
  m_following = editor ? editor->FollowHistory([this] {
    if (isVisible()) FollowJob();
  })
                       : nullptr;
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
  FollowEditor();
  TakeKeptBlocks();
  const DVJobData& job = m_context.doc.m_jobData;
  if (job.m_nBlockMode != 2) {
    BuildGrid();
    return;
  }
  if (m_bBlockGrid && job.m_blockData.m_nColumns == m_nColumns && job.m_blockData.m_nRows == m_nRows &&
      !m_context.doc.m_bReadDone)
    return;
  // The kept order again: the grid's reset puts it into the job.
  m_context.doc.m_bReadDone = 0;
  BuildGrid();
}

void CManualBlockSortDlg::BuildGrid() {
  const DVJobData& job = m_context.doc.m_jobData;
  m_bBlockGrid = job.m_nBlockMode == 2;
  m_nColumns = m_bBlockGrid ? std::clamp(job.m_blockData.m_nColumns, 1, CBlockSelectGrid::kMaxCells) : 1;
  m_nRows = m_bBlockGrid ? std::clamp(job.m_blockData.m_nRows, 1, CBlockSelectGrid::kMaxCells) : 1;
  // Row 0 at the bottom, column 0 at the left; every cell green, nothing chosen yet.
  m_grid->SetGrid(m_nColumns, m_nRows, 1.0, 1.0);
  for (int c = 0; c < CBlockSelectGrid::kMaxCells; ++c)
    for (int r = 0; r < CBlockSelectGrid::kMaxCells; ++r) m_grid->Grid().SetCellColour(c, r, grid_colour::kLeftOut);
  // A job not split has no blocks for the grid to order.
  CBlockSelectGrid::BlockList full;
  if (m_bBlockGrid)
    for (const auto& block : m_kept) full.push_back(block);
  m_bRebuilding = true;
  m_grid->Grid().ResetBlockLists(full, job.m_blockData.m_nColumns, job.m_blockData.m_nRows);
  m_bRebuilding = false;
  m_grid->update();
  if (!m_bFollowing) NoteStep();
}

void CManualBlockSortDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Back to the window after an edit elsewhere (the split windows undo too): it shows
  // the job as the edit left it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FollowJob();
}

bool CManualBlockSortDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_grid && event->type() == QEvent::MouseButtonRelease) FollowJob();
  return QDialog::eventFilter(watched, event);
}

void CManualBlockSortDlg::NoteStep() {
  m_nStep = m_context.pEditor ? m_context.pEditor->TopSerial() : 0;
  m_chosenAt[m_nStep] = m_grid->Grid().Chosen();
}

void CManualBlockSortDlg::FollowJob() {
  DVEditor* editor = m_context.pEditor;
  if (!editor || editor->TopSerial() == m_nStep) return;
  // The clicks still in effect are those of the newest of the grid's steps left on the
  // undo stack; the blocks are the job's own, so a block undo took out stays out.
  CBlockSelectGrid::BlockList chosen;
  const auto& stack = editor->UndoStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (const auto found = m_chosenAt.find((*it)->nSerial); found != m_chosenAt.end()) {
      chosen = found->second;
      break;
    }
  }
  TakeKeptBlocks();
  m_bFollowing = true;
  BuildGrid();
  m_bFollowing = false;
  m_grid->Grid().RestoreChosen(chosen);
  m_grid->update();
  m_nStep = editor->TopSerial();
}

void CManualBlockSortDlg::ApplyOrder(const CBlockSelectGrid::BlockList& order) {
  if (!m_bBlockGrid || m_bFollowing) return;
  DVBlockData& data = m_context.doc.m_jobData.m_blockData;
  TBlockGridState before = TBlockGridState::Of(data);
  DVBlockList& list = data.m_seqBlocks;
  list.Clear();
  for (const auto& block : order) list.Append(block);
  // Each click is one step: undo gives the order of before it back. The grid's own
  // reset while it is rebuilt is recorded, if at all, by whoever rebuilt it.
  if (!m_bRebuilding && m_context.pEditor) {
    m_context.pEditor->RecordBlockOrder(std::move(before), TBlockGridState::Of(data));
    NoteStep();
  }
}

void CManualBlockSortDlg::ResetOrder() {
  // The panel's "select none" clears the processing marks and the canvas selection.
  if (auto* view = dynamic_cast<CCorvaneView*>(parentWidget())) view->Dispatch(ID_BTN_ALL_CLEAR);
  TakeKeptBlocks();
  // The kept order again: the grid's reset puts it into the job.
  m_context.doc.m_bReadDone = 0;
  DVBlockData& data = m_context.doc.m_jobData.m_blockData;
  TBlockGridState before = TBlockGridState::Of(data);
  BuildGrid();
  // The kept order back is a step of its own too.
  if (m_context.pEditor && m_context.doc.m_jobData.m_nBlockMode == 2)
    m_context.pEditor->RecordBlockOrder(std::move(before), TBlockGridState::Of(data));
  NoteStep();
}

void RegisterManualBlockSortDialog() {
  CDialogRegistry::Instance().Register(kBlockSortTemplate, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CManualBlockSortDlg(view->JobContext(), parent);
  });
}
