#pragma once
// CScannerCaliDialog, the galvo calibration window (template 206): marks and measures a
// grid of test shapes, lists the offsets, generates and applies a new correction table.
// Its rules live in CScannerCalibration (scanner_cali.h).

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/settings/scanner_cali.h"

class QComboBox;
class QTextEdit;
class QTreeWidget;

class CScannerCaliDialog : public QDialog, public settings::ICalibrationView {
 public:
  CScannerCaliDialog(const settings::TSettingsServices& services,
                     std::unique_ptr<settings::ICalibrationMachine> machine, std::filesystem::path programDir,
                     QWidget* parent = nullptr);
  ~CScannerCaliDialog() override;

  /// The scanner page calls it after a save.
  void RefreshFilesFromParameters();
  settings::CScannerCalibration& Calibration() { return *m_cali; }
  settings::ICalibrationMachine& Machine() { return *m_machine; }
  QWidget* Control(int id) const;

  /// The file dialog of the choose buttons (extension, default name, filter); nullopt
  /// when cancelled. Replaced by tests.
  std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> chooseFile;

  // settings::ICalibrationView
  void Log(const std::string& text, uint32_t colour, bool replaceLast) override;
  void ClearLog() override;
  void ClearList() override;
  void AppendRow(const std::string& number, const std::string& theory) override;
  void SetRow(int row, const std::string& measured, const std::string& offset, bool over) override;
  void SelectRow(int row) override;
  void SetPauseEnabled(bool enabled) override;
  void SetPauseCaption(const std::string& caption) override;
  void SetGenerateEnabled(bool enabled) override;
  void SetApplyEnabled(bool enabled) override;
  void ShowPower(const std::string& text) override;
  void RequestApply() override;
  void ShowValues() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void SizeListColumns();
  void ReadControls();
  void Reload();
  int SelectedRow() const;
  void ChooseFile(int which);
  template <class F>
  void OnUi(F f);

  settings::TSettingsServices m_services;
  std::unique_ptr<settings::ICalibrationMachine> m_machine;
  std::unique_ptr<settings::CScannerCalibration> m_cali;
  QComboBox* m_grid = nullptr;
  QTreeWidget* m_list = nullptr;
  QTextEdit* m_log = nullptr;
};
