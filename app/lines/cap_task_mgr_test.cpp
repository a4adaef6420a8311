#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/factory/core/cap_log_writer.h"
#include "app/factory/core/factory_test_util.h"
#include "app/lines/cap_task_mgr.h"
#include "app/executor/fly_scan_2d.h"
#include "app/lines/reel_texts.h"
#include "app/res/string_table.h"
#include "app/process/mixed_fly_scan.h"
#include "platform/core/text.h"
#include "app/process/process_test_support.h"
#include "app/vision/locator_test_support.h"

namespace {

using process_test::SimulatedPanel;

// The reel dialog without windows: the queue, and the manager's commands run at once
// on the calling thread.
class FakeReelWindow : public IReelWindow {
 public:
  // Takes the lock because the manager's threads read the queue while a test may add or clear
  // rows. The rows are returned by value, so the caller works on a snapshot and sees later edits
  // only by asking again.
  std::vector<TReelQueueRow> Rows() override {
    std::lock_guard<std::mutex> lock(mutex);
    return queue.rows;
  }
  // Runs the load on the calling thread, so it has finished when the command returns, as the
  // interface's waited-for call demands. The mutex is not held here: beforeLoad may lock it to
  // edit the queue, and std::mutex cannot be locked twice by one thread. Commands 2 and 4 are
  // merely recorded.
  int JobCommand(int what) override {
    commands.push_back(what);
    if (what == 0 && beforeLoad) beforeLoad();
    if (what == 0) mgr->LoadCurrentFile();
    if (what == 1) mgr->ReloadCurrentFile();
    if (what == 3) moves.push_back(mgr->SectionMove());
    return 1;
  }
  void LaserSetup(int force, int apply, bool) override { mgr->PrepareLaser(force, apply); }
  // Writes the count back into the row as well as into remainingShown, so the manager's next read
  // of the queue sees the row shrinking; the second list keeps the order of the updates for the
  // tests.
  void SetRemaining(int row, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    queue.rows[row].remaining = text;
    remainingShown.push_back(text);
  }
  void LockForRun(bool enable) override { locks.push_back(enable); }
  void DeselectRow(int row) override { deselected.push_back(row); }

  CCapTaskMgr* mgr = nullptr;
  // Called before a load reads the queue, on the thread that gave the command; a test uses it to
  // change the queue or stop the run at exactly that moment.
  std::function<void()> beforeLoad;
  std::mutex mutex;
  CReelQueue queue;
  std::vector<int> commands;
  std::vector<double> moves;
  std::vector<std::string> remainingShown;
  std::vector<bool> locks;
  std::vector<int> deselected;
};

// Fixture for a whole run. A piece of 100 with margins of 5 and 5 makes a sheet of 110, and both
// knives stand 300 away, so the expected pulls and tails in the tests come from 110 and 300.
// Optional features are switched off here and a test turns on the one it is about.
class ReelRun : public SimulatedPanel {
 protected:
  // The base class comes first, because it provides the store, cutter and home directory used
  // below. Parameters are reached through the store pointer, so a test can still change them after
  // the manager exists.
  void SetUp() override {
    SimulatedPanel::SetUp();
    TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
    store->DevicePara.Info.AxisCtrlMode = 3;
    c.WorkMode = 0;
    c.FrontMargin = 5;
    c.BackMargin = 5;
    c.CoilWidth = 200;
    c.Distance = 300;
    c.Distance2 = 300;
    c.DetectKnife = 0;
    c.KnifeLast = 0;
    c.KnifeLastMatrialMode = 0;
    c.ManySectionCut = 0;
    c.PullOutMatrial = 0;
    c.PullMatrialPlaceTol = 0.6;
    c.PullMatrialPlaceSyncTimeOut = 20000;
    store->GlobalPara.Info.UseDetector = 0;
    store->GlobalPara.Info.UseVacuumTest = 0;
    // The load reports a path that does not exist as a missing file, so a real file has to be
    // there. Its content hardly matters, since the openJob below accepts any path without reading
    // it.
    job = home / "b.dxf";
    std::ofstream(job) << "0\nEOF\n";
    // The database is put in place before the log writer is created on the same directory;
    // CapLogRows reads its CapLog table later.
    factory::test::MakeDeliveredDatabase(home.Path());
    capLog = std::make_unique<CCapLogWriter>(home.Path());
    TReelServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.prompts = &prompts;
    s.capLog = capLog.get();
    s.doc.openJob = [this](const std::string& path) {
      opened.push_back(path);
      return true;
    };
    // Reads the two size members at the time of the call, so a test can change the piece between
    // loads without building a new manager.
    s.doc.jobExtents = [this](double* minX, double* minY, double* maxX, double* maxY) {
      *minX = 0;
      *minY = 0;
      *maxX = pieceAlong;
      *maxY = pieceAcross;
      return true;
    };
    s.processPass = [this](CThreadRunner*) { ++passes; };
    // The manager holds its own copy of the services. Changing this member therefore has no effect
    // on the manager in use until Remake hands it to a new one.
    services = s;
    mgr = std::make_unique<CCapTaskMgr>(s);
    window.mgr = mgr.get();
    mgr->SetWindow(&window);
  }
  /// A new manager on the fixture's services as the test changed them.
  void Remake() {
    // The old manager is destroyed before the new one is built, so the two never share the cutter.
    // The new one starts without tails, knife distances or a section table, while the queue in the
    // window keeps its rows.
    mgr.reset();
    mgr = std::make_unique<CCapTaskMgr>(services);
    window.mgr = mgr.get();
    mgr->SetWindow(&window);
  }
  void TearDown() override {
    // The manager goes first: it holds plain pointers to the store and cutter, which belong to the
    // base fixture, and to the window, which is declared after it and would otherwise be destroyed
    // before it.
    mgr.reset();
    SimulatedPanel::TearDown();
  }
  // The area is worked out from the length along the feed, the two margins and the coil width of
  // SetUp, here 110 by 200. The count goes to the row just appended, hence the size minus one.
  void AddRow(const std::string& count, const std::string& size = "100.000*50.000") {
    window.queue.Append(job.string(), size, CReelQueue::PieceArea(CReelQueue::LengthAlong(size), 5, 5, 200));
    window.queue.SetCount(static_cast<int>(window.queue.rows.size()) - 1, count, 0);
  }
  // Starts a run and polls until the runner has ended, giving up with false after 60 seconds. A
  // start that is refused leaves no runner going and so also returns true; tests of refusals have
  // to check passes or the prompts as well.
  bool RunToEnd() {
    mgr->Start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (!mgr->IsRunning()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Reduces the controller log to the material axis and the knife, in the order sent. The axis
  // lines are matched by their beginning, since the target follows, but M30=1 must match whole, so
  // M30 lines with another value are left out.
  std::vector<std::string> PullsAndKnives() {
    std::vector<std::string> out;
    for (const std::string& line : ControllerLog())
      if (line.rfind("#4hmz", 0) == 0 || line.rfind("#4j", 0) == 0 || line == "M30=1")
        out.push_back(line);
    return out;
  }
  // Returns the number of production rows and, if asked, the piece count of the last one. With no
  // rows the string is left as it was, so the returned number has to be checked too.
  int CapLogRows(std::string* count = nullptr) {
    const auto rows = factory::test::Rows(home.Path(), "select ProcessCount from CapLog");
    if (count && !rows.empty()) *count = rows.back()[0];
    return static_cast<int>(rows.size());
  }
  bool Shown(int id) { return prompts.Shown(reel_text::Text(id)); }

  TReelServices services;
  std::filesystem::path job;
  // The job's extent in X, with the extent in Y below. The names fit a feed along X; when the
  // material runs along Y the two change roles, and a test has to swap the values itself.
  double pieceAlong = 100;
  double pieceAcross = 50;
  std::unique_ptr<CCapLogWriter> capLog;
  std::unique_ptr<CCapTaskMgr> mgr;
  FakeReelWindow window;
  std::vector<std::string> opened;
  // Counted inside the run, once for each processing pass; tests compare it after the run has
  // ended.
  int passes = 0;
};

// Covers the plain run from queue to log. The controller takes 1600 counts per millimetre: 110
// gives 176000, 220 gives 352000, the cut at 300 gives 480000 and the end at 330 gives 528000. The
// next cut is then due at 410, which leaves 80, followed by two whole sheets of 110.
TEST_F(ReelRun, OneRowIsProcessedPulledCutAndLogged) {
  AddRow("3");
  platform::varnel::SimController::Get(1).ClearLog();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(window.remainingShown, (std::vector<std::string>{"2", "1", "0"}));
  // Sheets of 110 against a knife 300 away: 110 and 110 are pulled without a cut, the
  // third pull stops at 80 for the first cut and then moves on 30.
  const std::vector<std::string> moves = PullsAndKnives();
  // The simulated controller keeps its count over "#4hmz": targets are absolute.
  std::vector<std::string> expected = {"#4hmz", "#4j=176000.0000", "#4hmz", "#4j=352000.0000", "#4hmz",
                                       "#4j=480000.0000", "M30=1", "#4hmz", "#4j=528000.0000"};
  EXPECT_EQ(moves, expected);
  std::string count;
  EXPECT_EQ(CapLogRows(&count), 1);
  EXPECT_EQ(count, "3");
  EXPECT_TRUE(Shown(reel_text::kProcessFinished));
  EXPECT_EQ(mgr->m_head[0].tail, (std::vector<double>{80, 110, 110})) << "the pieces still before the knife";
  EXPECT_EQ(mgr->m_tailValid.load(), 1);
  EXPECT_TRUE(mgr->m_head[1].tail.empty()) << "work mode 0 runs thread 1 only";
}

}  // namespace

namespace {

// Each case must show the reason first and the finished message last, without a single pass. The
// prompts pile up over the cases, so texts are read from the position noted before the run.
TEST_F(ReelRun, RunsThatEndAtAStartCheck) {
  struct Case {
    const char* name;
    std::function<void()> set;
    int text;
  } cases[] = {
      {"empty queue", [] {}, reel_text::kFileMissing},
      {"sections with two rows",
       [this] {
         AddRow("1");
         AddRow("1");
         store->CoilAutoProc.Info.ManySectionCut = 2;
         store->CoilAutoProc.Info.SectionLen1 = 40;
       },
       reel_text::kManyFilesInSections},
      {"nothing to cut", [this] { AddRow("0"); }, reel_text::kNoCount},
  };
  for (const Case& c : cases) {
    window.queue.rows.clear();
    // Undoes what the sections case set; otherwise the next case would be refused for its sections
    // and not for its count.
    store->CoilAutoProc.Info.ManySectionCut = 0;
    c.set();
    const size_t before = prompts.Texts().size();
    ASSERT_TRUE(RunToEnd()) << c.name;
    const std::vector<std::string> texts = prompts.Texts();
    ASSERT_GE(texts.size(), before + 2) << c.name;
    EXPECT_EQ(texts[before], reel_text::Text(c.text)) << c.name;
    EXPECT_EQ(texts.back(), reel_text::Text(reel_text::kProcessFinished)) << c.name;
    EXPECT_EQ(passes, 0) << c.name;
  }
  EXPECT_EQ(CapLogRows(), 0);
}

TEST_F(ReelRun, AFinishedRowIsPassedOverWithoutALogRow) {
  AddRow("0");
  AddRow("1");
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(passes, 1);
  std::string count;
  EXPECT_EQ(CapLogRows(&count), 1) << "the row with nothing left writes no production row";
  EXPECT_EQ(count, "1");
}

// A marker section set without markers leaves a negative count: no sections, and
// every sheet counts, so the row finishes.
TEST_F(ReelRun, ANegativeSectionCountRunsWithoutSections) {
  store->CoilAutoProc.Info.ManySectionCut = -1;
  AddRow("2");
  ASSERT_TRUE(RunToEnd()) << "the row never finished";
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(window.remainingShown, (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(window.deselected, (std::vector<int>{0})) << "the row whose knife lists were built";
}

// The tails and the controller's count both outlive a run on the same manager. The first run ended
// at 528000, so a pull of 80, or 128000 counts, ends at 656000 and the knife follows at once, with
// no fresh 300 to cover.
TEST_F(ReelRun, ThePiecesInTransitStartTheNextRun) {
  AddRow("3");
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(mgr->m_head[0].tail, (std::vector<double>{80, 110, 110}));
  // The next run begins where the last stopped: 80 to the first cut.
  window.queue.SetCount(0, "1", 0);
  platform::varnel::SimController::Get(1).ClearLog();
  ASSERT_TRUE(RunToEnd());
  const std::vector<std::string> moves = PullsAndKnives();
  ASSERT_GE(moves.size(), 3u) << ::testing::PrintToString(moves) << ::testing::PrintToString(prompts.Texts());
  EXPECT_EQ(moves[1], "#4j=656000.0000") << "first pull 80 mm";
  EXPECT_EQ(moves[2], "M30=1");
  // Tails that do not fill the way to the knife are dropped with a log line.
  mgr->m_head[0].tail = {80, 110};
  mgr->m_tailValid = 1;
  window.queue.SetCount(0, "1", 0);
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(logs.Has("上次切割切割尾料总长度超过裁刀距，尾料数据清零，继续加工"));
}

// The stop comes from within the fourth pass, so that sheet is not counted and the log row says 3
// of 5. The run cannot end until the pass returns, so a Stop that waited for the run's end here
// would hang.
TEST_F(ReelRun, AStopRecordsTheTailsAndTheProducedPieces) {
  AddRow("5");
  std::atomic<int> sheets{0};
  mgr.reset();
  TReelServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.prompts = &prompts;
  s.capLog = capLog.get();
  s.doc.openJob = [](const std::string&) { return true; };
  s.doc.jobExtents = [](double* minX, double* minY, double* maxX, double* maxY) {
    *minX = *minY = 0;
    *maxX = 100;
    *maxY = 50;
    return true;
  };
  s.processPass = [&](CThreadRunner*) {
    if (++sheets == 4) mgr->Stop();
  };
  mgr = std::make_unique<CCapTaskMgr>(s);
  window.mgr = mgr.get();
  mgr->SetWindow(&window);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(mgr->m_tailValid.load(), 1);
  std::string count;
  EXPECT_EQ(CapLogRows(&count), 1);
  EXPECT_EQ(count, "3") << "three sheets were done before the stop";
  EXPECT_FALSE(prompts.Shown(reel_text::Text(reel_text::kProcessFinished))) << "a stopped run does not report done";
}

// The same three sheets as in the plain run, but each is one undivided pull, to 110, 220 and 330.
// The missing stop at 300 and the missing M30=1 show that the knife distance plays no part when
// winding from coil to coil.
TEST_F(ReelRun, CoilToCoilPullsEachSheetWithoutKnives) {
  store->CoilAutoProc.Info.CoilToCoil = 1;
  AddRow("3");
  platform::varnel::SimController::Get(1).ClearLog();
  ASSERT_TRUE(RunToEnd());
  const std::vector<std::string> moves = PullsAndKnives();
  EXPECT_EQ(moves, (std::vector<std::string>{"#4hmz", "#4j=176000.0000", "#4hmz", "#4j=352000.0000", "#4hmz",
                                             "#4j=528000.0000"}));
}

// One sheet of 110 against 300 to the knife leaves 190 to go. The manager logs this and keeps the
// remainder in the distance list.
TEST_F(ReelRun, ASheetShorterThanTheWayToTheKnifeIsNotCut) {
  AddRow("1");
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(logs.Has(platform::FormatC(reel_text::Text(reel_text::kTooShortToCut, store->Settings.Info.Language).c_str(), 1)));
  EXPECT_EQ(mgr->m_head[0].distances[0], 190) << "the rest of the way stays for the next sheet";
}

// The run has to be caught in the middle, so it is started directly and not through RunToEnd. The
// pause gives it time to reach the wait for input 10; a run that ignored the input would probably
// be over by then.
TEST_F(ReelRun, TheOutsideControllerPullsWhenTold) {
  store->CoilAutoProc.Info.PLCPullMatrial = 1;
  AddRow("1");
  platform::varnel::SimController::Get(1).ClearLog();
  mgr->Start();
  // Input 10 is the outside controller's "pulled".
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(mgr->IsRunning()) << "the run waits for input 10";
  platform::machine::Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 10, true);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (mgr->IsRunning() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(mgr->IsRunning());
  for (const std::string& m : PullsAndKnives()) EXPECT_EQ(m.find("#4j"), std::string::npos) << "no own pull";
}

// Both ends of each window are tried: minutes 481 to 509 of the day are the morning shift and 1201
// to 1229 the evening one, while the full hour and the half hour lie outside.
TEST(ReelShifts, ShiftRowsOnlyInTheirWindows) {
  struct Case {
    int hour, minute, shift;
  } cases[] = {{8, 0, 0}, {8, 1, 1}, {8, 29, 1}, {8, 30, 0}, {20, 0, 0}, {20, 1, 2}, {20, 29, 2}, {20, 30, 0}, {12, 10, 0}};
  for (const Case& c : cases) EXPECT_EQ(CCapTaskMgr::ShiftOfMinute(c.hour * 60 + c.minute), c.shift) << c.hour << ":" << c.minute;
}

}  // namespace

namespace {

// The job is 150 wide across a coil of 200, so half of the remaining 50 is added to the origin.
// With the feed along X that shifts Y from 20 to 45; with the feed along Y it shifts X from 10 to
// 35.
TEST_F(ReelRun, CentringShiftsTheOriginAcrossTheMaterial) {
  struct Case {
    int axisMode;
    bool lengthAways;
    double ox, oy;
  } cases[] = {{3, false, 10, 20 + 25}, {2, false, 10, 20 + 25}, {3, true, 10 + 25, 20}};
  for (const Case& k : cases) {
    TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
    store->DevicePara.Info.AxisCtrlMode = k.axisMode;
    c.LengthAways = k.lengthAways ? 1 : 0;
    c.UseOffset = 1;
    c.FirstZeroX = 10;
    c.FirstZeroY = 20;
    window.queue.rows.clear();
    AddRow("2");
    // A job 100 along and 150 across (or turned, with the feed along Y).
    pieceAlong = k.lengthAways ? 150 : 100;
    pieceAcross = k.lengthAways ? 100 : 150;
    // The load is called directly here, without a run that would choose the row, so the test has
    // to point the manager at it.
    mgr->m_currentRow = 0;
    mgr.get()->SetWindow(&window);
    ASSERT_TRUE(mgr->LoadCurrentFile());
    double ox = 0, oy = 0;
    cutter->Mcc()->GetOrigin1(&ox, &oy);
    EXPECT_DOUBLE_EQ(ox, k.ox) << k.axisMode << k.lengthAways;
    EXPECT_DOUBLE_EQ(oy, k.oy) << k.axisMode << k.lengthAways;
  }
  // A missing file is reported and loads nothing.
  window.queue.rows[0].path = (home / "gone.dxf").string();
  EXPECT_FALSE(mgr->LoadCurrentFile());
  EXPECT_EQ(mgr->m_fileLoaded.load(), 0);
}

}  // namespace

namespace {

// Edits the queue from inside the first pass, as the dialog would during a run. The manager has to
// rebuild its cut lists around the sheets already pulled, or the later cuts would fall in the
// wrong places.
TEST_F(ReelRun, ARowAddedDuringTheRunIsCutAfterThePiecesInTransit) {
  AddRow("3");
  mgr.reset();
  TReelServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.prompts = &prompts;
  s.capLog = capLog.get();
  s.doc.openJob = [](const std::string&) { return true; };
  s.doc.jobExtents = [](double* minX, double* minY, double* maxX, double* maxY) {
    *minX = *minY = 0;
    *maxX = 100;
    *maxY = 50;
    return true;
  };
  s.processPass = [this](CThreadRunner*) {
    if (++passes != 1) return;
    // The operator adds a row while the first sheet is processed.
    mgr->m_queueIdle = 0;
    {
      // The lock is held just for the edit itself, because the manager's threads may read the rows
      // at the same moment.
      std::lock_guard<std::mutex> lock(window.mutex);
      window.queue.Append(job.string(), "100.000*50.000", 0.022);
      window.queue.SetCount(1, "1", 0);
    }
    // The change is flagged before the queue is declared idle again; the other way round, a thread
    // could see an idle queue and go on with its old lists.
    mgr->m_queueChanged = 1;
    mgr->m_queueIdle = 1;
  };
  mgr = std::make_unique<CCapTaskMgr>(s);
  window.mgr = mgr.get();
  mgr->SetWindow(&window);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(window.Rows()[0].remaining, "0");
  EXPECT_EQ(window.Rows()[1].remaining, "0");
  EXPECT_FALSE(prompts.Shown(reel_text::Text(reel_text::kDataInconsistent, store->Settings.Info.Language)));
  // Four sheets of 110 against 300 to the knife: three cuts are still to come.
  // 440 pulled against cuts at 300 and 410: 80 to the next cut, then two whole pieces.
  EXPECT_EQ(mgr->m_head[0].tail, (std::vector<double>{80, 110, 110}));
  const auto rows = factory::test::Rows(home.Path(), "select ProcessCount from CapLog");
  ASSERT_EQ(rows.size(), 2u) << "one row per file";
  EXPECT_EQ(rows[0][0], "3");
  EXPECT_EQ(rows[1][0], "1");
}

}  // namespace

namespace {

// With a check every 2 sheets, 5 sheets give checks after the second and fourth, and the fifth
// does not complete another interval. All 5 passes must still take place after the failures.
TEST_F(ReelRun, TheCameraCheckRunsEveryFewSheetsAndAFailureDoesNotStopTheRun) {
  TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
  c.RecogniseCheckPower = 1;
  c.PowerCheckFreq = 2;
  c.MarkSize = 0.1;
  AddRow("5");
  // No camera on this machine: every check fails.
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(passes, 5);
  int alarms = 0;
  for (const std::string& t : prompts.Texts()) alarms += t == "通过相机识别标记点，识别失败，功率异常";
  EXPECT_EQ(alarms, 2) << "after sheets 2 and 4";
  EXPECT_TRUE(Shown(reel_text::kProcessFinished));
}

// The failed camera check's alarm speaks the interface language.
TEST_F(ReelRun, TheCameraCheckAlarmSpeaksTheInterfaceLanguage) {
  // The interface language holds for the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const int kept = res::InterfaceLanguage();
  TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
  c.RecogniseCheckPower = 1;
  c.PowerCheckFreq = 1;
  c.MarkSize = 0.1;
  const std::pair<int, const char*> cases[] = {
      {0, "Recognising the marks with the camera failed: the laser power is abnormal"},
      {1, "通过相机识别标记点，识别失败，功率异常"},
      {2, "透過相機識別標記點，識別失敗，功率異常"},
  };
  for (const auto& [language, alarm] : cases) {
    res::SetInterfaceLanguage(language);
    store->Settings.Info.Language = language;  // the run's thread speaks the settings' language
    Remake();
    window.queue.rows.clear();
    AddRow("1");
    const size_t before = prompts.Texts().size();
    ASSERT_TRUE(RunToEnd());
    const std::vector<std::string> texts = prompts.Texts();
    EXPECT_EQ(std::count(texts.begin() + static_cast<long>(before), texts.end(), std::string(alarm)), 1) << language;
  }
  res::SetInterfaceLanguage(kept);
}

// The levels 128 and 64 appear as 50 and 25 in the two EPWM lines.
TEST_F(ReelRun, LocatingMarksLightTheCameraRingsAtTheStart) {
  TDeviceParaInfo& d = store->DevicePara.Info;
  d.PowerLightValue = 128;
  d.PowerLightValue2 = 64;
  services.markCount = [] { return 2; };
  Remake();
  AddRow("1");
  platform::varnel::SimController::Get(1).ClearLog();
  ASSERT_TRUE(RunToEnd());
  const std::vector<std::string> log = ControllerLog();
  // Gives the position of a line in the log, or the log's size when it is absent. That is why
  // presence is asserted first: two absent lines would otherwise compare as if they had positions.
  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  ASSERT_LT(at("EPWM 50000,50"), static_cast<long>(log.size())) << ::testing::PrintToString(log);
  ASSERT_LT(at("EPWM2 50000,25"), static_cast<long>(log.size()));
  EXPECT_LT(at("EPWM 50000,50"), at("EPWM2 50000,25"));
  EXPECT_LT(at("M45=1"), at("EPWM 50000,50")) << "the lamp first, then its level";
  // Without marks no light is switched.
  services.markCount = [] { return 0; };
  Remake();
  window.queue.SetCount(0, "1", 0);
  platform::varnel::SimController::Get(1).ClearLog();
  ASSERT_TRUE(RunToEnd());
  for (const std::string& line : ControllerLog()) EXPECT_EQ(line.rfind("EPWM", 0), std::string::npos) << line;
}

// The cases bracket the limit: with 1000 MiB in total, 150 available causes a reload at each of
// the three sections, while exactly 200 causes none.
TEST_F(ReelRun, SectionsReloadTheJobWhenMemoryRunsLow) {
  TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
  c.ManySectionCut = 2;
  c.LengCutType = 0;
  c.SectionLen1 = 40;
  struct Case {
    long long available;
    int reloads;
  } cases[] = {{150, 3}, {200, 0}, {500, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.available);
    // The case is captured by copy because the function stays in the services after this turn of
    // the loop.
    services.memoryStatus = [k](long long* total, long long* available) {
      *total = 1000;
      *available = k.available;
      return true;
    };
    Remake();
    window.queue.rows.clear();
    window.commands.clear();
    opened.clear();
    passes = 0;
    AddRow("1");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(passes, 3) << "sections 0, 1 and 2 of the one sheet";
    EXPECT_EQ(std::count(window.commands.begin(), window.commands.end(), 1), k.reloads);
    EXPECT_EQ(opened.size(), 1u + k.reloads) << "each reload opens the file again";
  }
  EXPECT_TRUE(logs.Has("重新加载文件"));
}

// A section of 40 moves the marks against the feed: the mark at X 5 goes to -35, or to 45 when the
// data zero position is 5. With LengthAways the same 40 applies to Y. Axis mode 1, no sections and
// a negative count leave the marks alone.
TEST_F(ReelRun, SectionMarksMoveWithTheSection) {
  struct Case {
    const char* name;
    int axisMode, lengthAways, zeroPos, sections;
    double dx, dy;
  } cases[] = {
      {"along X", 3, 0, 0, 2, -40, 0},   {"zero at 5 adds", 3, 0, 5, 2, 40, 0}, {"along Y", 3, 1, 0, 2, 0, -40},
      {"axis mode 2", 2, 0, 0, 2, -40, 0}, {"other modes", 1, 0, 0, 2, 0, 0},   {"no sections", 3, 0, 0, 0, 0, 0},
      {"negative count", 3, 0, 0, -1, 0, 0},
  };
  TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
  c.LengCutType = 0;
  c.SectionLen1 = 40;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    store->DevicePara.Info.AxisCtrlMode = k.axisMode;
    store->GlobalPara.Info.DataZeroPos = 0;
    c.LengthAways = k.lengthAways;
    c.ManySectionCut = k.sections;
    locator_test::TableDrawing drawing;
    CJobCompanionData companion;
    CMarkLocator locator(store.get());
    locator.SetDrawing(&drawing);
    locator.SetJobMarks(&companion);
    drawing.Add(5, 3);
    drawing.Add(15, 4);
    ASSERT_EQ(locator.SelectSectionMarks(100), 1);
    ASSERT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 2);
    // Set only after the marks were selected with position 0, so each case starts from the same
    // two marks and differs in the shift alone.
    store->GlobalPara.Info.DataZeroPos = k.zeroPos;
    services.locator = &locator;
    services.markCount = [&locator] { return locator.MarkCount(); };
    Remake();
    mgr->ApplySectionMarkOffset();
    EXPECT_DOUBLE_EQ(locator.m_GlobalMarks1.DesignX(0), 5 + k.dx);
    EXPECT_DOUBLE_EQ(locator.m_GlobalMarks1.DesignY(0), 3 + k.dy);
    EXPECT_DOUBLE_EQ(locator.m_GlobalMarks1.DesignX(1), 15 + k.dx);
    EXPECT_DOUBLE_EQ(locator.m_GlobalMarks1.DesignY(1), 4 + k.dy);
    services.locator = nullptr;
    Remake();
  }
}

// The table holds each section's own length, not a running total. Section 1 has length 30 and
// takes the marks at 5, 15 and 25; added to the 20 before it, it would reach 50 and wrongly take
// the one at 45.
TEST_F(ReelRun, WithTheSectionTableTheSectionsMarksAreSelected) {
  TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
  c.LengCutType = 1;
  c.ManySectionCut = 3;
  store->GlobalPara.Info.DataZeroPos = 0;
  locator_test::TableDrawing drawing;
  CJobCompanionData companion;
  CMarkLocator locator(store.get());
  locator.SetDrawing(&drawing);
  locator.SetJobMarks(&companion);
  for (double x : {5.0, 15.0, 25.0, 45.0}) drawing.Add(x, 3);
  services.locator = &locator;
  services.markCount = [&locator] { return locator.MarkCount(); };
  Remake();
  // Filled after Remake, because the table belongs to the manager and a new one starts with it
  // empty.
  mgr->m_sectionTable = {20, 30, 50};
  struct Case {
    int section;
    std::vector<double> xs;
  } cases[] = {{0, {5, 15}}, {1, {5, 15, 25}}, {2, {5, 15, 25, 45}}};
  for (const Case& k : cases) {
    mgr->m_sectionIndex = k.section;
    mgr->ApplySectionMarkOffset();
    std::vector<double> xs;
    for (int i = 0; i < locator.m_GlobalMarks1.m_nMarkCount; ++i) xs.push_back(locator.m_GlobalMarks1.DesignX(i));
    EXPECT_EQ(xs, k.xs) << "section " << k.section << ": only its own length, nothing moved";
  }
  services.locator = nullptr;
  Remake();
}

// The document's blocks as the fly pass collects them.
class DocumentHost : public executor_test::RecordingHost {
 public:
  std::vector<shared_ptr_s<DVBlock>> DocumentBlocks() override { return blocks; }
  std::vector<shared_ptr_s<DVBlock>> blocks;
};

// The reel line with the mixed cut: a fly pass over the document's blocks after every
// sheet, with the Z axis at layer 1's height.
class ReelMixedRun : public ReelRun {
 protected:
  void SetUp() override {
    ReelRun::SetUp();
    // The vector is copied but its shared pointers lead to the same blocks. A test can empty this
    // list to get a document without drills and leave the base fixture's list as it is.
    document.blocks = host.blocks;
    cutter->SetHost(&document);
    TDeviceParaInfo& d = store->DevicePara.Info;
    d.SupportFlyCut = 1;
    d.FlyCutType = 0;
    d.HaveAxisZ = 1;
    d.HeadHeight = 10;
    d.FocusOffset = 0.5;
    store->GlobalPara.Info.NoUseAxisZ = 0;
    store->CoilAutoProc.Info.MixProcess = 1;
    store->CoilAutoProc.Info.EnableMixCut = 1;
    store->FlyCutPara.Info.ScannerSizeX = 30;
    store->FlyCutPara.Info.ScannerSizeY = 30;
  }
  void TearDown() override {
    // The document host is a member of this class and is destroyed before the base fixture, so the
    // cutter is given back its former host first.
    cutter->SetHost(&executorHost);
    ReelRun::TearDown();
  }
  // Stands for the number of fly passes: the set-up enables the Z axis, and a pass is seen in the
  // log by its move to the layer's height.
  int ZMoves() {
    int moves = 0;
    for (const std::string& line : ControllerLog()) moves += line.find("#3j=") != std::string::npos;
    return moves;
  }
  DocumentHost document;
};

// Separates planning, which belongs to the load, from flying, which belongs to the sheet: two
// sheets give one selection and two Z moves. The second run then shows that a failed plan ends the
// run before the first pass.
TEST_F(ReelMixedRun, MixedProcessingPlansOncePerFileAndFliesAfterEverySheet) {
  std::vector<std::string> flyMessages;
  cutter->FlyScan2D().SetMessageSink([&flyMessages](const std::string& text, bool) { flyMessages.push_back(text); });
  int selections = 0;
  services.selectAllForCut = [&selections] { ++selections; };
  Remake();
  AddRow("2");
  platform::varnel::SimController::Get(1).ClearLog();
  ASSERT_TRUE(RunToEnd()) << ::testing::PrintToString(prompts.Texts()) << ::testing::PrintToString(flyMessages);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(selections, 1) << "planned once, when the file was loaded";
  EXPECT_TRUE(logs.Has("数据规划"));
  EXPECT_EQ(ZMoves(), 2) << "one fly pass after each sheet";
  EXPECT_FALSE(prompts.Shown("启动二维飞行失败！"));
  EXPECT_TRUE(cutter->FlyScan2D().LastFlyCompleted());
  EXPECT_FALSE(platform::machine::Machine::Instance().Marked().empty()) << "the fly marked the job";

  // A job without drills of process layer 1 cannot be planned: nothing is processed.
  document.blocks.clear();
  window.queue.SetCount(0, "2", 0);
  passes = 0;
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(passes, 0);
  EXPECT_TRUE(prompts.Shown("准备加工数据失败"));
  EXPECT_TRUE(prompts.Shown("二维飞行数据准备未完成，不能加工"));
}

// The reel's fly pass is one pass at layer 1's height, even when layer 1 asks the
// panel's mixed cut for several passes with a platform move between them.
TEST_F(ReelMixedRun, TheFlyPassFliesOnceWhateverLayerOnesPlatformMove) {
  TLayerCutTable layers = cutter->CutParameters();
  layers[1].EnablePlatformMove = 1;
  layers[1].CountForPlatformMove = 1;
  layers[1].RepeatCnt = 3;
  layers[1].PatformMoveZDist = 1;
  cutter->SetCutParameters(layers);
  // Makes sure the layer settings really ask for several passes; without this the single Z move
  // below would prove nothing.
  ASSERT_EQ(MixedFlyPasses(cutter->CutParameters()[1]), 3) << "the panel's mixed cut would fly three";
  services.selectAllForCut = [] {};
  Remake();
  AddRow("1");
  platform::varnel::SimController::Get(1).ClearLog();
  ASSERT_TRUE(RunToEnd()) << ::testing::PrintToString(prompts.Texts());
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(ZMoves(), 1) << "one fly pass for the sheet";
}

// The second row passes the start checks and fails only when its turn comes. Two sheets have moved
// the material 220 by then, so the first cut is still 80 away, with the two sheets of 110 behind
// it.
TEST_F(ReelRun, AMissingFileLaterInTheQueueEndsTheRunKeepingThePiecesInTransit) {
  AddRow("2");
  AddRow("1");
  window.queue.rows[1].path = (home / "gone.dxf").string();
  ASSERT_TRUE(RunToEnd()) << "the cutters end too";
  EXPECT_EQ(passes, 2);
  EXPECT_TRUE(Shown(reel_text::kCurrentFileMissing));
  EXPECT_FALSE(Shown(reel_text::kProcessFinished));
  std::string count;
  EXPECT_EQ(CapLogRows(&count), 1) << "the missing file made nothing";
  EXPECT_EQ(count, "2");
  EXPECT_EQ(mgr->m_tailValid.load(), 1);
  EXPECT_EQ(mgr->m_head[0].tail, (std::vector<double>{80, 110, 110})) << "two sheets under way to the knife";
}

// The program closes while the next file loads: the load finds no queue, but the
// file is not missing and no alarm says it is.
TEST_F(ReelRun, AStopDuringTheNextFilesLoadShowsNoMissingFileAlarm) {
  AddRow("1");
  AddRow("1");
  int loads = 0;
  window.beforeLoad = [&] {
    // The first load goes through untouched. On the second the stop is raised before the rows
    // vanish, so the load that finds an empty queue can already tell that the run is ending.
    if (++loads < 2) return;
    mgr->ManagerRunner().stopFlag = 1;
    std::lock_guard<std::mutex> lock(window.mutex);
    window.queue.rows.clear();
  };
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(loads, 2);
  EXPECT_FALSE(Shown(reel_text::kCurrentFileMissing));
}

// The line is stopped while the operator reads the no-vacuum alarm and the vacuum comes
// meanwhile: the sheet's pass does not begin.
TEST_F(ReelRun, AStopDuringTheNoVacuumAlarmBeginsNoPass) {
  store->GlobalPara.Info.UseVacuumTest = 1;
  AddRow("1");
  platform::machine::Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 13, false);
  // Acts while the run is waiting in the alarm. The stop comes before the vacuum input, so when
  // the manager looks again both are true and the stop has to win.
  prompts.onPrompt = [this](const IPromptService::TPrompt& p) {
    if (p.text != reel_text::Text(reel_text::kNoVacuum)) return;
    mgr->Stop();
    platform::machine::Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 13, true);
  };
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(Shown(reel_text::kNoVacuum));
  EXPECT_EQ(passes, 0);
}

// The refusal comes inside Start itself, so the runner is not going when the call returns and
// there is nothing to wait for.
TEST_F(ReelRun, MixedProcessingRefusesLayerOrderCutting) {
  store->CoilAutoProc.Info.MixProcess = 1;
  store->FlyCutPara.Info.LayerOrderCut = 1;
  AddRow("1");
  mgr->Start();
  EXPECT_FALSE(mgr->IsRunning());
  EXPECT_TRUE(prompts.Shown("使用了混合加工，二维飞行不能使用按层顺序加工功能"));
  EXPECT_EQ(passes, 0);
}

// A machine whose HwConf.dat names laser type 38, with a laser that notes the order of
// what it is given.
class ReelRunType38 : public ReelRun {
 protected:
  // Puts power and frequency calls into one list, so that their order relative to each other can
  // be checked and not just their values.
  class OrderLaser : public LASER_PHONY {
   public:
    int SetPower(double percent) override {
      calls.push_back(platform::FormatC("power %.1f", percent));
      return 1;
    }
    int SetFrequency(int hz) override {
      calls.push_back(platform::FormatC("frequency %d", hz));
      return 1;
    }
    std::vector<std::string> calls;
  };
  // The number has to be in the file before the cutter reads its hardware; the test's first
  // assertion confirms that it was taken up.
  void EditMachineFiles() override { std::ofstream(home / "HwConf.dat", std::ios::trunc) << 38; }
};

TEST_F(ReelRunType38, TheLaserTakesLayerOnesPowerBeforeTheRun) {
  ASSERT_EQ(cutter->Factory()->HardwareNumber(), 38);
  auto owned = std::make_unique<OrderLaser>();
  // The cutter becomes the owner, so a plain pointer is kept to read the calls afterwards; it is
  // good only as long as the cutter keeps this laser.
  OrderLaser* laser = owned.get();
  cutter->SetLaser(std::move(owned));
  // With PowerTurnOver set the scale is reversed, and 40 percent is sent as 100 - 40 = 60.
  const double power = store->ControlPara.Info.PowerTurnOver ? 60 : 40;
  AddRow("1");
  ASSERT_TRUE(RunToEnd());
  ASSERT_FALSE(laser->calls.empty());
  EXPECT_EQ(laser->calls.front(), platform::FormatC("power %.1f", power)) << "before any sheet's frequency";
}

// The reel dialog whose queue is read slowly: a read waits until the test lets it end.
class SlowQueueWindow : public IReelWindow {
 public:
  // Announces the read, then blocks until the test releases it. Waiting on the condition gives up
  // the mutex, so the test can count reads and release this one meanwhile. The limit of 10 seconds
  // lets a failing test end, and the empty result leaves the caller no row to work on.
  std::vector<TReelQueueRow> Rows() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++reads;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_letEnd; });
    ++readsEnded;
    return {};
  }
  int JobCommand(int) override { return 1; }
  void LaserSetup(int, int, bool) override {}
  void SetRemaining(int, const std::string&) override {}
  bool WaitForRead() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return reads > 0; });
  }
  // The flag stays set, so later reads would return at once; a call that wrongly reached the
  // dialog would show in the count and not as a hang.
  void LetTheReadEnd() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_letEnd = true;
    m_changed.notify_all();
  }
  int Reads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return reads;
  }
  int ReadsEnded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return readsEnded;
  }

 private:
  int reads = 0, readsEnded = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_letEnd = false;
};

// The reel dialog goes while a line thread reads its queue: it goes once that read has
// ended, its own thread serving meanwhile (the read may wait for it), and no later call
// reaches it.
TEST(ReelWindowRelease, TheDialogGoesOnceTheCallUnderWayHasEnded) {
  TReelServices services;
  CCapTaskMgr manager(services);
  SlowQueueWindow window;
  manager.SetWindow(&window);
  std::thread line([&manager] { manager.ReloadCurrentFile(); });
  ASSERT_TRUE(window.WaitForRead());
  int served = 0;
  manager.ReleaseWindow(&window, [&] {
    if (++served == 3) window.LetTheReadEnd();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  EXPECT_EQ(window.ReadsEnded(), 1) << "the dialog went only after the read";
  EXPECT_GE(served, 3) << "the dialog's thread served while the read went on";
  line.join();
  EXPECT_EQ(manager.Window(), nullptr);
  manager.ReloadCurrentFile();
  EXPECT_EQ(window.Reads(), 1) << "no call reaches the dialog that went";
}

// The dialog closes while a line thread's call to it is under way: the run is stopped
// before that call ends, so the line never goes on without its queue.
TEST(ReelWindowRelease, ClosingStopsTheRunBeforeTheCallUnderWayEnds) {
  TReelServices services;
  CCapTaskMgr manager(services);
  SlowQueueWindow window;
  manager.SetWindow(&window);
  // A run under way on the manager's runner, reading the queue.
  class Reading : public IThreadCallback {
   public:
    explicit Reading(CCapTaskMgr& m) : m(m) {}
    int Run(CThreadRunner* runner) override {
      m.ReloadCurrentFile();
      stopSeenAfterRead = runner->IsStopRequested();
      return 1;
    }
    CCapTaskMgr& m;
    std::atomic<bool> stopSeenAfterRead{false};
  } reading(manager);
  // Replaces the manager's own run with this small one, so the runner that CloseWindow stops and
  // waits for is busy with nothing but the one queue read.
  manager.ManagerRunner().SetCallback(&reading);
  ASSERT_EQ(manager.ManagerRunner().Start(), 1);
  ASSERT_TRUE(window.WaitForRead());
  std::atomic<int> served{0};
  manager.CloseWindow(
      &window,
      [&] {
        if (++served == 3) window.LetTheReadEnd();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  EXPECT_GE(served, 3);
  EXPECT_TRUE(reading.stopSeenAfterRead) << "the stop was raised before the call ended";
  EXPECT_FALSE(manager.IsRunning()) << "the close waited for the run's end";
  EXPECT_EQ(manager.Window(), nullptr);
}

}  // namespace
