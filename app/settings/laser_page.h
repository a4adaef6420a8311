#pragma once
// The laser page of the device settings sheet: the connection settings (template 563,
// or 281 with the laser control part when the executor has a laser the operations
// drive). Every control's objectName is its id.

#include <QWidget>
#include <map>
#include <string>

#include "app/settings/laser_settings.h"
#include "app/settings/settings_services.h"

class CLaserControlPanel;

class CLaserSettingDialog : public QWidget {
  Q_OBJECT

 public:
  CLaserSettingDialog(const settings::TSettingsServices& services, QWidget* parent = nullptr);
  ~CLaserSettingDialog() override;

  int TemplateId() const { return m_active ? 281 : 563; }
  CLaserControlPanel* ControlPanel() const { return m_panel; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowValues();
  std::map<int, std::string> ReadControls() const;
  void Lock();
  void Unlock();
  void Save();
  void OnTypeChanged();
  QWidget* Control(int id) const;

  settings::TSettingsServices m_services;
  settings::CLaserSettings m_rules;
  bool m_active;
  bool m_filling = false;
  CLaserControlPanel* m_panel = nullptr;
};
