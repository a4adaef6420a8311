#pragma once
// CGlobalParaPage, the global parameter page (template 101): the first tab of the layer
// parameter window. The window calls EnablePage when the tab is chosen or the window is
// shown, TakeNoAutoLocate on a tab change and SavePage from its Save button (found by
// name through Qt's meta-object system, so the layer window needs no settings header).
// Its hidden Clean button (2068) opens the cleaning pass window CCleanCutDlg (644).
// Rules in global_para_page_rules.h. Every control's objectName is its id.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "app/settings/global_para_page_rules.h"
#include "app/settings/settings_services.h"

class QComboBox;

namespace settings {
/// What the page reaches outside the settings: the user's rights, the run state, the
/// sky-writing and spiral windows of the layer parameters and the process panel.
struct TGlobalPageHooks {
  /// Null: no right.
  std::function<bool(int right)> hasRight;
  /// True while a job runs (the panel's Start is disabled).
  std::function<bool()> jobRunning;
  /// Open the sky-writing window of the scanner type, or the spiral window, as
  /// children of the page; null: the buttons do nothing.
  std::function<void(QWidget* page)> openSkyWriting;
  std::function<void(QWidget* page)> openSpiral;
  /// After a save: the panel shows NoAllProcess and NoAutoLocAsRepeatCut again.
  std::function<void()> panelSwitchesChanged;
};
}  // namespace settings

class CGlobalParaPage : public QWidget {
  Q_OBJECT

 public:
  CGlobalParaPage(const settings::TSettingsServices& services, settings::TGlobalPageHooks hooks,
                  QWidget* parent = nullptr);

  /// Every value control, the list and the Sky Mark and Spiral buttons follow right 101
  /// and the run state together; 2185 stays enabled.
  Q_INVOKABLE void EnablePage();
  /// Stores the page in the parameters and saves both files; false (reported) when a
  /// text was refused or a file could not be written.
  Q_INVOKABLE bool SavePage();
  /// Shows GlobalPara's NoAutoLocAsRepeatCut again (set meanwhile by the panel).
  Q_INVOKABLE void TakeNoAutoLocate();
  /// Shows GlobalPara's NoAllProcess ("全部加工") again (cleared meanwhile by a mark reset).
  Q_INVOKABLE void TakeProcessAll();

  QWidget* Control(int id) const;
  settings::CGlobalPageValues& Values() { return m_values; }

 protected:
  /// Enter and Escape stay in the page: they close nothing.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Build();
  void ShowValues();
  std::map<int, std::string> ReadControls() const;
  void OnDataZeroChanged(int index);
  void OpenClean();
  void Notice(const std::string& text, int timeoutMs);

  settings::TSettingsServices m_services;
  settings::TGlobalPageHooks m_hooks;
  settings::CGlobalPageValues m_values;
  QComboBox* m_dataZero = nullptr;
  int m_language = 3;
};

/// The cleaning pass settings (template 644, Chinese only).
class CCleanCutDlg : public QDialog {
  Q_OBJECT

 public:
  CCleanCutDlg(const settings::TSettingsServices& services, QWidget* parent = nullptr);
  QWidget* Control(int id) const;
  void OnSave();

 private:
  void ShowValues(const settings::TCleanCutValues& values);
  settings::TSettingsServices m_services;
};
