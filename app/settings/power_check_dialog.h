#pragma once
// CPowerCheckNewDlg, the laser power check window (templates 531 and 545), opened by the
// laser page's power-test button. Rules in power_check_setup.h.

#include <QDialog>
#include <memory>

#include "app/settings/power_check_setup.h"

class DVCutter;

namespace settings {
/// The power check's machine on the executor and the configured power meter(s).
std::unique_ptr<IPowerCheckMachine> MakeCutterPowerCheckMachine(CParaStore& params, DVCutter& cutter,
                                                                std::function<double()> meter1,
                                                                std::function<double()> meter2);
}  // namespace settings

class CPowerCheckNewDlg : public QDialog {
 public:
  CPowerCheckNewDlg(const settings::TSettingsServices& services,
                    std::unique_ptr<settings::IPowerCheckMachine> machine, QWidget* parent = nullptr);
  ~CPowerCheckNewDlg() override;
  QWidget* Control(int id) const;
  settings::CPowerCheckSetup& Setup() { return *m_setup; }

 private:
  void ReadFields();
  void ShowFields();
  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IPowerCheckMachine> m_machine;
  std::unique_ptr<settings::CPowerCheckSetup> m_setup;
};
