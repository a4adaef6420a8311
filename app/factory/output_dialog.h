#pragma once
// COutputDialog: a hidden modeless window with the log as rich text. It is a sink
// like the output pane but receives text only while it is the logger's sink; with
// "auto open" ticked an incoming message shows it.

#include <QDialog>
#include <QTextCharFormat>

#include "app/shell/core/logger.h"

class QCheckBox;
class QTextEdit;
class CSettings;

class COutputDialog : public QDialog, public ICustomOutputDest {
  Q_OBJECT

 public:
  /// settings (may be null): PrefSys.ini, whose AutoShowOutputDialog the check box
  /// edits; saved when the dialog is destroyed.
  explicit COutputDialog(CSettings* settings, QWidget* parent = nullptr);
  ~COutputDialog() override;

  /// Any thread; the text is added on the UI thread.
  void output(const std::string& text, int level) override;
  QTextEdit* TextBox() const { return text_; }

  void OnCopy();
  void OnClear();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Append(const QString& text, int level);
  bool AutoShow() const;

  CSettings* settings_;
  QTextEdit* text_;
  QCheckBox* autoShow_;
  QTextCharFormat defaultFormat_;
  QTextCharFormat format_;
};
