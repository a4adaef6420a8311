#pragma once
// The manual block split dialog (template 541): a block around the selection, a
// one-key grid of blocks, and taking them back.

#include <QDialog>

#include "app/editing/manual_split.h"

class QLineEdit;
class TJobContext;

class CManualSplitBlockDlg : public QDialog {
 public:
  CManualSplitBlockDlg(TJobContext& context, QWidget* parent);

  /// Buttons 1376, 2067, 1377, 1378.
  void OnAddSelection();
  void OnOneKeySplit();
  void OnUndoLast();
  void OnUndoAll();
  /// Buttons 2103 and 2176: the block size and base centre, or the pitch, from the
  /// selected contours' box.
  void OnGetData();
  void OnGetStep();

 private:
  TManualSplitFields ReadFields() const;
  void ShowFields(const TManualSplitFields& fields);
  TManualSplitContext Context();
  /// Shows what the last operation told, after the drawing lock is released.
  void ShowTold();

  TJobContext& m_context;
  std::string m_told;
  QLineEdit* m_width = nullptr;
  QLineEdit* m_height = nullptr;
  QLineEdit* m_margin = nullptr;
  QLineEdit* m_baseX = nullptr;
  QLineEdit* m_baseY = nullptr;
  QLineEdit* m_rows = nullptr;
  QLineEdit* m_columns = nullptr;
  QLineEdit* m_stepX = nullptr;
  QLineEdit* m_stepY = nullptr;
};

/// Registers the dialog's factory (template 541) for the view.
void RegisterManualSplitDialog();
