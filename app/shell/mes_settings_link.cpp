/*
 * Couples a button to a settings window that is created once and reused at later clicks.
 */
#include "app/shell/mes_settings_link.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "app/factory/mes_parameter_dialog.h"
#include "app/shell/dialog_registry.h"

QWidget* AttachMesSettings(QWidget* runDialog, QAbstractButton* mesButton, bool haveMes) {
  QWidget* window = CDialogRegistry::Instance().Create(mes_ids::kDialog, runDialog);
  if (window) {
    // Makes the child a top-level window instead of drawing it inside its parent.
    window->setWindowFlag(Qt::Window);
    window->hide();
  }
  if (!mesButton) return window;
  mesButton->setVisible(haveMes);
  QObject::connect(mesButton, &QAbstractButton::clicked, mesButton, [settings = QPointer<QWidget>(window)] {
    // Null if creation failed or the window was destroyed since.
    if (!settings) return;
    settings->show();
    settings->raise();
    settings->activateWindow();
  });
  return window;
}
