#pragma once
// The device settings sheet (template 561): one modeless window with a tab for each
// settings page, in the order scanner, camera, platform (work table), laser, motor.
// The sheet holds no settings; each page loads and saves its own. It fits the screen
// (the pages scroll) and closes with its Close button, Escape or the close box.

#include <QDialog>
#include <array>
#include <string>

#include "app/settings/settings_services.h"

class QTabWidget;
class CScannerSettingDialog;

class CDeviceParameterDlg : public QDialog {
  Q_OBJECT

 public:
  enum EPage { kScanner = 0, kCamera = 1, kWorkTable = 2, kLaser = 3, kMotor = 4, kPageCount = 5 };

  /// Builds the sheet and its pages as children of the tab control.
  explicit CDeviceParameterDlg(const settings::TSettingsServices& services, QWidget* parent = nullptr);
  ~CDeviceParameterDlg() override;

  /// Selects the tab and shows only its page; indexes outside 0 to 4 are ignored.
  void ShowPage(int page);
  int CurrentPage() const { return m_current; }
  QWidget* Page(int page) const;
  CScannerSettingDialog* ScannerPage() const { return m_scanner; }

  /// The tab texts for the Language setting (1 simplified, 2 traditional, else English).
  static std::array<std::string, kPageCount> TabTexts(int language);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnTabChanged(int index);
  void ShowHiddenPage(int index);
  /// No larger than the screen it is on; the pages scroll inside.
  void FitToScreen();

  settings::TSettingsServices m_services;
  QTabWidget* m_tabs = nullptr;
  CScannerSettingDialog* m_scanner = nullptr;
  std::array<QWidget*, kPageCount> m_pages{};
  int m_current = 0;
};
