#pragma once
// CProcessDialog, the process control panel: the run buttons, homing and zero, manual
// locating with the mark list, the jog pad with its axis lamps, the process counter and
// a few options, in a scrollable pane docked in the main frame. The widget holds no
// machine rule: its buttons send their command ids, and it mirrors what the process
// controller and the application's run state tell it.

#include <QScrollArea>
#include <functional>
#include <string>
#include <vector>

#include "app/vision/mark_list.h"

class CParaStore;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class CProcessDialog : public QScrollArea {
  Q_OBJECT

 public:
  /// The four layouts of the panel (template ids); each holds the same controls.
  enum ETemplate { kTemplateExchangedXY = 596, kTemplateLogo = 454, kTemplateNarrow = 438, kTemplateWide = 450 };

  CProcessDialog(CParaStore& params, const std::string& programDir, int templateId = kTemplateNarrow,
                 QWidget* parent = nullptr);
  ~CProcessDialog() override;

  /// A button or check box was pressed: its id, and for check boxes the new state.
  std::function<void(int id, bool checked)> onCommand;
  /// The layer parameter window's set controls follow the run state: off (false) while
  /// processing, on again when it ends.
  /// The roll-material window's own controls: enabled idle, disabled running.
  std::function<void(bool enable)> enableReelControls;
  std::function<void(bool enable)> enableLayerSetControls;
  /// The model picker (combo 2021) over the mark list's model column: the names it
  /// offers, and the operator's choice for a row.
  std::function<std::vector<std::string>()> modelNames;
  std::function<void(int row, const std::string& name)> onModelChosen;
  /// A double click on a row's number: the camera goes over that mark.
  std::function<void(int row)> onMarkNumberChosen;
  /// The mark list's context menu for a right click on a row, as the locator builds
  /// it; its chosen command goes through onCommand. Empty: no menu.
  std::function<TMarkListMenu(int row)> markListMenu;
  /// Continuous jog (check 1841 on): the left button went down on one of the jog
  /// buttons 1114, 1079, 1092, 1121, 1125, 1108 (down true; the button itself never sees
  /// that press), or up anywhere on the panel (down false, id the jog button under the
  /// cursor or 0).
  std::function<void(int id, bool down)> onJogButton;
  /// Continuous jog: the cursor moved over the panel's own background (not a control).
  std::function<void()> onMouseOverBackground;

  // ---- what other windows call ----
  /// Enables and disables the commands for the running or the idle state.
  void SetRunState(bool running);
  void EnableJogControls(bool enable);
  /// The variant the array run and the view use.
  void SetCommandsEnabled(bool enable);
  void EnableZeroButtons();

  // ---- what the process controller shows ----
  /// The run buttons: start, stop, pause, continue enabled; the repeat and home captions.
  void ShowRunButtons(bool start, bool stop, bool pause, bool resume, bool repeating, bool homing, bool stopCut);
  void ShowProcessCount(unsigned count);
  /// One axis lamp (axis 0 X, 1 Y, 2 Z; kind 0 positive limit, 1 negative, 2 home,
  /// 3 alarm) red or green.
  void ShowAxisLamp(int axis, int kind, bool red);
  void SetVacuumColour(int rgb);
  void ShowPlatformRadio(int index);
  void EnableProtectedControls();
  void ShowBoardThickness(double mm);
  void ShowLaserTemperature(double celsius, bool red);
  /// Sets a check box's state without sending its command (a refused change set back).
  void SetChecked(int id, bool checked);
  void SetButtonText(int id, const std::string& text);
  std::string ButtonText(int id) const;
  bool IsChecked(int id) const;
  /// The exhaust (1458) and shutter (1462) buttons offer the opposite of what bits 4
  /// and 6 of the input word say (on 0: nothing is open). The panel's templates carry
  /// neither button, so the texts are only kept for a template that does.
  void ShowIoButtonStates(bool on, uint32_t inputWord);
  /// The text button 1458 or 1462 shows, or would show; empty before the first word.
  std::string IoButtonText(int id) const;

  // ---- what the controller reads ----
  bool ContinuousJog() const;
  double JogStepMm() const;
  double BoardThicknessEdit() const;
  int TemplateId() const { return m_nTemplate; }
  /// A control by id (tests and the frame).
  QWidget* Control(int id) const;
  /// Shows the locator's mark list in list 1034 and keeps it up to date; the list's
  /// selection goes back to it; its context menu is markListMenu's. null: the list stays empty.
  void ShowMarkList(CMarkListModel* list);

 private:
  void Build();
  void ApplySettings();
  QAbstractButton* Button(int id) const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  /// The id of a continuous-jog button, 0 for any other object.
  static int ContinuousJogButton(const QObject* object);
  void SetEnabled(int id, bool on);
  /// The repeat button's text while no repeat runs.
  QString RepeatIdleText() const;

  CParaStore& m_params;
  std::string m_programDir;
  int m_nTemplate;
  int m_nLanguage;
  QComboBox* m_stepCombo = nullptr;
  QLineEdit* m_thickness = nullptr;
  QLabel* m_count = nullptr;
  QTableWidget* m_markList = nullptr;
  CMarkListModel* m_markModel = nullptr;
  QComboBox* m_templateCombo = nullptr;
  int m_nListItem = -1;
  std::string m_exhaustText, m_shutterText;
  void RefillMarkList();
  /// Places combo 2021 over the row's model cell, on the cell's name.
  void OpenModelPicker(int row);
};
