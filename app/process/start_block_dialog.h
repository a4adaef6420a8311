#pragma once
// CDpaHaveCcdAxisStartCutDlg (template 591, "选择起始阵列"): on a dual-platform line with
// a camera axis the operator picks, per platform, the block of the array at which
// cutting begins. The numbers go to the line's run-time fields Plat1StartBlock and
// Plat2StartBlock (1-based); the line validates them.

#include <QDialog>

class CDpaPara;
class IPromptService;

class CDpaHaveCcdAxisStartCutDlg : public QDialog {
 public:
  static constexpr int kTemplate = 591;
  static constexpr int kPlatform1Edit = 2184;
  static constexpr int kPlatform2Edit = 2185;

  CDpaHaveCcdAxisStartCutDlg(CDpaPara& dpa, IPromptService* prompts, QWidget* parent = nullptr);

  /// The line's start: both fields to 1, the dialog modal, then the check. True with
  /// both start blocks inside 1..blockCount; otherwise the refusal box and false.
  static bool AskStartBlocks(CDpaPara& dpa, int blockCount, IPromptService* prompts, QWidget* parent);
  /// Both start blocks inside 1..blockCount.
  static bool StartBlocksValid(int first, int second, int blockCount);
  /// Copies the two numbers into the run-time fields; false (and nothing copied) when
  /// one is not a whole number.
  bool StoreNumbers();

 protected:
  void accept() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CDpaPara& m_dpa;
  IPromptService* m_prompts;
};
