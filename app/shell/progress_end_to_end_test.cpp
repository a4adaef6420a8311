// The progress figures of the status bar while a board is cut on the simulated machine:
// the percentage and "PLINE:n/total" follow what the machine has cut during the cut,
// never run ahead of it or back, and end at the total.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/frame_panes.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"
#include "platform/machine/machine.h"

namespace {

using platform::machine::Machine;
using shell::test::WaitUntil;
using shell::test::kSelectAllButton;
using shell::test::kStart;

// One look at the status bar while the job runs.
struct TProgressSample {
  int lineDone = -1, lineTotal = -1;  // "PLINE:n/total"
  int percent = -1;                   // the progress box, "p%"
  size_t marked = 0;                  // vectors the machine had marked by then
};

bool ParseLine(const std::string& text, int* done, int* total) {
  return std::sscanf(text.c_str(), "PLINE:%d/%d", done, total) == 2;
}

class ProgressEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The machine keeps real time here: the status bar's timer ticks in real time, and
    // a cut of some seconds gives it many ticks, however loaded the machine is.
    platform::Clock::SetCurrent(&realTime);
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n");
    Machine::Instance().ClearMarked();
  }
  void TearDown() override {
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    platform::Clock::SetCurrent(nullptr);
    ProgramTest::TearDown();
  }
  QAbstractButton* PanelButton(int id) {
    return qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(id));
  }
  TProgressSample Sample() {
    TProgressSample s;
    CFrameStatusBar* bar = program->Frame().StatusBarEx();
    ParseLine(bar->ElementText(2).toStdString(), &s.lineDone, &s.lineTotal);
    std::sscanf(bar->ProgressText().toStdString().c_str(), "%d%%", &s.percent);
    s.marked = Machine::Instance().Marked().size();
    return s;
  }

  platform::FastClock realTime{1};
  std::unique_ptr<CCorvaneProgram> program;
};

// The board fits one scanner field: the whole cut is one list of one block, which the
// card runs for some seconds. The status bar is read all along the cut: its figures
// grow with the machine's marks, never go back or past the total, show the cut under
// way at some look, and end at the whole board.
TEST_F(ProgressEndToEnd, TheFiguresFollowTheCutAndEndAtTheTotal) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  ASSERT_GT(job.m_blockData.m_seqBlocks.Length(), 0);
  int contours = 0;
  double length = 0;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (d->m_nLayerId < 8 || d->m_nLayerId > 19 || !IsDrillUsable(*d)) return;
    ++contours;
    length += DVDrill::GetPathLength(d->m_seqVertex, 1, d->m_seqVertex.Length(), 0);
  });
  ASSERT_GT(contours, 2);
  // Marked in about four seconds.
  for (int n = 1; n <= 12; ++n) {
    TLayerCutPara& layer = app.LayerParaTable().m_layers[static_cast<size_t>(n)];
    layer.RepeatCnt = 1;
    layer.TurnCnt = 1;
    layer.MarkSpeed = std::max(1, static_cast<int>(length / 4));
  }
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QTest::mouseClick(frame.Ribbon()->Button(kSelectAllButton), Qt::LeftButton);
  QCoreApplication::processEvents();

  QAbstractButton* start = PanelButton(kStart);
  ASSERT_TRUE(start->isEnabled());
  TJobProgress& progress = app.Cutter().Progress();
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return progress.running != 0; }, 30000)) << "the job did not start";
  // Looks taken while the job runs (the bar shows what the job had at its last tick).
  std::vector<TProgressSample> during;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const bool running = progress.running != 0;
        if (running) during.push_back(Sample());
        return !running;
      },
      240000))
      << "the job did not end";
  ASSERT_FALSE(Machine::Instance().Marked().empty());

  std::set<int> linesShown, percentsShown;
  int lastLine = 0, lastPercent = 0;
  for (const TProgressSample& s : during) {
    if (s.lineTotal > 0) {
      EXPECT_EQ(s.lineTotal, contours);
      EXPECT_GE(s.lineDone, lastLine) << "PLINE went back";
      EXPECT_LE(s.lineDone, s.lineTotal);
      lastLine = s.lineDone;
      linesShown.insert(s.lineDone);
      if (s.marked == 0) {
        EXPECT_EQ(s.lineDone, 0) << "a contour counted before the machine marked anything";
      }
    }
    if (s.percent >= 0) {
      EXPECT_GE(s.percent, lastPercent) << "the percentage went back";
      EXPECT_LE(s.percent, 100);
      lastPercent = s.percent;
      percentsShown.insert(s.percent);
    }
  }
  const auto between = [](const std::set<int>& shown, int high) {
    return std::any_of(shown.begin(), shown.end(), [high](int v) { return v > 0 && v < high; });
  };
  std::string seen;
  for (int v : linesShown) seen += std::to_string(v) + " ";
  EXPECT_TRUE(between(linesShown, contours)) << "PLINE during the cut showed only: " << seen << "of " << contours;
  seen.clear();
  for (int v : percentsShown) seen += std::to_string(v) + "% ";
  EXPECT_TRUE(between(percentsShown, 100)) << "the percentage during the cut showed only: " << seen;

  // At the end: the whole board.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TProgressSample s = Sample();
        return s.lineDone == contours && s.lineTotal == contours && s.percent == 100;
      },
      10000))
      << "the end shows " << frame.StatusBarEx()->ElementText(2).toStdString() << " and "
      << frame.StatusBarEx()->ProgressText().toStdString();
}

}  // namespace
