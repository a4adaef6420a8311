#pragma once
// The main frame's docked main pane, which holds the process control panel.

#include <QDockWidget>
#include <functional>

class CProcessDialog;

/// The panel layout for the machine and the screen: 596 with X and Y exchanged, else
/// 454 when "Logo.bmp" is there, else 438 on a narrow screen (width over height below
/// 1.26) or one exactly 1920 pixels wide, else 450.
int ChoosePanelTemplate(bool exchangeXY, bool logoExists, int screenWidth, int screenHeight);

class CMainPane : public QDockWidget {
  Q_OBJECT

 public:
  /// Takes the panel as its only content.
  CMainPane(CProcessDialog* panel, QWidget* parent = nullptr);
  CProcessDialog* Panel() const { return m_pPanel; }
  /// Runs whenever the pane is shown or resized: the locator reloads its settings and
  /// the panel refreshes its controls.
  std::function<void()> onRefresh;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CProcessDialog* m_pPanel;
};
