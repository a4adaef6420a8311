#pragma once
// The record viewers of the operation log, the QR-code log and the production log:
// a time range, the list of its records, totals, export and reset. The rules live in
// the viewer rules classes; these dialogs show them.

#include <QDialog>
#include <filesystem>
#include <memory>

#include "app/factory/core/record_viewers.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QTimeEdit;
class CCapLogWriter;
class CDBListCtrl;
class CGlobalPara;
class COpLogWriter;
class CQRLogWriter;
class IOperatorPrompt;

class CLogViewerDialog : public QDialog {
  Q_OBJECT

 public:
  /// Lists the records of the pickers' range.
  void Query();
  /// Asks for a file and writes the list to it.
  void Export();
  /// After a Yes, empties the viewer's table and lists again.
  void Reset();

  CRecordViewerRules& Rules() { return *rules_; }
  CDBListCtrl* List() const { return list_; }

 protected:
  CLogViewerDialog(int dialogId, int listId, std::unique_ptr<CRecordViewerRules> rules, int language,
                   IOperatorPrompt* prompt, QWidget* parent);
  /// Shows what the rules hold after a query.
  virtual void ShowResult();
  /// Row for controls of a subclass below the range (filter, totals).
  QGridLayout* Extras() const { return extras_; }
  int language_;

 private:
  std::unique_ptr<CRecordViewerRules> rules_;
  IOperatorPrompt& prompt_;
  QDateEdit* fromDate_;
  QTimeEdit* fromTime_;
  QDateEdit* toDate_;
  QTimeEdit* toTime_;
  CDBListCtrl* list_;
  QLineEdit* rowCount_;
  QGridLayout* extras_;
};

/// The operation log (OpLog) with its level filter.
class COpLogDialog : public CLogViewerDialog {
  Q_OBJECT

 public:
  /// globalPara (may be null): SelectInfo and SelectAlarm of the hidden boxes.
  COpLogDialog(int language, COpLogWriter& writer, CGlobalPara* globalPara, QWidget* parent = nullptr,
               IOperatorPrompt* prompt = nullptr, const std::filesystem::path& dir = {});

 private:
  QComboBox* level_;
};

/// The QR-code log (QRLog).
class CQRLogDialog : public CLogViewerDialog {
  Q_OBJECT

 public:
  CQRLogDialog(int language, CQRLogWriter& writer, QWidget* parent = nullptr, IOperatorPrompt* prompt = nullptr,
               const std::filesystem::path& dir = {});
};

/// The production log (CapLog) with its totals of pieces, area and length.
class CCapLogDialog : public CLogViewerDialog {
  Q_OBJECT

 public:
  /// showLength: GlobalPara.ini ShowAllDrillsLength.
  CCapLogDialog(int language, bool showLength, CCapLogWriter& writer, QWidget* parent = nullptr,
                IOperatorPrompt* prompt = nullptr, const std::filesystem::path& dir = {});

 protected:
  void ShowResult() override;

 private:
  CCapLogViewerRules& CapRules();
  QLineEdit* pieces_;
  QLineEdit* area_;
  QLineEdit* length_;
};
