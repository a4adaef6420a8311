#pragma once
// The laser control part shared by the laser page (template 281) and the laser control
// dialog (template 295): the fields and buttons of the laser operations with the ramp's
// progress. Every control's objectName is its id.

#include <QWidget>
#include <memory>

#include "app/settings/laser_operations.h"

class QProgressBar;

class CLaserControlPanel : public QWidget {
  Q_OBJECT

 public:
  /// fixedTexts: the laser control dialog's ramp texts; oneKeyStopId: 1519 on the page,
  /// 1518 in the dialog.
  CLaserControlPanel(const settings::TSettingsServices& services, std::unique_ptr<settings::ILaserMachine> machine,
                     bool fixedTexts, int oneKeyStopId, QWidget* parent = nullptr);
  ~CLaserControlPanel() override;

  settings::CLaserOperations& Operations() { return *m_ops; }
  /// Captions and enabled buttons for the laser's class (not on Inngu machines).
  void AdjustToLaserClass();
  void ShowValues();

 private:
  bool ReadFields();
  void OnProgress(const settings::TLaserProgress& progress);
  QWidget* Control(int id) const;

  settings::TSettingsServices m_services;
  std::unique_ptr<settings::ILaserMachine> m_machine;
  std::unique_ptr<settings::CLaserOperations> m_ops;
  QProgressBar* m_bar = nullptr;
};
