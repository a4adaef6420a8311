#include "engine/dialogs/linetype_choice.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

bool DlgSelectLinetype(QWidget* owner, GxWindow* view, GxDbLinetype*& linetype) {
  GxDrawing* drawing = view ? view->GetDrawing() : nullptr;
  if (!drawing || !gx::WidgetsAvailableFor("linetype choice")) return false;
  GxEngineDialog dialog(owner, 1982, 0, &PlaceOf(1982));
  dialog.setWindowTitle(Text(u"DG_LINETYPES"));
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("101"));
  std::vector<GxDbLinetype*> records;
  GxDbLinetypeTable& table = drawing->Linetypes();
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r)) {
    if (r->flags & kRecDeleted) continue;
    auto* lt = static_cast<GxDbLinetype*>(r);
    records.push_back(lt);
    list->addItem(QString::fromStdU16String(lt->GetDisplayName() +
                                            (lt->Description().empty() ? u"" : u"  " + lt->Description())));
    if (lt == linetype) list->setCurrentRow(list->count() - 1);
  }
  QPushButton* ok = dialog.AddButton(1, u"DG_OK");
  ok->setDefault(true);
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&dialog] { dialog.done(kEndOk); });
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  const int code = dialog.Run();
  const int chosen = list->currentRow();
  if (code != kEndOk || chosen < 0 || chosen >= static_cast<int>(records.size())) return false;
  linetype = records[static_cast<std::size_t>(chosen)];
  return true;
}

}  // namespace gx::dlg
