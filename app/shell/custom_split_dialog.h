#pragma once
// The custom block split dialog (template 621): X and Y border positions picked from
// straight lines or read from a pre-split grid of lines on Layer12, then the split
// between them.

#include <QDialog>
#include <vector>

class QComboBox;
class QLineEdit;
class TJobContext;

class CSplitBlockCustomDlg : public QDialog {
 public:
  CSplitBlockCustomDlg(TJobContext& context, QWidget* parent);

  void OnAddX();
  void OnAddY();
  void OnPreSplit();
  void OnGetSplitLines();
  /// Button 2621: the view's data offset command, to move the job before the split.
  void OnOffset();
  void OnSplit();

 private:
  std::vector<double> Values(const QComboBox* list) const;
  void Fill(QComboBox* list, const std::vector<double>& values);
  void Tell(const char* text, int timeoutMs = 0);

  TJobContext& m_context;
  QComboBox* m_xList = nullptr;
  QComboBox* m_yList = nullptr;
  QLineEdit* m_overlap = nullptr;
  QLineEdit* m_lrAllowance = nullptr;
  QLineEdit* m_tbAllowance = nullptr;
};

/// Registers the dialog's factory (template 621) for the view.
void RegisterCustomSplitDialog();
