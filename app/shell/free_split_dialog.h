#pragma once
// The free block split dialog (template 245): one block of the given size around
// each selected contour, walked in the cut order when they form the given grid.

#include <QDialog>

class QComboBox;
class QLineEdit;
class TJobContext;

class CFreeSplitBlockDialog : public QDialog {
 public:
  CFreeSplitBlockDialog(TJobContext& context, QWidget* parent);
  /// Button 1.
  void OnSplit();

 private:
  TJobContext& m_context;
  QLineEdit* m_width = nullptr;
  QLineEdit* m_height = nullptr;
  QLineEdit* m_rows = nullptr;
  QLineEdit* m_columns = nullptr;
  QComboBox* m_cutOrder = nullptr;
};

/// Registers the dialog's factory (template 245) for the view.
void RegisterFreeSplitDialog();
