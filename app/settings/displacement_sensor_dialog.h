#pragma once
// CDisplacementSensorDlg, the displacement sensor window (template 487), opened by the
// camera page. Rules in displacement_sensor_setup.h.

#include <QDialog>
#include <memory>

#include "app/settings/displacement_sensor_setup.h"

class DVCutter;

namespace settings {
/// The sensor of the settings (PrefDev.ini DisplaymentSensorPort and -Serial) and the
/// primary controller's platforms.
std::unique_ptr<ISensorMachine> MakeCutterSensorMachine(CParaStore& params, DVCutter& cutter);
}  // namespace settings

class CDisplacementSensorDlg : public QDialog {
 public:
  CDisplacementSensorDlg(const settings::TSettingsServices& services, std::unique_ptr<settings::ISensorMachine> machine,
                         QWidget* parent = nullptr);
  QWidget* Control(int id) const;
  settings::CDisplacementSensorSetup& Setup() { return m_setup; }

 private:
  void ShowValues();
  void ReadControls();
  std::unique_ptr<settings::ISensorMachine> m_machine;
  settings::CDisplacementSensorSetup m_setup;
};
