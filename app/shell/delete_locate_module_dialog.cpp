/*
 * Lists the job's locate modules with their numbers and colours and deletes the selected ones.
 * FillModuleList rebuilds the table from the document's module sequence, and DeleteSelectedModules
 * reads the module numbers back from the table's second column, so that cell text is the link
 * between the two. One press changes the job and the mark locator together, records an undo step
 * and then refills the table. The dialog holds only a reference to the job context, which must
 * outlive it.
 */
#include "app/shell/delete_locate_module_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/camfiles/job_data.h"
#include "app/editing/locate_module_edit.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/job_context.h"
#include "app/shell/job_selection.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"

CDeleteLocateModuleDlg::CDeleteLocateModuleDlg(TJobContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
  const int language = res::InterfaceLanguage();
  // The language is read once at construction, so a later switch does not change the texts of an
  // open dialog.
  auto text = [language](const char* simplified, const char* english, const char* traditional) {
    return QString::fromUtf8(res::SelectLangText(language, simplified, english, traditional));
  };
  setObjectName(QString::number(IDD_DELETE_LOCATE_MODULE));
  setWindowTitle(text("删除定位模块", "Delete Locate Module", "刪除定位模組"));
  auto* top = new QVBoxLayout(this);
  auto* label = new QLabel(text("定位模块列表(编号为1的块表示全局块，编号大于1表示局部块)：",
                                "Locate modules (number 1 is the global module, numbers above 1 are local modules):",
                                "定位模組列表(編號為1的模組表示全域模組，編號大於1表示局部模組)："));
  label->setObjectName("label");
  top->addWidget(label);
  m_list = new QTableWidget(0, 3);
  m_list->setObjectName("list");
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->verticalHeader()->hide();
  m_list->setHorizontalHeaderLabels(
      {text("序号", "No.", "序號"), text("模块编号", "Module No.", "模組編號"), text("模块颜色", "Module Color", "模組顏色")});
  label->setBuddy(m_list);
  top->addWidget(m_list);
  // The first column a fifth of the list, the other two share the rest.
  const int width = m_list->viewport()->width() > 0 ? m_list->viewport()->width() : 300;
  // With a width of 300 the first column gets 295 / 5 = 59 and the second (300 - 59 - 5) / 2 =
  // 118; the stretched last column takes the remaining 123.
  const int first = (width - 5) / 5;
  m_list->setColumnWidth(0, first);
  m_list->setColumnWidth(1, (width - first - 5) / 2);
  m_list->horizontalHeader()->setStretchLastSection(true);
  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  auto* remove = new QPushButton(text("删除", "Delete", "刪除"));
  remove->setObjectName("1");
  remove->setAutoDefault(false);
  auto* cancel = new QPushButton(text("取消", "Cancel", "取消"));
  cancel->setObjectName("2");
  buttons->addWidget(remove);
  buttons->addWidget(cancel);
  connect(remove, &QPushButton::clicked, this, [this] { DeleteSelectedModules(); });
  // Closes the window only; modules already deleted stay deleted.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FillModuleList();
}

void CDeleteLocateModuleDlg::FillModuleList() {
  const auto& modules = m_context.doc.m_jobData.m_blockData.m_seqLocateModules;
  m_list->setRowCount(0);
  int row = 0;
  for (const auto& module : modules) {
    // Empty entries are skipped without advancing the row, so the list has no gaps and a row index
    // need not equal the module's position in the sequence.
    if (!module) continue;
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    // DeleteSelectedModules converts this text back to an integer, so it must stay the bare module
    // number.
    m_list->setItem(row, 1, new QTableWidgetItem(QString::number(module->nNumber)));
    // The swatch: the module's palette colour.
    int r = 0, g = 0, b = 0;
    gxColorGetPalette(module->nColor, &r, &g, &b);
    // A rectangle of the colour framed in black, half the first column wide.
    QPixmap picture(std::max(m_list->columnWidth(0) / 2, 4), 10);
    picture.fill(QColor(r, g, b));
    QPainter frame(&picture);
    frame.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, so without the
    // -1 they would fall outside the picture.
    frame.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    // The painter has to release the pixmap before the icon takes its copy of it.
    frame.end();
    auto* swatch = new QTableWidgetItem;
    swatch->setIcon(QIcon(picture));
    // Keeps the colour readable from the item without looking into the icon's pixels.
    swatch->setData(Qt::UserRole, QColor(r, g, b));
    m_list->setItem(row, 2, swatch);
    ++row;
  }
}

void CDeleteLocateModuleDlg::DeleteSelectedModules() {
  // The set puts the rows in ascending order, whatever order they were selected in.
  std::set<int> rows;
  for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) rows.insert(index.row());
  // One press deletes its modules in one undo step.
  TLocateModuleState before = LocateModuleStateOf(m_context);
  for (int row : rows) {
    QTableWidgetItem* item = m_list->item(row, 1);
    if (!item) continue;
    // The lock object lives for one pass of the loop and covers the change to the job and the
    // matching one to the locator.
    CJobLock lock(m_context);
    // The module is named by its number, not its row: each deletion can shift the positions of the
    // modules behind it, while the table stays unchanged until the refill.
    const int position = DeleteLocateModule(m_context.doc.m_jobData, m_context.app.LayerTable(), m_context.Window(),
                                            item->text().toInt());
    // The module's marks go from the locator's table at the same position.
    if (position > 0 && m_context.pLocator) m_context.pLocator->RemoveLocateModuleAt(position);
  }
  // The state was captured before the first deletion and is moved away here, so it must not be
  // used afterwards.
  RecordLocateModuleStep(m_context, std::move(before));
  FillModuleList();
}

void RegisterDeleteLocateModuleDialog() {
  CDialogRegistry::Instance().Register(IDD_DELETE_LOCATE_MODULE, [](QWidget* parent) -> QWidget* {
    // Only a view can supply the job context, so any other parent, or none, gets no dialog.
    auto* view = dynamic_cast<CCorvaneView*>(parent);
    if (!view) return nullptr;
    return new CDeleteLocateModuleDlg(view->JobContext(), parent);
  });
}
