#pragma once
// The laser control dialog (template 295): the laser operations in a window the view
// keeps hidden and drives by its buttons for the ribbon's laser switch.

#include <QDialog>
#include <memory>

#include "app/settings/laser_operations.h"
#include "app/settings/settings_services.h"

class CLaserControlPanel;

class CLaserControlDialog : public QDialog {
  Q_OBJECT

 public:
  /// On the executor's lasers.
  explicit CLaserControlDialog(const settings::TSettingsServices& services, QWidget* parent = nullptr);
  /// On the given machine (tests).
  CLaserControlDialog(const settings::TSettingsServices& services, std::unique_ptr<settings::ILaserMachine> machine,
                      QWidget* parent = nullptr);
  CLaserControlPanel* Panel() const { return m_panel; }

 private:
  CLaserControlPanel* m_panel = nullptr;
};
