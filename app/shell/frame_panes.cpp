/*
 * Chooses the layout of the process panel from the machine and screen, and hosts that panel in a
 * fixed dock pane that calls back whenever it is shown or resized.
 */
#include "app/shell/frame_panes.h"

#include "app/process/process_dialog.h"

int ChoosePanelTemplate(bool exchangeXY, bool logoExists, int screenWidth, int screenHeight) {
  if (exchangeXY) return CProcessDialog::kTemplateExchangedXY;
  if (logoExists) return CProcessDialog::kTemplateLogo;
  // 1280 by 1024 gives 1.25 and is narrow, 1366 by 768 gives about 1.78 and is wide. A height of
  // zero yields 0.0, which avoids the division and ends up narrow.
  const double aspect = screenHeight > 0 ? static_cast<double>(screenWidth) / screenHeight : 0.0;
  if (aspect < 1.26 || screenWidth == 1920) return CProcessDialog::kTemplateNarrow;
  return CProcessDialog::kTemplateWide;
}

CMainPane::CMainPane(CProcessDialog* panel, QWidget* parent) : QDockWidget(parent), m_pPanel(panel) {
  setObjectName("105");
  setWindowTitle("MainPane");
  // No gripper: the pane stays docked on the right.
  setTitleBarWidget(new QWidget(this));
  setFeatures(QDockWidget::NoDockWidgetFeatures);
  setAllowedAreas(Qt::RightDockWidgetArea);
  setMinimumWidth(200);
  setWidget(panel);
}

void CMainPane::showEvent(QShowEvent* event) {
  QDockWidget::showEvent(event);
  // The panel is shown before the refresh runs, so the callback works on a visible panel.
  if (m_pPanel) m_pPanel->show();
  if (onRefresh) onRefresh();
}

void CMainPane::resizeEvent(QResizeEvent* event) {
  QDockWidget::resizeEvent(event);
  if (onRefresh) onRefresh();
}
