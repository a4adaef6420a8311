#pragma once
// The data-optimisation options dialog (template 533): overlap removal, joining, the
// data check and vertex simplification of DXF loads, kept in PrefSys [SYSTEM].

#include <QDialog>

class CParaStore;
class IPromptService;
class QCheckBox;
class QLineEdit;

class CDataOptimizeDlg : public QDialog {
 public:
  CDataOptimizeDlg(CParaStore& params, IPromptService& prompts, QWidget* parent);

  /// Copies the options into the controls.
  void LoadOptions();
  /// Button 1612: the controls into the options, the settings file written.
  void OnSave();
  /// Button 1376: shows the data check's result (the view's compare dialog).
  std::function<void()> showResult;

 private:
  CParaStore& m_params;
  IPromptService& m_prompts;
  QCheckBox* m_eraseRepeat = nullptr;
  QCheckBox* m_join = nullptr;
  QCheckBox* m_compare = nullptr;
  QCheckBox* m_vertexOptimize = nullptr;
  QLineEdit* m_joinOffset = nullptr;
  QLineEdit* m_vertexOffset = nullptr;
};

/// Registers the dialog's factory (template 533) for the view.
void RegisterDataOptimizeDialog();
