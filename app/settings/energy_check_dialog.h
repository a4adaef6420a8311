#pragma once
// CRcogniseCheckLaserPower, the mark-point energy check window (template 626), opened by
// the reel parameter window's button 2529. Its fields stay locked until a user with
// right 310 types the settings password, and lock again whenever the window is shown or
// hidden. Rules in energy_check_settings.h. Every control's objectName is its id.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/settings/energy_check_settings.h"
#include "app/settings/settings_services.h"

class QComboBox;

class CRcogniseCheckLaserPower : public QDialog {
  Q_OBJECT

 public:
  /// currentPlatform answers the executor's platform (1 or 2) at each Get and Move.
  CRcogniseCheckLaserPower(const settings::TSettingsServices& services, std::function<bool(int right)> hasRight,
                           std::unique_ptr<settings::IWorkTableMachine> machine,
                           std::function<int()> currentPlatform, const std::filesystem::path& programDir,
                           QWidget* parent = nullptr);
  ~CRcogniseCheckLaserPower() override;

  QWidget* Control(int id) const;
  settings::CEnergyCheckSettings& Settings() { return m_settings; }

  void Lock();
  void Unlock();
  void FillTemplates();
  void OnSave();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowValues();
  void ReadPosition();
  int Platform() const;
  void Notice(const std::string& text, int timeoutMs, bool information);

  settings::TSettingsServices m_services;
  std::function<bool(int)> m_hasRight;
  std::unique_ptr<settings::IWorkTableMachine> m_machine;
  std::function<int()> m_currentPlatform;
  settings::CEnergyCheckSettings m_settings;
  QComboBox* m_templates = nullptr;
};
