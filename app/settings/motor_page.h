#pragma once
// The motor page of the device settings sheet (template 277, or 522 on roll-material
// machines). Every control's objectName is its id; the rules are CMotorSettings'.

#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "app/settings/motor_settings.h"

class CMotorSettingDialog : public QWidget {
  Q_OBJECT

 public:
  CMotorSettingDialog(const settings::TSettingsServices& services, std::unique_ptr<settings::IMotorMachine> machine,
                      QWidget* parent = nullptr);
  ~CMotorSettingDialog() override;
  int TemplateId() const { return m_template; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowValues();
  std::map<int, std::string> ReadControls() const;
  void SetLocked(bool locked);
  void Unlock();
  void Focus(const settings::TMotorOutcome& out);
  QWidget* Control(int id) const;

  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IMotorMachine> m_machine;
  settings::CMotorSettings m_rules;
  int m_template = 277;
};

namespace settings {
/// The motor page's controller on the cutting executor (its primary controller).
std::unique_ptr<IMotorMachine> MakeCutterMotorMachine(DVCutter& cutter);
}  // namespace settings
