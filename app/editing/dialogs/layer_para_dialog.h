#pragma once
// The layer cut-parameter window (template 269, or 654 with ShowOnlyLayerPara): a tab for
// the global options and one page per process layer in use, over the application's
// layer table, with the named all-layer sets (and, on 654, single-layer sets). Every
// control's objectName is its id.

#include <QDialog>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <string>

#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/layer_para_page_rules.h"
#include "app/editing/layer_para_sets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

/// One layer's page (template 270, or 520 on two-laser machines).
class CLayerParaPage : public QWidget {
  Q_OBJECT

 public:
  CLayerParaPage(const editing::TEditingServices& services, int index, QWidget* parent = nullptr);

  int Index() const { return m_index; }
  int TemplateId() const { return m_template; }
  /// The table's record of that index into the page; a computed pulse width is written
  /// back into the record.
  void LoadFromTable(int index);
  /// A record that is not in the table (a previewed set).
  void LoadFromRecord(int index, TLayerCutPara record);
  /// The boxes into the table's record; a negative laser-off delay is set to 0 with a
  /// warning.
  void CommitToTable(int index);
  /// The boxes follow the user's right 101 and whether a job runs.
  void RefreshEnabling();
  /// Whether editing is allowed now (right 101, no job running).
  bool Editable() const;

  QWidget* Control(int id) const;

 private:
  void Build();
  void Show(const editing::TLayerPageBoxes& boxes);
  editing::TLayerPageBoxes Read() const;
  void FollowEvery();

  editing::TEditingServices m_services;
  editing::CLayerParaPageRules m_rules;
  int m_index;
  int m_template;
  TLayerCutPara m_record{};  // the values the page carries without boxes
};

class CLayerParaDlg : public QDialog {
  Q_OBJECT

 public:
  CLayerParaDlg(const editing::TEditingServices& services, int templateId, QWidget* parent = nullptr);
  ~CLayerParaDlg() override;

  int TemplateId() const { return m_template; }
  bool Extended() const { return m_template == 654; }

  // ---- what other windows call ----
  void CommitPages();
  void TakeOverJobParameters();
  /// The global page shows the "do not locate when cutting" switch again.
  void ShowNoAutoLocate();
  /// The global page shows "全部加工" as the settings hold it now.
  void ShowProcessAll();
  void EnableSetControls(bool enable);
  void SetLayer1Power(int percent);
  /// The 13 pages show the table's records again (the table was read from a file).
  void RefreshPagesFromTable() { LoadPagesFromTable(); }
  /// False when the table could not be saved (reported).
  bool SetAllLayerPower(int percent, int which);

  CLayerParaPage* Page(int index) const { return m_pages[static_cast<size_t>(index)]; }
  QTabWidget* Tabs() const { return m_tabs; }
  /// The layer (1..12) of a tab; 0 for the global tab.
  int LayerOfTab(int tab) const;
  QWidget* Control(int id) const;

  // ---- handlers ----
  void OnSave();
  void OnImport();
  void OnExport();
  void OnCopyLayer();
  void OnPasteLayer();
  void OnSetSelChange();
  void OnAddSet();
  void OnDeleteSet();
  void OnCopySet();
  void OnPasteSet();
  void OnApplySet();
  void OnLayerSetSelChange();
  void OnAddLayerSet();
  void OnDeleteLayerSet();
  void OnCopyLayerSet();
  void OnPasteLayerSet();
  void OnApplyLayerSet();
  void OnUpdateLayerSet();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Build();
  void FillSetList();
  void FillLayerSetList();
  void LoadPagesFromTable();
  void RebuildTabs(bool allLayers);
  void ShowSetControls(bool on);
  /// The layer of the selected tab (0: the global tab).
  int CurrentLayer() const;
  void SelectSet(bool ask);
  bool Report(editing::ESetResult result);
  void Notice(const std::string& text, int timeoutMs, bool warning = true);
  std::string SelectedSetName() const;
  std::string SelectedLayerSetName() const;
  void Log(const char* text);

  editing::TEditingServices m_services;
  int m_template;
  editing::CLayerParaSets m_sets;
  QTabWidget* m_tabs = nullptr;
  QWidget* m_global = nullptr;
  std::array<CLayerParaPage*, 13> m_pages{};
  QListWidget* m_setList = nullptr;
  QLineEdit* m_setName = nullptr;
  QListWidget* m_layerSetList = nullptr;
  QLineEdit* m_layerSetName = nullptr;
  QLineEdit* m_applied = nullptr;
  std::string m_setNameText;  // the last chosen or added set
  bool m_askBeforeSwitch = true;
  TLayerCutPara m_layerClip{};
  bool m_hasLayer = false;
  std::array<TLayerCutPara, 13> m_setClip{};
  bool m_hasSet = false;
  std::string m_layerFileClip;
  bool m_hasLayerFile = false;
};
