#pragma once
// CPlatCleanDlg (template 3337, "平台清洁设置"): the settings of the platform cleaning and
// the operator's buttons to teach its points, move there, and clean a platform. The
// worker is shared with the frame's cleaning message, so one cleaning runs at a time.

#include <QDialog>
#include <memory>

#include "app/process/platform_clean.h"

class IPromptService;

/// Starts the cleaning of a platform on the shared worker, as button 2595 / 2597 and
/// the frame's cleaning message do; false, after the operator is told, when the worker
/// cannot start.
bool StartCleaningWorker(CPlatCleanRun& worker, IPromptService* prompts, int platform);

class CPlatCleanDlg : public QDialog {
 public:
  static constexpr int kTemplate = 3337;

  CPlatCleanDlg(const TPlatCleanServices& services, std::shared_ptr<CPlatCleanRun> worker, IPromptService* prompts,
                QWidget* parent = nullptr);

  /// Save (1483): false when a value is no number or the file cannot be written.
  bool OnBtnSave();
  /// 2595 / 2597: false (with the box) when the worker cannot start.
  bool StartCleaning(int platform);
  CPlatCleanRun& Worker() { return *m_worker; }

 private:
  void BuildControls();
  void ShowValues();
  void SendSpeeds();

  TPlatCleanServices m_s;
  std::shared_ptr<CPlatCleanRun> m_worker;
  IPromptService* m_prompts;
};
