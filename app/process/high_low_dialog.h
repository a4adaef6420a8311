#pragma once
// CHighAndLowMirrorDlg (template 624): the high/low magnification run's window, opened
// from the panel's button 1377 on machines with two cameras. It sets up the block grid
// and the locating mode and owns the run; while it exists the panel's start, stop,
// pause and continue reach the run through the production modes.

#include <QDialog>
#include <memory>
#include <string>

#include "app/process/high_low_run.h"

class CBlockSelectCtrl;
class CProductionModes;
class QStatusBar;

class CHighAndLowMirrorDlg : public QDialog {
 public:
  CHighAndLowMirrorDlg(const THighLowRunServices& services, CProductionModes* modes, QWidget* parent = nullptr);
  ~CHighAndLowMirrorDlg() override;

  CHighLowRun& Run() { return *m_run; }
  CBlockSelectCtrl& GridCtrl() { return *m_grid; }
  /// The text of the window's status bar.
  QString Status() const;
  /// Save (1612): a count outside 1..10 is refused and nothing is saved.
  bool OnBtnSave();
  /// Refills the five template lists from the VisionData folder (2103).
  void RefreshTemplates();

 private:
  void BuildControls();
  void ShowValues();

  THighLowRunServices m_s;
  CProductionModes* m_modes;
  CBlockSelectCtrl* m_grid = nullptr;
  QStatusBar* m_status = nullptr;
  std::unique_ptr<CHighLowRun> m_run;  // last: stopped before the widgets go
};
