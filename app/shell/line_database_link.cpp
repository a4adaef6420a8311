/*
 * Looks for the connection window among the line dialog's direct children by object name, the
 * dialog id in decimal, and has the registry create one only when none is found.
 */
#include "app/shell/line_database_link.h"

#include <QWidget>

#include "app/factory/sql_connect_dialog.h"
#include "app/shell/dialog_registry.h"

QWidget* OpenLineDatabaseDialog(QWidget* lineDialog) {
  const QString name = QString::number(sql_connect_ids::kDialog);
  // Without a line dialog there is nothing to search, so such a call goes straight to the
  // registry.
  QWidget* dialog = lineDialog ? lineDialog->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
  if (!dialog) dialog = CDialogRegistry::Instance().Create(sql_connect_ids::kDialog, lineDialog);
  if (!dialog) return nullptr;
  // Closing only hides it; the next press shows the values it had.
  dialog->setWindowFlag(Qt::Window);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}
