#pragma once
// CPlateContrlDlg (template 3330, "盖板控制"): the dual-platform line's cover-plate
// window. The operator teaches each platform's cover position, watches and switches
// the press stations' six extended inputs and outputs, and runs a platform's
// cover-plate sequence by hand.

#include <QDialog>
#include <memory>

#include "app/process/cover_plate.h"

class QLabel;
class QTimer;

class CPlateContrlDlg : public QDialog {
 public:
  static constexpr int kTemplate = 3330;
  /// Lamp refresh period while the window is shown.
  static constexpr int kLampPeriodMs = 500;

  explicit CPlateContrlDlg(const TCoverPlateServices& services, QWidget* parent = nullptr);
  ~CPlateContrlDlg() override;

  /// Paints the lamps whose bit changed since the last refresh.
  void OnTimer();
  /// Save (2578): false when a value is not a number or the file cannot be written.
  bool OnBtnSave();
  CPlateUnloadRun& Sequence(int platform) { return *m_sequences[platform == 2 ? 1 : 0]; }
  /// -1 before the first refresh, else the bit last shown.
  int ShownInput(int bit) const { return m_inputShown[bit]; }
  int ShownOutput(int bit) const { return m_outputShown[bit]; }
  bool LampTimerActive() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ShowValues();
  void ShowCurrentPosition(int platform);
  void PaintLamp(QLabel* lamp, bool on);

  TCoverPlateServices m_s;
  QTimer* m_timer = nullptr;
  QLabel* m_inputLamps[6] = {};
  QLabel* m_outputLamps[6] = {};
  int m_inputShown[6] = {-1, -1, -1, -1, -1, -1};
  int m_outputShown[6] = {-1, -1, -1, -1, -1, -1};
  std::unique_ptr<CPlateUnloadRun> m_sequences[2];  // last: stopped before the widgets go
};
