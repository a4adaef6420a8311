#include "app/shell/delete_locate_module_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "app/camfiles/job_data.h"
#include "app/editing/locate_module_edit.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"

CDeleteLocateModuleDlg::CDeleteLocateModuleDlg(TJobContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
  setObjectName(QString::number(IDD_DELETE_LOCATE_MODULE));
  auto* top = new QVBoxLayout(this);
  m_list = new QTableWidget(0, 3);
  m_list->setObjectName("list");
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->horizontalHeader()->setStretchLastSection(true);
  top->addWidget(m_list);
  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  auto* remove = new QPushButton("Delete");
  remove->setObjectName("1");
  remove->setAutoDefault(false);
  auto* cancel = new QPushButton("Cancel");
  cancel->setObjectName("2");
  buttons->addWidget(remove);
  buttons->addWidget(cancel);
  connect(remove, &QPushButton::clicked, this, [this] { DeleteSelectedModules(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FillModuleList();
}

void CDeleteLocateModuleDlg::FillModuleList() {
  const auto& modules = m_context.doc.m_jobData.m_blockData.m_seqLocateModules;
  m_list->setRowCount(0);
  int row = 0;
  for (const auto& module : modules) {
    if (!module) continue;
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    m_list->setItem(row, 1, new QTableWidgetItem(QString::number(module->nNumber)));
    // The swatch: the module's palette colour.
    int r = 0, g = 0, b = 0;
    gxColorGetPalette(module->nColor, &r, &g, &b);
    auto* swatch = new QTableWidgetItem;
    swatch->setBackground(QColor(r, g, b));
    m_list->setItem(row, 2, swatch);
    ++row;
  }
}

void CDeleteLocateModuleDlg::DeleteSelectedModules() {
  std::set<int> rows;
  for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) rows.insert(index.row());
  for (int row : rows) {
    QTableWidgetItem* item = m_list->item(row, 1);
    if (!item) continue;
    CJobLock lock(m_context);
    const int position = DeleteLocateModule(m_context.doc.m_jobData, m_context.app.LayerTable(), m_context.Window(),
                                            item->text().toInt());
    // The module's marks go from the locator's table at the same position.
    if (position > 0 && m_context.pLocator) m_context.pLocator->RemoveLocateModuleAt(position);
  }
  FillModuleList();
}

void RegisterDeleteLocateModuleDialog() {
  CDialogRegistry::Instance().Register(IDD_DELETE_LOCATE_MODULE, [](QWidget* parent) -> QWidget* {
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CDeleteLocateModuleDlg(view->JobContext(), parent);
  });
}
