#pragma once
// CAlarmInfoDlg (template 585): the modal machine alarm with a red headline and a
// detail text; it closes when the operator confirms.

#include <QDialog>
#include <string>

class QLabel;

class CAlarmInfoDlg : public QDialog {
 public:
  explicit CAlarmInfoDlg(QWidget* parent = nullptr);
  /// Both texts are shown as they stand (no mnemonics, no rich text).
  void SetAlarmText(const std::string& headline, const std::string& detail);
  QLabel* Headline() const { return m_headline; }
  QLabel* Detail() const { return m_detail; }

 private:
  QLabel* m_headline;
  QLabel* m_detail;
};
