#pragma once
// The automatic block split dialog (template 239): the block size, overlap, margins
// and options of the split, the split and its undo, and the block parameters from a
// regular panel's figures. Modeless; the view keeps it.

#include <QDialog>

#include "app/editing/regular_figure_split.h"

class QCheckBox;
class QPushButton;
class QComboBox;
class QLineEdit;
class TJobContext;

class CSplitBlockDialog : public QDialog {
 public:
  CSplitBlockDialog(TJobContext& context, QWidget* parent);

  /// Copies the split settings into the fields (also at every showing and hiding).
  void LoadFromSettings();
  /// Button 1: checks the fields, takes the current split back, splits, and stores
  /// the fields in the settings when the split is done.
  void OnSplit();
  /// Button 1376.
  void OnUndoSplit();
  /// Button 2568: the cut contours become the job's drawing file (the DXF beside the
  /// job is overwritten) and the job is read again from it without blocks.
  void OnUndoSplitKeepData();
  /// Buttons 1284, 1286, 1287 (the regular-figure calculation).
  void OnGetBaseFigureSize();
  void OnGetGroupFigureSize();
  void OnCalcSplitParams();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TSplitFields ReadFields() const;
  void ShowFields(const TSplitFields& fields);
  TBlockLimits Limits() const;
  QLineEdit* AddEdit(class QGridLayout* grid, int row, int id, const QString& label, bool readOnly = false);
  void Tell(const std::string& text);
  /// Waits, handling events, while the view reloads a drawing (at most 27 x 200 ms).
  void WaitForLoad();
  /// Opens a file as the program's open does; 0 when refused.
  int OpenDocument(const std::string& path);

  TJobContext& m_context;
  class CCorvaneView* m_view = nullptr;
  QLineEdit* m_width = nullptr;
  QLineEdit* m_height = nullptr;
  QLineEdit* m_overlap = nullptr;
  QLineEdit* m_top = nullptr;
  QLineEdit* m_bottom = nullptr;
  QLineEdit* m_left = nullptr;
  QLineEdit* m_right = nullptr;
  QLineEdit* m_lrAllowance = nullptr;
  QLineEdit* m_tbAllowance = nullptr;
  QLineEdit* m_baseWidth = nullptr;
  QLineEdit* m_baseHeight = nullptr;
  QLineEdit* m_groupWidth = nullptr;
  QLineEdit* m_groupHeight = nullptr;
  QCheckBox* m_centre = nullptr;
  QCheckBox* m_avoidSplice = nullptr;
  QCheckBox* m_breakDuplicates = nullptr;
  QCheckBox* m_checkAfter = nullptr;
  QCheckBox* m_smart = nullptr;
  QCheckBox* m_pathOpt = nullptr;
  QCheckBox* m_optimiseSize = nullptr;
  QPushButton* m_groupButton = nullptr;
  QComboBox* m_cutOrder = nullptr;
  TRegularFigures m_figures;
};

/// Registers the split dialog's factory (template 239) for the view.
void RegisterSplitBlockDialog();
