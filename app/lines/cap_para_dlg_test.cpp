/*
 * Drives the reel and platform windows through real Qt widgets on a simulated controller, and
 * checks what reaches the parameters, the files on disk and the controller log. The ReelWindows
 * fixture supplies the store, the cutter and the recorded prompts. A test sets parameters, builds
 * a dialog from them, clicks controls found by their numeric object names and compares the
 * outcome. Order matters: a dialog fills its fields from the store as it is built, and parameter
 * controls such as 1506 stay disabled until button 1377 has taken the password. Program services
 * are callbacks, so a test can count calls, refuse a right or fail a save.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>
#include <fstream>
#include <iterator>
#include <QTest>

#include "app/lines/cap_para_dlg.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/process/process_test_support.h"
#include "app/res/string_table.h"
#include "platform/core/paths.h"

namespace {

using process_test::SimulatedPanel;

// Hands out the one QApplication a process may have: an existing instance is reused, otherwise one
// is created on the first call. argc, name and argv are static because QApplication keeps
// referring to them, so they must live as long as it does.
QApplication& ReelApp() {
  static int argc = 1;
  static char name[] = "app_lines_reel_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

// Adds three things to SimulatedPanel: the Qt application, a filter for the M3x commands in the
// controller log, and a lookup of controls by number.
class ReelWindows : public SimulatedPanel {
 protected:
  // Qt cannot create a widget before a QApplication exists, so the application comes before the
  // panel's own set-up.
  void SetUp() override {
    ReelApp();
    SimulatedPanel::SetUp();
  }
  // Keeps, in the order sent, the log lines that begin with M3, such as M34=1 or M35=0. rfind with
  // position 0 can match only at the start, so an M3 further along a line does not count. Clear
  // the controller log just before the action under test, or the list also holds earlier commands.
  std::vector<std::string> HeadCommands() {
    std::vector<std::string> out;
    for (const std::string& line : ControllerLog())
      if (line.rfind("M3", 0) == 0) out.push_back(line);
    return out;
  }
  // Looks a child up by its object name, which is the control's number as text: 1934 is searched
  // as "1934". A missing control is reported with EXPECT, so the test goes on and the caller gets
  // a null pointer.
  template <class T>
  T* Find(QWidget& dialog, int id) {
    T* w = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
};

TEST_F(ReelWindows, PlatformDialogTakesTheZeroFromThePlatform) {
  // The origin (100, 200) and the position (10, 20) relative to it add up to the 110 and 220 that
  // the window must show.
  cutter->Mcc()->SetOrigin1(100, 200);
  cutter->Mcc()->MoveXY1(10, 20);
  // The move needs time to end, otherwise the dialog would read a position on the way.
  platform::SleepMs(20000);
  CPlatformDialog dialog(*store, *cutter, nullptr, &prompts, [](int) { return true; },
                         [] { return std::optional<std::string>("abc123"); }, "abc123");
  dialog.show();
  EXPECT_FALSE(Find<QLineEdit>(dialog, 1934)->isEnabled()) << "locked until the password";
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  ASSERT_TRUE(Find<QLineEdit>(dialog, 1934)->isEnabled());
  // Button 1376 copies the machine position into the edits; the store is looked at only after the
  // save button 1612.
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1376), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(dialog, 1934)->text(), "110.000");
  EXPECT_EQ(Find<QLineEdit>(dialog, 1935)->text(), "220.000");
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1612), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(store->CoilAutoProc.Info.FirstZeroX.Get(), 110);
  EXPECT_TRUE(prompts.Shown("保存成功"));
  // A wrong password leaves the edits locked.
  CPlatformDialog locked(*store, *cutter, nullptr, &prompts, [](int) { return true; },
                         [] { return std::optional<std::string>("nope"); }, "abc123");
  QTest::mouseClick(Find<QAbstractButton>(locked, 1377), Qt::LeftButton);
  EXPECT_FALSE(Find<QLineEdit>(locked, 1934)->isEnabled());
  EXPECT_TRUE(prompts.Shown("密码错误不能修改相关参数"));
}

TEST_F(ReelWindows, DoubleHeadDialogSelectsHeadsAndSwitchesSuction) {
  store->CoilAutoProc.Info.WorkMode = 2;
  platform::varnel::SimController::Get(1).ClearLog();
  CDoubleCutParaDlg dialog(*store, *cutter);
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M35=1", "M36=1"})) << "opening re-sends the saved heads";
  platform::varnel::SimController::Get(1).ClearLog();
  // Button 1950 selects mode 1: M35 goes off, M36 on, and M34 is cleared as well. The whole list
  // is compared, so an extra command or another order fails too.
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1950), Qt::LeftButton);
  EXPECT_EQ(store->CoilAutoProc.Info.WorkMode.Get(), 1);
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M35=0", "M36=1", "M34=0"}));
  // Puts output 10 into a known state, so that the first click must turn it on and the second one
  // off.
  cutter->SetOutputBit(10, false);
  QAbstractButton* cup = Find<QAbstractButton>(dialog, 2114);
  QTest::mouseClick(cup, Qt::LeftButton);
  EXPECT_TRUE(cutter->ReadIOBit(10, false));
  QTest::mouseClick(cup, Qt::LeftButton);
  EXPECT_FALSE(cutter->ReadIOBit(10, false));
  EXPECT_TRUE(cup->styleSheet().contains("0,200,0")) << "two clicks: back to green";
  // The hidden keep-suction box starts clear and stores what it is set to.
  auto* keep = Find<QCheckBox>(dialog, 1953);
  // The dialog is never shown in this test, and isVisible() is false for every child of a hidden
  // window. isVisibleTo() tells whether the box itself is hidden.
  EXPECT_FALSE(keep->isVisibleTo(&dialog));
  EXPECT_FALSE(keep->isChecked());
  keep->click();
  EXPECT_EQ(store->CoilAutoProc.Info.CutFinishAdsorpOpen.Get(), 1);
  // Reads the file itself: the change has to be on disk after the click, without a save button.
  EXPECT_NE(cv_testing::ReadFile(store->CoilAutoProc.Path()).find("CutFinishAdsorpOpen=1"), std::string::npos);
}

}  // namespace

namespace {

// Takes one window through loading, unlocking, editing a count, turning the size, a refused save
// and locking again. The steps build on each other: the saved row compared below holds the count
// of 8 from the edit before it.
TEST_F(ReelWindows, ReelWindowShowsTheQueueAndKeepsItsRules) {
  const std::filesystem::path file = home / "CapAutoProcessFile.dat";
  {
    // The surrounding block closes the stream, so the row is on disk before the dialog reads it.
    std::ofstream out(file, std::ios::binary);
    out << "FileName=D:\\a\\b.dxf,CountAll=10,Pluse=4,WHSize=120.000*50.000,Area=0.0500,\n";
  }
  store->DevicePara.Info.AxisCtrlMode = 2;
  store->CoilAutoProc.Info.WorkMode = 2;
  store->CoilAutoProc.Info.FrontMargin = 5;
  store->CoilAutoProc.Info.BackMargin = 5;
  store->CoilAutoProc.Info.CoilWidth = 200;
  store->CoilAutoProc.Info.KinfeDownDelay = 7;
  TCapParaServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.prompts = &prompts;
  s.queueFile = file;
  s.settingsPassword = "abc123";
  s.hasRight = [](int) { return true; };
  s.askPassword = [] { return std::optional<std::string>("abc123"); };
  CCapParaDlg dialog(s);
  dialog.show();
  auto* list = Find<QTableWidget>(dialog, 1503);
  ASSERT_EQ(list->rowCount(), 1);
  // Ten pieces of 0.0500 make 0.5000 for the row. Label 1928 gives the figure with three decimals.
  EXPECT_EQ(list->item(0, 5)->text(), "0.5000");
  EXPECT_EQ(Find<QLabel>(dialog, 1928)->text(), "0.500");
  EXPECT_FALSE(Find<QLineEdit>(dialog, 1506)->isEnabled()) << "locked until the password";
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  EXPECT_TRUE(Find<QLineEdit>(dialog, 1506)->isEnabled());
  // Both heads: a typed 7 becomes 8.
  list->item(0, 2)->setText("7");
  // In work mode 2 a sheet yields one piece for each head, so an odd count is raised to the next
  // even one. The remaining count in column 3 follows the total.
  EXPECT_EQ(dialog.Queue().rows[0].total, "8");
  EXPECT_EQ(list->item(0, 3)->text(), "8");
  // Turning the sizes after the operator agrees, saved with the parameters.
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1937), Qt::LeftButton);
  EXPECT_EQ(dialog.Queue().rows[0].size, "50.000*120.000");
  EXPECT_EQ(store->CoilAutoProc.Info.Rotate.Get(), 1);
  std::ifstream in(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The area is worked out anew from the turned size, with the margins and coil width set above:
  // (50 + 5 + 5) * 200 / 1000000 = 0.0120. The figure of 0.0500 that the file began with is gone.
  EXPECT_EQ(saved, "FileName=D:\\a\\b.dxf,CountAll=8,Pluse=8,WHSize=50.000*120.000,Area=0.0120,\n");
  // A non-number in a checked field stops the save before anything is taken.
  Find<QLineEdit>(dialog, 1234)->setText("x");
  // Both edits now hold text that is no number, while the store still has the 7 set at the
  // beginning.
  Find<QLineEdit>(dialog, 1506)->setText("abc");
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1692), Qt::LeftButton);
  EXPECT_EQ(store->CoilAutoProc.Info.KinfeDownDelay.Get(), 7) << "nothing taken from the window";
  EXPECT_TRUE(prompts.Shown("请输入一个数字。"));
  // Every new show locks the parameters again, shortly after it.
  dialog.hide();
  dialog.show();
  // The lock follows the show through the event loop, so events are run for up to five seconds
  // instead of checking at once.
  EXPECT_TRUE(QTest::qWaitFor([this, &dialog] { return !Find<QLineEdit>(dialog, 1506)->isEnabled(); }, 5000));
  // Unlocked and hidden, the window locks as it goes.
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  // The edit has to be unlocked first, otherwise the wait below would succeed without hide()
  // having done anything.
  ASSERT_TRUE(Find<QLineEdit>(dialog, 1506)->isEnabled());
  dialog.hide();
  EXPECT_TRUE(QTest::qWaitFor([this, &dialog] { return !Find<QLineEdit>(dialog, 1506)->isEnabled(); }, 5000));
}

// The locate-point count, the caption, the buttons and the queue's columns read in the
// interface language.
TEST_F(ReelWindows, TheLocatePointCountFollowsTheInterfaceLanguage) {
  store->DevicePara.Info.AxisCtrlMode = 2;
  TCapParaServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.prompts = &prompts;
  s.queueFile = home / "CapAutoProcessFile.dat";
  // The language outlives the test, so the value found here is put back at the end for the tests
  // that follow.
  const int language = res::InterfaceLanguage();
  // One row for each setting: 0 is English, 1 simplified Chinese and 2 traditional Chinese. The
  // field first is the first entry of combo 2177, and column is the heading of the queue's first
  // column.
  struct Case {
    int setting;
    const char* first;
    const char* caption;
    const char* generate;
    const char* column;
  } cases[] = {
      {0, "two", "Cap Parameter", "One key export", "NO"},
      {1, "二个定位点", "卷料自动化", "一键生成分段数据", "序号"},
      {2, "二個定位點", "卷料自動化", "一鍵生成分段資料", "序號"},
  };
  for (const Case& c : cases) {
    res::SetInterfaceLanguage(c.setting);
    // Built anew in each round, after the language is set, so that its texts are taken in that
    // language.
    CCapParaDlg dialog(s);
    auto* combo = Find<QComboBox>(dialog, 2177);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0).toStdString(), c.first) << "Language " << c.setting;
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption) << "Language " << c.setting;
    EXPECT_EQ(Find<QAbstractButton>(dialog, 2142)->text().toStdString(), c.generate) << "Language " << c.setting;
    EXPECT_EQ(Find<QTableWidget>(dialog, 1503)->horizontalHeaderItem(0)->text().toStdString(), c.column)
        << "Language " << c.setting;
  }
  res::SetInterfaceLanguage(language);
}

// The platform window's caption and its zero-point group as the operator's language
// writes them.
TEST_F(ReelWindows, ThePlatformWindowFollowsTheInterfaceLanguage) {
  const int language = res::InterfaceLanguage();
  const struct {
    int setting;
    const char* caption;
    const char* group;
  } cases[] = {
      {0, "Cap Plat Parameter", "Zero data"},
      {1, "卷料平台参数", "零点数据"},
      {2, "卷料平臺引數", "零點資料"},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.setting);
    // This test never clicks the password button, so the callback may return an empty optional.
    CPlatformDialog dialog(*store, *cutter, nullptr, &prompts, [](int) { return true; },
                           [] { return std::optional<std::string>(); }, "abc123");
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption) << "Language " << c.setting;
    auto* group = dialog.findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr) << "Language " << c.setting;
    EXPECT_EQ(group->title().toStdString(), c.group) << "Language " << c.setting;
    EXPECT_TRUE(group->isAncestorOf(Find<QLineEdit>(dialog, 1934))) << "the zero point lies in its group";
  }
  res::SetInterfaceLanguage(language);
}

TEST_F(ReelWindows, CheckPowerOpensOneEnergyCheckWindowAfterThePassword) {
  TCapParaServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.prompts = &prompts;
  s.queueFile = home / "CapAutoProcessFile.dat";
  s.settingsPassword = "abc123";
  s.hasRight = [](int) { return true; };
  s.askPassword = [] { return std::optional<std::string>("abc123"); };
  int made = 0;
  // Counts its calls and returns a window with its own frame: Qt::Window makes it top-level, while
  // the parent still owns and deletes it and findChild can reach it by the name 626.
  s.makeEnergyCheck = [&made](QWidget* parent) {
    ++made;
    auto* w = new QWidget(parent, Qt::Window);
    w->setObjectName("626");
    return w;
  };
  CCapParaDlg dialog(s);
  dialog.show();
  auto* button = Find<QAbstractButton>(dialog, 2529);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled()) << "a parameter control: locked until the password";
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  auto* check = dialog.findChild<QWidget*>("626");
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isVisible());
  // Hidden but not destroyed: the next click must show this same window, so made stays at 1.
  check->hide();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(made, 1) << "made on first use, then shown again";
  EXPECT_TRUE(check->isVisible());
  dialog.LockForRun(false);
  // LockForRun is also called from the run's own thread, so its effect may arrive through the
  // event loop. Pending events are run before the button is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(button->isEnabled()) << "locked while the reel runs";
}

}  // namespace

namespace {

// The reel window with a password that unlocks and every right granted.
TCapParaServices ReelServices(CParaStore* store, DVCutter* cutter, IPromptService* prompts,
                              const std::filesystem::path& home) {
  // Callbacks that are not set here stay empty; a test fills the ones it needs before it builds
  // the dialog.
  TCapParaServices s;
  s.params = store;
  s.cutter = cutter;
  s.prompts = prompts;
  s.queueFile = home / "CapAutoProcessFile.dat";
  s.settingsPassword = "abc123";
  s.hasRight = [](int) { return true; };
  s.askPassword = [] { return std::optional<std::string>("abc123"); };
  return s;
}

// A check box takes clicks on its box and label only, at its left end.
void ClickBox(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Replaces the file's content byte for byte: binary mode keeps the line ends as written, and the
// stream is closed on return, before a dialog reads the file.
void WriteQueue(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Hidden fields still take part in loading and saving. The keys are set, found in the hidden
// controls, cleared in the store, and must have their old values again after the save.
TEST_F(ReelWindows, RarelyUsedFieldsKeepTheirKeysWhileHidden) {
  TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
  struct TCase {
    int id;
    // A pointer to member lets one table serve both the live parameters and the copy read back
    // from disk.
    ParaValue<int> TCoilAutoProcInfo::*key;
    int value;
    bool check;
  };
  const TCase cases[] = {
      {1505, &TCoilAutoProcInfo::CoilDelay, 3, false},
      {1509, &TCoilAutoProcInfo::DishargeDelay, 40, false},
      {1511, &TCoilAutoProcInfo::VacuumBreakDelay, 500, false},
      {2071, &TCoilAutoProcInfo::BlockDrillLessAddTurn, 1, true},
      {1217, &TCoilAutoProcInfo::AddTurnCount, 2, false},
      {2531, &TCoilAutoProcInfo::ExternPullMatrial, 1, true},
      {2501, &TCoilAutoProcInfo::NetCommunication, 1, true},
      {2122, &TCoilAutoProcInfo::MachineNumber, 7, false},
  };
  for (const TCase& t : cases) c.*t.key = t.value;
  CCapParaDlg dialog(ReelServices(store.get(), cutter.get(), &prompts, home.Path()));
  dialog.show();
  for (const TCase& t : cases) {
    // Looked up as a plain QWidget because the table mixes edits and check boxes; the cast below
    // follows the check field.
    QWidget* w = Find<QWidget>(dialog, t.id);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible()) << t.id;
    if (t.check) EXPECT_TRUE(qobject_cast<QAbstractButton*>(w)->isChecked()) << t.id;
    else EXPECT_EQ(qobject_cast<QLineEdit*>(w)->text().toInt(), t.value) << t.id;
    c.*t.key = 0;  // the save writes the window's values back
  }
  auto* section = Find<QLineEdit>(dialog, 2123);
  EXPECT_FALSE(section->isVisible());
  EXPECT_EQ(section->text(), "1") << "the current section starts at 1";
  section->setText("3");
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1692), Qt::LeftButton);
  EXPECT_EQ(store->CoilAutoProc.m_nCurrentSection, 3) << "the parameters hold the section number";
  // A second object on the same folder reads from disk, which shows that the values were saved and
  // not just held in memory.
  CCoilAutoProc reread(home.Path());
  ASSERT_EQ(reread.Load(), 1);
  for (const TCase& t : cases) EXPECT_EQ((reread.Info.*t.key).Get(), t.value) << t.id;
  // The machine number is a checked number: a text stops the save.
  Find<QLineEdit>(dialog, 2122)->setText("x");
  // 41 is a valid change beside the invalid machine number. It must not get through: DishargeDelay
  // stays at the 40 that the earlier save wrote.
  Find<QLineEdit>(dialog, 1509)->setText("41");
  EXPECT_FALSE(dialog.SaveParameters(true));
  EXPECT_EQ(c.DishargeDelay.Get(), 40) << "nothing taken";
}

// Builds the window once for a machine with none of the optional parts and once for a machine with
// all of them, because the parameters decide what is visible.
TEST_F(ReelWindows, WhatTheMachineHasDecidesWhatTheWindowShows) {
  struct TMachine {
    int axisMode, detector, mixCut, qrCode, markerSections;
  };
  for (const TMachine& m : {TMachine{2, 0, 0, 0, 0}, TMachine{3, 1, 1, 1, 1}}) {
    SCOPED_TRACE(m.axisMode);
    store->DevicePara.Info.AxisCtrlMode = m.axisMode;
    store->GlobalPara.Info.UseDetector = m.detector;
    store->CoilAutoProc.Info.EnableMixCut = m.mixCut;
    store->DevicePara.Info.HaveQRCode = m.qrCode;
    store->CoilAutoProc.Info.LengCutType = m.markerSections;
    store->CoilAutoProc.Info.UseLayerPara = m.markerSections;
    CCapParaDlg dialog(ReelServices(store.get(), cutter.get(), &prompts, home.Path()));
    dialog.show();
    EXPECT_EQ(Find<QWidget>(dialog, 2058)->isVisible(), m.detector != 0);
    EXPECT_EQ(Find<QWidget>(dialog, 2506)->isVisible(), m.mixCut != 0);
    EXPECT_EQ(Find<QWidget>(dialog, 2518)->isVisible(), m.qrCode != 0);
    EXPECT_EQ(Find<QWidget>(dialog, 2121)->isVisible(), m.axisMode != 3) << "one beam on the lengthwise cutter";
    EXPECT_EQ(Find<QWidget>(dialog, 2628)->isVisible(), m.markerSections != 0);
    EXPECT_EQ(Find<QWidget>(dialog, 2130)->isVisible(), m.markerSections == 0);
    EXPECT_FALSE(Find<QWidget>(dialog, 2563)->isVisible());
    // Speed and passes follow box 1945, also after the password.
    QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
    // The edits for speed and passes are open while UseLayerPara is 0. In the first round the
    // click takes it from 0 to 1, so 1219 starts enabled and 1214 ends disabled; the second round
    // runs the other way.
    EXPECT_EQ(Find<QWidget>(dialog, 1219)->isEnabled(), m.markerSections == 0);
    ClickBox(Find<QAbstractButton>(dialog, 1945));
    EXPECT_EQ(Find<QWidget>(dialog, 1214)->isEnabled(), m.markerSections != 0);
    EXPECT_EQ(store->CoilAutoProc.Info.UseLayerPara.Get(), m.markerSections == 0 ? 1 : 0);
  }
}

TEST_F(ReelWindows, CombinedBeamNeedsTheRightAndOpensTheCardAgain) {
  store->DevicePara.Info.AxisCtrlMode = 2;
  store->CoilAutoProc.Info.ComposionLight = 0;
  bool right = true;
  TCapParaServices s = ReelServices(store.get(), cutter.get(), &prompts, home.Path());
  // Grants every right except 310, which follows the variable. It is captured by reference so that
  // it can be withdrawn while the dialog is open.
  s.hasRight = [&right](int id) { return id != 310 || right; };
  CCapParaDlg dialog(s);
  dialog.show();
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  auto* box = Find<QAbstractButton>(dialog, 2121);
  ASSERT_TRUE(box->isEnabled());
  // Withdrawn after the unlocking, so the box is still enabled and the refusal has to come from
  // the click itself.
  right = false;
  platform::varnel::SimController::Get(1).ClearLog();
  ClickBox(box);
  EXPECT_FALSE(box->isChecked()) << "refused: the box goes back";
  EXPECT_TRUE(prompts.Shown("当前用户没有操作权限"));
  EXPECT_EQ(store->CoilAutoProc.Info.ComposionLight.Get(), 0);
  EXPECT_TRUE(HeadCommands().empty());
  right = true;
  // The card is closed on purpose: finding it open after the click shows that the click opened it.
  cutter->Scanner()->CloseIfOpen();
  ASSERT_FALSE(cutter->Scanner()->IsOpened());
  ClickBox(box);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M34=1"}));
  CCoilAutoProc reread(home.Path());
  ASSERT_EQ(reread.Load(), 1);
  EXPECT_EQ(reread.Info.ComposionLight.Get(), 1) << "stored at once";
  EXPECT_TRUE(cutter->Scanner()->IsOpened()) << "the card is opened again";
  platform::varnel::SimController::Get(1).ClearLog();
  ClickBox(box);
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M34=0"}));
}

TEST_F(ReelWindows, HiddenWorkModeComboChangesTheModeLikeTheRadios) {
  store->DevicePara.Info.AxisCtrlMode = 2;
  store->CoilAutoProc.Info.WorkMode = 0;
  CCapParaDlg dialog(ReelServices(store.get(), cutter.get(), &prompts, home.Path()));
  dialog.show();
  auto* combo = Find<QComboBox>(dialog, 1820);
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isVisible());
  platform::varnel::SimController::Get(1).ClearLog();
  combo->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt sends for a choice made by the user, so the
  // test emits it by hand.
  emit combo->activated(2);
  EXPECT_EQ(store->CoilAutoProc.Info.WorkMode.Get(), 2);
  EXPECT_TRUE(Find<QAbstractButton>(dialog, 1951)->isChecked());
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M34=0"}));
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1949), Qt::LeftButton);
  EXPECT_EQ(combo->currentIndex(), 0) << "the radios move the combo too";
}

TEST_F(ReelWindows, CountIsTypedIntoTheEditOverItsCell) {
  store->DevicePara.Info.AxisCtrlMode = 2;
  store->CoilAutoProc.Info.WorkMode = 2;
  WriteQueue(home / "CapAutoProcessFile.dat",
             "FileName=D:\\a\\b.dxf,CountAll=10,Pluse=4,WHSize=100.000*50.000,Area=0.0500,\n"
             "FileName=D:\\a\\c.dxf,CountAll=3,Pluse=3,WHSize=80.000*50.000,Area=0.0400,\n");
  CCapParaDlg dialog(ReelServices(store.get(), cutter.get(), &prompts, home.Path()));
  // The test uses real cell rectangles and key presses: the window needs room for the rows and
  // must be active before an edit can take the keyboard focus.
  dialog.resize(1200, 600);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* list = Find<QTableWidget>(dialog, 1503);
  auto* edit = Find<QLineEdit>(dialog, 1702);
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isVisible());
  // Types a count as an operator does: double-click on column 2, replace the text, press Return.
  // The mouse events go to the viewport because visualItemRect gives coordinates relative to it.
  // The ASSERT inside ends just this lambda, not the test.
  auto typeCount = [&](int row, const char* text) {
    const QRect cell = list->visualItemRect(list->item(row, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->geometry(), cell) << "over its cell";
    // Ctrl+A selects the old count, so the typed text replaces it instead of being added to it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
  };
  typeCount(1, "7");
  EXPECT_EQ(list->item(1, 2)->text(), "8") << "both heads: an even count";
  EXPECT_EQ(list->item(1, 3)->text(), "8");
  // Eight pieces of 0.0400 make 0.320.
  EXPECT_EQ(list->item(1, 5)->text(), "0.320");
  // Not a whole number: refused, the row keeps its count.
  for (const char* bad : {"1,5", "abc", "-2"}) {
    typeCount(1, bad);
    EXPECT_EQ(dialog.Queue().rows[1].total, "8") << bad;
  }
  EXPECT_TRUE(prompts.Shown("加工数量必须是整数：1,5"));
  // Another column moves the row to the top with its area.
  const QRect size = list->visualItemRect(list->item(1, 4));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, size.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, size.center());
  EXPECT_FALSE(edit->isVisible());
  ASSERT_EQ(dialog.Queue().rows.size(), 2u);
  EXPECT_EQ(dialog.Queue().rows[0].path, "D:\\a\\c.dxf");
  EXPECT_EQ(list->item(0, 5)->text(), "0.320");
}

TEST_F(ReelWindows, ButtonsReachTheProgramsWindows) {
  store->DevicePara.Info.HaveQRCode = 1;
  TCapParaServices s = ReelServices(store.get(), cutter.get(), &prompts, home.Path());
  std::vector<int> opened;
  QWidget* logOwner = nullptr;
  int exits = 0;
  s.showCapLog = [&logOwner](QWidget* owner) { logOwner = owner; };
  s.openViewDialog = [&opened](int button) { opened.push_back(button); };
  s.exitWithoutAsking = [&exits] { ++exits; };
  CCapParaDlg dialog(s);
  dialog.show();
  EXPECT_FALSE(Find<QWidget>(dialog, 2067)->isEnabled()) << "locked until the password";
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  QTest::mouseClick(Find<QAbstractButton>(dialog, 2067), Qt::LeftButton);
  EXPECT_EQ(logOwner, &dialog) << "the log is modal over this window";
  for (int id : {2072, 2518, 2532}) QTest::mouseClick(Find<QAbstractButton>(dialog, id), Qt::LeftButton);
  EXPECT_EQ(opened, (std::vector<int>{2072, 2518, 2532}));
  // Button 2563 stays hidden, so it is pressed through click() and not with the mouse.
  Find<QAbstractButton>(dialog, 2563)->click();
  EXPECT_EQ(exits, 1);
  // The run lock takes the import and the mark button too.
  dialog.LockForRun(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Find<QWidget>(dialog, 2195)->isEnabled());
  EXPECT_FALSE(Find<QWidget>(dialog, 2518)->isEnabled());
}

// Follows the import through three outcomes: refused outside block mode, stopped by a failed save,
// and completed. Only the last one may change the queue.
TEST_F(ReelWindows, ImportSavesTheBlockJobAndMakesItTheWholeQueue) {
  store->DevicePara.Info.AxisCtrlMode = 2;
  store->CoilAutoProc.Info.FrontMargin = 5;
  store->CoilAutoProc.Info.BackMargin = 5;
  store->CoilAutoProc.Info.CoilWidth = 200;
  WriteQueue(home / "CapAutoProcessFile.dat",
             "FileName=D:\\a\\b.dxf,CountAll=10,Pluse=4,WHSize=100.000*50.000,Area=0.0500,\n");
  const std::filesystem::path dxfTemplate = platform::MapPath("C:\\Program Files\\Corvanedxf\\Verarirovo.vod");
  const std::filesystem::path besideJob = platform::MapPath("D:\\cvn文件\\A.dxf");
  // A copy left by an earlier run would satisfy the final comparison, so it is removed first.
  std::filesystem::remove(besideJob);
  std::filesystem::create_directories(dxfTemplate.parent_path());
  WriteQueue(dxfTemplate, "template");
  // blockMode, title and saveWorks are captured by reference, so changing them between clicks
  // changes what the same dialog is told.
  int blockMode = 1;
  std::string title = "x.cvn";
  bool saveWorks = false;
  std::vector<std::string> saved, measured;
  int pending = 0;
  TCapParaServices s = ReelServices(store.get(), cutter.get(), &prompts, home.Path());
  s.entityCount = [] { return 1; };
  s.documentBlockMode = [&blockMode] { return blockMode; };
  s.documentTitle = [&title] { return title; };
  s.saveJobAs = [&](const std::string& path) {
    saved.push_back(path);
    return saveWorks;
  };
  s.measureFile = [&](const std::string& path, double* dx, double* dy) {
    EXPECT_EQ(pending, 1) << "the pending rotation is set before the job opens";
    measured.push_back(path);
    *dx = 100;
    *dy = 50;
    return true;
  };
  s.markPendingRotation = [&pending] { pending = 1; };
  CCapParaDlg dialog(s);
  dialog.show();
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  QAbstractButton* import = Find<QAbstractButton>(dialog, 2195);
  QTest::mouseClick(import, Qt::LeftButton);
  EXPECT_TRUE(prompts.Shown("不是块模式不能一键导入"));
  EXPECT_TRUE(saved.empty());
  // A job that could not be saved does not replace the queue.
  blockMode = 2;
  QTest::mouseClick(import, Qt::LeftButton);
  EXPECT_EQ(saved, (std::vector<std::string>{"D:\\cvn文件\\x.cvn"}));
  ASSERT_EQ(dialog.Queue().rows.size(), 1u);
  EXPECT_EQ(dialog.Queue().rows[0].path, "D:\\a\\b.dxf");
  EXPECT_TRUE(prompts.Shown("保存失败：D:\\cvn文件\\x.cvn"));
  // Saved: the queue holds that job alone, measured, and the template lies beside it.
  saveWorks = true;
  title.clear();
  QTest::mouseClick(import, Qt::LeftButton);
  ASSERT_EQ(dialog.Queue().rows.size(), 1u);
  EXPECT_EQ(dialog.Queue().rows[0].path, "D:\\cvn文件\\A.cvn") << "an untitled document";
  EXPECT_EQ(dialog.Queue().rows[0].size, "100.000*50.000");
  // A single entry: the job whose save failed was not measured.
  EXPECT_EQ(measured, (std::vector<std::string>{"D:\\cvn文件\\A.cvn"}));
  EXPECT_EQ(cv_testing::ReadFile(besideJob), "template");
}

// The message switches each suction output on and off again, M35 before M36, and works without the
// dialog being shown.
TEST_F(ReelWindows, SuctionPushMessagePulsesBothOutputs) {
  store->CoilAutoProc.Info.BeatMaterialDelay = 0;
  store->CoilAutoProc.Info.DishargeDelay = 0;
  CCapParaDlg dialog(ReelServices(store.get(), cutter.get(), &prompts, home.Path()));
  platform::varnel::SimController::Get(1).ClearLog();
  EXPECT_EQ(dialog.HandleMessage(kReelSuctionPushMessage, 0, 0), 0);
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M35=1", "M35=0", "M36=1", "M36=0"}));
  platform::varnel::SimController::Get(1).ClearLog();
  dialog.HandleMessage(kReelSuctionPushMessage + 1, 0, 0);
  EXPECT_TRUE(HeadCommands().empty()) << "other messages do nothing";
}

TEST_F(ReelWindows, MarkerSectionsFillTheSectionLengthCombo) {
  store->CoilAutoProc.Info.LengCutType = 1;
  store->CoilAutoProc.Info.ManySectionCut = 5;
  struct TCase {
    std::vector<double> centres;
    std::vector<std::string> items;
    int sections;
    bool prepared;
  };
  // Between 0 and 400, centres at 100 and 250 divide the sheet into 100, 150 and 150. The first
  // case gives them in reverse, so the lengths come out right only if the centres are put in
  // order. Two markers make three lengths but a section count of 2. Eleven markers are one more
  // than the table holds.
  const TCase cases[] = {
      {{250, 100}, {"100.000", "150.000", "150.000"}, 2, true},
      {{}, {}, 0, true},
      {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, {}, 0, false},  // refused before the view works
  };
  std::vector<double> centres;
  std::vector<double> stored;
  int prepared = 0;
  TCapParaServices s = ReelServices(store.get(), cutter.get(), &prompts, home.Path());
  s.entityCount = [] { return 1; };
  s.documentIsJob = [] { return false; };
  s.takeMarkerCentres = [&centres](double* minX, double* maxX) {
    *minX = 0;
    *maxX = 400;
    return centres;
  };
  s.storeSectionTable = [&stored](const std::vector<double>& table) { stored = table; };
  s.prepareSections = [&prepared] {
    ++prepared;
    return 0;
  };
  CCapParaDlg dialog(s);
  dialog.show();
  auto* combo = Find<QComboBox>(dialog, 2628);
  ASSERT_TRUE(combo->isVisible());
  // One key is behind the password.
  EXPECT_FALSE(Find<QAbstractButton>(dialog, 2142)->isEnabled());
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  ASSERT_TRUE(Find<QAbstractButton>(dialog, 2142)->isEnabled());
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.centres.size());
    centres = t.centres;
    prepared = 0;
    QTest::mouseClick(Find<QAbstractButton>(dialog, 2142), Qt::LeftButton);
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    // For the refused case the section count and the absent prepare call are checked, not the
    // combo's entries.
    if (t.prepared) {
      EXPECT_EQ(items, t.items);
    }
    EXPECT_EQ(store->CoilAutoProc.Info.ManySectionCut.Get(), t.sections);
    EXPECT_EQ(prepared, t.prepared ? 1 : 0);
    if (t.prepared) {
      EXPECT_EQ(stored.size(), t.items.size());
    }
  }
  EXPECT_TRUE(prompts.Shown("找到11个分段标记，分段表最多容纳10个"));
}

}  // namespace
