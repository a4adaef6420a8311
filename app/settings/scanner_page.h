#pragma once
// The scanner page of the device settings sheet (templates 279 and, on SGCP machines,
// 661). Every control's objectName is its id. The rules are CScannerSettings'.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/settings/device_pages.h"
#include "app/settings/direction_figure.h"
#include "app/settings/scanner_settings.h"
#include "app/settings/settings_services.h"

class QComboBox;
class XIScanner;

class CScannerSettingDialog : public QWidget, public settings::IDevicePage {
  Q_OBJECT

 public:
  /// The page of template 661 when the SGCP setting is on, else 279; machine: what a
  /// save does to the hardware (the executor's in the program).
  CScannerSettingDialog(const settings::TSettingsServices& services, std::unique_ptr<settings::IScannerMachine> machine,
                        QWidget* parent = nullptr);
  ~CScannerSettingDialog() override;

  int TemplateId() const { return m_template; }
  /// After the calibration dialog changed a file.
  void RefreshFromParameters();
  /// After the executor switched the scanner head.
  void LoadHeadAdjustments();
  void ReloadForHead() override { LoadHeadAdjustments(); }

  /// The file chooser (tests replace it): default extension, default name, filter;
  /// nullopt when cancelled.
  std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> chooseFile;

  settings::CScannerSettings& Rules() { return m_rules; }
  /// The direction test worker (null without a scanner card).
  settings::CDirectionTest* DirectionTest() const { return m_direction.get(); }
  /// Uses the card for the direction test (the executor's card in the program).
  void SetDirectionCard(XIScanner* card);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Build();
  void ShowValues();
  std::map<int, std::string> ReadControls() const;
  void SetLocked(bool locked);
  void OnDisplayChange();
  void Save();
  void Unlock();
  void Calculate();
  void ChooseFile(int button);
  void PickDirection(int head, int entry);
  void DirectionButton(int button);
  void ShowOutcome(const settings::TScannerOutcome& outcome);
  QWidget* Control(int id) const;

  settings::TSettingsServices m_services;
  std::unique_ptr<settings::IScannerMachine> m_machine;
  settings::CScannerSettings m_rules;
  // After the machine and the rules: the worker ends before they go.
  std::unique_ptr<settings::CDirectionTest> m_direction;
  int m_template = 279;
  bool m_filling = false;
};
