// The operator's whole road on the real widgets: Corvane starts on a copy of the
// simulated machine's data root with a Gerber board, as administrator; the axes are
// homed from the panel; one contour goes to Layer2 from the canvas menu; Layer2 is cut
// alone, then every contour, with a pause and a continue on the way. What the simulated
// machine marked is compared with the board in machine coordinates, and the status bar,
// the production record and the process counter are checked after each job.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <thread>
#include <chrono>
#include <atomic>
#include <cmath>
#include <map>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/res/view_commands.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/factory/output_wnd.h"
#include "app/executor/cutter.h"
#include "app/executor/drill_translation.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/settings/machine_test_dialogs.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_panes.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/gx_props.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::machine::Machine;
using platform::machine::MarkedVector;
using shell::test::EngineWidget;
using shell::test::WaitUntil;
using shell::test::kContinue;
using shell::test::kJobTimeoutMs;
using shell::test::kMicron;
using shell::test::kPause;
using shell::test::kSelectAllButton;
using shell::test::kStart;

constexpr int kHome = 1038;
constexpr int kCutTestButton = 394;
constexpr int kLayer2Button = 1934;
constexpr int kToLayer2 = 1770;

// Layer1 and Layer2 cut with settings no default has, so each vector tells its layer.
constexpr int kLayer1Speed = 250;
constexpr int kLayer2Speed = 400;

double PointToSegment(double px, double py, const TPoint2d& a, const TPoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Distance of a point to a contour shifted by (ox, oy); an arc counts as its whole circle.
double PointToContour(double px, double py, const DVVertexList& list, double ox, double oy) {
  double best = 1e300;
  for (int i = 2; i <= list.Length(); ++i) {
    const TPoint2d a{list.Point(i - 1).x + ox, list.Point(i - 1).y + oy};
    const TPoint2d b{list.Point(i).x + ox, list.Point(i).y + oy};
    const TArcData& arc = list.Arc(i);
    if (arc.nSense == SENSE_LINE) {
      best = std::min(best, PointToSegment(px, py, a, b));
    } else {
      const double r = std::hypot(a.x - (arc.fCx + ox), a.y - (arc.fCy + oy));
      best = std::min(best, std::fabs(std::hypot(px - (arc.fCx + ox), py - (arc.fCy + oy)) - r));
    }
  }
  return best;
}

double ContourLength(const DVVertexList& list) {
  TPoint2d centre;
  double radius = 0;
  if (GetContourCircle(list, centre, radius)) return 2 * kPi * radius;
  return DVDrill::GetPathLength(list, 1, list.Length(), 0);
}

struct TCutRecordRow {
  std::string file;
  std::string drills;
};

std::vector<TCutRecordRow> CutRecords(const std::filesystem::path& database) {
  std::vector<TCutRecordRow> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT FileName, Drills FROM CutRecord ORDER BY rowid", -1, &stmt, nullptr) == SQLITE_OK) {
    const auto text = [stmt](int column) {
      const unsigned char* t = sqlite3_column_text(stmt, column);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back({text(0), text(1)});
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

int StoredProcessCount(const std::filesystem::path& home) {
  CParaStore stored(home);
  stored.LoadAll();
  return stored.ControlPara.Info.ProcessCount.Get();
}

class ProcessEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    // The demo data root splits an opened board into scanner-field blocks; the cut
    // takes the operator's selection, not every contour. The machine's time runs on a
    // virtual clock that every thread of the program advances, many times faster than
    // the real one: the idle lock would lock the operator out within seconds, and the
    // homing worker's time-outs run out while the controller answers in real time, so
    // the lock is set far off and a cut does not insist on a completed homing.
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n");
    Machine::Instance().ClearMarked();
  }

  // Start and wait (bounded) until Start is enabled again: the job has ended.
  void WaitForJobEnd() {
    QAbstractButton* start = PanelButton(kStart);
    EXPECT_TRUE(WaitUntil([&] { return start->isEnabled() && !program->App().GetRunState().IsProcessing(); },
                          kJobTimeoutMs))
        << "the job did not end; state " << RunStateName(program->App().GetRunState().Get());
  }
  std::string PromptTexts() const {
    std::string texts;
    for (const auto& prompt : prompts.Prompts()) texts += "\"" + prompt.text + "\" ";
    return texts;
  }
  std::vector<MarkedVector> MarkedSince(size_t first) {
    const std::vector<MarkedVector> all = Machine::Instance().Marked();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
  }

  // The machine's time: homing and moves end as soon as the workers have waited them out.
};

TEST_F(ProcessEndToEnd, HomeMoveToLayer2CutLayer2ThenAllWithPause) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  CAppLayerTable& table = app.LayerTable();
  // Administrator: the rights, and the level the panel enables its commands for.
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  TLayerCutTable& layers = app.LayerParaTable().m_layers;
  for (int n : {1, 2}) {
    TLayerCutPara& layer = layers[static_cast<size_t>(n)];
    layer.Power = n == 1 ? 35 : 55;
    layer.Freq = n == 1 ? 40000 : 100000;
    layer.MarkSpeed = n == 1 ? kLayer1Speed : kLayer2Speed;
    layer.JumpSpeed = 2000;
    layer.RepeatCnt = 1;
    layer.TurnCnt = 1;
    layer.LaserOnDelay = 20;
    layer.LaserOffDelay = 100;
  }

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  ASSERT_GT(job.m_blockData.m_seqBlocks.Length(), 0) << "split after opening";
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const int countBefore = StoredProcessCount(home.Path());

  // 2: Home from the panel; should homing never end the watchdog stops it, so the test
  // fails instead of hanging in the stop-homing dialog.
  bool watchdogFired = false;
  QTimer::singleShot(120000, &frame, [&watchdogFired] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      watchdogFired = true;
      if (auto* stop = modal->findChild<QAbstractButton*>("1")) stop->click();
    }
  });
  Click(PanelButton(kHome));
  ASSERT_TRUE(WaitUntil([&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000))
      << "homing did not end";
  ASSERT_FALSE(watchdogFired);

  // 3: click a contour and put it on Layer2 through the canvas menu.
  Handle(DVDrill) target;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (target.IsNull() && d->m_nLayerId == 8 && IsDrillUsable(*d) && d->IsClosed()) target = d;
  });
  ASSERT_FALSE(target.IsNull());
  QWidget* canvas = EngineWidget(program->View());
  ASSERT_NE(canvas, nullptr);
  gxWndExeCommand(table.Window(), gxid::kCmdZoomExtents, 0);
  QCoreApplication::processEvents();
  const DVPolyVertex& first = target->m_seqVertex.First();
  int px = 0, py = 0;
  ASSERT_TRUE(gxWndCoordFromDrw(table.Window(), first.pt.x, first.pt.y, &px, &py));
  QTest::mouseMove(canvas, QPoint(px, py));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> picked = SelectedCanvasDrills(ShownBlock(table.Window()));
  ASSERT_EQ(picked.size(), 1u) << "the click selects the contour under it";
  QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, QPoint(px, py));
  QMenu* menu = program->View().ContextMenu();
  ASSERT_NE(menu, nullptr);
  QMenu* toLayer = menu->findChild<QMenu*>("To layer");
  ASSERT_NE(toLayer, nullptr);
  QAction* layer2 = toLayer->findChild<QAction*>(QString::number(kToLayer2));
  ASSERT_NE(layer2, nullptr);
  layer2->trigger();
  menu->close();
  QCoreApplication::processEvents();
  const Handle(DVDrill) moved = picked.front();
  ASSERT_EQ(moved->m_nLayerId, 9);

  // The work origin the machine cuts from: design point + origin = machine point.
  double ox = 0, oy = 0;
  ASSERT_NE(app.Cutter().Mcc(), nullptr);
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);

  // 4: "Layer2" selects that layer's contours; Start cuts them alone.
  QToolButton* layer2Button = frame.Ribbon()->Button(kLayer2Button);
  ASSERT_NE(layer2Button, nullptr);
  Click(layer2Button);
  QCoreApplication::processEvents();
  size_t before = Machine::Instance().Marked().size();
  platform::varnel::SimController::Get(1).ClearLog();
  Click(PanelButton(kStart));
  WaitForJobEnd();
  const std::vector<MarkedVector> run1 = MarkedSince(before);
  ASSERT_FALSE(run1.empty()) << "run 1 marked nothing; the boxes shown: " << PromptTexts();
  EXPECT_EQ(shell::test::LaserOutputOpenings(), std::vector<std::string>{}) << "the job's own laser lines mark it";
  double run1Length = 0;
  for (const MarkedVector& v : run1) {
    EXPECT_NEAR(v.speed, kLayer2Speed, 1e-9) << "cut with Layer2's settings";
    const double off = std::max(PointToContour(v.x0, v.y0, CutList(*moved), ox, oy),
                                PointToContour(v.x1, v.y1, CutList(*moved), ox, oy));
    ASSERT_LE(off, kMicron) << "run 1 marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
    run1Length += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
  }
  const double movedLength = ContourLength(CutList(*moved));
  // Arcs are marked as chords: a hair shorter than the arcs.
  EXPECT_NEAR(run1Length, movedLength, 0.002 + 1e-4 * movedLength) << "the whole contour, once";
  CFrameStatusBar* bar = frame.StatusBarEx();
  EXPECT_EQ(bar->ElementText(0).toStdString(), "切割完成");
  EXPECT_EQ(app.Cutter().Progress().unitsDone.load(), app.Cutter().Progress().unitsTotal.load());
  EXPECT_GT(app.Cutter().Progress().unitsTotal.load(), 0);
  EXPECT_EQ(StoredProcessCount(home.Path()), countBefore + 1);
  std::vector<TCutRecordRow> rows = CutRecords(home / "data");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::filesystem::path(rows[0].file).filename().string(), "kicad_style_top.gbr");
  EXPECT_EQ(rows[0].drills, "1");

  // 5: "All", Start, Pause and Continue: every contour, nothing marked while paused.
  int contours = 0;
  std::map<int, double> lengthByLayer;
  std::vector<Handle(DVDrill)> all;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (d->m_nLayerId < 8 || d->m_nLayerId > 19 || !IsDrillUsable(*d)) return;
    ++contours;
    all.push_back(d);
    lengthByLayer[d->m_nLayerId] += ContourLength(CutList(*d));
  });
  ASSERT_GT(contours, 1);
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  // As an operator does: Start again once the panel is back at rest after the first
  // job's end steps (unloading, the repeat scan). (A Start while the cycle worker still
  // winds down waits for it; StartPressedWhileTheLastCycleEndsCutsTheJobAgain.)
  ASSERT_TRUE(WaitUntil([&] { return PanelButton(kStart)->isEnabled() && app.GetRunState().IsIdle() &&
                                     !frame.Control()->IsCycleRunning(); },
                        30000))
      << "the panel did not come back to rest; state " << RunStateName(app.GetRunState().Get());
  before = Machine::Instance().Marked().size();
  // Pause straight after Start, before this thread hands the cut on to the job: the
  // machine marks a whole board in a few milliseconds, quicker than a pause could follow
  // the first mark on a loaded machine. The gate then holds the job between its vectors.
  Click(PanelButton(kStart));
  Click(PanelButton(kPause));
  ASSERT_TRUE(WaitUntil([&] { return PanelButton(kContinue)->isEnabled(); }, 10000));
  // Whatever was under way when the gate closed ends first (a loaded machine can take
  // longer than any fixed wait: the count has to stay for half a second); then nothing
  // moves.
  size_t whilePaused = Machine::Instance().Marked().size();
  ASSERT_TRUE(WaitUntil(
      [&] {
        QTest::qWait(500);
        const size_t now = Machine::Instance().Marked().size();
        const bool still = now == whilePaused;
        whilePaused = now;
        return still;
      },
      30000))
      << "the machine kept marking after the pause";
  QTest::qWait(1500);
  EXPECT_EQ(Machine::Instance().Marked().size(), whilePaused) << "a vector was marked while paused";
  Click(PanelButton(kContinue));
  WaitForJobEnd();
  const std::vector<MarkedVector> run2 = MarkedSince(before);
  ASSERT_FALSE(run2.empty());
  EXPECT_LT(whilePaused - before, run2.size()) << "the pause held the job with work left";
  std::map<int, double> markedByLayer;
  for (const MarkedVector& v : run2) {
    const int layer = std::fabs(v.speed - kLayer2Speed) < 1e-9 ? 9 : 8;
    double best = 1e300;
    for (const Handle(DVDrill)& d : all) {
      if (d->m_nLayerId != layer) continue;
      best = std::min(best, std::max(PointToContour(v.x0, v.y0, CutList(*d), ox, oy),
                                     PointToContour(v.x1, v.y1, CutList(*d), ox, oy)));
    }
    ASSERT_LE(best, kMicron) << "run 2 marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
    markedByLayer[layer] += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
  }
  for (const auto& [layer, length] : lengthByLayer)
    EXPECT_NEAR(markedByLayer[layer], length, 0.002 * contours + 1e-4 * length) << "every contour of layer " << layer;
  EXPECT_EQ(bar->ElementText(0).toStdString(), "切割完成");
  EXPECT_EQ(app.Cutter().Progress().unitsDone.load(), app.Cutter().Progress().unitsTotal.load());
  EXPECT_EQ(StoredProcessCount(home.Path()), countBefore + 2);
  rows = CutRecords(home / "data");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::filesystem::path(rows[1].file).filename().string(), "kicad_style_top.gbr");
  EXPECT_EQ(rows[1].drills, std::to_string(contours));

  // The window: ribbon, canvas with the board, process panel; kept as a picture.
  const QImage shot = frame.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save("process_main_window.png"));
  const auto region = [&](QWidget* part) { return shot.copy(QRect(part->mapTo(&frame, QPoint(0, 0)), part->size())); };
  EXPECT_GT(shell::test::DistinctColours(region(frame.Ribbon())), 2) << "the ribbon is blank";
  EXPECT_GT(shell::test::DistinctColours(region(frame.MainPane())), 2) << "the panel is blank";
  const QImage canvasShot = region(&program->View());
  EXPECT_GT(shell::test::DistinctColours(canvasShot), 1) << "the canvas is blank";
  // Contours are drawn in their layer's (or their cut mark's) colour, never grey.
  int coloured = 0;
  for (int y = 0; y < canvasShot.height(); ++y)
    for (int x = 0; x < canvasShot.width(); ++x) {
      const QColor c = canvasShot.pixelColor(x, y);
      coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
    }
  EXPECT_GT(coloured, 0) << "no contour in a colour on the canvas";
}

TEST_F(ProcessEndToEnd, FlyJobCutsEveryContourWhileTheStageTravelsItsRows) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  CParaStore& params = app.Params();
  params.DevicePara.Info.SupportFlyCut = 1;
  params.DevicePara.Info.FlyCutType = 0;
  TFlyCutParaInfo& fly = params.FlyCutPara.Info;
  fly.UseOnTheFly = 1;
  fly.BlockMoveOrderXOrYPrior = 1;
  fly.FlyDist = params.DevicePara.Info.MaxBlockWidth;
  fly.FlyJumpVelX = 100;
  fly.FlyProcVelMaxY = 100;
  // The stage may still carry the hand speed into the first fly start (an unload reset
  // handled after Start, see the event hub); the wait for the start point allows for it,
  // since this test is about what the flight cuts.
  params.DevicePara.Info.MoveToSxySyncTimeout = 30000;
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 35;
  layer.Freq = 40000;
  layer.MarkSpeed = kLayer1Speed;
  layer.JumpSpeed = 2000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  ASSERT_GT(job.m_blockData.m_seqBlocks.Length(), 0);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  Click(PanelButton(kHome));
  ASSERT_TRUE(WaitUntil([&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000));
  // Homing ends with the stage sent to unload, and the unload's reset (hand speeds,
  // vacuum off) comes once the stage stands there: Start after it, as an operator who
  // sees the stage stop does.
  XIMCC* mcc = app.Cutter().Mcc();
  const int handSpeed = std::atoi(params.DevicePara.Info.MotorManualSpeedX.Get().c_str());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return mcc->QueryVariable('M', 105) == 1 && mcc->QueryVariable('M', 205) == 1 &&
               mcc->QueryVariable('I', 124) == handSpeed;
      },
      60000));

  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  std::vector<Handle(DVDrill)> all;
  double total = 0;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (d->m_nLayerId != 8 || !IsDrillUsable(*d)) return;
    all.push_back(d);
    total += ContourLength(CutList(*d));
  });
  ASSERT_FALSE(all.empty());
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  const size_t before = Machine::Instance().Marked().size();
  Click(PanelButton(kStart));
  WaitForJobEnd();
  const std::vector<MarkedVector> marked = MarkedSince(before);
  ASSERT_FALSE(marked.empty()) << "the fly job marked nothing; the boxes shown: " << PromptTexts();
  double length = 0;
  for (const MarkedVector& v : marked) {
    double best = 1e300;
    for (const Handle(DVDrill)& d : all)
      best = std::min(best, std::max(PointToContour(v.x0, v.y0, CutList(*d), ox, oy),
                                     PointToContour(v.x1, v.y1, CutList(*d), ox, oy)));
    ASSERT_LE(best, 5 * kMicron) << "marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
    length += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
  }
  EXPECT_NEAR(length, total, 0.002 * static_cast<double>(all.size()) + 1e-4 * total) << "every contour, once";
  EXPECT_EQ(frame.StatusBarEx()->ElementText(0).toStdString(), "切割完成");
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "G95"), log.end()) << "the stage ran fly programmes";
}

// A roll machine flies the board with dynamic cutting: every contour is cut once with
// each pass group, and the machine marks each group's passes with that group's pulse
// timing.
TEST_F(ProcessEndToEnd, RollFlyCutsEveryContourOncePerDynamicPassGroupAtItsTiming) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  CParaStore& params = app.Params();
  params.DevicePara.Info.SupportFlyCut = 1;
  params.DevicePara.Info.FlyCutType = 0;
  params.DevicePara.Info.MoveToSxySyncTimeout = 30000;
  TFlyCutParaInfo& fly = params.FlyCutPara.Info;
  fly.UseOnTheFly = 1;
  fly.BlockMoveOrderXOrYPrior = 1;
  fly.FlyDist = params.DevicePara.Info.MaxBlockWidth;
  fly.FlyJumpVelX = 100;
  fly.FlyProcVelMaxY = 100;
  fly.DynamicCutMode = 1;
  fly.CutCountCompensate = 0;
  fly.MarkSpeed = kLayer1Speed;
  // Two groups of one pass: 1 kHz, then 2 kHz, both at 10 % duty.
  TDynamicCutPara record;
  record.Name = "two groups";
  record.Count = {1, 1, 0, 0, 0, 0};
  record.Freq[0] = 1000;
  record.Freq[1] = 2000;
  record.Duty[1] = 10;
  std::string bytes("1\0\0", 3);
  record.Write(bytes);
  ASSERT_EQ(params.DynamicCutParaList.LoadFromBytes(bytes), 1);
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 35;
  layer.Freq = 40000;
  layer.MarkSpeed = kLayer1Speed;
  layer.JumpSpeed = 2000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  std::vector<Handle(DVDrill)> all;
  double total = 0;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (d->m_nLayerId != 8 || !IsDrillUsable(*d)) return;
    all.push_back(d);
    total += ContourLength(CutList(*d));
  });
  ASSERT_FALSE(all.empty());
  // The roll machine's type: dynamic cutting belongs to it.
  params.DevicePara.Info.AxisCtrlMode = 2;
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  const size_t before = Machine::Instance().Marked().size();
  Click(PanelButton(kStart));
  WaitForJobEnd();
  const std::vector<MarkedVector> marked = MarkedSince(before);
  ASSERT_FALSE(marked.empty()) << "the fly job marked nothing; the boxes shown: " << PromptTexts();
  std::map<int, double> lengthByFrequency;
  for (const MarkedVector& v : marked) {
    double best = 1e300;
    for (const Handle(DVDrill)& d : all)
      best = std::min(best, std::max(PointToContour(v.x0, v.y0, CutList(*d), ox, oy),
                                     PointToContour(v.x1, v.y1, CutList(*d), ox, oy)));
    ASSERT_LE(best, 5 * kMicron) << "marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
    EXPECT_NEAR(v.laser.dutyPercent, 10, 1e-6);
    lengthByFrequency[static_cast<int>(std::lround(v.laser.frequencyHz))] += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
  }
  const double tolerance = 0.002 * static_cast<double>(all.size()) + 1e-4 * total;
  EXPECT_EQ(lengthByFrequency.size(), 2u) << "the two groups' timings and no other";
  EXPECT_NEAR(lengthByFrequency[1000], total, tolerance) << "every contour once in the first group";
  EXPECT_NEAR(lengthByFrequency[2000], total, tolerance) << "and once in the second";
}

// Records every change of a widget's enabled state.
class CEnabledWatch : public QObject {
 public:
  explicit CEnabledWatch(QWidget* watched) : m_watched(watched) { watched->installEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == m_watched && event->type() == QEvent::EnabledChange) states.push_back(m_watched->isEnabled());
    return false;
  }
  std::vector<bool> states;

 private:
  QWidget* m_watched;
};

// The operator sets Layer2 in the layer window (ribbon 1767): speed and power typed on
// its tab and saved reach LayerPara.ini, the chosen set's file and the cut: the machine
// marks only the Layer2 contour, with the typed speed and power. While the job runs
// the window's set controls are off, and on again when it ends.
TEST_F(ProcessEndToEnd, LayerWindowSettingsCutLayer2AndRestTheSetControlsWhileCutting) {
  constexpr int kTypedSpeed = 345;
  constexpr int kTypedPower = 60;
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  CAppLayerTable& table = app.LayerTable();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  TLayerCutTable& layers = app.LayerParaTable().m_layers;
  for (int n : {1, 2}) {
    TLayerCutPara& layer = layers[static_cast<size_t>(n)];
    layer.Power = 35;
    layer.Freq = 40000;
    layer.MarkSpeed = kLayer1Speed;
    layer.JumpSpeed = 2000;
    layer.RepeatCnt = 1;
    layer.TurnCnt = 1;
    layer.LaserOnDelay = 20;
    layer.LaserOffDelay = 100;
  }
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  Click(PanelButton(kHome));
  ASSERT_TRUE(WaitUntil([&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000))
      << "homing did not end";

  // One contour to Layer2 through the canvas menu.
  Handle(DVDrill) target;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (target.IsNull() && d->m_nLayerId == 8 && IsDrillUsable(*d) && d->IsClosed()) target = d;
  });
  ASSERT_FALSE(target.IsNull());
  QWidget* canvas = EngineWidget(program->View());
  gxWndExeCommand(table.Window(), gxid::kCmdZoomExtents, 0);
  QCoreApplication::processEvents();
  int px = 0, py = 0;
  ASSERT_TRUE(gxWndCoordFromDrw(table.Window(), target->m_seqVertex.First().pt.x, target->m_seqVertex.First().pt.y,
                                &px, &py));
  QTest::mouseMove(canvas, QPoint(px, py));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> picked = SelectedCanvasDrills(ShownBlock(table.Window()));
  ASSERT_EQ(picked.size(), 1u) << "the click selects the contour under it";
  QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, QPoint(px, py));
  QMenu* menu = program->View().ContextMenu();
  ASSERT_NE(menu, nullptr);
  QAction* layer2 = menu->findChild<QMenu*>("To layer")->findChild<QAction*>(QString::number(kToLayer2));
  ASSERT_NE(layer2, nullptr);
  layer2->trigger();
  menu->close();
  QCoreApplication::processEvents();
  target = picked.front();
  ASSERT_EQ(target->m_nLayerId, 9);

  // The layer window from the ribbon, on its Layer2 tab.
  Click(frame.Ribbon()->Button(ID_LAYER_PARA));
  auto* dialog = dynamic_cast<CLayerParaDlg*>(program->View().Dialogs().Find("CLayerParaDlg"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  int layer2Tab = -1;
  for (int i = 0; i < dialog->Tabs()->count(); ++i)
    if (dialog->Tabs()->widget(i) == dialog->Page(2)) layer2Tab = i;
  ASSERT_GT(layer2Tab, 0) << "the moved contour makes Layer2 a used layer";
  EXPECT_FALSE(dialog->Tabs()->tabIcon(layer2Tab).isNull()) << "the tab carries its layer's colour";
  dialog->Tabs()->setCurrentIndex(layer2Tab);
  for (const auto& [id, text] : {std::pair{1219, QString::number(kTypedSpeed)}, std::pair{1132, QString::number(kTypedPower)}}) {
    auto* box = dialog->Page(2)->findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(box, nullptr) << id;
    ASSERT_TRUE(box->isEnabled()) << id;
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  QTest::mouseClick(dialog->findChild<QPushButton*>("1772"), Qt::LeftButton);
  EXPECT_EQ(layers[2].MarkSpeed, kTypedSpeed);
  EXPECT_EQ(layers[2].Power, kTypedPower);
  EXPECT_NE(shell::test::ReadFile(home / "LayerPara.ini").find("MarkSpeed=345"), std::string::npos);
  auto* sets = dialog->findChild<QListWidget*>("1920");
  ASSERT_NE(sets, nullptr);
  ASSERT_NE(sets->currentItem(), nullptr);
  const std::string set = sets->currentItem()->text().toStdString();
  EXPECT_NE(shell::test::ReadFile(home / "LayerPara" / (set + ".ini")).find("MarkSpeed=345"), std::string::npos)
      << "the chosen set " << set;
  QWidget* addSet = dialog->findChild<QWidget*>("1048");
  ASSERT_NE(addSet, nullptr);
  ASSERT_TRUE(addSet->isEnabled());
  dialog->hide();

  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  CEnabledWatch watch(addSet);
  Click(frame.Ribbon()->Button(kLayer2Button));
  QCoreApplication::processEvents();
  const size_t before = Machine::Instance().Marked().size();
  Click(PanelButton(kStart));
  WaitForJobEnd();
  const std::vector<MarkedVector> run = MarkedSince(before);
  ASSERT_FALSE(run.empty()) << "nothing marked; the boxes shown: " << PromptTexts();
  for (const MarkedVector& v : run) {
    EXPECT_NEAR(v.speed, kTypedSpeed, 1e-9) << "Layer2's typed speed";
    EXPECT_NEAR(v.laser.dutyPercent, kTypedPower, 1e-6) << "Layer2's typed power";
    const double off = std::max(PointToContour(v.x0, v.y0, CutList(*target), ox, oy),
                                PointToContour(v.x1, v.y1, CutList(*target), ox, oy));
    ASSERT_LE(off, kMicron) << "only the Layer2 contour: " << v.x0 << "," << v.y0;
  }
  ASSERT_TRUE(WaitUntil([&] { return addSet->isEnabled(); }, 10000));
  ASSERT_GE(watch.states.size(), 2u) << "the set controls rested during the cut";
  EXPECT_FALSE(watch.states.front()) << "off when the cut started";
  EXPECT_TRUE(watch.states.back()) << "on again at its end";
}

}  // namespace

namespace {

TEST_F(ProcessEndToEnd, TwoDimensionalFlyJobCutsEveryContourThroughTheFlyScanLibrary) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  CParaStore& params = app.Params();
  params.DevicePara.Info.FlyCutType = 1;
  TFlyCutParaInfo& fly = params.FlyCutPara.Info;
  fly.UseOnTheFly = 1;
  fly.LayerOrderCut = 0;
  fly.ScannerSizeX = params.DevicePara.Info.MaxBlockWidth;
  fly.ScannerSizeY = params.DevicePara.Info.MaxBlockHeight;
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 35;
  layer.Freq = 40000;
  layer.MarkSpeed = kLayer1Speed;
  layer.JumpSpeed = 2000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  ASSERT_GT(job.m_blockData.m_seqBlocks.Length(), 0);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  Click(PanelButton(kHome));
  ASSERT_TRUE(WaitUntil([&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000));

  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  std::vector<Handle(DVDrill)> all;
  double total = 0;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (d->m_nLayerId < 8 || !IsDrillUsable(*d)) return;
    all.push_back(d);
    total += ContourLength(d->m_seqVertex);
  });
  ASSERT_FALSE(all.empty());
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  const size_t before = Machine::Instance().Marked().size();
  Click(PanelButton(kStart));
  WaitForJobEnd();
  const std::vector<MarkedVector> marked = MarkedSince(before);
  ASSERT_FALSE(marked.empty()) << "the fly marked nothing; the boxes shown: " << PromptTexts();
  double length = 0;
  for (const MarkedVector& v : marked) {
    double best = 1e300;
    for (const Handle(DVDrill)& d : all)
      best = std::min(best, std::max(PointToContour(v.x0, v.y0, d->m_seqVertex, ox, oy),
                                     PointToContour(v.x1, v.y1, d->m_seqVertex, ox, oy)));
    ASSERT_LE(best, 5 * kMicron) << "marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
    length += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
  }
  // Arcs are flown as chords: a hair shorter than the arcs.
  EXPECT_NEAR(length, total, 0.01 * static_cast<double>(all.size()) + 1e-3 * total) << "every contour, once";
  EXPECT_EQ(frame.StatusBarEx()->ElementText(0).toStdString(), "切割完成");
}

}  // namespace

namespace {

constexpr int kContinuousJogCheck = 1841;
constexpr int kCameraJogPlus = 1108;
constexpr int kJogXPlus = 1079;
constexpr int kCameraMotor = 8;
// A stuck wait fails within this instead of holding the run.
constexpr int kBoundedWaitMs = 60000;

// The panel's operator after start-up: administrator, the window shown.
class ProcessPanelEndToEnd : public ProcessEndToEnd {
 protected:
  // More [SYSTEM] settings of GlobalPara.ini for the program about to start.
  void AddGlobalSettings(const std::string& lines) {
    shell::test::WriteFile(home / "GlobalPara.ini", shell::test::ReadFile(home / "GlobalPara.ini") + lines);
  }
  void StartProgram() {
    ASSERT_NO_FATAL_FAILURE(StartAsAdministratorInOperatorMode());
    program->Frame().resize(1400, 900);
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  }
  void ContinuousJogOn() {
    auto* check = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(kContinuousJogCheck));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isVisible() && check->isEnabled());
    if (!check->isChecked()) QTest::mouseClick(check, Qt::LeftButton);
    ASSERT_TRUE(check->isChecked());
    ASSERT_TRUE(program->Frame().Control()->ContinuousJog());
  }
  static platform::machine::MotorState Motor(int motor) { return Machine::Instance().Motor(motor); }
  // Lets the machine's time run on by ms and the window handle what came meanwhile.
  void LetTimePass(uint32_t ms) {
    clock.Advance(ms);
    QTest::qWait(50);
  }
};

// Continuous jog of the camera axis: the press runs the axis and the release stops it
// where it is. The button never takes the press, so no step jog follows the hold.
TEST_F(ProcessPanelEndToEnd, ContinuousCameraJogStopsWhereTheReleaseFoundIt) {
  AddGlobalSettings("HaveCCDAxis=1\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // The camera axis of this machine: motor 8, 1000 counts per mm, crawling at a
  // micrometre a second, so that a step of the jog's 1 mm would run for long.
  auto& controller = platform::varnel::SimController::Get(1);
  std::string reply;
  ASSERT_EQ(controller.Command("#8->1000", reply), 0);
  ASSERT_EQ(controller.Command("I824=0.001", reply), 0);
  ASSERT_NO_FATAL_FAILURE(ContinuousJogOn());
  QAbstractButton* plus = PanelButton(kCameraJogPlus);
  ASSERT_NE(plus, nullptr);
  ASSERT_TRUE(plus->isVisible()) << "the camera-axis buttons show on a machine with a camera axis";
  const double start = Motor(kCameraMotor).position;

  QTest::mousePress(plus, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] {
    LetTimePass(1000);
    return Motor(kCameraMotor).position > start;
  }, kBoundedWaitMs)) << "the held button runs the camera axis";
  EXPECT_TRUE(Motor(kCameraMotor).moving);
  QTest::mouseRelease(plus, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Motor(kCameraMotor).moving) << "the release stops the axis, and nothing moves it on";
  const double released = Motor(kCameraMotor).position;
  // Whatever the window still handles, and however long the machine runs on: the axis
  // stays where the release stopped it.
  for (int i = 0; i < 10; ++i) LetTimePass(1000);
  EXPECT_FALSE(Motor(kCameraMotor).moving);
  EXPECT_EQ(Motor(kCameraMotor).position, released) << "a step followed the hold";
}

// Continuous jog of X: moving off the held button onto the panel's background stops
// the axis, though the button is still held.
TEST_F(ProcessPanelEndToEnd, ContinuousJogStopsWhenTheCursorLeavesTheHeldButton) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(ContinuousJogOn());
  // X crawls, so that it cannot reach a limit switch while the test looks.
  std::string reply;
  ASSERT_EQ(platform::varnel::SimController::Get(1).Command("I124=0.001", reply), 0);
  QAbstractButton* plus = PanelButton(kJogXPlus);
  ASSERT_NE(plus, nullptr);
  QWidget* pad = plus->parentWidget();
  ASSERT_NE(pad, nullptr);
  const double start = Motor(1).position;

  QTest::mousePress(plus, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] {
    LetTimePass(1000);
    return Motor(1).moving && Motor(1).position != start;
  }, kBoundedWaitMs)) << "the held button runs X";
  // Off the button, onto the jog pad's own background (its frame's margin).
  const QPoint background(3, pad->height() - 3);
  ASSERT_TRUE(pad->childAt(background) == nullptr) << "a point of the pad's background";
  QTest::mouseMove(pad, background);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Motor(1).moving) << "leaving the held button stops X";
  const double stopped = Motor(1).position;
  for (int i = 0; i < 10; ++i) LetTimePass(1000);
  EXPECT_EQ(Motor(1).position, stopped) << "X ran on after the cursor left the button";
  QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, background);
  QCoreApplication::processEvents();
  EXPECT_FALSE(Motor(1).moving);
}

// A safety door opened while homing runs ends the homing worker without its done
// message: the stop-homing dialog closes with the worker, and the panel leaves homing.
TEST_F(ProcessPanelEndToEnd, HomingEndedByTheDoorClosesTheStopHomingDialog) {
  AddGlobalSettings("SafetyDoorCheck=1\r\nSafetyDoorReverse=0\r\n");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  CCorvaneApp& app = program->App();
  CMainFrame& frame = program->Frame();
  Click(PanelButton(kHome));
  ASSERT_TRUE(frame.Control()->Buttons().homing);
  // The door opens before the dialog has come up: homing sees it on its first watch.
  Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 6, true);
  ASSERT_TRUE(WaitUntil([&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; },
                        kBoundedWaitMs))
      << "homing did not end; state " << RunStateName(app.GetRunState().Get());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the stop-homing dialog is closed";
  EXPECT_FALSE(app.Cutter().HomeRunner().IsRunning());
  std::string texts = PromptTexts();
  EXPECT_NE(texts.find("安全门打开，停止回零"), std::string::npos) << texts;
  // The machine holds still: the door stopped every axis.
  std::array<double, 4> at{};
  for (int m = 1; m <= 3; ++m) at[static_cast<size_t>(m)] = Motor(m).position;
  for (int i = 0; i < 5; ++i) LetTimePass(1000);
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(Motor(m).position, at[static_cast<size_t>(m)]) << "motor " << m;
  Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 6, false);
}

// After a job, the panel takes Start again while the cycle worker still finishes its end
// steps: a Start given then cuts the job again once the worker is done.
TEST_F(ProcessPanelEndToEnd, StartPressedWhileTheLastCycleEndsCutsTheJobAgain) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  CCorvaneApp& app = program->App();
  CMainFrame& frame = program->Frame();
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 35;
  layer.Freq = 40000;
  layer.MarkSpeed = kLayer1Speed;
  layer.JumpSpeed = 2000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();

  // The worker's end steps begin when it gives the run state back: there it is held a
  // moment (holding nothing the window needs), so it is still there when Start comes.
  const std::thread::id windowThread = std::this_thread::get_id();
  std::atomic<int> held{0};
  const int listener = app.GetRunState().AddListener([&](RunState, RunState now) {
    if (now != RunState::kIdle || std::this_thread::get_id() == windowThread || held.exchange(1) != 0) return;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    held = 2;
  });
  const size_t before = Machine::Instance().Marked().size();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return held.load() != 0; }, kJobTimeoutMs))
      << "the first cycle did not end; the boxes shown: " << PromptTexts();
  const size_t firstRun = Machine::Instance().Marked().size() - before;
  ASSERT_GT(firstRun, 0u) << "the first run marked nothing; the boxes shown: " << PromptTexts();
  ASSERT_TRUE(held == 1 && frame.Control()->IsCycleRunning()) << "the worker is still finishing the first cycle";
  // Start, as the panel's button gives it (the button shows enabled a moment later).
  const size_t second = Machine::Instance().Marked().size();
  ASSERT_TRUE(frame.Panel()->onCommand);
  frame.Panel()->onCommand(kStart, false);
  ASSERT_TRUE(WaitUntil([&] { return Machine::Instance().Marked().size() > second; }, kBoundedWaitMs))
      << "the Start given while the last cycle ended cut nothing; the boxes shown: " << PromptTexts();
  WaitForJobEnd();
  app.GetRunState().RemoveListener(listener);
  EXPECT_EQ(Machine::Instance().Marked().size() - second, firstRun) << "the whole job again";
}

// A mouse click on Start leaves the panel where it is: Start turns itself off under the
// cursor, and the focus it hands on must not scroll the panel, so Stop and, after the
// job, Start are found again at the place the operator clicked.
TEST_F(ProcessPanelEndToEnd, ClickingStartKeepsThePanelScrolledWhereItWas) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  UseTestLayer();
  // A low window: the panel scrolls.
  program->Frame().resize(1400, 420);
  QCoreApplication::processEvents();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  CProcessDialog* panel = program->Frame().Panel();
  QScrollBar* bar = panel->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the panel must scroll for this test";
  QAbstractButton* start = PanelButton(kStart);
  panel->ensureWidgetVisible(start);
  QCoreApplication::processEvents();
  const int scrolled = bar->value();
  const QPoint at = start->rect().center();
  const QPoint inViewport = start->mapTo(panel->viewport(), at);
  ASSERT_TRUE(panel->viewport()->rect().contains(inViewport));

  const size_t before = Machine::Instance().Marked().size();
  QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), scrolled) << "the click on Start scrolled the panel";
  WaitForJobEnd();
  EXPECT_GT(Machine::Instance().Marked().size(), before) << "the click started the job";
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), scrolled) << "the panel scrolled during the job";
  // The next click at the same place finds Start again.
  EXPECT_EQ(panel->viewport()->childAt(inViewport), start);
}

// With the cut test's window open, the panel's Start starts the cut test (its repeated
// cycles); with the window closed, the same Start cuts the job as an ordinary cycle.
TEST_F(ProcessPanelEndToEnd, ThePanelsStartRunsTheCutTestWhileItsWindowIsOpen) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  UseTestLayer();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  CMainFrame& frame = program->Frame();
  Click(frame.Ribbon()->Button(kSelectAllButton));
  Click(frame.Ribbon()->Button(kCutTestButton));
  QCoreApplication::processEvents();
  auto* dialog = dynamic_cast<CCutTestDlg*>(program->View().Dialogs().Find("CCutTestDlg"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* count = dialog->findChild<QLineEdit*>("1759");
  ASSERT_NE(count, nullptr);
  count->selectAll();
  QTest::keyClicks(count, "1");
  Click(PanelButton(kStart));
  EXPECT_TRUE(dialog->Test().Running()) << "the panel's Start did not start the cut test";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Test().Running() && PanelAtRest(); }, kJobTimeoutMs))
      << "the cut test did not end; progress " << count->text().toStdString();
  EXPECT_EQ(dialog->Test().Done(), 1);

  dialog->close();
  QCoreApplication::processEvents();
  ASSERT_FALSE(dialog->isVisible());
  const size_t before = Machine::Instance().Marked().size();
  Click(PanelButton(kStart));
  EXPECT_FALSE(dialog->Test().Running());
  WaitForJobEnd();
  EXPECT_GT(Machine::Instance().Marked().size(), before) << "the ordinary cycle cut the job";
  EXPECT_EQ(dialog->Test().Done(), 1) << "the closed cut test took the Start";
}

// The door opened and closed again during a run: the output pane tells the operator,
// in the interface language, that the machine waits for Continue.
TEST_F(ProcessPanelEndToEnd, TheClosedDoorsWaitForContinueIsToldInTheInterfaceLanguage) {
  const struct {
    const char* language;
    const char* text;
  } cases[] = {{"1", "安全门已关闭，请按继续后再加工"},
               {"2", "安全門已關閉，請按繼續後再加工"},
               {"3", "Safety door closed: press Continue to go on processing"}};
  AddGlobalSettings("SafetyDoorCheck=1\r\nSafetyDoorReverse=0\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", c.language));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    UseTestLayer();
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
    Click(program->Frame().Ribbon()->Button(kSelectAllButton));
    // Paused straight after Start, so the run is still there when the door opens.
    Click(PanelButton(kStart));
    Click(PanelButton(kPause));
    ASSERT_TRUE(WaitUntil([&] { return PanelButton(kContinue)->isEnabled(); }, 10000));
    auto* output = program->Frame().findChild<COutputWnd*>();
    ASSERT_NE(output, nullptr);
    const auto told = [output, &c] {
      for (int i = 0; i < output->List()->count(); ++i)
        if (output->List()->item(i)->text().toStdString().find(c.text) != std::string::npos) return true;
      return false;
    };
    // The door's edges as the input poll posts them (the poll itself waits at the
    // pause gate while the run is paused): open, then closed again.
    ASSERT_TRUE(PostToWindow(MessageWindow::MainFrame, WM_DOOR_OPEN_PAUSE, 0, 1));
    ASSERT_TRUE(WaitUntil([&] { return !prompts.Prompts().empty() &&
                                       prompts.Prompts().back().text == res::LoadText(IDS_SAFETY_DOOR_PAUSE); },
                          10000))
        << "the open door was not seen";
    EXPECT_FALSE(told());
    ASSERT_TRUE(PostToWindow(MessageWindow::MainFrame, WM_DOOR_OPEN_PAUSE, 0, 0));
    EXPECT_TRUE(WaitUntil(told, 10000)) << "no word of the wait for Continue";
    Click(PanelButton(kContinue));
    WaitForJobEnd();
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
}

}  // namespace
