// The dual-platform line's stations as the operator reaches them: Corvane on a copy of
// the simulated machine's data root set to machine type 1. The ribbon's 1950 shows the
// line window; its buttons open the cover-plate window (1380) and the cleaning window
// (2011), whose own buttons run a platform's press sequence and its cleaning. A line
// with a camera axis asks at its start at which block of the array each platform
// begins. And on the single-platform machine a block beyond the travel raises the
// machine alarm window.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <mutex>
#include <chrono>
#include <cmath>
#include <thread>
#include <regex>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/lines/dual_line_dialog.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/alarm_info_dialog.h"
#include "app/process/cover_plate_dialog.h"
#include "app/process/platform_clean_dialog.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/process_host.h"
#include "app/process/settings_password.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_process_host.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::machine::kBankEx;
using platform::machine::kBankGeneral;
using platform::machine::Machine;
using platform::machine::MarkedVector;
using shell::test::WaitUntil;
using shell::test::kAutomation;
using shell::test::kMicron;
using shell::test::kRunTimeoutMs;
using shell::test::kSelectAllButton;
using shell::test::kStart;
using shell::test::kStop;

constexpr double kRunsOrigin2X = 300;
// The IO board of the press stations: the controller's extended word 1.
constexpr int kBoardPort = 1;

void BoardInput(int bit, bool on) { Machine::Instance().SetInputBit(kBankEx, bit, on, kBoardPort); }

// The left press station as its IO board reports it: the cylinder is out as soon as
// its output is set, back once the output drops, and the fixture holds the plate once
// the press has been down. It answers inside every sleep of the program's clock, before
// that clock moves on, so no wait for its signals can run out before it has seen the
// outputs.
class LeftPressStation final : public platform::Clock {
 public:
  explicit LeftPressStation(XIIO* board) : m_board(board), m_inner(platform::Clock::Current()) { Step(); }
  uint64_t TickMs() override { return m_inner.TickMs(); }
  void SleepMs(uint32_t ms) override {
    Step();
    m_inner.SleepMs(ms);
  }
  platform::LocalDateTime LocalTimeMs() override { return m_inner.LocalTimeMs(); }
  bool IsVirtual() const override { return m_inner.IsVirtual(); }
  uint32_t RealWaitMs(uint32_t ms) const override { return m_inner.RealWaitMs(ms); }
  bool CylinderWentOut() const { return m_out; }

 private:
  void Step() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool cylinder = (m_board->ReadOutputs() & 1u) != 0;
    if (cylinder) m_out = true;
    BoardInput(0, cylinder);
    BoardInput(2, !cylinder);
    if (cylinder) BoardInput(4, true);
  }

  XIIO* m_board;
  platform::Clock& m_inner;
  std::mutex m_mutex;
  std::atomic<bool> m_out{false};
};

class DualStationsEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\nUseAutoProcess=0\r\n");
    ASSERT_NO_FATAL_FAILURE(shell::test::LayDualPlatformMachine(home.Path(), kRunsOrigin2X));
    Machine::Instance().ClearMarked();
  }
  /// Started on the board of the dual line, logged in as administrator; the ribbon's
  /// 1950 shows the line's window.
  CDpaParaDlg* StartWithLineWindow() {
    program = std::make_unique<CCorvaneProgram>(options);
    if (!program->Start()) return nullptr;
    CMainFrame& frame = program->Frame();
    auto* factory = frame.findChild<CFactoryServices*>();
    if (!factory || !shell::test::LogInAsAdministrator(frame)) return nullptr;
    frame.HandleMessage({WM_OPERATOR_MODE, 0, 0});
    UseTestLayer();
    const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "lines" / "dual_block.gbr").string();
    if (program->OpenDocumentFile(gerber) != 1) return nullptr;
    frame.resize(1400, 900);
    frame.show();
    if (!QTest::qWaitForWindowExposed(&frame)) return nullptr;
    auto* dialog = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
    if (!dialog) return nullptr;
    QToolButton* cap = frame.Ribbon()->Button(1950);
    if (cap && cap->isVisible() && cap->isEnabled()) QTest::mouseClick(cap, Qt::LeftButton);
    else program->View().Dispatch(1950);
    QCoreApplication::processEvents();
    return QTest::qWaitForWindowExposed(dialog) ? dialog : nullptr;
  }
  /// The window a line-window button made (as the line window's child).
  template <class T>
  T* Opened(CDpaParaDlg& line, int button, const char* templateId) {
    auto* b = line.findChild<QAbstractButton*>(QString::number(button));
    if (!b) return nullptr;
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
    for (QWidget* w : line.findChildren<QWidget*>())
      if (w->objectName() == templateId && w->isVisible()) return dynamic_cast<T*>(w);
    return nullptr;
  }
  std::string Boxes() const {
    std::string texts = "boxes:";
    for (const IPromptService::TPrompt& p : prompts.Prompts()) texts += " [" + p.text + "]";
    return texts;
  }
  std::vector<std::string> ControllerLogSince(size_t from) {
    const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
    return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end());
  }

  std::unique_ptr<LeftPressStation> press;
  std::unique_ptr<platform::ScopedClock> paced;
};

// Platform 1's cover plate by the operator's "手动取盖板": the platform goes under the
// press at its taught cover position, the press puts the plate on and the platform
// travels on to its unload position with its hold-down vacuum off again.
TEST_F(DualStationsEndToEnd, TheCoverPlateWindowRunsPlatformOnesPressSequenceToItsUnloadPosition) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDpa.ini", "POSITION", "Platform1UnloadPosAbsY", "85"));
  CDpaParaDlg* line = StartWithLineWindow();
  ASSERT_NE(line, nullptr);
  CCorvaneApp& app = program->App();
  auto* plate = Opened<CPlateContrlDlg>(*line, 1380, "3330");
  ASSERT_NE(plate, nullptr) << "1380 opens the cover-plate window";
  EXPECT_TRUE(plate->LampTimerActive()) << "the lamps refresh while it is shown";
  auto edit = [&](int id) { return plate->findChild<QLineEdit*>(QString::number(id)); };
  edit(2569)->setText("42.5");
  edit(2614)->setText("150");
  Click(plate->findChild<QAbstractButton*>("2578"));
  EXPECT_EQ(app.Params().DpaPara.Info.PlatePosAbsY1.Get(), 42.5);
  EXPECT_EQ(shell::test::ReadFile(home / "PrefDpa.ini").find("PlatePosAbsY1=42.5") != std::string::npos, true)
      << "saved to PrefDpa.ini";
  XIIO* board = app.Cutter().IO();
  ASSERT_NE(board, nullptr);
  BoardInput(5, true);
  EXPECT_TRUE((board->ReadInputs() >> 5) & 1u) << "the press stations' board is the one the program reads";
  BoardInput(5, false);

  // Kept until the program has ended: its threads may still sleep on this clock.
  press = std::make_unique<LeftPressStation>(board);
  paced = std::make_unique<platform::ScopedClock>(*press);
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  const size_t logStart = platform::varnel::SimController::Get(1).Log().size();
  auto* manual = plate->findChild<QAbstractButton*>("2572");
  Click(manual);
  EXPECT_FALSE(manual->isEnabled()) << "one sequence at a time";
  ASSERT_TRUE(WaitUntil([&] { return !plate->Sequence(1).Runner().IsRunning() && manual->isEnabled(); }, kRunTimeoutMs));
  EXPECT_EQ(plate->Sequence(1).LastResult(), kPlateDone) << Boxes();
  EXPECT_TRUE(press->CylinderWentOut());
  // Platform 1's Y axis went to the cover position, then to the unload position.
  const double scale = app.Cutter().Mcc()->GetAxisScale(2);
  std::vector<double> targets;
  for (const std::string& command : ControllerLogSince(logStart))
    if (command.rfind("#2j=", 0) == 0) targets.push_back(std::stod(command.substr(4)) / scale);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_NEAR(targets[0], 42.5, 0.002) << "the cover position (origin included)";
  EXPECT_NEAR(targets[1], 85.0, 0.002) << "the unload position";
  double px = 0, py = 0, pz = 0, pw = 0;
  app.Cutter().Mcc()->GetPosition1(&px, &py, &pz, &pw);
  EXPECT_NEAR(py, 85.0 - oy, 0.02);
  EXPECT_FALSE((Machine::Instance().Outputs(kBankGeneral) >> 8) & 1u) << "the hold-down vacuum is off again";
  for (int bit : {0, 2, 5}) EXPECT_FALSE((board->ReadOutputs() >> bit) & 1u) << "extended output " << bit;
  EXPECT_TRUE(WaitUntil([&] { return plate->ShownInput(2) == 1 && plate->ShownOutput(0) == 0; }, 10000))
      << "the lamps show the retracted cylinder";
}

// The cover-plate window's IO lamps read as the machine panel's lamps: red for a set
// bit, green for a clear one.
TEST_F(DualStationsEndToEnd, TheCoverPlateLampsShowASetBitRedAndAClearBitGreen) {
  CDpaParaDlg* line = StartWithLineWindow();
  ASSERT_NE(line, nullptr);
  auto* plate = Opened<CPlateContrlDlg>(*line, 1380, "3330");
  ASSERT_NE(plate, nullptr);
  auto colour = [&](int id) {
    auto* lamp = plate->findChild<QLabel*>(QString::number(id));
    return lamp ? lamp->pixmap().toImage().pixelColor(8, 8) : QColor();
  };
  const QColor red(255, 0, 0), green(0, 200, 0);
  // Input 3 (lamp 2582) and output 4 (lamp 1447).
  EXPECT_EQ(colour(2582), green);
  EXPECT_EQ(colour(1447), green);
  // Output 4 is switched by its button (2594), input 3 comes from the machine.
  auto* output4 = plate->findChild<QAbstractButton*>("2594");
  ASSERT_NE(output4, nullptr);
  BoardInput(3, true);
  Click(output4);
  EXPECT_TRUE(WaitUntil([&] { return colour(2582) == red && colour(1447) == red; }, 10000));
  EXPECT_EQ(colour(2581), green) << "a clear input beside it";
  BoardInput(3, false);
  Click(output4);
  EXPECT_TRUE(WaitUntil([&] { return colour(2582) == green && colour(1447) == green; }, 10000));
}

// Platform 1 cleaned twice over the drawing's length before its end point: three moves
// a pass at the cleaning speed, then both platforms go to their load positions.
TEST_F(DualStationsEndToEnd, TheCleaningWindowCleansPlatformOneOverTheDrawingsLengthAndSendsBothToLoad) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDpa.ini", "POSITION", "Platform1LoadPosAbsY", "5"));
  CDpaParaDlg* line = StartWithLineWindow();
  ASSERT_NE(line, nullptr);
  CCorvaneApp& app = program->App();
  auto* cleaning = Opened<CPlatCleanDlg>(*line, 2011, "3337");
  ASSERT_NE(cleaning, nullptr) << "2011 opens the cleaning window";
  auto edit = [&](int id) { return cleaning->findChild<QLineEdit*>(QString::number(id)); };
  edit(1455)->setText("2");
  edit(2587)->setText("20");
  edit(1476)->setText("160");
  edit(2614)->setText("350");
  edit(2618)->setText("1.5");
  auto* automatic = cleaning->findChild<QCheckBox*>("2616");
  ASSERT_NE(automatic, nullptr);
  automatic->setChecked(true);
  Click(cleaning->findChild<QAbstractButton*>("1483"));
  EXPECT_EQ(app.Params().DpaPara.Info.CleanCount.Get(), 2);
  EXPECT_NE(shell::test::ReadFile(home / "PrefDpa.ini").find("strMotorSpeedCleanWork1=350"), std::string::npos);
  // The drawing's length is the height of the contours drawn on the canvas: the
  // operator hides the one that reaches highest (selected on the canvas, then the
  // ribbon's "Hide"), and it no longer counts, nor do block borders.
  GxEngineHandle model = ShownBlock(app.LayerTable().Window());
  Handle(DVDrill) highest;
  for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (d.IsNull() || d->m_nLayerId == 20 || !d->m_hEntity) continue;
      if (highest.IsNull() || d->GetOutsideRect(0).fMaxY > highest->GetOutsideRect(0).fMaxY) highest = d;
    }
  ASSERT_FALSE(highest.IsNull());
  gxBlockUnselect(model);
  ASSERT_EQ(gxBlockSelectEnt(model, highest->m_hEntity, 1), 1);
  Click(program->Frame().Ribbon()->Button(1978));
  QCoreApplication::processEvents();
  ASSERT_TRUE(gxPropGetBool(highest->m_hEntity, GXP_ENT_HIDDEN)) << "Hide hid the selected contour";
  double low = 1e9, high = -1e9;
  for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (d.IsNull() || d->m_nLayerId == 20 || d == highest || !d->m_hEntity) continue;
      const TBoundRect r = d->GetOutsideRect(0);
      low = std::min(low, r.fMinY);
      high = std::max(high, r.fMaxY);
    }
  ASSERT_LT(low, high);
  TBoundRect all;
  ASSERT_TRUE(program->Frame().ProcessHost()->JobBounds(all));
  ASSERT_GT((all.fMaxY - all.fMinY) - (high - low), 0.01) << "the hidden contour reaches further";
  const double start = 160 - (high - low) - 1.5;

  const size_t logStart = platform::varnel::SimController::Get(1).Log().size();
  Machine::Instance().SetOutputBit(kBankGeneral, 8, true);
  Click(cleaning->findChild<QAbstractButton*>("2595"));
  ASSERT_TRUE(WaitUntil([&] { return cleaning->Worker().IsRunning() || cleaning->Worker().PassesDone() > 0; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !cleaning->Worker().IsRunning(); }, kRunTimeoutMs));
  EXPECT_EQ(cleaning->Worker().PassesDone(), 2);
  const double scale = app.Cutter().Mcc()->GetAxisScale(2);
  std::vector<double> targets;
  int speeds = 0;
  for (const std::string& command : ControllerLogSince(logStart)) {
    if (command.rfind("#2j=", 0) == 0) targets.push_back(std::stod(command.substr(4)) / scale);
    speeds += command == "I224=350";
  }
  const std::vector<double> expected = {start, 160, start, start, 160, start, 5};
  ASSERT_EQ(targets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(targets[i], expected[i], 0.002) << "move " << i;
  EXPECT_EQ(speeds, 6) << "the cleaning speed before every move of a pass";
  EXPECT_GT(SelectionCount(model), 0) << "the cleaning selects the drawn contours to measure them";
  EXPECT_FALSE((Machine::Instance().Outputs(kBankGeneral) >> 8) & 1u) << "the hold-down vacuum is off for cleaning";
  XIIO* board = app.Cutter().IO();
  ASSERT_NE(board, nullptr);
  for (int bit : {0, 2, 4}) EXPECT_FALSE((board->ReadOutputs() >> bit) & 1u) << "cleaning output " << bit << " off after the passes";
}

// A camera-axis line on a 2 x 1 array: the start asks the start blocks, platform 1
// begins at block 2 and platform 2 at block 1; each pass is one block on its platform.
TEST_F(DualStationsEndToEnd, ACameraAxisLineBeginsEachPlatformAtTheBlockTheOperatorChose) {
  CDpaParaDlg* line = StartWithLineWindow();
  ASSERT_NE(line, nullptr);
  CCorvaneApp& app = program->App();
  // Where the board lands on platform 1 at its origin: a plain cut, automation off.
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kRunTimeoutMs)) << "the plain cut did not end";
  const std::vector<MarkedVector> single = Machine::Instance().Marked();
  ASSERT_FALSE(single.empty());
  Machine::Instance().ClearMarked();

  app.Params().GlobalPara.Info.HaveCCDAxis = 1;
  app.Params().DpaPara.Info.UseArrayLocator = 0;
  auto edit = [&](int id) { return line->findChild<QLineEdit*>(QString::number(id)); };
  const std::string password = LoadSettingsPassword(home.Path());
  shell::test::AnswerPassword(QString::fromStdString(password));
  Click(line->findChild<QAbstractButton*>("1379"));
  ASSERT_TRUE(edit(1454)->isEnabled()) << "the settings password unlocks the array";
  const double pitchX = 24.5;
  edit(1448)->setText("24.5");
  edit(1451)->setText("0");
  edit(1454)->setText("2");
  edit(1456)->setText("1");
  Click(line->findChild<QAbstractButton*>("1483"));
  ASSERT_EQ(line->Line().Grid().numberX, 2);
  auto* testMode = line->findChild<QCheckBox*>("1953");
  if (!testMode->isChecked()) Click(testMode);
  ASSERT_EQ(line->Line().testMode.load(), 1);
  QAbstractButton* automation = PanelButton(kAutomation);
  ASSERT_NE(automation, nullptr);
  for (int i = 0; i < 2 && app.Params().GlobalPara.Info.UseAutoProcess.Get() == 0; ++i) automation->click();
  ASSERT_NE(app.Params().GlobalPara.Info.UseAutoProcess.Get(), 0);
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();

  // The operator answers the start-block window the start opens: 2 for platform 1,
  // 1 for platform 2.
  int asked = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "591" || !w->isVisible()) continue;
      ++asked;
      EXPECT_EQ(w->windowTitle(), QString::fromUtf8("选择起始阵列"));
      EXPECT_EQ(w->findChild<QLineEdit*>("2184")->text(), "1") << "both preset to 1";
      w->findChild<QLineEdit*>("2184")->setText("2");
      w->findChild<QLineEdit*>("2185")->setText("1");
      QTest::mouseClick(w->findChild<QPushButton*>("1"), Qt::LeftButton);
    }
  });
  answer.start(10);
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line->Line().IsRunning(); }, 10000)) << "Start runs the line";
  EXPECT_EQ(asked, 1) << "the start asks once";
  EXPECT_EQ(app.Params().DpaPara.Info.Plat1StartBlock.Get(), 2);
  EXPECT_EQ(app.Params().DpaPara.Info.Plat2StartBlock.Get(), 1);
  // Both platforms' first passes.
  const size_t n = single.size();
  auto count = [](int platform) {
    size_t k = 0;
    for (const MarkedVector& v : Machine::Instance().Marked()) k += v.platform == platform;
    return k;
  };
  ASSERT_TRUE(WaitUntil([&] { return count(1) >= n && count(2) >= n; }, kRunTimeoutMs))
      << "platform 1 cut " << count(1) << ", platform 2 " << count(2) << " of " << n;
  Click(PanelButton(kStop));
  ASSERT_TRUE(WaitUntil([&] { return !line->Line().IsRunning(); }, kRunTimeoutMs)) << "Stop ends the line";
  answer.stop();

  double o1x = 0, o1y = 0, o2x = 0, o2y = 0;
  app.Cutter().Mcc()->GetOrigin1(&o1x, &o1y);
  app.Cutter().Mcc()->GetOrigin2(&o2x, &o2y);
  std::vector<MarkedVector> first[3];
  for (const MarkedVector& v : Machine::Instance().Marked())
    if ((v.platform == 1 || v.platform == 2) && first[v.platform].size() < n) first[v.platform].push_back(v);
  // Platform 1's first block is block 2: the plain cut one pitch on. Platform 2's is
  // block 1: the plain cut where platform 2's origin puts it.
  for (size_t i = 0; i < n; ++i) {
    ASSERT_NEAR(first[1][i].x0, single[i].x0 + pitchX, kMicron) << "platform 1 vector " << i;
    ASSERT_NEAR(first[1][i].y0, single[i].y0, kMicron) << "platform 1 vector " << i;
    ASSERT_NEAR(first[2][i].x0, single[i].x0 + (o2x - o1x), kMicron) << "platform 2 vector " << i;
    ASSERT_NEAR(first[2][i].y0, single[i].y0 + (o2y - o1y), kMicron) << "platform 2 vector " << i;
  }
}

}  // namespace

// ---- the machine alarm window on the single-platform machine

namespace {

// Scripted boxes, but the machine alarm comes in the program's own alarm window, where
// the operator reads it and confirms.
class CScriptedBoxesWithAlarmWindow : public CScriptedPrompts {
 public:
  void ShowAlarm(const std::string& headline, const std::string& detail) override {
    QtPromptService().ShowAlarm(headline, detail);
  }
};

class AlarmWindowEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    QtPromptService();  // made on the window thread
    options.prompts = &boxes;
    options.showSplash = false;
    ASSERT_NO_FATAL_FAILURE(shell::test::PutXLimitShortOfTheBoard(home.Path()));
    Machine::Instance().ClearMarked();
  }


  std::string Boxes() const {
    std::string texts = "boxes:";
    for (const IPromptService::TPrompt& p : boxes.Prompts()) texts += " [" + p.text + "]";
    return texts;
  }

  CScriptedBoxesWithAlarmWindow boxes;
};

// X's limit switch lies short of the board: the move to the first block runs onto it, the alarm window names it in red, the job ends uncut, and the
// operator's confirmation closes the window.
TEST_F(AlarmWindowEndToEnd, ABlockBeyondTheTravelRaisesTheAlarmWindowAndCutsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartAsAdministratorWithBoard());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  std::string headline, detail;
  bool red = false;
  QTimer confirm;
  QObject::connect(&confirm, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* alarm = dynamic_cast<CAlarmInfoDlg*>(w);
      if (!alarm || !alarm->isVisible() || !headline.empty()) continue;
      EXPECT_EQ(alarm->objectName(), "585");
      headline = alarm->Headline()->text().toStdString();
      detail = alarm->Detail()->text().toStdString();
      red = alarm->Headline()->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
      QTest::mouseClick(alarm->findChild<QAbstractButton*>("1"), Qt::LeftButton);
    }
  });
  confirm.start(10);
  QTest::mouseClick(frame.Ribbon()->Button(kSelectAllButton), Qt::LeftButton);
  QCoreApplication::processEvents();
  QTest::mouseClick(PanelButton(kStart), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !headline.empty(); }, 120000)) << "the alarm window comes; " << Boxes();
  EXPECT_TRUE(red) << "the headline in red";
  EXPECT_TRUE(headline == "轴极限报警" || headline == "Axle limit alarm" || headline == "軸極限報警") << headline;
  EXPECT_FALSE(detail.empty());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return PanelButton(kStart)->isEnabled() && app.GetRunState().IsIdle() && !frame.Control()->IsCycleRunning();
      },
      kRunTimeoutMs))
      << "the job ends";
  confirm.stop();
  EXPECT_TRUE(Machine::Instance().Marked().empty()) << "nothing is cut where the stage did not get to";
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(dynamic_cast<CAlarmInfoDlg*>(w) && w->isVisible()) << "the confirmation closed the window";
}

}  // namespace
