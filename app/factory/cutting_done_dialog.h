#pragma once
// CCuttingDoneTipsDialog: the notice after a finished job with the job's name and
// the cutting time; a double-click on the time lets the operator correct it before
// printing or photographing the screen.

#include <QDialog>

#include "app/factory/core/cutting_done_tips.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedLayout;

class CCuttingDoneTipsDialog : public QDialog {
  Q_OBJECT

 public:
  /// whiteForPrinting: GlobalPara.ini FacilitatePrintingOnCutFinished (a white
  /// background for every control).
  CCuttingDoneTipsDialog(const std::string& jobPath, const std::string& timeText, int language, bool whiteForPrinting,
                         QWidget* parent = nullptr);

  const CCuttingDoneTips& Tips() const { return tips_; }
  /// Starts editing the time (what a double-click on it does).
  void EditTime();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnConfirm();

  CCuttingDoneTips tips_;
  QPlainTextEdit* file_;
  QLabel* time_;
  QLineEdit* timeEdit_;
  QStackedLayout* timeStack_;
};
