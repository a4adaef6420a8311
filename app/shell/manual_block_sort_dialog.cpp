#include "app/shell/manual_block_sort_dialog.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/camfiles/job_data.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"

namespace {
constexpr int kBlockSortTemplate = 635;
}  // namespace

CManualBlockSortDlg::CManualBlockSortDlg(TJobContext& context, QWidget* parent) : QDialog(parent), m_context(context) {
  setObjectName(QString::number(kBlockSortTemplate));
  auto* top = new QVBoxLayout(this);
  m_grid = new QGridLayout;
  top->addLayout(m_grid);
  auto* reset = new QPushButton("Reset");
  reset->setObjectName("1031");
  reset->setAutoDefault(false);
  top->addWidget(reset);
  connect(reset, &QPushButton::clicked, this, [this] { ResetOrder(); });
  BuildGrid();
}

void CManualBlockSortDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const DVBlockData& data = m_context.doc.m_jobData.m_blockData;
  // A new split or a newly read job starts over.
  if (data.m_nColumns != m_nColumns || data.m_seqBlocks.Length() != m_kept.Length()) BuildGrid();
}

void CManualBlockSortDlg::BuildGrid() {
  for (QPushButton* cell : m_cells) delete cell;
  m_cells.clear();
  m_clicked.clear();
  DVJobData& job = m_context.doc.m_jobData;
  m_kept = job.m_nBlockMode == 2 ? job.m_blockData.m_seqBlocks : DVBlockList();
  m_nColumns = job.m_blockData.m_nColumns > 0 ? job.m_blockData.m_nColumns : std::max(m_kept.Length(), 1);
  for (int i = 1; i <= m_kept.Length(); ++i) {
    auto* cell = new QPushButton(QString::number(i));
    cell->setObjectName(QString("cell%1").arg(i));
    cell->setAutoDefault(false);
    cell->setStyleSheet("background: green");
    // Row 1 of the grid is the bottom row.
    const int rows = (m_kept.Length() + m_nColumns - 1) / m_nColumns;
    m_grid->addWidget(cell, rows - (i - 1) / m_nColumns, (i - 1) % m_nColumns);
    connect(cell, &QPushButton::clicked, this, [this, i] { ClickBlock(i); });
    m_cells.push_back(cell);
  }
}

void CManualBlockSortDlg::ClickBlock(int block) {
  if (block < 1 || block > m_kept.Length()) return;
  const auto it = std::find(m_clicked.begin(), m_clicked.end(), block);
  if (it == m_clicked.end()) {
    m_clicked.push_back(block);
    m_cells[block - 1]->setStyleSheet("background: magenta");
  } else {
    m_clicked.erase(it);
    m_cells[block - 1]->setStyleSheet("background: green");
  }
  ApplyOrder();
}

void CManualBlockSortDlg::ApplyOrder() {
  const std::vector<int> order = ManualBlockOrder(m_kept.Length(), m_nColumns, m_clicked);
  DVBlockList& list = m_context.doc.m_jobData.m_blockData.m_seqBlocks;
  list.Clear();
  for (std::size_t place = 0; place < order.size(); ++place) {
    list.Append(m_kept(order[place]));
    m_cells[order[place] - 1]->setText(QString::number(place + 1));
  }
}

void CManualBlockSortDlg::ResetOrder() {
  m_clicked.clear();
  m_context.doc.m_jobData.m_blockData.m_seqBlocks = m_kept;
  for (std::size_t i = 0; i < m_cells.size(); ++i) {
    m_cells[i]->setStyleSheet("background: green");
    m_cells[i]->setText(QString::number(i + 1));
  }
}

void RegisterManualBlockSortDialog() {
  CDialogRegistry::Instance().Register(kBlockSortTemplate, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CManualBlockSortDlg(view->JobContext(), parent);
  });
}
