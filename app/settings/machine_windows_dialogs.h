#pragma once
// The machine windows: motion control (189), the IO status windows (the view's template
// by machine, and 470) and the controller command console (275). Rules in
// machine_windows.h.

#include <QDialog>
#include <QTimer>
#include <memory>

#include "app/settings/machine_windows.h"

class DVCutter;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace settings {
/// The machine windows' machine on the cutting executor.
std::unique_ptr<IMotionWindowMachine> MakeCutterMotionWindowMachine(CParaStore& params, DVCutter& cutter);
}  // namespace settings

class CMotorControlDialog : public QDialog {
 public:
  CMotorControlDialog(const settings::TSettingsServices& services,
                      std::unique_ptr<settings::IMotionWindowMachine> machine, QWidget* parent = nullptr);
  QWidget* Control(int id) const;
  settings::CMotionControl& Rules() { return m_rules; }

 private:
  void ReadFields();
  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IMotionWindowMachine> m_machine;
  settings::CMotionControl m_rules;
};

/// Lamps of bits 0..15 and output buttons; the controller's window also shows motors.
class CIOStatusDialog : public QDialog {
 public:
  /// extended: the IO device's window (template 470) instead of the controller's.
  CIOStatusDialog(int templateId, const settings::TSettingsServices& services,
                  std::unique_ptr<settings::IMotionWindowMachine> machine, bool extended = false,
                  QWidget* parent = nullptr);
  QWidget* Control(int id) const;
  /// One refresh (the timer's work).
  void OnTimer();
  bool TimerRunning() const { return m_timer.isActive(); }
  /// A lamp is lit.
  bool Lit(int control) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Paint(const std::vector<std::pair<int, bool>>& changed);
  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IMotionWindowMachine> m_machine;
  bool m_extended;
  std::unique_ptr<settings::CIoStatus> m_io;
  std::unique_ptr<settings::CExIoStatus> m_exIo;
  QTimer m_timer;
};

/// The IO device's window, template 470.
class CExIOStatusDlg : public CIOStatusDialog {
 public:
  CExIOStatusDlg(const settings::TSettingsServices& services, std::unique_ptr<settings::IMotionWindowMachine> machine,
                 QWidget* parent = nullptr)
      : CIOStatusDialog(470, services, std::move(machine), true, parent) {}
};

class CCommandDialog : public QDialog {
 public:
  CCommandDialog(std::function<std::string(const std::string&, int)> query, QWidget* parent = nullptr);
  void Send();
  /// Enter outside the command field does not close the console.
  void accept() override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  settings::CControllerConsole m_console;
  QLineEdit* m_command;
  QTextEdit* m_reply;
};
