// The dual-platform line as the operator drives it: Corvane on a copy of the simulated
// machine's data root set to machine type 1, with a board split into blocks. The
// ribbon's 1950 opens the line window; the operator unlocks it, sets a 3 x 2 array
// with its pitch, ticks test mode and the panel's automation, and the panel's Start
// runs the line: the platforms take turns, and every block of a pass is the pass's
// first block moved by its place in the array. Stop ends the line through its ending
// steps.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <regex>

#include "app/executor/cutter.h"
#include "app/lines/dual_line_dialog.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/process_host.h"
#include "app/process/settings_password.h"
#include "app/res/view_commands.h"
#include "app/settings/machine_windows_dialogs.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::machine::Machine;
using platform::machine::MarkedVector;
using shell::test::WaitUntil;
using shell::test::kAutomation;
using shell::test::kMicron;
using shell::test::kRunTimeoutMs;
using shell::test::kSelectAllButton;
using shell::test::kStart;
using shell::test::kStop;

constexpr double kOrigin2X = 300;

class DualLineEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\nUseAutoProcess=0\r\n");
    ASSERT_NO_FATAL_FAILURE(shell::test::LayDualPlatformMachine(home.Path(), kOrigin2X));
    Machine::Instance().ClearMarked();
  }

  /// The program on the board job with automation on, every contour to cut and the
  /// line window made; testMode: the window unlocked and its test-mode box ticked.
  CDpaParaDlg* StartWithAutomation(bool testMode) {
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\nUseAutoProcess=1\r\n");
    program = std::make_unique<CCorvaneProgram>(options);
    if (!program->Start()) return nullptr;
    CMainFrame& frame = program->Frame();
    if (!shell::test::LogInAsAdministrator(frame)) return nullptr;
    UseTestLayer();
    const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "lines" / "dual_block.gbr").string();
    if (program->OpenDocumentFile(gerber) != 1) return nullptr;
    frame.resize(1400, 900);
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame)) return nullptr;
    auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
    if (!dialog) return nullptr;
    if (testMode) {
      dialog->show();
      const std::string password = LoadSettingsPassword(home.Path());
      shell::test::AnswerPassword(QString::fromStdString(password));
      QTest::mouseClick(dialog->findChild<QAbstractButton*>("1379"), Qt::LeftButton);
      auto* box = dialog->findChild<QCheckBox*>("1953");
      if (!box->isEnabled()) return nullptr;
      box->click();
    }
    QTest::mouseClick(frame.Ribbon()->Button(kSelectAllButton), Qt::LeftButton);
    QCoreApplication::processEvents();
    return dialog;
  }

};

TEST_F(DualLineEndToEnd, RibbonOpensTheLineAndStartAlternatesThePlatformsUntilStop) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  ASSERT_EQ(app.Params().DevicePara.Info.AxisCtrlMode.Get(), 1);
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  UseTestLayer();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "lines" / "dual_block.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  ASSERT_GT(program->Doc().m_jobData.m_blockData.m_seqBlocks.Length(), 0) << "a block job";
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

  // The view made the line's window at start; 1950 shows it.
  auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(dialog, nullptr) << "432 is made on machine type 1";
  EXPECT_TRUE(frame.Control()->Modes().Has(IProductionModes::DualPlatform));
  QToolButton* cap = frame.Ribbon()->Button(1950);
  if (cap && cap->isVisible() && cap->isEnabled()) QTest::mouseClick(cap, Qt::LeftButton);
  else program->View().Dispatch(1950);
  QCoreApplication::processEvents();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << "1950 shows 432";
  EXPECT_EQ(dialog->objectName(), "432");
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
  auto button = [&](int id) { return dialog->findChild<QAbstractButton*>(QString::number(id)); };
  EXPECT_FALSE(edit(1454)->isEnabled()) << "the parameters start locked";

  const std::string password = LoadSettingsPassword(home.Path());
  shell::test::AnswerPassword(QString::fromStdString(password));
  Click(button(1379));
  ASSERT_TRUE(edit(1454)->isEnabled()) << "the settings password unlocks them";

  // A count of 41 is refused and nothing is saved.
  const int columnsBefore = dialog->Line().Grid().numberX;
  edit(1454)->setText("41");
  Click(button(1483));
  EXPECT_EQ(dialog->Line().Grid().numberX, columnsBefore);
  EXPECT_NE(edit(1454)->text(), "41");

  const double pitchX = 24.5, pitchY = 18.25;
  edit(1448)->setText("24.5");
  edit(1451)->setText("18.25");
  edit(1454)->setText("3");
  edit(1456)->setText("2");
  Click(button(1483));
  ASSERT_EQ(dialog->Line().Grid().numberX, 3);
  ASSERT_EQ(dialog->Line().Grid().numberY, 2);
  EXPECT_EQ(app.Params().ControlPara.Info.NumberX.Get(), 3);
  auto* combo = dialog->findChild<QComboBox*>("1962");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 6);
  EXPECT_EQ(combo->itemText(5), "3,2");
  Click(qobject_cast<QAbstractButton*>(dialog->findChild<QCheckBox*>("1953")));
  ASSERT_TRUE(dialog->findChild<QCheckBox*>("1953")->isChecked());
  EXPECT_EQ(dialog->Line().testMode.load(), 1) << "the line runs in the box's test mode";
  const QImage shot = dialog->grab().toImage();
  EXPECT_TRUE(shot.save("dual_line_dialog.png"));

  // Automation on at the panel, every contour to cut, then Start.
  QAbstractButton* automation = PanelButton(kAutomation);
  ASSERT_NE(automation, nullptr);
  ASSERT_TRUE(automation->isVisible()) << "machine type 1 shows the automation box";
  // The box may show a value the settings no longer hold; the operator clicks until it is on.
  // A click on the box's own mark (a stretched box does not take clicks beside its text).
  for (int i = 0; i < 2 && app.Params().GlobalPara.Info.UseAutoProcess.Get() == 0; ++i) automation->click();
  ASSERT_TRUE(app.Params().GlobalPara.Info.UseAutoProcess.Get() != 0);
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Machine::Instance().ClearMarked();
  const int autoPullout = app.Params().GlobalPara.Info.AutoPullout.Get();
  Click(PanelButton(kStart));
  CDualLine& line = dialog->Line();
  ASSERT_TRUE(WaitUntil([&] { return line.IsRunning(); }, 10000)) << "Start runs the line";

  // Passes in order, by the counters the window shows.
  std::vector<int> order;
  int seen1 = 0, seen2 = 0;
  auto poll = [&] {
    const int c1 = edit(2119)->text().toInt(), c2 = edit(2120)->text().toInt();
    while (seen1 < c1 || seen2 < c2) {
      if (seen1 < c1) ++seen1, order.push_back(1);
      else ++seen2, order.push_back(2);
    }
  };
  ASSERT_TRUE(WaitUntil([&] {
    poll();
    return order.size() >= 3 && line.currentPlatform == 2 && line.LaserBusy();
  }, kRunTimeoutMs)) << "three passes and the fourth begun";
  EXPECT_FALSE(PanelButton(kStart)->isEnabled()) << "start is off while the line runs";
  Click(PanelButton(kStop));
  ASSERT_TRUE(WaitUntil([&] { return !line.IsRunning(); }, kRunTimeoutMs)) << "Stop ends the line";
  poll();
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(line.currentPlatform.load(), 2) << "the fourth pass was platform 2's";
  EXPECT_TRUE(WaitUntil([&] { return PanelButton(kStart)->isEnabled(); }, 10000)) << "the ending steps free start";
  EXPECT_EQ(app.Params().GlobalPara.Info.AutoPullout.Get(), autoPullout);
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "M44=0"), log.end());

  // Every block of a pass is the pass's first block moved by its place in the array,
  // cut on the pass's platform: the machine records platform 2's vectors on its own
  // table (Y motor 4). Each pass cuts the same job six times: the passes are
  // consecutive runs of vectors of the first pass's length.
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  // The job's length: the first vector of block 2 is the first of block 1 moved one
  // pitch in X (the board is smaller than the pitch, so nothing else lies there).
  size_t perBlock = 0;
  for (size_t k = 1; k < marked.size() && !perBlock; ++k)
    if (std::abs(marked[k].x0 - (marked[0].x0 + pitchX)) < kMicron && std::abs(marked[k].y0 - marked[0].y0) < kMicron)
      perBlock = k;
  ASSERT_GT(perBlock, 0u) << "block 2 of the first pass";
  ASSERT_GE(marked.size(), 3 * 6 * perBlock);
  const size_t perPass = 6 * perBlock;
  size_t begin = 0;
  for (size_t pass = 0; pass < 3; ++pass) {
    const size_t end = begin + perPass;
    for (size_t i = begin; i < end; ++i)
      ASSERT_EQ(marked[i].platform, order[pass]) << "pass " << pass << " vector " << i - begin;
    for (size_t block = 1; block < 6; ++block) {
      const double dx = static_cast<double>(block % 3) * pitchX;
      const double dy = static_cast<double>(block / 3) * pitchY;
      for (size_t i = 0; i < perBlock; ++i) {
        const MarkedVector& first = marked[begin + i];
        const MarkedVector& got = marked[begin + block * perBlock + i];
        ASSERT_NEAR(got.x0, first.x0 + dx, kMicron) << "pass " << pass << " block " << block << " vector " << i;
        ASSERT_NEAR(got.y0, first.y0 + dy, kMicron) << "pass " << pass << " block " << block << " vector " << i;
        ASSERT_NEAR(got.x1, first.x1 + dx, kMicron) << "pass " << pass << " block " << block << " vector " << i;
        ASSERT_NEAR(got.y1, first.y1 + dy, kMicron) << "pass " << pass << " block " << block << " vector " << i;
      }
    }
    // Each platform cuts its board where its own work origin puts it: platform 2's
    // board lies the origins' distance right of platform 1's, at the same Y.
    const double shift = order[pass] == 2 ? kOrigin2X : 0.0;
    for (size_t i = 0; i < perPass; ++i) {
      ASSERT_NEAR(marked[begin + i].x0, marked[i].x0 + shift, kMicron) << "pass " << pass << " vector " << i;
      ASSERT_NEAR(marked[begin + i].y0, marked[i].y0, kMicron) << "pass " << pass << " vector " << i;
      ASSERT_NEAR(marked[begin + i].x1, marked[i].x1 + shift, kMicron) << "pass " << pass << " vector " << i;
      ASSERT_NEAR(marked[begin + i].y1, marked[i].y1, kMicron) << "pass " << pass << " vector " << i;
    }
    begin = end;
  }
}

// An own job file carries its array and platform positions in its layer file; opening
// it while the line window exists shows them there. With one job file for both
// platforms the line keeps them as its settings (saved); with a file per platform
// they are only shown, each platform's job bringing its own.
TEST_F(DualLineEndToEnd, OpeningAJobShowsItsArraySettingsInTheLineWindow) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CCorvaneApp& app = program->App();
  auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(dialog, nullptr);
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "lines" / "dual_block.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  const std::filesystem::path jobs = home / "jobs";
  std::filesystem::create_directories(jobs);
  const std::string job = (jobs / "array_job.cvn").string();
  ASSERT_EQ(program->Doc().OnSaveDocument(job), 1);
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id))->text().toStdString(); };
  auto stored = [&](const char* key) {
    const std::string file = shell::test::ReadFile(home / "PrefCtrl.ini");
    std::smatch m;
    return std::regex_search(file, m, std::regex(std::string("\\n") + key + "=([^\\r\\n]*)")) ? m[1].str() : std::string();
  };
  struct Case {
    int twoFiles, columns, rows;
    double pitchX, pitchY, load1Y, locate2X, offset1;
    bool saved;
  } cases[] = {{0, 3, 4, 12.5, 7.25, 33.5, 150.25, 0.125, true}, {1, 5, 2, 8, 9, 44, 160, 0.25, false}};
  for (const Case& c : cases) {
    const std::string before = stored("NumberX");
    CLayerParaTable table = app.LayerParaTable();
    table.NumberX = c.columns;
    table.NumberY = c.rows;
    table.ArrayOffsetX = c.pitchX;
    table.ArrayOffsetY = c.pitchY;
    table.Platform1LoadPosAbsY = c.load1Y;
    table.Platform2LocNearPosAbsX = c.locate2X;
    table.m_blockOffsetX[1] = c.offset1;
    table.SetFilePath((jobs / "array_job.ini").string());
    ASSERT_EQ(table.Save(), 1);
    app.Params().DpaPara.Info.UseDoubleFiles = c.twoFiles;
    ASSERT_EQ(program->OpenDocumentFile(job), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit(1454), std::to_string(c.columns));
    EXPECT_EQ(edit(1456), std::to_string(c.rows));
    EXPECT_EQ(edit(1448), platform::FormatC("%.3f", c.pitchX));
    EXPECT_EQ(edit(1451), platform::FormatC("%.3f", c.pitchY));
    EXPECT_EQ(edit(1475), platform::FormatC("%.3f", c.load1Y)) << "platform 1 loading Y";
    EXPECT_EQ(edit(1487), platform::FormatC("%.3f", c.locate2X)) << "platform 2 locate point X";
    auto* combo = dialog->findChild<QComboBox*>("1962");
    EXPECT_EQ(combo->count(), c.columns * c.rows) << "the block combo lists the job's blocks";
    combo->setCurrentIndex(1);
    EXPECT_EQ(edit(1449), platform::FormatC("%.3f", c.offset1)) << "block 2's offset from the job";
    EXPECT_EQ(dialog->GridCtrl().Grid().Columns(), c.columns);
    EXPECT_EQ(stored("NumberX"), c.saved ? std::to_string(c.columns) : before) << "twoFiles " << c.twoFiles;
  }
}

// A job brings every block's offset, also those beyond the twelve its layer file
// holds: an offset the operator set for block 21 after the job was saved gives way to
// the job's when it is opened again.
TEST_F(DualLineEndToEnd, OpeningAJobGivesEveryBlocksOffsetTheJobsValue) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CCorvaneApp& app = program->App();
  auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(dialog, nullptr);
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "lines" / "dual_block.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  const std::filesystem::path jobs = home / "jobs";
  std::filesystem::create_directories(jobs);
  const std::string job = (jobs / "offsets_job.cvn").string();
  ASSERT_EQ(program->Doc().OnSaveDocument(job), 1);

  program->View().Dispatch(1950);
  QCoreApplication::processEvents();
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
  auto button = [&](int id) { return dialog->findChild<QAbstractButton*>(QString::number(id)); };
  shell::test::AnswerPassword(QString::fromStdString(LoadSettingsPassword(home.Path())));
  Click(button(1379));
  ASSERT_TRUE(edit(1454)->isEnabled());
  edit(1454)->setText("5");
  edit(1456)->setText("5");
  Click(button(1483));
  auto* combo = dialog->findChild<QComboBox*>("1962");
  ASSERT_EQ(combo->count(), 25);
  combo->setCurrentIndex(20);
  edit(1449)->setText("5.5");
  edit(1452)->setText("-1.25");
  Click(button(1692));
  Click(button(1483));
  const TControlParaInfo& c = app.Params().ControlPara.Info;
  ASSERT_DOUBLE_EQ(c.ArrayBlockOffsetX[20].Get(), 5.5) << "block 21's offset is set";
  ASSERT_DOUBLE_EQ(c.ArrayBlockOffsetY[20].Get(), -1.25);

  ASSERT_EQ(program->OpenDocumentFile(job), 1);
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(c.ArrayBlockOffsetX[20].Get(), 0) << "the job's offset for block 21";
  EXPECT_DOUBLE_EQ(c.ArrayBlockOffsetY[20].Get(), 0);
}

// With a job file per platform the line opens the next platform's job while it runs:
// the open the program installed for the line is not refused as busy, although the
// last job's layer file is still pending.
TEST_F(DualLineEndToEnd, TheLineOpensAPlatformsJobWhileItRuns) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CCorvaneApp& app = program->App();
  auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(dialog, nullptr);
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "lines" / "dual_block.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  const std::filesystem::path jobs = home / "jobs";
  std::filesystem::create_directories(jobs);
  const std::string job = (jobs / "platform2.cvn").string();
  ASSERT_EQ(program->Doc().OnSaveDocument(job), 1);
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  ASSERT_TRUE(program->Doc().m_bLayerFilePending) << "the last job's layer file is pending";
  ASSERT_NE(program->Doc().m_strPathName, job);
  app.Params().DpaPara.Info.UseDoubleFiles = 1;
  app.GetRunState().Set(RunState::kRunning);
  const size_t boxes = prompts.Prompts().size();
  ASSERT_TRUE(dialog->Services().openJob);
  dialog->Services().openJob(job);
  app.GetRunState().Set(RunState::kIdle);
  EXPECT_EQ(program->Doc().m_strPathName, job) << "the platform's job is open";
  for (size_t i = boxes; i < prompts.Prompts().size(); ++i)
    ADD_FAILURE() << "unexpected box: " << prompts.Prompts()[i].text;
}

TEST_F(DualLineEndToEnd, TheLineWindowsDatabaseButtonOpensTheConnectionWindow) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(dialog, nullptr);
  auto* database = dialog->findChild<QAbstractButton*>("1381");
  ASSERT_NE(database, nullptr);
  EXPECT_FALSE(database->isVisible()) << "hidden";
  database->click();
  QCoreApplication::processEvents();
  QWidget* window = nullptr;
  for (QWidget* w : dialog->findChildren<QWidget*>())
    if (w->objectName() == "3334") window = w;
  EXPECT_NE(window, nullptr) << "1381 opens 3334 as the line window's child";
}

TEST_F(DualLineEndToEnd, TheCoverPlateAndCleaningButtonsOpenTheirWindowsOnce) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(dialog, nullptr);
  auto count = [&](const char* name) {
    int n = 0;
    for (QWidget* w : dialog->findChildren<QWidget*>())
      if (w->objectName() == name && w->isWindow()) ++n;
    return n;
  };
  for (const char* id : {"1380", "2011"}) {
    auto* button = dialog->findChild<QAbstractButton*>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
    button->click();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(count("3330"), 1) << "1380 makes the cover-plate window once";
  EXPECT_EQ(count("3337"), 1) << "2011 makes the cleaning window once";
}

// The line window's extended IO button (1376) makes the extended IO window once and
// shows it again.
TEST_F(DualLineEndToEnd, TheExtendedIoButtonOpensTheExtendedIoWindowOnce) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  auto* button = dialog->findChild<QAbstractButton*>("1376");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  QCoreApplication::processEvents();
  QWidget* window = nullptr;
  for (QWidget* w : dialog->findChildren<QWidget*>())
    if (w->objectName() == "470" && w->isWindow()) window = w;
  ASSERT_NE(window, nullptr) << "1376 opens template 470";
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("扩展IO"));
  window->hide();
  QTest::mouseClick(button, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->isVisible()) << "shown again";
  int made = 0;
  for (QWidget* w : dialog->findChildren<QWidget*>())
    if (w->objectName() == "470" && w->isWindow()) ++made;
  EXPECT_EQ(made, 1) << "made once";
  window->hide();
  dialog->hide();
}

// The arm line of the TeldaVerson kind: the ribbon's IO command opens template 3340,
// whose second row shows the IO device's own word (the controller's extended word 1 on
// this machine) beside the controller's, and switches its outputs by what it shows.
TEST_F(DualLineEndToEnd, TheArmLinesIoWindowShowsAndSwitchesTheIoDevicesWordInItsSecondRow) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "HaveMachanicalArm", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "WORKMODE", "TeldaVerson", "1"));
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  Machine& machine = Machine::Instance();
  machine.SetInputs(platform::machine::kBankEx, 0x0005, 1);   // inputs 0 and 2
  machine.SetOutputs(platform::machine::kBankEx, 0x8001, 1);  // outputs 0 and 15
  QToolButton* io = frame.Ribbon()->Button(ID_BTN_IOSTATE);
  if (io && io->isVisible() && io->isEnabled()) QTest::mouseClick(io, Qt::LeftButton);
  else program->View().Dispatch(ID_BTN_IOSTATE);
  QCoreApplication::processEvents();
  auto* dialog = dynamic_cast<CIOStatusDialog*>(program->View().Dialogs().Find("CIOStatusDialog"));
  ASSERT_NE(dialog, nullptr) << "1803 opens the IO window";
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->objectName(), "3340") << "the arm line's IO window";
  ASSERT_NE(dialog->Control(1393), nullptr) << "with its second row";
  // The window's own refresh shows the IO device's word in the second row.
  ASSERT_TRUE(WaitUntil([&] { return dialog->Lit(1419) && dialog->Lit(1421) && dialog->Lit(1444) && dialog->Lit(1488); },
                        10000));
  EXPECT_FALSE(dialog->Lit(1420)) << "input 1 is off";
  EXPECT_FALSE(dialog->Lit(1445)) << "output 1 is off";
  // OUT17 (bit 1) is shown dark: a click switches it on; OUT16 (bit 0) is lit: off.
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1394)), Qt::LeftButton);
  EXPECT_EQ(machine.Outputs(platform::machine::kBankEx, 1), 0x8003u);
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1393)), Qt::LeftButton);
  EXPECT_EQ(machine.Outputs(platform::machine::kBankEx, 1), 0x8002u);
  EXPECT_TRUE(WaitUntil([&] { return dialog->Lit(1445) && !dialog->Lit(1444); }, 10000)) << "the row follows";
  dialog->close();
}

// The line window's pass time (timer 101) runs from the line's start: Start on a line
// whose platforms wait for their boards already runs it, and the ending steps stop it.
TEST_F(DualLineEndToEnd, StartRunsThePassTimeBeforeTheFirstBoardComes) {
  CDpaParaDlg* dialog = StartWithAutomation(false);
  ASSERT_NE(dialog, nullptr);
  auto* timer = dialog->findChild<QTimer*>("101");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive()) << "idle";
  CDualLine& line = dialog->Line();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line.IsRunning() && PanelButton(kStop)->isEnabled(); }, 10000))
      << "the line waits for its boards";
  EXPECT_TRUE(timer->isActive()) << "timer 101 runs from the start";
  EXPECT_EQ(line.Count(1) + line.Count(2), 0) << "no board came";
  Click(PanelButton(kStop));
  ASSERT_TRUE(WaitUntil([&] { return !line.IsRunning(); }, kRunTimeoutMs));
  EXPECT_TRUE(WaitUntil([&] { return !timer->isActive(); }, 10000)) << "the ending steps stop it";
}

// Closing the program while the line runs: the line ends through its ending steps,
// and its threads are gone, before the panel they drive goes with the frame.
TEST_F(DualLineEndToEnd, ClosingTheProgramWhileTheLineRunsEndsTheLineBeforeThePanelGoes) {
  CDpaParaDlg* dialog = StartWithAutomation(true);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->Line().testMode.load(), 1);
  CDualLine& line = dialog->Line();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line.IsRunning() && line.Count(1) >= 1 && line.LaserBusy(); }, kRunTimeoutMs))
      << "a pass done and the next one running";
  platform::varnel::SimController::Get(1).ClearLog();
  program->Frame().m_bExitWithoutAsking = 1;
  program.reset();
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "M44=0"), log.end()) << "the line's ending steps ran";
  EXPECT_NE(std::find(log.begin(), log.end(), "M43=1"), log.end()) << "the line's ending steps ran";
}

}  // namespace
