#pragma once
// The platform page of the device settings sheet (template 285): the cutting range and
// the location, load and unload positions of the current platform, the device name and
// the program's run time. Locked every time it is shown; the settings password unlocks
// it. Every control's objectName is its id; the rules are CWorkTableSettings'.

#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "app/settings/device_pages.h"
#include "app/settings/settings_services.h"
#include "app/settings/work_table_settings.h"

class QLineEdit;
class QTimer;

class CWorkTableSettingDiaolg : public QWidget, public settings::IDevicePage {
  Q_OBJECT

 public:
  /// machine: the stage the position and move buttons use (null: those buttons do nothing).
  CWorkTableSettingDiaolg(const settings::TSettingsServices& services,
                          std::unique_ptr<settings::IWorkTableMachine> machine, QWidget* parent = nullptr);
  ~CWorkTableSettingDiaolg() override;

  /// The settings of the executor's current platform into the boxes.
  void LoadFromSettings();
  void ReloadForPlatform() override { LoadFromSettings(); }
  /// Locks (false) or unlocks the editing controls; Save and Password stay enabled.
  void EnableEditing(bool on);
  /// The current platform (the executor's; 1 without one).
  int Platform() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Build();
  void Unlock();
  void Save();
  void FillFromPosition(int xBox, int yBox, bool camera);
  void Move(int xBox, int yBox);
  void ShowRunTime();
  QLineEdit* Box(int id) const;

  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IWorkTableMachine> m_machine;
  settings::CWorkTableSettings m_rules;
  QTimer* m_timer = nullptr;
};
