/*
 * Declares three dialogs that put a window around the worker-driven machine tests. Each takes over
 * its stage or panel through a unique_ptr and keeps it beside the test object, which holds just a
 * reference to it. Test() gives callers that test object directly, so its parameters and callbacks
 * can be reached without going through the controls.
 */
#pragma once
// The move test (CTestDialog, 231) and the interference move test (CInterfereMoveTest,
// 238). Rules and workers in machine_tests.h.

#include <QDialog>
#include <memory>

#include "app/settings/machine_tests.h"
#include "app/settings/settings_services.h"

class DVCutter;

namespace settings {
std::unique_ptr<IMachineTestStage> MakeCutterTestStage(DVCutter& cutter, std::function<bool(int)> takeMotorAlarm = {});
}  // namespace settings

class CTestDialog : public QDialog {
 public:
  CTestDialog(const settings::TSettingsServices& services, std::unique_ptr<settings::IMachineTestStage> stage,
              QWidget* parent = nullptr);
  ~CTestDialog() override;
  QWidget* Control(int id) const;
  settings::CMoveTest& Test() { return *m_test; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ReadControls();
  void CurrentPosition(int point);
  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IMachineTestStage> m_stage;
  // Declared after m_stage because members are destroyed in reverse order: the test, whose
  // destructor terminates a running worker, goes while the stage it refers to still exists.
  std::unique_ptr<settings::CMoveTest> m_test;
};

class CInterfereMoveTest : public QDialog {
 public:
  CInterfereMoveTest(std::unique_ptr<settings::IMachineTestStage> stage, QWidget* parent = nullptr);
  ~CInterfereMoveTest() override;
  QWidget* Control(int id) const;
  settings::CInterferenceTest& Test() { return *m_test; }

 private:
  std::unique_ptr<settings::IMachineTestStage> m_stage;
  std::unique_ptr<settings::CInterferenceTest> m_test;
};

/// The cut test (template 260): the process panel's whole cycle, repeated.
class CCutTestDlg : public QDialog {
 public:
  CCutTestDlg(const settings::TSettingsServices& services, std::unique_ptr<settings::ICutTestPanel> panel,
              QWidget* parent = nullptr);
  ~CCutTestDlg() override;
  QWidget* Control(int id) const;
  settings::CCutTest& Test() { return *m_test; }

 protected:
  /// Refused while the test runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  void Tell(const std::string& text, int timeoutMs);
  settings::TSettingsServices m_services;
  std::unique_ptr<settings::ICutTestPanel> m_panel;
  // Keeps the same order as above: the panel must outlive the cut test that drives it.
  std::unique_ptr<settings::CCutTest> m_test;
};
