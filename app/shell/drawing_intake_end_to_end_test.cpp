// Contours that enter the job from the engine canvas, in the running program: drawn
// with the drawing tool bar, and loaded from a DXF file through the data-optimisation
// worker with its clean-up and check.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/split_block_rules.h"
#include "app/factory/output_wnd.h"
#include "app/res/string_ids.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/data_compare_result_dialog.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace {

using shell::test::WaitUntil;

// Engine window property: the command running in the canvas.
constexpr int kRunningCommand = 358;

class DrawingIntakeEndToEnd : public shell::test::QuietProgramTest {
 protected:
  void StartProgram() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    program->Frame().resize(1200, 900);
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
    QCoreApplication::processEvents();
  }
  QWidget* Canvas() { return shell::test::EngineWidget(program->View()); }
  GxEngineHandle Window() { return program->App().LayerTable().Window(); }
  // A tool of the drawing tool bar (517).
  QAction* Tool(int id) {
    auto* bar = program->Frame().findChild<QToolBar*>("517");
    return bar ? bar->findChild<QAction*>(QString::number(id)) : nullptr;
  }
  std::vector<Handle(DVDrill)> Contours() {
    std::vector<Handle(DVDrill)> all;
    ForEachJobDrill(program->Doc().m_jobData, [&all](const Handle(DVDrill)& d) { all.push_back(d); });
    return all;
  }
  // Opens a drawing as the operator does and waits until the worker's run was taken in.
  void OpenDrawing(const std::filesystem::path& path, const std::string& text) {
    shell::test::WriteFile(path, text);
    ASSERT_EQ(program->OpenDocumentFile(path.string()), 1);
    CCorvaneDoc& doc = program->Doc();
    ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 30000)) << "the run never ended";
    QCoreApplication::processEvents();
  }
  // Every line the program logged so far.
  std::string LogText() const {
    CLogger::GetInstance()->Flush();
    std::string all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path(), ec))
      if (entry.is_regular_file() && entry.path().parent_path().filename() == "Log")
        all += shell::test::ReadFile(entry.path());
    return all;
  }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
};

std::vector<std::pair<double, double>> PointsOf(const DVDrill& d) {
  std::vector<std::pair<double, double>> p;
  for (const DVPolyVertex& v : d.m_seqVertex) p.emplace_back(v.pt.x, v.pt.y);
  return p;
}

// The circle tool of the drawing tool bar: two clicks draw a circle, which becomes one
// contour of Layer1 (its start point, then the full clockwise turn about the centre);
// the engine's circle goes, the job is modified, and Undo takes the contour out again.
TEST_F(DrawingIntakeEndToEnd, ADrawnCircleBecomesALayer1ContourThatUndoTakesBack) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QWidget* canvas = Canvas();
  ASSERT_NE(canvas, nullptr);
  QAction* circle = Tool(ID_DRAW_CIRCLE);
  ASSERT_NE(circle, nullptr);
  ASSERT_TRUE(Contours().empty());
  program->Doc().m_bModified = 0;
  const QPoint centre = canvas->rect().center();
  const QPoint edge = centre + QPoint(canvas->width() / 6, 0);
  // The pointer rests on the canvas, as it does while the operator draws.
  QCursor::setPos(canvas->mapToGlobal(centre));
  bool clicked = false;
  QTimer::singleShot(0, canvas, [&] {
    QTest::mouseMove(canvas, centre);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(canvas, edge);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, edge);
    clicked = true;
  });
  circle->trigger();
  ASSERT_TRUE(WaitUntil([&] { return clicked; }, 5000));
  EXPECT_EQ(gxPropGetHandle(Window(), kRunningCommand), nullptr) << "the drawn entity ends the command";
  EXPECT_FALSE(CCadBridge::Instance().InDrawMode());

  double cx = 0, cy = 0, ex = 0, ey = 0;
  ASSERT_EQ(gxCoordWndToDrw(Window(), centre.x(), centre.y(), &cx, &cy), 1);
  ASSERT_EQ(gxCoordWndToDrw(Window(), edge.x(), edge.y(), &ex, &ey), 1);
  const double radius = std::hypot(ex - cx, ey - cy);
  const std::vector<Handle(DVDrill)> drawn = Contours();
  ASSERT_EQ(drawn.size(), 1u);
  const DVDrill& d = *drawn.front();
  EXPECT_EQ(d.m_nLayerId, 8) << "Layer1";
  EXPECT_EQ(d.m_nColor, 256);
  ASSERT_EQ(d.m_seqVertex.Length(), 2);
  const DVPolyVertex& start = d.m_seqVertex.Value(1);
  const DVPolyVertex& turn = d.m_seqVertex.Value(2);
  EXPECT_FALSE(start.IsArc());
  ASSERT_TRUE(turn.IsArc());
  EXPECT_EQ(turn.arc.nSense, SENSE_CW);
  // The canvas's snaps may move a click by a pixel or two.
  const double pixel = 3 * radius / (canvas->width() / 6);
  EXPECT_NEAR(turn.arc.fCx, cx, pixel);
  EXPECT_NEAR(turn.arc.fCy, cy, pixel);
  EXPECT_NEAR(std::hypot(start.pt.x - turn.arc.fCx, start.pt.y - turn.arc.fCy), radius, pixel);
  EXPECT_NEAR(turn.pt.x, start.pt.x, 1e-9);
  EXPECT_NEAR(turn.pt.y, start.pt.y, 1e-9);
  ASSERT_NE(d.m_hEntity, nullptr) << "drawn as the job's contour";
  EXPECT_FALSE(gxPropGetBool(d.m_hEntity, 5031));
  // What the canvas shows besides the job's contours.
  const auto strays = [this, &d] {
    int n = 0;
    const GxEngineHandle block = ShownBlock(Window());
    for (GxEngineHandle e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e))
      n += gxPropGetInt(e, 5030) == 103 && !gxPropGetBool(e, 5031) && e != d.m_hEntity;
    return n;
  };
  EXPECT_EQ(strays(), 0) << "the engine's own circle is gone";
  EXPECT_EQ(program->Doc().m_bModified, 1);

  // Undo from the ribbon (Data set, 1830): the drawn contour goes, and the engine's own
  // circle does not come back in its place.
  program->View().Dispatch(ID_BTN_UNDO);
  EXPECT_TRUE(d.m_hEntity == nullptr || gxPropGetBool(d.m_hEntity, 5031)) << "Undo takes the contour out";
  EXPECT_EQ(strays(), 0) << "no circle outside the job";
  int usable = 0;
  for (const Handle(DVDrill)& c : Contours()) usable += c->m_hEntity && !gxPropGetBool(c->m_hEntity, 5031);
  EXPECT_EQ(usable, 0);
}

// A drawing tool whose pointer leaves the view (to the ribbon) ends on the view's
// timer: its command goes and the next entity added is no drawn contour.
TEST_F(DrawingIntakeEndToEnd, ADrawingToolEndsWhenThePointerLeavesTheView) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QWidget* canvas = Canvas();
  ASSERT_NE(canvas, nullptr);
  QAction* line = Tool(ID_DRAW_LINE);
  ASSERT_NE(line, nullptr);
  QCursor::setPos(canvas->mapToGlobal(canvas->rect().center()));
  bool started = false;
  bool escaped = false;
  QTimer::singleShot(0, canvas, [&] {
    started = gxPropGetHandle(Window(), kRunningCommand) != nullptr;
    // Up to the ribbon, above the view.
    QCursor::setPos(program->Frame().mapToGlobal(QPoint(program->Frame().width() / 2, 20)));
  });
  // Should the tool stay, Escape ends it so the test ends: the failure is told below.
  QTimer::singleShot(5000, canvas, [&] {
    if (!gxPropGetHandle(Window(), kRunningCommand)) return;
    escaped = true;
    QTest::keyClick(canvas, Qt::Key_Escape);
  });
  line->trigger();
  EXPECT_TRUE(started) << "the line tool ran";
  EXPECT_FALSE(escaped) << "the tool stayed after the pointer left the view";
  EXPECT_EQ(gxPropGetHandle(Window(), kRunningCommand), nullptr);
  EXPECT_FALSE(CCadBridge::Instance().InDrawMode()) << "draw mode ends with the command";
  EXPECT_TRUE(Contours().empty());
}

// A DXF job as the engine reads it, converted on the worker: a line, a closed polyline
// with a repeated vertex (the repeat goes, the first point closes it), a circle, an arc,
// a block reference (broken up) and a point (dropped, with the warning).
TEST_F(DrawingIntakeEndToEnd, AnOpenedDrawingBecomesContoursOneForEachCurve) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  OpenDrawing(home / "shapes.dxf",
              "0\nSECTION\n2\nBLOCKS\n"
              "0\nBLOCK\n8\n0\n2\nSTEM\n70\n0\n10\n0\n20\n0\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n0\n21\n5\n"
              "0\nENDBLK\n8\n0\n0\nENDSEC\n"
              "0\nSECTION\n2\nENTITIES\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
              "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
              "0\nVERTEX\n8\n0\n10\n20\n20\n0\n0\nVERTEX\n8\n0\n10\n20.0004\n20\n0\n"
              "0\nVERTEX\n8\n0\n10\n30\n20\n0\n0\nVERTEX\n8\n0\n10\n30\n20\n10\n"
              "0\nVERTEX\n8\n0\n10\n20\n20\n10\n0\nSEQEND\n8\n0\n"
              "0\nCIRCLE\n8\n0\n10\n50\n20\n0\n40\n2\n"
              "0\nARC\n8\n0\n10\n80\n20\n0\n40\n5\n50\n0\n51\n90\n"
              "0\nINSERT\n8\n0\n2\nSTEM\n10\n100\n20\n0\n"
              "0\nPOINT\n8\n0\n10\n60\n20\n60\n"
              "0\nENDSEC\n0\nEOF\n");
  const std::vector<Handle(DVDrill)> all = Contours();
  ASSERT_EQ(all.size(), 5u);
  const auto near = [](const std::vector<std::pair<double, double>>& a,
                       const std::vector<std::pair<double, double>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i].first - b[i].first) > 1e-6 || std::abs(a[i].second - b[i].second) > 1e-6) return false;
    return true;
  };
  int found = 0;
  for (const Handle(DVDrill)& d : all) {
    const auto p = PointsOf(*d);
    EXPECT_NE(d->m_hEntity, nullptr) << "shown";
    if (near(p, {{0, 0}, {10, 0}})) {
      ++found;
    } else if (near(p, {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}})) {
      ++found;
      for (const DVPolyVertex& v : d->m_seqVertex) EXPECT_FALSE(v.IsArc());
    } else if (near(p, {{52, 0}, {52, 0}})) {
      ++found;
      EXPECT_EQ(d->m_seqVertex.Value(2).arc.nSense, SENSE_CW);
      EXPECT_NEAR(d->m_seqVertex.Value(2).arc.fCx, 50, 1e-9);
    } else if (near(p, {{85, 0}, {80, 5}})) {
      ++found;
      EXPECT_EQ(d->m_seqVertex.Value(2).arc.nSense, SENSE_CCW) << "a positive sweep";
      EXPECT_NEAR(d->m_seqVertex.Value(2).arc.fCx, 80, 1e-9);
    } else if (near(p, {{100, 0}, {100, 5}})) {
      ++found;  // the block reference's line
    } else {
      ADD_FAILURE() << "an unexpected contour of " << p.size() << " vertices from " << p.front().first << ", "
                    << p.front().second;
    }
  }
  EXPECT_EQ(found, 5);
  ASSERT_TRUE(WaitUntil([&] { return Logged("Removed 1 singlePointCnt"); }, 10000)) << "the point is told";
}

// Presses a dialog's Cancel once, the moment it has been shown.
class CCancelOnShow : public QObject {
 public:
  explicit CCancelOnShow(QDialog& dialog) : m_dialog(dialog) { m_dialog.installEventFilter(this); }
  ~CCancelOnShow() override { m_dialog.removeEventFilter(this); }
  bool Cancelled() const { return m_cancelled; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // ShowToParent comes once the window is wholly shown, so it may be closed there.
    if (watched == &m_dialog && event->type() == QEvent::ShowToParent && !m_cancelled) {
      m_cancelled = true;
      m_dialog.reject();
    }
    return false;
  }

 private:
  QDialog& m_dialog;
  bool m_cancelled = false;
};

// Cancel of the optimisation's progress window only closes the window: the drawing is
// still loaded and shown.
TEST_F(DrawingIntakeEndToEnd, CancelOfTheProgressWindowKeepsTheDrawingLoading) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  constexpr int kLines = 4000;
  for (int i = 0; i < kLines; ++i) {
    const std::string x = std::to_string(i % 100), y = std::to_string(i / 100);
    text += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + ".5\n";
  }
  text += "0\nENDSEC\n0\nEOF\n";
  const std::filesystem::path path = home / "many.dxf";
  shell::test::WriteFile(path, text);
  // The operator presses Cancel as soon as the progress window shows: pressed as it is
  // shown, since a short run can show and close it within one turn of the event loop,
  // before a later look would see it.
  auto* progress = program->View().findChild<QDialog*>(QString::number(535));
  ASSERT_NE(progress, nullptr);
  CCancelOnShow presser(*progress);
  ASSERT_EQ(program->OpenDocumentFile(path.string()), 1);
  CCorvaneDoc& doc = program->Doc();
  ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 60000)) << "the run never ended";
  QCoreApplication::processEvents();
  ASSERT_TRUE(presser.Cancelled()) << "the progress window showed";
  EXPECT_EQ(Contours().size(), static_cast<size_t>(kLines)) << "the drawing was loaded all the same";
}

// The worker's clean-up and check from the options of PrefSys.ini: a repeated line goes
// and the unchanged drawing passes the check ("Result:OK", no difference window).
TEST_F(DrawingIntakeEndToEnd, TheRepeatedLineGoesAndTheCheckPasses) {
  const std::filesystem::path prefSys = home / "PrefSys.ini";
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "EraseRepeatLine", "1"));
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "DataCompare", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const size_t boxes = prompts.Prompts().size();
  OpenDrawing(home / "twice.dxf",
              "0\nSECTION\n2\nENTITIES\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
              "0\nLINE\n8\n0\n10\n0\n20\n5\n11\n10\n21\n5\n"
              "0\nENDSEC\n0\nEOF\n");
  EXPECT_EQ(Contours().size(), 2u) << "the repeated line goes";
  ASSERT_TRUE(WaitUntil([&] { return Logged("Result:OK"); }, 10000));
  const std::string log = LogText();
  // The log file is GBK.
  EXPECT_NE(log.find(platform::Utf8ToGbk(res::LoadText(IDS_OPTIMIZE_REMOVING_REPEAT_LINE)).value_or("?")),
            std::string::npos);
  EXPECT_NE(log.find(platform::Utf8ToGbk(res::LoadText(IDS_OPTIMIZE_CHECKING_DATA)).value_or("?")), std::string::npos);
  EXPECT_EQ(log.find("Result:NG"), std::string::npos);
  QWidget* result = program->View().Dialogs().Find("CDataCompareResultDlg");
  EXPECT_TRUE(result == nullptr || !result->isVisible()) << "a passed check shows no difference";
  for (size_t i = boxes; i < prompts.Prompts().size(); ++i)
    EXPECT_NE(prompts.Prompts()[i].text, res::LoadText(IDS_DATA_CHECK_PROBLEM));
}

// A clean-up that changes the drawing: a band of close lines, taken as repeats of one
// another within a wide offset, leaves one line. The check fails, the operator is told,
// the difference window opens, and the cleaned contours are still taken over.
TEST_F(DrawingIntakeEndToEnd, ACleanUpThatChangesTheDrawingFailsTheCheckAndShowsTheDifference) {
  const std::filesystem::path prefSys = home / "PrefSys.ini";
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "EraseRepeatLine", "1"));
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "DataCompare", "1"));
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "DataJoinOffset", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  std::string band = "0\nSECTION\n2\nENTITIES\n";
  for (int i = 0; i < 30; ++i) {
    const std::string y = std::to_string(0.02 * i);
    band += "0\nLINE\n8\n0\n10\n0\n20\n" + y + "\n11\n20\n21\n" + y + "\n";
  }
  band += "0\nENDSEC\n0\nEOF\n";
  OpenDrawing(home / "band.dxf", band);
  ASSERT_TRUE(WaitUntil([&] { return Logged("Result:NG"); }, 10000)) << LogText() << Contours().size();
  // The check's line names its result record by the record's handle.
  {
    const std::string head = platform::Utf8ToGbk("Result:NG    Datahandle：").value_or("?");
    const std::string log = LogText();
    const std::size_t at = log.find(head);
    ASSERT_NE(at, std::string::npos) << log;
    const unsigned long long handle = std::strtoull(log.c_str() + at + head.size(), nullptr, 10);
    EXPECT_GT(handle, 1u) << "a flag, not the record's handle";
  }
  const size_t kept = Contours().size();
  EXPECT_GE(kept, 1u) << "the contours are taken over all the same";
  EXPECT_LT(kept, 30u) << "the repeats went";
  bool told = false;
  for (const auto& box : prompts.Prompts()) told = told || box.text == res::LoadText(IDS_DATA_CHECK_PROBLEM);
  EXPECT_TRUE(told);
  QWidget* result = program->View().Dialogs().Find("CDataCompareResultDlg");
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->isVisible()) << "the difference is shown";
  EXPECT_EQ(CCorvaneView::DataCheckFlag(), 1) << "set back once shown";
  // The picture is an image of the dialog's own engine drawing, 200 units wide, in an
  // engine window inside frame 2117, zoomed to it.
  auto* compare = dynamic_cast<CDataCompareResultDlg*>(result);
  ASSERT_NE(compare, nullptr);
  ASSERT_NE(compare->Window(), nullptr);
  QWidget* frame = compare->findChild<QWidget*>("2117");
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->findChildren<QWidget*>().isEmpty()) << "the engine window lives in the frame";
  GXHANDLE shown = gxPropGetHandle(compare->Window(), 323);
  ASSERT_NE(shown, nullptr);
  std::vector<GXHANDLE> entities;
  for (GXHANDLE e = gxBlockGetFirstEnt(shown); e; e = gxBlockGetNextEnt(shown, e)) entities.push_back(e);
  ASSERT_EQ(entities.size(), 1u);
  double x = 0, y = 0;
  int colour = 0;
  ASSERT_EQ(gxImgRefGetPixel(entities[0], 0, 0, &x, &y, &colour), 1) << "an image of the difference picture";
  const int columns = compare->Picture().width();
  ASSERT_GT(columns, 0);
  ASSERT_EQ(gxImgRefGetPixel(entities[0], columns - 1, 0, &x, &y, &colour), 1);
  EXPECT_NEAR(x, 200.0 * (columns - 0.5) / columns, 1e-6) << "the last column's centre";
  EXPECT_EQ(gxImgRefGetPixel(entities[0], columns, 0, &x, &y, &colour), 0);
}

// Save (Ctrl+S) of a DXF job writes the canvas's drawing back, which opens again with
// the same contours; a Save As into a folder that is not there is told and keeps the
// job's name.
TEST_F(DrawingIntakeEndToEnd, ASavedDrawingOpensAgainAndAFailedSaveIsTold) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  program->Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Frame()));
  const std::filesystem::path drawing = home / "square.dxf";
  OpenDrawing(drawing,
              "0\nSECTION\n2\nENTITIES\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
              "0\nCIRCLE\n8\n0\n10\n50\n20\n0\n40\n2\n"
              "0\nENDSEC\n0\nEOF\n");
  ASSERT_EQ(Contours().size(), 2u);
  std::filesystem::remove(drawing);
  QTest::keyClick(&program->Frame(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(std::filesystem::exists(drawing)) << "Ctrl+S wrote nothing";
  OpenDrawing(drawing, shell::test::ReadFile(drawing));
  EXPECT_EQ(Contours().size(), 2u) << "the saved drawing holds the same contours";

  const size_t before = prompts.Prompts().size();
  const std::string nowhere = (home / "no-such-folder" / "copy.dxf").string();
  prompts.ScriptFileName(nowhere);
  shell::test::EngineBoxAnswerer engineBoxes;
  program->Doc().OnSaveJobAs();
  ASSERT_GT(prompts.Prompts().size(), before) << "a failed save said nothing";
  EXPECT_NE(prompts.Prompts().back().text.find(nowhere), std::string::npos) << prompts.Prompts().back().text;
  EXPECT_EQ(program->Doc().m_strPathName, drawing.string()) << "the job keeps its name";
}

// The worker's clean-up lines reach the output pane in the interface language, each
// once, and no line of the other languages with them.
class DrawingIntakeLanguage : public DrawingIntakeEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(DrawingIntakeLanguage, TheCleanUpLinesSpeakTheInterfaceLanguage) {
  const int language = GetParam();
  const std::filesystem::path prefSys = home / "PrefSys.ini";
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "Language", std::to_string(language)));
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "EraseRepeatLine", "1"));
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "JoinDirll", "1"));
  ASSERT_TRUE(platform::profile::WriteString(prefSys, "SYSTEM", "DataCompare", "1"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), language);
  OpenDrawing(home / "twice.dxf",
              "0\nSECTION\n2\nENTITIES\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
              "0\nLINE\n8\n0\n10\n10\n20\n0\n11\n10\n21\n5\n"
              "0\nENDSEC\n0\nEOF\n");
  auto count = [&](const std::string& text) {
    int n = 0;
    for (auto* list : program->Frame().findChildren<COutputList*>())
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(QString::fromStdString(text))) ++n;
    return n;
  };
  const int check = IDS_OPTIMIZE_CHECKING_DATA;
  ASSERT_TRUE(WaitUntil([&] { return count(res::LoadText(check, language)) > 0; }, 10000));
  for (int id : {IDS_OPTIMIZE_REMOVING_REPEAT_LINE, IDS_OPTIMIZE_COMBINING_DATA, check}) {
    EXPECT_EQ(count(res::LoadText(id, language)), 1) << id;
    for (int other : {1, 2, 3})
      if (res::LoadText(id, other) != res::LoadText(id, language)) {
        EXPECT_EQ(count(res::LoadText(id, other)), 0) << id << " in language " << other;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, DrawingIntakeLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace

namespace {

// Sizes of the automatic split after an open, from PrefSys.ini: a block within the
// scanner field, and one wider than it (MaxBlockWidth 50 by default).
class AutoSplitAfterOpen : public DrawingIntakeEndToEnd {
 protected:
  void StartSplittingOnOpen(const char* blockWidth) {
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "AutoSplitBlock", "1"));
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SPLITBLOCK", "BlockWidth", blockWidth));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    boxes = prompts.Prompts().size();
    OpenDrawing(home / "board.dxf",
                "0\nSECTION\n2\nENTITIES\n"
                "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n30\n21\n0\n"
                "0\nLINE\n8\n0\n10\n0\n20\n20\n11\n30\n21\n20\n"
                "0\nENDSEC\n0\nEOF\n");
  }
  std::size_t boxes = 0;
};

// The split after the open is the split button's: the job becomes a job file to be
// saved as board.cvn, and the sizes it was split with are written to PrefSys.ini.
TEST_F(AutoSplitAfterOpen, TheSplitJobIsSavedAsAJobFileAndItsSizesAreKept) {
  ASSERT_NO_FATAL_FAILURE(StartSplittingOnOpen("40"));
  ASSERT_TRUE(WaitUntil([this] { return program->Doc().m_jobData.m_nBlockMode == 2; }, 10000)) << "not split";
  EXPECT_EQ(platform::profile::GetString(home / "PrefSys.ini", "SPLITBLOCK", "LeftAndRightOffset", ""), "4.980000")
      << "the split's sizes are not in the settings file";
  const std::string job = (home / "board.cvn").string();
  prompts.ScriptFileName(job);
  // The drawing beside it is named before it is replaced by the drawing the job was
  // split from: the same drawing.
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::keyClick(&program->Frame(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(prompts.FileNameRequests().empty());
  EXPECT_EQ(prompts.FileNameRequests().back(), job) << "Save proposes the drawing's name";
  EXPECT_TRUE(std::filesystem::exists(job));
  EXPECT_FALSE(std::filesystem::exists(home / "board.dxf.cvn"));
}

// A block wider than the scanner field is refused as the split button refuses it: the
// job stays unsplit and the operator is told that it leaves no room around the block.
TEST_F(AutoSplitAfterOpen, ABlockWiderThanTheFieldIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartSplittingOnOpen("80"));
  EXPECT_EQ(program->Doc().m_jobData.m_nBlockMode, 1) << "split into blocks wider than the field";
  EXPECT_FALSE(Contours().empty());
  const std::string refusal = SplitMessageText(SPLIT_MSG_NEGATIVE_ALLOWANCE);
  bool told = false;
  for (std::size_t i = boxes; i < prompts.Prompts().size(); ++i) told = told || prompts.Prompts()[i].text == refusal;
  std::string shown;
  for (std::size_t i = boxes; i < prompts.Prompts().size(); ++i) shown += prompts.Prompts()[i].text + "\n";
  EXPECT_TRUE(told) << refusal << "\nshown:\n" << shown;
  EXPECT_EQ(program->Doc().m_strPathName, (home / "board.dxf").string());
}

}  // namespace
