/*
 * Drives a real panel widget without a process controller: a test writes settings into the
 * parameter store, builds a panel from them, calls the panel's methods or sends it clicks, and
 * reads the result back from controls found by id. Settings have to be written before the panel is
 * built, because its texts, pictures and visible controls follow from them. The expected ids come
 * from the same lists the panel applies, so the tests check that the lists are obeyed, not that
 * their contents are right.
 */
#include "app/process/process_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "app/params/para_store.h"
#include "app/process/process_dialog_rules.h"
#include "platform/testing/temp_dir.h"

namespace {

// Qt allows one application object per process, so an existing one is reused. QApplication keeps
// references to argc and argv, which is why they are static, and the object is deliberately left
// undeleted so that it outlasts the widgets of the tests.
QApplication& PanelApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

// Gives each test its own directory and parameter store. The directory is declared before the
// store because the store is constructed from its path, and so it is also destroyed after it.
// Language 1 is set before a panel exists, which makes simplified Chinese the expected text unless
// a test changes it.
class ProcessDialogTest : public ::testing::Test {
 protected:
  ProcessDialogTest() : params(dir.Path()) {
    PanelApp();
    params.Settings.Info.Language = 1;
  }
  std::unique_ptr<CProcessDialog> Panel() {
    return std::make_unique<CProcessDialog>(params, dir.Path().string());
  }
  // EXPECT_NE does not stop the test, so the null check in the return is needed. A missing control
  // counts as disabled, but an EXPECT_FALSE on it still cannot pass unnoticed, as the failure with
  // its id is already recorded.
  static bool Enabled(const CProcessDialog& panel, int id) {
    QWidget* w = panel.Control(id);
    EXPECT_NE(w, nullptr) << id;
    return w && w->isEnabled();
  }

  cv_testing::TempDir dir;
  CParaStore params;
};

TEST_F(ProcessDialogTest, RunButtonsStartWithOnlyStartEnabled) {
  auto panel = Panel();
  EXPECT_TRUE(Enabled(*panel, 1940));
  for (int id : {1941, 1943, 1942}) EXPECT_FALSE(Enabled(*panel, id)) << id;
  EXPECT_EQ(static_cast<QAbstractButton*>(panel->Control(1940))->text(), "开    始");
}

TEST_F(ProcessDialogTest, RunningDisablesTheSettingCommandsAndIdleRestoresThemAboveOperator) {
  // A new panel is built for each level, so nothing enabled or disabled in one round carries over
  // into the next.
  for (int level : {1, 2, 3}) {
    params.Settings.Info.OperationMode = level;
    auto panel = Panel();
    panel->SetRunState(true);
    for (int id : process_panel::RunningDisabled()) EXPECT_FALSE(Enabled(*panel, id)) << id;
    for (int id : process_panel::JogControls()) EXPECT_FALSE(Enabled(*panel, id)) << id;
    EXPECT_TRUE(Enabled(*panel, 1009));
    EXPECT_TRUE(Enabled(*panel, 1013));
    EXPECT_FALSE(Enabled(*panel, 1001));
    EXPECT_FALSE(Enabled(*panel, 1033));  // showing its idle text

    panel->SetRunState(false);
    // Levels 1 and 2 get their controls back, level 3 does not: for it the idle call leaves things
    // as the run left them, so 1009 is still enabled below.
    const bool restored = level != 3;
    for (int id : process_panel::IdleEnabled()) EXPECT_EQ(Enabled(*panel, id), restored) << level << " " << id;
    // 1034 is in JogControls but not in IdleEnabled, so it shows that the jog group is restored
    // too.
    EXPECT_EQ(Enabled(*panel, 1034), restored) << level;
    EXPECT_EQ(Enabled(*panel, 1009), !restored) << level;
  }
}

TEST_F(ProcessDialogTest, ARunningRepeatKeepsItsButton) {
  auto panel = Panel();
  // The repeat flag has to be shown before SetRunState, which spares 1033 only while it does not
  // carry its idle text. The arguments here mean stop and pause on, start and continue off, and a
  // repeat running.
  panel->ShowRunButtons(false, true, true, false, true, false, false);
  panel->SetRunState(true);
  EXPECT_TRUE(Enabled(*panel, 1033));
  EXPECT_EQ(static_cast<QAbstractButton*>(panel->Control(1033))->text(), "停止重复");
  EXPECT_FALSE(Enabled(*panel, 1940));
  EXPECT_TRUE(Enabled(*panel, 1941));
}

// The repeat and home buttons' captions while a cycle or homing runs, and after, in
// each interface language.
TEST_F(ProcessDialogTest, TheRunningCaptionsSpeakTheInterfaceLanguage) {
  struct TCase {
    int language;
    const char *stopRepeat, *repeat, *stopHoming, *home;
  };
  for (const TCase& c : {TCase{1, "停止重复", "重复加工", "停   止", "回    零"},
                         TCase{2, "停止重複", "重複加工", "停   止", "回    零"},
                         TCase{0, "Stop repeat", "Repeat", "Stop", "Return home"}}) {
    // Each case builds its own panel after the language is set. Language 0 stands for the fallback
    // to English.
    params.Settings.Info.Language = c.language;
    auto panel = Panel();
    const auto caption = [&](int id) { return static_cast<QAbstractButton*>(panel->Control(id))->text().toStdString(); };
    panel->ShowRunButtons(false, true, true, false, true, true, false);
    EXPECT_EQ(caption(1033), c.stopRepeat) << c.language;
    EXPECT_EQ(caption(1038), c.stopHoming) << c.language;
    panel->ShowRunButtons(true, false, false, false, false, false, false);
    EXPECT_EQ(caption(1033), c.repeat) << c.language;
    EXPECT_EQ(caption(1038), c.home) << c.language;
  }
}

TEST_F(ProcessDialogTest, CommandsDisabledAndEnabledForTheArrayRun) {
  auto panel = Panel();
  panel->SetCommandsEnabled(false);
  // The two lists differ, so each direction is checked against its own list, not against the
  // opposite of the other.
  for (int id : process_panel::CommandsDisabled()) EXPECT_FALSE(Enabled(*panel, id)) << id;
  panel->SetCommandsEnabled(true);
  for (int id : process_panel::CommandsEnabled()) EXPECT_TRUE(Enabled(*panel, id)) << id;
  EXPECT_EQ(static_cast<QAbstractButton*>(panel->Control(1033))->text(), "重复加工");
}

TEST_F(ProcessDialogTest, ButtonsSendTheirIdsAndChecksTheirState) {
  auto panel = Panel();
  std::vector<std::pair<int, bool>> sent;
  panel->onCommand = [&](int id, bool checked) { sent.push_back({id, checked}); };
  // A real mouse press and release for 1940, but click() for the next two. Once 1841 is on, the
  // panel takes a left press on a jog button for itself, while click() sends no mouse event and so
  // still delivers 1079 as a command.
  QTest::mouseClick(static_cast<QAbstractButton*>(panel->Control(1940)), Qt::LeftButton);
  static_cast<QAbstractButton*>(panel->Control(1841))->click();
  static_cast<QAbstractButton*>(panel->Control(1079))->click();
  EXPECT_EQ(sent, (std::vector<std::pair<int, bool>>{{1940, false}, {1841, true}, {1079, false}}));
  EXPECT_TRUE(panel->ContinuousJog());
  EXPECT_DOUBLE_EQ(panel->JogStepMm(), 1.0);  // the sixth step is selected at start
  panel->SetChecked(1841, false);  // set back quietly
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_FALSE(panel->ContinuousJog());
}

TEST_F(ProcessDialogTest, SettingsShapeThePanel) {
  // These values must be in place before Panel(), which reads them while building.
  params.GlobalPara.Info.NoAllProcess = 1;
  params.GlobalPara.Info.HaveCCDAxis = 1;
  params.DevicePara.Info.AxisCtrlMode = 2;
  params.DevicePara.Info.LeftCCDID = 4;
  params.ControlPara.Info.ProcessCount = 17;
  auto panel = Panel();
  // isVisible is false for a child of a window that is not shown, so without this call the checks
  // below for visible controls would fail and the one for 1859 would prove nothing.
  panel->show();
  EXPECT_TRUE(static_cast<QAbstractButton*>(panel->Control(1869))->isChecked());
  EXPECT_TRUE(panel->Control(1125)->isVisible());
  EXPECT_TRUE(panel->Control(1494)->isVisible());
  // This configuration replaces the label that ControlLabel holds for 1493.
  EXPECT_EQ(static_cast<QAbstractButton*>(panel->Control(1493))->text(), "切割头1");
  EXPECT_TRUE(panel->Control(1937)->isVisible());
  EXPECT_FALSE(panel->Control(1859)->isVisible());  // no red light configured
  // Building the panel also writes to the store: 4 is the LeftCCDID set above.
  EXPECT_EQ(params.DevicePara.Info.UsingCCDID.Get(), 4);
  EXPECT_EQ(static_cast<QLabel*>(panel->Control(1849))->text(), "17");
}

TEST_F(ProcessDialogTest, ExchangedAxesRotateThePicturesButKeepTheIds) {
  // Built before the setting changes, so it keeps the unrotated pictures to compare with.
  auto plain = Panel();
  params.DevicePara.Info.ExchangeDirectXY = 1;
  auto exchanged = Panel();
  const auto icon = [](const CProcessDialog& panel, int id) {
    // Compared as QImage because its equality looks at the pixels, which QPixmap does not offer.
    return static_cast<QAbstractButton*>(panel.Control(id))->icon().pixmap(16).toImage();
  };
  EXPECT_EQ(icon(*exchanged, 1121), icon(*plain, 1114));  // the left arrow now on Y-
  EXPECT_EQ(icon(*exchanged, 1079), icon(*plain, 1092));
  // Guards against a false pass: if the buttons shared one picture or had none, the two checks
  // above would hold anyway.
  EXPECT_NE(icon(*exchanged, 1079), icon(*plain, 1079));
}

TEST_F(ProcessDialogTest, LogoIsShownOnlyWhenTheFileExists) {
  auto without = Panel();
  EXPECT_TRUE(static_cast<QLabel*>(without->Control(1963))->pixmap().isNull());
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::blue);
  ASSERT_TRUE(logo.save(QString::fromStdString((dir.Path() / "Logo.bmp").string()), "BMP"));
  auto with = Panel();
  const QPixmap shown = static_cast<QLabel*>(with->Control(1963))->pixmap();
  // The 40 by 20 picture is stretched to fill the label, so its 2:1 proportion is not kept.
  EXPECT_EQ(shown.size(), QSize(295, 100));
}

TEST_F(ProcessDialogTest, ASmallPaneScrollsAndALargeOneDoesNot) {
  auto panel = Panel();
  panel->resize(120, 200);
  panel->show();
  QApplication::processEvents();
  EXPECT_TRUE(panel->verticalScrollBar()->isVisible());
  // Scrolls away from the top first, so that the zero expected at the end shows that enlarging the
  // pane brings the content back.
  panel->verticalScrollBar()->setValue(50);
  panel->resize(2000, 3000);
  QApplication::processEvents();
  EXPECT_FALSE(panel->verticalScrollBar()->isVisible());
  EXPECT_EQ(panel->verticalScrollBar()->value(), 0);
}

TEST_F(ProcessDialogTest, LampsAndVacuumFollowTheController) {
  auto panel = Panel();
  // Axis 1 with kind 2 is the home lamp of Y, which is control 1428; 1423 is another lamp that
  // must stay as it was.
  panel->ShowAxisLamp(1, 2, true);
  EXPECT_TRUE(panel->Control(1428)->property("red").toBool());
  EXPECT_FALSE(panel->Control(1423)->property("red").toBool());
  panel->ShowAxisLamp(5, 0, true);  // out of range: ignored
  panel->SetVacuumColour(255);
  EXPECT_EQ(panel->Control(1109)->property("faceColour").toInt(), 255);
  panel->ShowBoardThickness(1.25);
  EXPECT_DOUBLE_EQ(panel->BoardThicknessEdit(), 1.25);
}

}  // namespace

#include <QComboBox>
#include <QTableWidget>

#include "app/vision/mark_list.h"

namespace {

// The model picker (2021) over the mark list's model cell: on the cell's model (the
// last match, any letter case, the first entry when none), a choice goes to the row and
// hides it; losing the focus hides it too.
TEST_F(ProcessDialogTest, ModelPickerOpensOverTheModelCellAndHandsOnTheChoice) {
  CMarkListModel rows;  // outlives the panel that watches it
  auto panel = Panel();
  // The fifth text of a row is its model, shown in column 4. "pad" matches two of the offered
  // names apart from case, and "Lost" matches none.
  rows.Replace({{"1", "(0,0)", "", "1 [N]", "pad"}, {"2", "(5,0)", "", "1 [N]", "Lost"}}, -1);
  panel->ShowMarkList(&rows);
  panel->modelNames = [] { return std::vector<std::string>{"默认", "Pad", "PAD", "Ring-with-a-long-name"}; };
  std::vector<std::pair<int, std::string>> chosen;
  panel->onModelChosen = [&chosen](int row, const std::string& name) { chosen.emplace_back(row, name); };
  panel->resize(500, 900);
  panel->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
  auto* list = panel->findChild<QTableWidget*>("1034");
  auto* picker = panel->findChild<QComboBox*>("2021");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->isVisible());

  // Scrolls first, because a cell outside the visible area could not be hit. The clicks go to the
  // viewport, which is the widget that receives a table's mouse events and the one visualItemRect
  // measures in.
  const auto open = [&](int row) {
    list->scrollToItem(list->item(row, 4));
    const QPoint at = list->visualItemRect(list->item(row, 4)).center();
    // A double click as the window system delivers it: a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  };
  open(0);
  ASSERT_TRUE(picker->isVisible());
  EXPECT_EQ(picker->geometry(), list->visualItemRect(list->item(0, 4)));
  EXPECT_EQ(picker->count(), 4);
  EXPECT_EQ(picker->currentIndex(), 2) << "the last name equal to \"pad\" in any case";
  EXPECT_GE(picker->view()->minimumWidth(), QFontMetrics(picker->font()).horizontalAdvance("Ring-with-a-long-name") + 10);
  // Moves from index 2 to index 3. The list of choices then holds exactly this one, so
  // preselecting "PAD" on opening was not reported as a choice.
  QTest::keyClick(picker, Qt::Key_Down);
  EXPECT_EQ(chosen, (std::vector<std::pair<int, std::string>>{{0, "Ring-with-a-long-name"}}));
  EXPECT_FALSE(picker->isVisible());

  open(1);
  ASSERT_TRUE(picker->isVisible());
  EXPECT_EQ(picker->currentIndex(), 0) << "a model that is not offered: the first entry";
  list->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(picker->isVisible()) << "leaving the picker hides it";
  // Still the one choice from row 0: closing by loss of focus hands nothing on.
  EXPECT_EQ(chosen.size(), 1u);

  // A double click elsewhere than the model column opens nothing.
  list->scrollToItem(list->item(1, 2));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 2)).center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 2)).center());
  EXPECT_FALSE(picker->isVisible());
}

}  // namespace
