#pragma once
// The locate-module deletion dialog (template 248): the job's locate modules with their
// colours; Delete removes the selected ones and stays open.

#include <QDialog>

class QTableWidget;
class TJobContext;

class CDeleteLocateModuleDlg : public QDialog {
 public:
  CDeleteLocateModuleDlg(TJobContext& context, QWidget* parent);
  /// Fills the list from the job's modules.
  void FillModuleList();
  /// Button 1.
  void DeleteSelectedModules();

 private:
  TJobContext& m_context;
  QTableWidget* m_list = nullptr;
};

/// Registers the dialog's factory (template 248) for the view.
void RegisterDeleteLocateModuleDialog();
