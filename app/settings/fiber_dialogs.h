#pragma once
// The fibre laser dialogs: CFiberLaserCtrlDlg (template 393) for "LASER_FIBER" and
// CLaserJptFiberDlg (template 465) for "LASER_JPT_FIBER". Every control's objectName
// is its id.

#include <QDialog>
#include <map>
#include <memory>
#include <string>

#include "app/settings/fiber_laser.h"

class XILaser;

class CFiberLaserCtrlDlg : public QDialog {
  Q_OBJECT

 public:
  CFiberLaserCtrlDlg(const settings::TSettingsServices& services, std::unique_ptr<settings::IFiberLink> link,
                     QWidget* parent = nullptr);
  ~CFiberLaserCtrlDlg() override;

 private:
  void ShowValues();
  bool ReadFields();
  QWidget* Control(int id) const;

  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IFiberLink> m_link;
  std::unique_ptr<settings::CFiberLaserControl> m_rules;
};

class CLaserJptFiberDlg : public QDialog {
  Q_OBJECT

 public:
  /// laser: the executor's laser (null: none).
  CLaserJptFiberDlg(const settings::TSettingsServices& services, XILaser* laser, QWidget* parent = nullptr);

 private:
  settings::TSettingsServices m_services;
  XILaser* m_laser;
  settings::CJptFiberLaser m_rules;
};

namespace settings {
/// The fibre controller commands on the program's controller library and executor.
std::unique_ptr<IFiberLink> MakeCutterFiberLink(DVCutter& cutter);
}  // namespace settings
