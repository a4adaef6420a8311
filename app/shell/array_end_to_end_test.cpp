// The array run as the operator drives it: Corvane on a copy of the simulated
// machine's data root with a board split into blocks; one plain cut shows where the
// board lands, then the ribbon's array command opens the array window, the array is
// set to 3 x 2 with one copy clicked out of the run, and the panel's Start cuts the
// other five copies. Each copy must be the plain cut moved by its element's pitch, and
// the work origin must be back where it was.

#include "app/factory/factory_services.h"

#include <atomic>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <optional>
#include <functional>
#include <mutex>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/cam/drill.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/res/string_table.h"
#include "app/settings/global_para_page.h"
#include "app/shell/job_selection.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QTabWidget>
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/array_process_dialog.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/high_low_dialog.h"
#include "app/process/outside_program_test_util.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/process_host.h"
#include "app/process/process_texts.h"
#include "app/process/production_texts.h"
#include "app/process/production_modes.h"
#include "app/process/robot_arm.h"
#include "app/motion/io_device.h"
#include "app/res/resource.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/program_executor_host.h"
#include "app/process/settings_password.h"
#include "app/res/view_commands.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "engine/api/vextral64.h"
#include "app/vision/locator.h"
#include "platform/machine/machine.h"
#include "platform/core/profile.h"
#include "platform/serial/scripted_peer.h"

// Threads this test program may refuse to make, as a system out of threads does: while
// set, every new thread fails to start.
std::atomic<bool> g_programTestRefusesThreads{false};

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const TCreate next = reinterpret_cast<TCreate>(::dlsym(RTLD_NEXT, "pthread_create"));
  if (g_programTestRefusesThreads.load()) return EAGAIN;
  return next(thread, attr, start, arg);
}

namespace {

using platform::machine::Machine;
using platform::machine::MarkedVector;
using shell::test::WaitUntil;
using shell::test::kJobTimeoutMs;
using shell::test::kMicron;
using shell::test::kSelectAllButton;
using shell::test::kStart;
using shell::test::kStop;

// Distance of a point to the segment a-b.
double DistanceToSegment(double px, double py, const TPoint2d& a, const TPoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

class ArrayEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n");
    Machine::Instance().ClearMarked();
  }
  /// The administrator's rights, through the program's login.
  static bool LogInAsAdministrator(CMainFrame& frame) { return shell::test::LogInAsAdministrator(frame); }
  /// The high/low window, as the panel's button 1377 opens it.
  void OpenHighLowWindow(CHighAndLowMirrorDlg** out) {
    QAbstractButton* unlock = PanelButton(1377);
    ASSERT_NE(unlock, nullptr);
    unlock->setEnabled(true);
    Click(unlock);
    QCoreApplication::processEvents();
    *out = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "624" && w->isVisible()) *out = dynamic_cast<CHighAndLowMirrorDlg*>(w);
    ASSERT_NE(*out, nullptr);
  }
  /// A one-camera high/low machine, recognising the direction or not, and its window.
  void OpenOneCameraHighLowWindow(int recogniseDirection, CHighAndLowMirrorDlg** out) {
    TDeviceParaInfo& d = program->App().Params().DevicePara.Info;
    d.HighAndLowPowerMirror = 1;
    d.LocatorMode = 0;
    d.CameraRecogniseDirection = recogniseDirection;
    ASSERT_NO_FATAL_FAILURE(OpenHighLowWindow(out));
  }
  /// Ribbon 1950 when the ribbon offers it, else the view's command.
  void OpenCapParameters(CMainFrame& frame) {
    QToolButton* cap = frame.Ribbon()->Button(1950);
    if (cap && cap->isEnabled()) QTest::mouseClick(cap, Qt::LeftButton);
    else program->View().Dispatch(1950);
    QCoreApplication::processEvents();
  }

  /// Starts the program as administrator in operator mode, layer 1 at modest cutting
  /// settings, with the KiCad board open and the frame shown.
  void StartOnTheKicadBoard() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    CMainFrame& frame = program->Frame();
    ASSERT_TRUE(LogInAsAdministrator(frame));
    EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
    UseTestLayer();
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  /// The array window's Start (1391), which runs the array while the panel's own
  /// commands are off.
  static QAbstractButton* ArrayStart(CArrayProcess* dialog) { return dialog->findChild<QAbstractButton*>("1391"); }
  /// The array window offers Start, and nothing runs.
  bool ArrayAtRest(CArrayProcess* dialog) {
    return ArrayStart(dialog)->isEnabled() && program->App().GetRunState().IsIdle() &&
           !program->Frame().Control()->IsCycleRunning();
  }
  /// The ribbon's array window, unlocked with the settings password, set to one row of
  /// copies pitchX apart and applied.
  void OpenArrayRow(const char* pitchX, int columns, CArrayProcess** out) {
    Click(program->Frame().Ribbon()->Button(ID_BTN_ARRAYPROCESS));
    QCoreApplication::processEvents();
    auto* dialog = dynamic_cast<CArrayProcess*>(program->View().Dialogs().Find("CArrayProcess"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
    auto button = [&](int id) { return dialog->findChild<QAbstractButton*>(QString::number(id)); };
    const std::string password = LoadSettingsPassword(home.Path());
    shell::test::AnswerPassword(QString::fromStdString(password));
    Click(button(1377));
    edit(1448)->setText(pitchX);
    edit(1451)->setText("0");
    edit(1454)->setText(QString::number(columns));
    edit(1456)->setText("1");
    Click(button(1));
    *out = dialog;
  }
  /// What CutTheBoardAndPlaceItsCornerMarks leaves: the board's vectors as drawn and
  /// the stage origin they were cut about.
  struct TPlacedBoard {
    std::vector<MarkedVector> drawn;
    double ox = 0, oy = 0;
  };
  /// Starts the program with the KiCad board open and cuts it once as drawn; the four
  /// contours nearest its corners become the mark layer, taken with the panel's Reset
  /// and Add, and the simulated camera sees them where `place` puts the board.
  void CutTheBoardAndPlaceItsCornerMarks(const std::function<TPoint2d(const TPoint2d&)>& place,
                                         TPlacedBoard& out) {
    ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
    CMainFrame& frame = program->Frame();
    CCorvaneApp& app = program->App();
    double& ox = out.ox;
    double& oy = out.oy;
    app.Cutter().Mcc()->GetOrigin1(&ox, &oy);

    // The board as drawn: a cut without marks.
    Click(frame.Ribbon()->Button(kSelectAllButton));
    QCoreApplication::processEvents();
    Machine& machine = Machine::Instance();
    machine.ClearMarked();
    Click(PanelButton(kStart));
    ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the plain cut did not end";
    out.drawn = machine.Marked();
    ASSERT_FALSE(out.drawn.empty());

    // Four contours towards the corners become the fiducials.
    auto centre = [](const Handle(DVDrill)& d) {
      const TBoundRect b = d->GetOutsideRect(0);
      return TPoint2d{(b.fMinX + b.fMaxX) / 2, (b.fMinY + b.fMaxY) / 2};
    };
    std::vector<Handle(DVDrill)> distinct;
    for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
      for (const Handle(GxEntity)& e : block->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        if (d.IsNull() || d->LinkId() == 0) continue;
        bool seen = false;
        for (const Handle(DVDrill)& o : distinct)
          seen = seen || std::hypot(centre(d).x - centre(o).x, centre(d).y - centre(o).y) < 1.0;
        if (!seen) distinct.push_back(d);
      }
    std::vector<Handle(DVDrill)> corners;
    for (const auto& [sx, sy] : {std::pair{-1.0, -1.0}, std::pair{1.0, 1.0}, std::pair{1.0, -1.0}, std::pair{-1.0, 1.0}}) {
      Handle(DVDrill) best;
      for (const Handle(DVDrill)& d : distinct) {
        if (std::find(corners.begin(), corners.end(), d) != corners.end()) continue;
        if (best.IsNull() || sx * centre(d).x + sy * centre(d).y > sx * centre(best).x + sy * centre(best).y) best = d;
      }
      corners.push_back(best);
    }
    for (const Handle(DVDrill)& d : corners) d->m_nLayerId = 7;
    ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));
    Click(PanelButton(1031));
    Click(PanelButton(1002));
    ASSERT_EQ(app.Locator().MarkCount(), 4);
    machine.ClearFiducials();
    for (const Handle(DVDrill)& d : corners) {
      const TPoint2d p = place(centre(d));
      machine.AddFiducial({ox + p.x, oy + p.y, "mark"});
    }
  }

};

TEST_F(ArrayEndToEnd, RibbonArrayThreeByTwoWithOneCellOutCutsFiveCopiesAndRestoresTheOrigin) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  // The view's hidden progress window is made at start.
  EXPECT_NE(program->View().Dialogs().Find("CProgressDialog"), nullptr) << "dialog 441";
  ASSERT_TRUE(LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  UseTestLayer();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  ASSERT_GT(program->Doc().m_jobData.m_blockData.m_seqBlocks.Length(), 0) << "a block job";
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

  // One plain cut of every contour: where the board lands at the present origin.
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the plain cut did not end";
  // The status bar ends on what was cut: every contour of the job, the whole progress.
  CFrameStatusBar* status = frame.StatusBarEx();
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QStringList counts = status->ElementText(2).section(':', 1).split('/');
        return counts.size() == 2 && counts[0].toInt() > 0 && counts[0] == counts[1];
      },
      10000))
      << "the count stayed at " << status->ElementText(2).toStdString();
  // The whole progress, or the finished text the panel puts after it.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QString shown = status->ProgressText();
        return shown.startsWith("100") || shown == QString::fromUtf8("完成") || shown == "Finished";
      },
      10000))
      << "the progress stayed at " << status->ProgressText().toStdString();
  const std::vector<MarkedVector> single = Machine::Instance().Marked();
  ASSERT_FALSE(single.empty());
  Machine::Instance().ClearMarked();
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);

  // The ribbon's array command opens the array window and puts the panel in array mode.
  Click(frame.Ribbon()->Button(ID_BTN_ARRAYPROCESS));
  QCoreApplication::processEvents();
  auto* dialog = dynamic_cast<CArrayProcess*>(program->View().Dialogs().Find("CArrayProcess"));
  ASSERT_NE(dialog, nullptr) << "1825 opens the array window";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_TRUE(frame.Control()->ArrayMode());
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
  auto button = [&](int id) { return dialog->findChild<QAbstractButton*>(QString::number(id)); };
  EXPECT_FALSE(edit(1454)->isEnabled()) << "the parameters start locked";

  // The password unlocks them.
  const std::string password = LoadSettingsPassword(home.Path());
  shell::test::AnswerPassword(QString::fromStdString(password));
  Click(button(1377));
  ASSERT_TRUE(edit(1454)->isEnabled()) << "the right password unlocks the parameters";

  // A count of 41 is refused: the array keeps its count and the edit shows it again.
  const int before = dialog->Run().Params().numberX;
  edit(1454)->setText("41");
  Click(button(1));
  EXPECT_EQ(dialog->Run().Params().numberX, before);
  EXPECT_EQ(edit(1454)->text().toInt(), before);

  const double pitchX = 35.5, pitchY = 28.25;
  edit(1448)->setText("35.5");
  edit(1451)->setText("28.25");
  edit(1454)->setText("3");
  edit(1456)->setText("2");
  Click(button(1));
  ASSERT_EQ(dialog->Run().Params().numberX, 3);
  ASSERT_EQ(dialog->Run().Params().numberY, 2);
  // Element (2,1) out of the run, by a click on its cell.
  CBlockSelectCtrl& grid = dialog->GridCtrl();
  QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.CellRect(1, 0).center());
  ASSERT_EQ(grid.Grid().GetCellColour(1, 0), 0x00FF00u) << "the clicked cell is green";
  const QImage shot = dialog->grab().toImage();
  EXPECT_TRUE(shot.save("array_dialog.png"));

  // The window's Start runs the array; select every contour first, as for a plain cut.
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  ASSERT_TRUE(WaitUntil([&] { return ArrayAtRest(dialog); }, 30000));
  Click(ArrayStart(dialog));
  ASSERT_TRUE(WaitUntil([&] { return dialog->Run().IsRunning(); }, 10000)) << "Start runs the array";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Run().IsRunning(); }, kJobTimeoutMs)) << "the array run ends";
  EXPECT_EQ(dialog->Run().ProcessedCount(), 5);
  // The run's end gives the operator the jog and the zero buttons (move to zero, set
  // zero) back.
  for (int id : {1025, 1043, 1079})
    EXPECT_TRUE(WaitUntil([&] { return PanelButton(id)->isEnabled(); }, 10000)) << id;

  double x = 0, y = 0;
  app.Cutter().Mcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9) << "origin restored";
  EXPECT_NEAR(y, oy, 1e-9) << "origin restored";

  const std::vector<std::pair<int, int>> elements = {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_EQ(marked.size(), single.size() * elements.size());
  for (size_t k = 0; k < elements.size(); ++k) {
    const double dx = elements[k].first * pitchX;
    const double dy = elements[k].second * pitchY;
    for (size_t i = 0; i < single.size(); ++i) {
      const MarkedVector& got = marked[k * single.size() + i];
      ASSERT_NEAR(got.x0, single[i].x0 + dx, kMicron) << "element " << k << " vector " << i;
      ASSERT_NEAR(got.y0, single[i].y0 + dy, kMicron) << "element " << k << " vector " << i;
      ASSERT_NEAR(got.x1, single[i].x1 + dx, kMicron) << "element " << k << " vector " << i;
      ASSERT_NEAR(got.y1, single[i].y1 + dy, kMicron) << "element " << k << " vector " << i;
    }
  }

  // Closing the window leaves array mode.
  dialog->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(frame.Control()->ArrayMode());
}

// Start takes the pitch and counts the window shows, typed but not applied too, and the
// status bar names each element while it is cut.
TEST_F(ArrayEndToEnd, StartCutsWithThePitchTypedInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CMainFrame& frame = program->Frame();
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the plain cut did not end";
  const std::vector<MarkedVector> single = Machine::Instance().Marked();
  ASSERT_FALSE(single.empty());
  Machine::Instance().ClearMarked();

  CArrayProcess* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenArrayRow("22.5", 2, &dialog));
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
  ASSERT_DOUBLE_EQ(dialog->Run().Params().pitchX, 22.5);
  // Typed, not applied.
  edit(1448)->setText("31");

  // When the second element's name first shows, how much was cut by then.
  const std::string second = platform::FormatC(production_text::Text(production_text::kArrayProgress).c_str(), 2, 1, 2, 1);
  auto* status = dialog->findChild<QStatusBar*>();
  ASSERT_NE(status, nullptr);
  std::optional<size_t> cutWhenShown;
  const QMetaObject::Connection watch =
      QObject::connect(status, &QStatusBar::messageChanged, [&](const QString& message) {
        if (!cutWhenShown && message.toStdString() == second) cutWhenShown = Machine::Instance().Marked().size();
      });
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  ASSERT_TRUE(WaitUntil([&] { return ArrayAtRest(dialog); }, 30000));
  // Three pieces a panel; the run fills in its summary.
  TRunSummary& summary = program->App().Params().RunSummary;
  summary.Texts[TRunSummary::Pieces] = "3";
  summary.Texts[TRunSummary::StartDate] = "";
  summary.Texts[TRunSummary::EndTime] = "";
  Click(ArrayStart(dialog));
  ASSERT_TRUE(WaitUntil([&] { return dialog->Run().IsRunning(); }, 10000)) << "Start runs the array";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Run().IsRunning(); }, kJobTimeoutMs)) << "the array run ends";
  QObject::disconnect(watch);
  EXPECT_EQ(summary.Texts[TRunSummary::StartDate].Get().size(), 10u) << summary.Texts[TRunSummary::StartDate].Get();
  EXPECT_EQ(summary.Texts[TRunSummary::EndTime].Get().size(), 8u) << summary.Texts[TRunSummary::EndTime].Get();
  EXPECT_EQ(summary.Texts[TRunSummary::Result].Get(), "OK");
  EXPECT_EQ(summary.Texts[TRunSummary::Pieces].Get(), "6") << "two panels of three";
  EXPECT_EQ(summary.Texts[TRunSummary::PiecesCopy].Get(), "6");
  EXPECT_EQ(dialog->GridCtrl().Grid().GetCellColour(1, 0), grid_colour::kToProcess) << "the cut copies are marked again";
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_EQ(marked.size(), single.size() * 2);
  for (size_t i = 0; i < single.size(); ++i) {
    ASSERT_NEAR(marked[single.size() + i].x0, single[i].x0 + 31, kMicron) << "vector " << i;
    ASSERT_NEAR(marked[single.size() + i].y0, single[i].y0, kMicron) << "vector " << i;
  }
  ASSERT_TRUE(cutWhenShown.has_value()) << "the second element was named";
  EXPECT_EQ(*cutWhenShown, single.size()) << "named before its cut, after the first element's";
}

// Each copy of the array lies a little differently on the panel: the array run locates
// every copy by its own fiducials before cutting it, as the panel's cycle locates a
// single board. The board's four corner contours are its fiducials; the machine holds
// two copies, each shifted and turned its own way.
// The panel's cycle with mark location: the board lies turned and shifted on the table;
// the marks are taken with the panel's Reset and Add, Start locates them with the
// camera and cuts every contour where the board lies, not where the drawing puts it.
// On a machine with a light controller the panel's locating cycle sets its two
// channels to the mark lights' levels before it looks for the marks.
TEST_F(ArrayEndToEnd, ThePanelsLocatingCycleSetsTheLightControllersChannels) {
  platform::serial::ScriptedPeer light([](const std::string&) { return std::string(); }, "\r\n");
  ::setenv("CORVANE_COM7", light.DevicePath().c_str(), 1);
  for (const auto& [key, value] :
       {std::pair{"HavePowerLight", "1"}, std::pair{"PowerLightPort", "7"}, std::pair{"PowerLightCh", "3"},
        std::pair{"PowerLightCh2", "4"}, std::pair{"PowerLightValue", "120"}, std::pair{"PowerLightValue2", "80"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "CCD", key, value));
  TPlacedBoard board;
  ASSERT_NO_FATAL_FAILURE(CutTheBoardAndPlaceItsCornerMarks([](const TPoint2d& p) { return p; }, board));
  CMainFrame& frame = program->Frame();
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  platform::serial::ScriptedPeer::WaitAllIdle(2000);
  const size_t before = light.Requests().size();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return !PanelButton(kStart)->isEnabled(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the located cut did not end";
  EXPECT_TRUE(program->App().Locator().IsLocated(1));
  platform::serial::ScriptedPeer::WaitAllIdle(2000);
  const std::vector<std::string> requests = light.Requests();
  ::unsetenv("CORVANE_COM7");
  const std::vector<std::string> sent(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SCHC=120\r\n"), sent.end()) << ::testing::PrintToString(sent);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "SCHD=80\r\n"), sent.end()) << ::testing::PrintToString(sent);
}

TEST_F(ArrayEndToEnd, ThePanelsStartLocatesTheDisplacedBoardAndCutsItWhereItLies) {
  // The board lies turned 0.05 degrees and shifted (0.30, -0.20) about the design origin.
  const auto place = [](const TPoint2d& p) {
    const double r = 0.05 * 3.14159265358979323846 / 180;
    return TPoint2d{p.x * std::cos(r) - p.y * std::sin(r) + 0.30, p.x * std::sin(r) + p.y * std::cos(r) - 0.20};
  };
  TPlacedBoard board;
  ASSERT_NO_FATAL_FAILURE(CutTheBoardAndPlaceItsCornerMarks(place, board));
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  Machine& machine = Machine::Instance();
  CMarkLocator& locator = app.Locator();
  const std::vector<MarkedVector>& drawn = board.drawn;
  const double ox = board.ox, oy = board.oy;
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  machine.ClearMarked();
  const size_t boxes = prompts.Prompts().size();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return !PanelButton(kStart)->isEnabled(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the located cut did not end";
  EXPECT_TRUE(locator.IsLocated(1)) << "Start located the board";
  for (size_t i = boxes; i < prompts.Prompts().size(); ++i) ADD_FAILURE() << "unexpected box: " << prompts.Prompts()[i].text;

  // Every vector cut now is a vector of the drawn board, carried to where the board lies.
  const std::vector<MarkedVector> located = machine.Marked();
  ASSERT_FALSE(located.empty());
  size_t checked = 0;
  double moved = 0;
  for (const MarkedVector& v : located) {
    if (std::hypot(v.x1 - v.x0, v.y1 - v.y0) < 0.01) continue;
    double best = 1e9;
    for (const MarkedVector& u : drawn) {
      const TPoint2d a = place({u.x0 - ox, u.y0 - oy}), b = place({u.x1 - ox, u.y1 - oy});
      best = std::min(best, std::max(std::hypot(v.x0 - (ox + a.x), v.y0 - (oy + a.y)),
                                     std::hypot(v.x1 - (ox + b.x), v.y1 - (oy + b.y))));
    }
    ASSERT_LT(best, 0.01) << "the vector from (" << v.x0 << ", " << v.y0 << ") lies on no placed contour";
    double nearestDrawn = 1e9;
    for (const MarkedVector& u : drawn) nearestDrawn = std::min(nearestDrawn, std::hypot(v.x0 - u.x0, v.y0 - u.y0));
    moved = std::max(moved, nearestDrawn);
    ++checked;
  }
  EXPECT_GT(checked, 20u);
  EXPECT_GT(moved, 0.1) << "the cut lies where the board lies, away from the drawing";
  machine.ClearFiducials();
}

// Every panel is located on its own marks. The next panel's camera finds none: what the
// last panel measured stands for none of them, so the operator's "from the first
// unrecognised mark" starts at the first mark and nothing is fitted from old readings.
TEST_F(ArrayEndToEnd, TheNextPanelKeepsNothingTheLastPanelMeasured) {
  TPlacedBoard board;
  ASSERT_NO_FATAL_FAILURE(CutTheBoardAndPlaceItsCornerMarks([](const TPoint2d& p) { return p; }, board));
  CMainFrame& frame = program->Frame();
  CMarkLocator& locator = program->App().Locator();
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return !PanelButton(kStart)->isEnabled(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the first panel's cut did not end";
  ASSERT_TRUE(locator.IsLocated(1));
  ASSERT_TRUE(locator.AllRecognised());
  ASSERT_NE(locator.m_GlobalMarks1.MeasuredX(1), 0.0);

  // The next panel: no mark under the camera. The state is read while the failure box
  // is up, before the operator locates by hand.
  Machine::Instance().ClearFiducials();
  std::atomic<bool> asked{false};
  int firstUnrecognised = -1;
  bool allRecognised = true;
  std::vector<double> measured;
  prompts.m_onPrompt = [&](const IPromptService::TPrompt& prompt) {
    if (asked || prompt.text != process_text::Text(process_text::kRecognitionFailed)) return;
    firstUnrecognised = locator.FirstUnrecognised();
    allRecognised = locator.AllRecognised();
    for (int i = 0; i < locator.m_GlobalMarks1.m_nMarkCount; ++i) {
      measured.push_back(locator.m_GlobalMarks1.MeasuredX(i));
      measured.push_back(locator.m_GlobalMarks1.MeasuredY(i));
    }
    asked = true;
  };
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return asked.load(); }, kJobTimeoutMs)) << "the failed location was not reported";
  prompts.m_onPrompt = nullptr;
  EXPECT_EQ(firstUnrecognised, 0);
  EXPECT_FALSE(allRecognised);
  ASSERT_EQ(measured.size(), 8u);
  for (double value : measured) EXPECT_EQ(value, 0.0) << ::testing::PrintToString(measured);
  EXPECT_FALSE(locator.IsLocated(1)) << "a failed panel is not located";
  // The operator stops instead of locating by hand.
  ASSERT_TRUE(WaitUntil([&] { return PanelButton(kStop)->isEnabled(); }, 10000));
  Click(PanelButton(kStop));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the stop did not end the cycle";
}

TEST_F(ArrayEndToEnd, TheArrayRunLocatesEveryCopyByItsOwnFiducials) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();

  // Four contours with distinct centres, spread over the board, become its fiducials.
  std::vector<Handle(DVDrill)> drills;
  for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (!d.IsNull() && d->LinkId() != 0) drills.push_back(d);
    }
  auto centre = [](const Handle(DVDrill)& d) {
    const TBoundRect b = d->GetOutsideRect(0);
    return TPoint2d{(b.fMinX + b.fMaxX) / 2, (b.fMinY + b.fMaxY) / 2};
  };
  std::vector<Handle(DVDrill)> distinct;
  for (const Handle(DVDrill)& d : drills) {
    bool seen = false;
    for (const Handle(DVDrill)& e : distinct)
      seen = seen || std::hypot(centre(d).x - centre(e).x, centre(d).y - centre(e).y) < 1.0;
    if (!seen) distinct.push_back(d);
  }
  ASSERT_GE(distinct.size(), 4u);
  // Four outermost contours, one towards each corner, so that the fit holds over the
  // whole board.
  std::vector<Handle(DVDrill)> corners;
  for (const auto& [sx, sy] : {std::pair{-1.0, -1.0}, std::pair{1.0, 1.0}, std::pair{1.0, -1.0}, std::pair{-1.0, 1.0}}) {
    Handle(DVDrill) best;
    for (const Handle(DVDrill)& d : distinct) {
      if (std::find(corners.begin(), corners.end(), d) != corners.end()) continue;
      if (best.IsNull() || sx * centre(d).x + sy * centre(d).y > sx * centre(best).x + sy * centre(best).y) best = d;
    }
    corners.push_back(best);
  }
  for (const Handle(DVDrill)& d : corners) d->m_nLayerId = 7;
  CMarkLocator& locator = app.Locator();
  locator.RebuildMarkList();
  ASSERT_EQ(locator.BuildMarkList(1), 4);

  // How each copy lies: turned, then shifted, about the design origin.
  struct TPlace {
    double degrees, dx, dy;
    TPoint2d Map(const TPoint2d& p) const {
      const double r = degrees * 3.14159265358979323846 / 180;
      return {p.x * std::cos(r) - p.y * std::sin(r) + dx, p.x * std::sin(r) + p.y * std::cos(r) + dy};
    }
    TPoint2d Unmap(const TPoint2d& q) const {
      const double r = -degrees * 3.14159265358979323846 / 180;
      const TPoint2d p{q.x - dx, q.y - dy};
      return {p.x * std::cos(r) - p.y * std::sin(r), p.x * std::sin(r) + p.y * std::cos(r)};
    }
  };
  const TPlace places[2] = {{0.05, 0.30, -0.20}, {-0.04, -0.25, 0.15}};
  const double pitchX = 150;
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  Machine& machine = Machine::Instance();
  machine.ClearFiducials();
  for (int copy = 0; copy < 2; ++copy)
    for (const Handle(DVDrill)& d : corners) {
      const TPoint2d p = places[copy].Map(centre(d));
      machine.AddFiducial({ox + copy * pitchX + p.x, oy + p.y, "mark"});
    }

  // The array window: two copies side by side.
  CArrayProcess* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenArrayRow("150", 2, &dialog));
  ASSERT_EQ(dialog->Run().Params().numberX, 2);
  ASSERT_EQ(dialog->Run().Params().numberY, 1);

  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  machine.ClearMarked();
  ASSERT_TRUE(WaitUntil([&] { return ArrayAtRest(dialog); }, 30000));
  Click(ArrayStart(dialog));
  ASSERT_TRUE(WaitUntil([&] { return dialog->Run().IsRunning(); }, 10000)) << "Start runs the array";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Run().IsRunning(); }, kJobTimeoutMs)) << "the array run ends";
  EXPECT_EQ(dialog->Run().ProcessedCount(), 2);
  EXPECT_TRUE(locator.IsLocated(1)) << "the copies were located";

  // Both copies cut the same vectors; each lies where its own placing puts the design:
  // copy 2 is copy 1 taken back to the design and placed as copy 2 lies, not copy 1
  // moved by the pitch.
  const std::vector<MarkedVector> all = machine.Marked();
  std::vector<MarkedVector> copies[2];
  ASSERT_FALSE(all.empty());
  // The board is far smaller than the pitch: the first copy's vectors lie within half a
  // pitch of its first vector.
  for (const MarkedVector& v : all) copies[v.x0 < all.front().x0 + pitchX / 2 ? 0 : 1].push_back(v);
  EXPECT_NEAR(static_cast<double>(copies[0].size()), static_cast<double>(copies[1].size()), 1.0)
      << "both copies cut the same vectors";
  double movedApart = 0;
  size_t checked = 0;
  for (const MarkedVector& v : copies[0]) {
    // Vectors of a few microns may merge with their neighbours in one copy and not in
    // the other; every real one must be there.
    if (std::hypot(v.x1 - v.x0, v.y1 - v.y0) < 0.01) continue;
    const TPoint2d d0 = places[0].Unmap({v.x0 - ox, v.y0 - oy}), d1 = places[0].Unmap({v.x1 - ox, v.y1 - oy});
    const TPoint2d w0 = places[1].Map(d0), w1 = places[1].Map(d1);
    double best = 1e9;
    for (const MarkedVector& u : copies[1])
      best = std::min(best, std::max(std::hypot(u.x0 - (ox + pitchX + w0.x), u.y0 - (oy + w0.y)),
                                     std::hypot(u.x1 - (ox + pitchX + w1.x), u.y1 - (oy + w1.y))));
    // Each copy is located to the camera's resolution, some microns; the copies lie
    // apart by tenths of a millimetre more than the pitch.
    ASSERT_LT(best, 0.01) << "the vector from (" << v.x0 << ", " << v.y0 << ") of copy 1 has no counterpart on copy 2";
    movedApart = std::max(movedApart, std::hypot(ox + pitchX + w0.x - v.x0 - pitchX, oy + w0.y - v.y0));
    ++checked;
  }
  EXPECT_GT(checked, 40u);
  EXPECT_GT(movedApart, 0.1) << "the copies lie differently, so a cut without locating would miss";
  double x = 0, y = 0;
  app.Cutter().Mcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9) << "origin restored";
  EXPECT_NEAR(y, oy, 1e-9) << "origin restored";
  machine.ClearFiducials();
  dialog->close();
}

TEST_F(ArrayEndToEnd, PanelButton1377OpensTheHighLowWindowOnATwoCameraMachine) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  program->App().Params().DevicePara.Info.HighAndLowPowerMirror = 1;
  EXPECT_FALSE(frame.Control()->Modes().Has(IProductionModes::HighLow));
  EXPECT_TRUE(frame.Hub()->Hooks().platformClean) << "the frame's cleaning message has its handler";
  QAbstractButton* unlock = PanelButton(1377);
  ASSERT_NE(unlock, nullptr);
  unlock->setEnabled(true);
  Click(unlock);
  QCoreApplication::processEvents();
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "624" && w->isVisible()) window = w;
  ASSERT_NE(window, nullptr) << "1377 opens the high/low window";
  // The pitch, the counts and the direction position each sit in their titled group.
  const struct {
    const char* title;
    const char* edits[2];
  } groups[] = {{"距离(mm)", {"1448", "1451"}}, {"数量", {"1454", "1456"}}, {"识别方向位置", {"2522", "2523"}}};
  for (const auto& g : groups) {
    QGroupBox* found = nullptr;
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
      if (box->title() == QString::fromUtf8(g.title)) found = box;
    ASSERT_NE(found, nullptr) << g.title;
    for (const char* id : g.edits) EXPECT_NE(found->findChild<QLineEdit*>(id), nullptr) << g.title << " holds " << id;
  }
  EXPECT_TRUE(frame.Control()->Modes().Has(IProductionModes::HighLow)) << "the panel's Start reaches its run";
  Click(unlock);
  QCoreApplication::processEvents();
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) shown += w->objectName() == "624";
  EXPECT_EQ(shown, 1) << "made once and shown again";
}

TEST_F(ArrayEndToEnd, CapParameterCommandOpensTheAutomatedLineWindow) {
  shell::test::WriteFile(home / "GlobalPara.ini",
                         "[SYSTEM]\r\nUseAutoStardardCut=1\r\nTimeOutChangeOperater=1000000\r\n");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(LogInAsAdministrator(frame));
  program->App().Params().DevicePara.Info.AxisCtrlMode = 0;
  program->App().Params().GlobalPara.Info.UseAutoStardardCut = 1;
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  OpenCapParameters(frame);
  QWidget* line = program->View().Dialogs().Find("CAutoStandardCutDlg");
  ASSERT_NE(line, nullptr) << "1950 opens 505";
  EXPECT_EQ(line->objectName(), "505");
  EXPECT_TRUE(line->isVisible());
  EXPECT_TRUE(frame.Control()->Modes().Has(IProductionModes::AutoLine)) << "the panel's Start reaches the line";
}

TEST_F(ArrayEndToEnd, TheDualPlatformLineWindowsAndTheArmAreThereForTheLine) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CDialogRegistry& registry = CDialogRegistry::Instance();
  // The line's buttons 1380 (cover plate) and 2011 (cleaning) and its start make these.
  QPointer<QWidget> plate = registry.Create(3330, &frame);
  ASSERT_NE(plate, nullptr) << "cover-plate window";
  plate->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(plate));
  XIIO* board = program->App().Cutter().IO();
  ASSERT_NE(board, nullptr);
  const uint32_t before = board->ReadOutputs();
  QTest::mouseClick(plate->findChild<QAbstractButton*>("2590"), Qt::LeftButton);
  EXPECT_EQ(board->ReadOutputs(), before | 1u) << "EXOUT0 switches the press cylinder";
  delete plate;

  QPointer<QWidget> cleaning = registry.Create(3337, &frame);
  ASSERT_NE(cleaning, nullptr) << "cleaning settings window";
  EXPECT_EQ(cleaning->windowTitle(), QString::fromUtf8("平台清洁设置"));
  delete cleaning;

  QPointer<QWidget> start = registry.Create(591, &frame);
  ASSERT_NE(start, nullptr) << "start block question";
  start->show();
  auto* first = start->findChild<QLineEdit*>("2184");
  first->selectAll();
  QTest::keyClicks(first, "3");
  QTest::mouseClick(start->findChild<QAbstractButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(program->App().Params().DpaPara.Info.Plat1StartBlock.Get(), 3);
  delete start;

  // The arm is made once; homing on an arm machine lifts its head through the host.
  auto& modes = static_cast<CProductionModes&>(frame.Control()->Modes());
  ASSERT_NE(modes.Arm(), nullptr);
  program->App().Params().DevicePara.Info.TeldaVerson = 0;
  Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 9, true);
  EXPECT_EQ(program->ExecutorHost()->LiftRobotArmCylinder(), 1) << "head up reported by input 9";
  EXPECT_FALSE((Machine::Instance().Outputs(platform::machine::kBankGeneral) >> 11) & 1u) << "head output off";
  Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 9, false);
}

// "当前位置" takes the orientation position without a save: the run checks the
// orientation there, not at the position saved before.
TEST_F(ArrayEndToEnd, TheHighLowRunChecksTheOrientationWhereTheWindowTookIt) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CCorvaneApp& app = program->App();
  TDeviceParaInfo& d = app.Params().DevicePara.Info;
  d.RecogniseDirectionX = 0;
  d.RecogniseDirectionY = 0;
  CHighAndLowMirrorDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOneCameraHighLowWindow(1, &dialog));
  // The grid's colour key stands beside it.
  for (const char* key : {"1465", "1467", "1469"}) {
    auto* swatch = dialog->findChild<QLabel*>(key);
    ASSERT_NE(swatch, nullptr) << key;
    EXPECT_TRUE(swatch->isVisible()) << key;
  }

  XIMCC& mcc = *app.Cutter().Mcc();
  double x = 0, y = 0, z = 0, w = 0;
  mcc.MoveXY1(30, 20);
  ASSERT_TRUE(WaitUntil([&] {
    mcc.GetPosition1(&x, &y, &z, &w);
    return std::fabs(x - 30) < 0.01 && std::fabs(y - 20) < 0.01;
  }, 30000));
  QTest::mouseClick(dialog->findChild<QAbstractButton*>("1417"), Qt::LeftButton);
  mcc.MoveXY1(5, 5);
  ASSERT_TRUE(WaitUntil([&] {
    mcc.GetPosition1(&x, &y, &z, &w);
    return std::fabs(x - 5) < 0.01 && std::fabs(y - 5) < 0.01;
  }, 30000));

  // No mark is in view there: the check fails and the run ends, where it looked.
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));
  Click(PanelButton(kStart));
  // The run may be over before the first look: its failure box shows it ran.
  auto failed = [&] {
    for (const auto& p : prompts.Prompts())
      if (p.text == res::SelectLangText(res::InterfaceLanguage(), "识别方向失败", "Recognise direction faile", "辨識方向失敗"))
        return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil([&] { return failed() && !dialog->Run().IsRunning(); }, kJobTimeoutMs))
      << "Start runs the high/low run";
  // However short the run, the panel is back at rest after it.
  EXPECT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));
  const bool left = d.UsingCCDID == d.LeftCCDID;
  mcc.GetPosition1(&x, &y, &z, &w);
  EXPECT_NEAR(x, 30 - (left ? d.OBSC_X.Get() : d.OBSC_X2.Get()), 0.05);
  EXPECT_NEAR(y, 20 - (left ? d.OBSC_Y.Get() : d.OBSC_Y2.Get()), 0.05);
  EXPECT_DOUBLE_EQ(d.RecogniseDirectionX.Get(), 0) << "nothing saved";
}

// The high/low run's worker cannot start, twice: the run says so, and the panel keeps
// the buttons its Start gave it (pause and stop), with Start not offered again, while
// the program is not running; Stop then gives the idle window back.
TEST_F(ArrayEndToEnd, AHighLowRunWhoseWorkerCannotStartSaysSoAndLeavesStartOff) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CCorvaneApp& app = program->App();
  CHighAndLowMirrorDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOneCameraHighLowWindow(0, &dialog));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));

  const std::vector<std::string> after = StartWithoutThreads();
  EXPECT_EQ(std::count(after.begin(), after.end(), production_text::Text(33142)), 1) << ::testing::PrintToString(after);
  EXPECT_FALSE(dialog->Run().IsRunning());
  EXPECT_EQ(RunButtons(), "start 0 pause 1 stop 1 continue 0") << "Start is not offered again";
  EXPECT_TRUE(app.GetRunState().IsIdle()) << "nothing runs";

  // Stop brings the idle window back, so the operator can start again.
  Click(PanelButton(shell::test::kStop));
  QCoreApplication::processEvents();
  EXPECT_EQ(RunButtons(), "start 1 pause 0 stop 0 continue 0") << "Stop offers Start again";
}

TEST_F(ArrayEndToEnd, TheHighLowRunCutsTheSecondBlockToo) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CMainFrame& frame = program->Frame();
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the plain cut did not end";
  const std::vector<MarkedVector> single = Machine::Instance().Marked();
  ASSERT_FALSE(single.empty());
  Machine::Instance().ClearMarked();

  CHighAndLowMirrorDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOneCameraHighLowWindow(0, &dialog));
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
  const double pitchX = 22.5;
  edit(1448)->setText("22.5");
  edit(1451)->setText("0");
  edit(1454)->setText("2");
  edit(1456)->setText("1");
  QTest::mouseClick(dialog->findChild<QAbstractButton*>("1612"), Qt::LeftButton);
  ASSERT_EQ(dialog->Run().countX, 2);

  // Start cuts block 1, then block 2: the second finds the contours the first cut.
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return dialog->Run().IsRunning(); }, 10000)) << "Start runs the high/low run";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Run().IsRunning(); }, kJobTimeoutMs));
  EXPECT_EQ(dialog->Run().BlocksRun(), 2);
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_EQ(marked.size(), single.size() * 2) << "both blocks cut every contour";
  for (size_t i = 0; i < single.size(); ++i) {
    const MarkedVector& got = marked[single.size() + i];
    ASSERT_NEAR(got.x0, single[i].x0 + pitchX, kMicron) << "vector " << i;
    ASSERT_NEAR(got.y0, single[i].y0, kMicron) << "vector " << i;
  }
}

// A 2 x 2 grid with one block clicked out: the run goes row by row, each chosen block
// the plain cut moved by its place; meanwhile the panel offers only pause and stop, and
// the window's status bar names the block being cut.
TEST_F(ArrayEndToEnd, TheHighLowRunCutsTheChosenBlocksRowByRowWhileThePanelOffersPauseAndStop) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the plain cut did not end";
  const std::vector<MarkedVector> single = Machine::Instance().Marked();
  ASSERT_FALSE(single.empty());
  Machine::Instance().ClearMarked();
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);

  CHighAndLowMirrorDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOneCameraHighLowWindow(0, &dialog));
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
  const double pitchX = 22.5, pitchY = 18.0;
  edit(1448)->setText("22.5");
  edit(1451)->setText("18");
  edit(1454)->setText("2");
  edit(1456)->setText("2");
  QTest::mouseClick(dialog->findChild<QAbstractButton*>("1612"), Qt::LeftButton);
  ASSERT_EQ(dialog->Run().countY, 2);
  CBlockSelectCtrl& grid = dialog->GridCtrl();
  QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.CellRect(1, 0).center());
  ASSERT_EQ(grid.Grid().GetCellColour(1, 0), 0x00FF00u) << "block (2,1) out of the run";

  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return dialog->Run().IsRunning(); }, 10000)) << "Start runs the high/low run";
  EXPECT_TRUE(WaitUntil([&] { return PanelButton(1941)->isEnabled() && !PanelButton(kStart)->isEnabled(); }, 10000))
      << "stop, not start, while the run goes on";
  EXPECT_TRUE(PanelButton(1943)->isEnabled()) << "pause";
  EXPECT_FALSE(grid.isEnabled()) << "the grid is locked during the run";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Run().IsRunning(); }, kJobTimeoutMs));
  EXPECT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 10000)) << "start is offered again";
  EXPECT_FALSE(PanelButton(1941)->isEnabled());
  EXPECT_EQ(dialog->Run().BlocksRun(), 3);
  EXPECT_TRUE(WaitUntil([&] { return dialog->Status().contains("(2,2)"); }, 10000))
      << "the last block shown: " << dialog->Status().toStdString();

  const std::vector<std::pair<int, int>> blocks = {{0, 0}, {0, 1}, {1, 1}};
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_EQ(marked.size(), single.size() * blocks.size());
  for (size_t k = 0; k < blocks.size(); ++k)
    for (size_t i = 0; i < single.size(); ++i) {
      const MarkedVector& got = marked[k * single.size() + i];
      ASSERT_NEAR(got.x0, single[i].x0 + blocks[k].first * pitchX, kMicron) << "block " << k << " vector " << i;
      ASSERT_NEAR(got.y0, single[i].y0 + blocks[k].second * pitchY, kMicron) << "block " << k << " vector " << i;
      ASSERT_NEAR(got.x1, single[i].x1 + blocks[k].first * pitchX, kMicron) << "block " << k << " vector " << i;
      ASSERT_NEAR(got.y1, single[i].y1 + blocks[k].second * pitchY, kMicron) << "block " << k << " vector " << i;
    }
  double x = 0, y = 0;
  app.Cutter().Mcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9) << "origin restored";
  EXPECT_NEAR(y, oy, 1e-9);
  EXPECT_EQ(grid.Grid().GetCellColour(1, 0), 0x00FF00u) << "the block left out stays out";
}

// The high/low run with locating (mode 2) hands the board to the locator's repeat
// worker before it cuts: the worker, without the outside vision program, warns and
// locates through the panel; the block is then cut where the board lies, without a
// second locating (the board is located and NoAutoLocAsRepeatCut is set).
TEST_F(ArrayEndToEnd, TheHighLowRunsRepeatWorkerLocatesTheBoardBeforeItCuts) {
  const auto place = [](const TPoint2d& p) {
    const double r = -0.04 * 3.14159265358979323846 / 180;
    return TPoint2d{p.x * std::cos(r) - p.y * std::sin(r) - 0.25, p.x * std::sin(r) + p.y * std::cos(r) + 0.15};
  };
  TPlacedBoard board;
  ASSERT_NO_FATAL_FAILURE(CutTheBoardAndPlaceItsCornerMarks(place, board));
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  Machine& machine = Machine::Instance();
  CMarkLocator& locator = app.Locator();
  const std::vector<MarkedVector>& drawn = board.drawn;
  const double ox = board.ox, oy = board.oy;

  // A two-camera machine whose second camera sees as the first.
  TDeviceParaInfo& d = app.Params().DevicePara.Info;
  d.HighAndLowPowerMirror = 1;
  d.LocatorMode = 2;
  d.CameraRecogniseDirection = 0;
  d.Kcr2 = d.Kcr.Get();
  d.OBSC_X2 = d.OBSC_X.Get();
  d.OBSC_Y2 = d.OBSC_Y.Get();
  app.Params().GlobalPara.Info.NoAutoLocAsRepeatCut = 1;
  CHighAndLowMirrorDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenHighLowWindow(&dialog));
  auto edit = [&](int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); };
  edit(1448)->setText("0");
  edit(1451)->setText("0");
  edit(1454)->setText("1");
  edit(1456)->setText("1");
  dialog->findChild<QAbstractButton*>("2521")->click();
  QTest::mouseClick(dialog->findChild<QAbstractButton*>("1612"), Qt::LeftButton);
  ASSERT_EQ(d.LocatorMode.Get(), 2) << "high and low magnification";
  ASSERT_EQ(d.CameraRecogniseDirection.Get(), 0);

  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  machine.ClearMarked();
  const size_t boxes = prompts.Prompts().size();
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));
  // What the program logs from here on.
  struct TLogLines : ICustomOutputDest {
    TLogLines() { CLogger::GetInstance()->SetSink(this); }
    ~TLogLines() override { CLogger::GetInstance()->SetSink(nullptr); }
    void output(const std::string& text, int) override {
      std::lock_guard<std::mutex> guard(lock);
      all += text;
    }
    std::string Text() {
      std::lock_guard<std::mutex> guard(lock);
      return all;
    }
    std::mutex lock;
    std::string all;
  } lines;
  // Start asks whether to cut a board with marks without locating it in the cycle: Yes.
  prompts.ScriptAnswer(IPromptService::kYes);
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return dialog->Run().LocatingStarts() > 0; }, 10000))
      << "Start runs the high/low run, which starts the repeat worker";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Run().IsRunning(); }, kJobTimeoutMs));
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs));
  EXPECT_EQ(dialog->Run().LocatingStarts(), 1);
  EXPECT_EQ(dialog->Run().BlocksRun(), 1);
  EXPECT_TRUE(locator.IsLocated(1));
  ASSERT_GT(prompts.Prompts().size(), boxes);
  EXPECT_EQ(prompts.Prompts()[boxes].text, process_text::Text(33383));
  for (size_t i = boxes + 1; i < prompts.Prompts().size(); ++i)
    ADD_FAILURE() << "unexpected box: " << prompts.Prompts()[i].text;
  // The worker's own words: the vision window was there, then its success.
  CLogger::GetInstance()->Flush();
  const std::string logged = lines.Text();
  EXPECT_EQ(logged.find("GET CLARVUE[FAILED]"), std::string::npos);
  EXPECT_NE(logged.find("Mark location succeeded"), std::string::npos) << "the repeat worker located the board";

  const std::vector<MarkedVector> located = machine.Marked();
  ASSERT_FALSE(located.empty());
  size_t checked = 0;
  for (const MarkedVector& v : located) {
    if (std::hypot(v.x1 - v.x0, v.y1 - v.y0) < 0.01) continue;
    // Both ends on a placed vector of the drawn board (arcs may be cut into other chords).
    double best = 0;
    for (const auto& [px, py] : {std::pair{v.x0, v.y0}, std::pair{v.x1, v.y1}}) {
      double nearest = 1e9;
      for (const MarkedVector& u : drawn) {
        const TPoint2d a = place({u.x0 - ox, u.y0 - oy}), b = place({u.x1 - ox, u.y1 - oy});
        nearest = std::min(nearest, DistanceToSegment(px - ox, py - oy, a, b));
      }
      best = std::max(best, nearest);
    }
    ASSERT_LT(best, 0.01) << "the vector from (" << v.x0 << ", " << v.y0 << ") lies on no placed contour";
    ++checked;
  }
  EXPECT_GT(checked, 20u);
  machine.ClearFiducials();
}

TEST_F(ArrayEndToEnd, TheConveyorsPlcProgramRunsFromItsButtonAndEndsWithThePanel) {
  const std::filesystem::path plcFolder = home / "PLC";
  outside_test::WriteSleepingProgram(plcFolder / "OmronPlcIO.exe");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(LogInAsAdministrator(frame));
  program->App().Params().DevicePara.Info.AxisCtrlMode = 5;
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  OpenCapParameters(frame);
  QWidget* line = program->View().Dialogs().Find("CAutoStandardCutDlg2");
  ASSERT_NE(line, nullptr) << "1950 opens 567 on machine type 5";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(line));
  auto* plc = line->findChild<QAbstractButton*>("1376");
  ASSERT_NE(plc, nullptr);
  Click(plc);
  ASSERT_TRUE(QTest::qWaitFor([&] { return outside_test::ReadPid(plcFolder / "self.pid") != 0; }, 20000))
      << "the PLC program runs after the click";
  const pid_t pid = outside_test::ReadPid(plcFolder / "self.pid");
  const pid_t child = outside_test::ReadPid(plcFolder / "child.pid");
  EXPECT_TRUE(outside_test::ProcessAlive(pid));
  EXPECT_EQ(frame.Control()->OutsidePrograms().Running(), std::vector<pid_t>{pid});

  // Closing the program destroys the panel, which ends the program it started.
  frame.m_bExitWithoutAsking = 1;
  program.reset();
  EXPECT_FALSE(outside_test::ProcessAlive(pid)) << "the panel ended its PLC program";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !outside_test::ProcessAlive(child); }, 10000)) << "and what it started";
}

TEST_F(ArrayEndToEnd, TheCanvasMenusArrayCommandOpensTheArrayWindow) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CCorvaneApp& app = program->App();
  ASSERT_TRUE(LogInAsAdministrator(frame));
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  // A contour selected in the canvas gives the selection's menu, which has the array command.
  Handle(DVDrill) drill;
  for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill)
      if (drill.IsNull()) drill = Handle(DVDrill)::DownCast(e);
  ASSERT_FALSE(drill.IsNull());
  ASSERT_EQ(gxBlockSelectEnt(ShownBlock(app.LayerTable().Window()), drill->m_hEntity, 1), 1);
  program->View().OnRButtonDown(app.LayerTable().Window(), nullptr, nullptr, 0, 0, 0, 0, 20, 30);
  ASSERT_NE(program->View().ContextMenu(), nullptr);
  QAction* array = program->View().ContextMenu()->findChild<QAction*>(QString::number(ID_POPUP_ARRAYPROCESS));
  ASSERT_NE(array, nullptr) << "the selection's menu offers the array command";
  program->View().ContextMenu()->hide();
  array->trigger();
  QCoreApplication::processEvents();
  auto* dialog = dynamic_cast<CArrayProcess*>(program->View().Dialogs().Find("CArrayProcess"));
  ASSERT_NE(dialog, nullptr) << "32927 opens the array window";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->objectName(), "219");
  EXPECT_TRUE(frame.Control()->ArrayMode());
}

// Escape leaves the array window as it is; its own close button closes it, the panel
// leaves array mode with it, and the next command makes it again.
TEST_F(ArrayEndToEnd, EscapeKeepsTheArrayWindowAndTheCloseButtonClosesIt) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(LogInAsAdministrator(frame));
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto open = [&]() -> CArrayProcess* {
    QToolButton* ribbon = frame.Ribbon()->Button(ID_BTN_ARRAYPROCESS);
    if (!ribbon || !ribbon->isEnabled()) return nullptr;
    QTest::mouseClick(ribbon, Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* dialog = dynamic_cast<CArrayProcess*>(program->View().Dialogs().Find("CArrayProcess"));
    if (dialog && !QTest::qWaitForWindowExposed(dialog)) return nullptr;
    return dialog;
  };
  auto closed = [&] {
    auto* dialog = program->View().Dialogs().Find("CArrayProcess");
    return (!dialog || !dialog->isVisible()) && !frame.Control()->ArrayMode();
  };

  CArrayProcess* dialog = open();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(frame.Control()->ArrayMode());
  QPointer<CArrayProcess> afterEscape(dialog);
  QTest::keyClick(dialog, Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_FALSE(afterEscape.isNull()) << "Escape destroyed the array window";
  EXPECT_TRUE(dialog->isVisible()) << "Escape closed the array window";
  EXPECT_TRUE(frame.Control()->ArrayMode()) << "Escape left array mode";

  auto* close = dialog->findChild<QPushButton*>("2");
  ASSERT_NE(close, nullptr) << "no close button";
  EXPECT_TRUE(close->isVisible());
  EXPECT_TRUE(close->isEnabled());
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil(closed, 5000)) << "the close button left the array window open";
  dialog = open();
  ASSERT_NE(dialog, nullptr) << "the command makes the window again";
  EXPECT_TRUE(frame.Control()->ArrayMode());
}

// "Array cut" hands the run to the array window: the panel's own run and marking
// commands go off, and its jog, zero and locating buttons stay at hand to set the array
// up, except at the operator's level; closing the window gives the panel its start back.
TEST_F(ArrayEndToEnd, TheArrayCommandTakesThePanelsCommandsAndLeavesItsJogAtHand) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CMainFrame& frame = program->Frame();
  const int commands[] = {kStart, 1001, 1033, 1046, 1054, 1048, 1052, 1038, 1036, 1464};
  const int setUp[] = {1025, 1043, 1079, 1092, 1002, 1031};
  struct Case {
    int level;
    const char* password;
    bool setUpOn;
  };
  for (const Case& c : {Case{kLevelAdministrator, shell::test::kInitialPassword, true},
                        Case{kLevelOperator, "any", false}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    ASSERT_TRUE(shell::test::LogIn(frame, c.level, c.password));
    ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 10000));
    Click(frame.Ribbon()->Button(ID_BTN_ARRAYPROCESS));
    QCoreApplication::processEvents();
    auto* dialog = dynamic_cast<CArrayProcess*>(program->View().Dialogs().Find("CArrayProcess"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    for (int id : commands) EXPECT_FALSE(PanelButton(id)->isEnabled()) << id << " stayed on in array mode";
    for (int id : setUp) EXPECT_EQ(PanelButton(id)->isEnabled(), c.setUpOn) << id;
    Click(dialog->findChild<QAbstractButton*>("2"));
    ASSERT_TRUE(WaitUntil([&] { return !frame.Control()->ArrayMode(); }, 5000));
    EXPECT_TRUE(PanelButton(kStart)->isEnabled()) << "closing gives the panel its start back";
  }
}

// A job that locates by its own local modules, on a panel whose marks the camera cannot
// find: the panel's cycle pauses the array run, and the array window offers Continue,
// which asks whether to recognise again or skip the copy. Closing the window afterwards
// unmarks and unselects the contours and leaves the job's local-location box usable.
TEST_F(ArrayEndToEnd, APauseByThePanelsCycleOffersTheArrayWindowsContinueAndClosingTidiesThePanel) {
  // Three global marks and one cut contour of local module 2 in one block.
  std::string job = "H10X60.0000Y60.0000V1W1\r\nH11N01C07\r\nH11N02C03\r\n"
                    "B10X30.0000Y30.0000V1W1\r\nB11X60.0000Y60.0000\r\nG05 T00\r\n";
  for (const auto& [x, y] : {std::pair{5, 5}, std::pair{55, 5}, std::pair{5, 55}})
    job += platform::FormatC("G06 N01\r\nG00X%d.0000Y%d.0000\r\nG02X%d.0000I1.0000J0.0000\r\nG04D01\r\n"
                             "G02X%d.0000I-1.0000J0.0000\r\nG04D01\r\n",
                             x, y, x + 2, x);
  job += "G05 T01\r\nG06 N02\r\nG00X10.0000Y10.0000\r\nG01X50.0000\r\nG04D01\r\nG01Y50.0000\r\nG04D01\r\n"
         "G01X10.0000\r\nG04D01\r\nG01Y10.0000\r\nG04D01\r\n";
  shell::test::WriteFile(home / "local_modules.cvn", job);
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  UseTestLayer();
  ASSERT_EQ(program->OpenDocumentFile((home / "local_modules.cvn").string()), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QAbstractButton* local = PanelButton(1527);
  ASSERT_NE(local, nullptr);
  ASSERT_TRUE(local->isEnabled()) << "a job with local modules offers local location";
  Click(PanelButton(1031));
  Click(PanelButton(1002));
  ASSERT_EQ(program->App().Locator().MarkCount(), 3);
  Machine::Instance().ClearFiducials();

  CArrayProcess* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenArrayRow("0", 1, &dialog));
  QAbstractButton* pause = dialog->findChild<QAbstractButton*>("1378");
  QAbstractButton* resume = dialog->findChild<QAbstractButton*>("1409");
  ASSERT_TRUE(pause && resume);
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  ASSERT_TRUE(WaitUntil([&] { return ArrayAtRest(dialog); }, 30000));
  Click(ArrayStart(dialog));
  ASSERT_TRUE(WaitUntil([&] { return dialog->Run().IsRunning(); }, 10000)) << "Start runs the array";
  EXPECT_TRUE(WaitUntil([&] { return resume->isEnabled(); }, 30000))
      << "the cycle's pause left the array window's Continue off";
  EXPECT_FALSE(pause->isEnabled());
  const std::string question = production_text::Text(production_text::kSkipOrRecognise);
  auto asked = [&] {
    for (const IPromptService::TPrompt& p : prompts.Prompts())
      if (p.text == question) return true;
    return false;
  };
  EXPECT_FALSE(asked());
  // The operator skips the copy (the script answers No).
  if (resume->isEnabled()) Click(resume);
  EXPECT_TRUE(asked()) << "Continue did not ask whether to skip the copy";
  ASSERT_TRUE(WaitUntil([&] { return !dialog->Run().IsRunning(); }, kJobTimeoutMs)) << "the array run ends";

  // The skipped copy left the selected contours marked for cutting.
  auto markedCount = [&] {
    int marked = 0;
    for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
      for (const Handle(GxEntity)& e : block->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        if (!d.IsNull() && d->m_nLayerId != 7 && d->m_bMarked) ++marked;
      }
    return marked;
  };
  ASSERT_GT(markedCount(), 0);
  GxEngineHandle model = ShownBlock(program->App().LayerTable().Window());
  // The skipped copy ran no job, and still the run's end gives the run state back: the
  // commands that wait for an idle machine (the ribbon's All) are taken, not refused.
  CRunState& runState = program->App().GetRunState();
  EXPECT_TRUE(WaitUntil([&] { return runState.IsIdle(); }, 10000)) << "the run state stayed "
                                                                    << RunStateName(runState.Get());
  const size_t shown = prompts.Prompts().size();
  Click(frame.Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  const std::vector<IPromptService::TPrompt> after = prompts.Prompts();
  for (size_t i = shown; i < after.size(); ++i)
    EXPECT_NE(after[i].text, res::LoadText(IDS_PROCESSING_BUSY)) << "All was refused as processing in operation";
  EXPECT_GT(SelectionCount(model), 0) << "All selected nothing";
  Click(dialog->findChild<QAbstractButton*>("2"));
  ASSERT_TRUE(WaitUntil([&] { return !frame.Control()->ArrayMode(); }, 5000));
  EXPECT_EQ(markedCount(), 0) << "contours stayed marked for the panel's next run";
  EXPECT_EQ(SelectionCount(model), 0) << "the selection outlived the array window";
  EXPECT_TRUE(WaitUntil([&] { return local->isEnabled(); }, 5000)) << "the local-location box stayed off";
}

// A machine pause while the array run stands idle leaves its pause button usable; a
// mark-list reset from a line unselects the canvas, empties the mark list and clears
// "全部加工" on the panel and in the layer window's global page alike.
TEST_F(ArrayEndToEnd, AnIdlePauseAndAMarkListResetLeaveTheWindowsAsTheyShould) {
  ASSERT_NO_FATAL_FAILURE(StartOnTheKicadBoard());
  CMainFrame& frame = program->Frame();
  Click(frame.Ribbon()->Button(ID_BTN_ARRAYPROCESS));
  QCoreApplication::processEvents();
  auto* dialog = dynamic_cast<CArrayProcess*>(program->View().Dialogs().Find("CArrayProcess"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(frame.Control()->ArrayMode());
  QWidget* pause = dialog->findChild<QWidget*>("1378");
  ASSERT_NE(pause, nullptr);
  pause->setEnabled(false);
  ASSERT_FALSE(dialog->Run().IsRunning());
  frame.HandleMessage({WM_HW_PAUSE, 0, 0});
  EXPECT_TRUE(pause->isEnabled()) << "the idle array run's pause button stayed disabled";

  // "全部加工" on, the layer window open on its global page, contours selected.
  program->View().Dispatch(ID_LAYER_PARA);
  auto* layers = dynamic_cast<CLayerParaDlg*>(program->View().Dialogs().Find("CLayerParaDlg"));
  ASSERT_NE(layers, nullptr);
  auto* page = qobject_cast<CGlobalParaPage*>(layers->Tabs()->widget(0));
  ASSERT_NE(page, nullptr);
  auto* pageAll = qobject_cast<QCheckBox*>(page->Control(1869));
  auto* panelAll = qobject_cast<QCheckBox*>(frame.Panel()->Control(1869));
  ASSERT_TRUE(pageAll && panelAll);
  program->App().Params().GlobalPara.Info.NoAllProcess = 1;
  page->TakeProcessAll();
  panelAll->setChecked(true);
  ASSERT_TRUE(pageAll->isChecked());
  GxEngineHandle model = ShownBlock(program->App().LayerTable().Window());
  ASSERT_GT(SelectAllDrills(program->View().JobContext()), 0);
  ASSERT_GT(SelectionCount(model), 0);

  frame.HandleMessage({WM_RESET_MARK_LIST, 0, 0});
  EXPECT_EQ(SelectionCount(model), 0) << "the reset left the selection";
  EXPECT_EQ(program->App().Locator().MarkCount(), 0);
  EXPECT_EQ(program->App().Params().GlobalPara.Info.NoAllProcess.Get(), 0);
  EXPECT_FALSE(panelAll->isChecked());
  EXPECT_FALSE(pageAll->isChecked()) << "the layer window still shows 全部加工";
}

}  // namespace
