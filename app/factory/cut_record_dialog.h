#pragma once
// CCutRecordDlg: the production record viewer of table CutRecord. Its rules live in
// CCutRecordViewerRules.

#include <QDialog>
#include <filesystem>
#include <functional>

#include "app/factory/core/cut_record_viewer.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;
class CDBListCtrl;
class IOperatorPrompt;

class CCutRecordDlg : public QDialog {
  Q_OBJECT

 public:
  /// deleteAll: the production record's delete operation (reset); dir: the database
  /// folder (empty: the program directory).
  CCutRecordDlg(int language, std::function<void()> deleteAll, QWidget* parent = nullptr,
                IOperatorPrompt* prompt = nullptr, const std::filesystem::path& dir = {});

  void Query();
  void Export();
  void Reset();

  CCutRecordViewerRules& Rules() { return rules_; }
  CDBListCtrl* List() const { return list_; }

 private:
  void ApplyFields();
  void ShowResult();
  void ShowTotalTime();

  int language_;
  CCutRecordViewerRules rules_;
  IOperatorPrompt& prompt_;
  QDateEdit* fromDate_;
  QTimeEdit* fromTime_;
  QDateEdit* toDate_;
  QTimeEdit* toTime_;
  QLineEdit* fileFilter_;
  QCheckBox* group_;
  QLineEdit* runtimeMin_;
  QLineEdit* runtimeMax_;
  QCheckBox* useRuntime_;
  CDBListCtrl* list_;
  QLineEdit* records_;
  QLineEdit* totalTime_;
  QComboBox* unit_;
  QLineEdit* drills_;
  QLineEdit* firstStart_;
  QLineEdit* lastEnd_;
};
