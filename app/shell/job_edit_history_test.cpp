// The edit engine's history on the real canvas: erase, break and the origin move taken
// back and repeated, with the engine entities following the job data.

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/editing/cad_bridge.h"
#include "app/shell/core/logger.h"
#include "app/shell/job_test_support.h"

namespace {

using shell::test::CLogLines;
using shell::test::JobCanvasTest;

// Gives the tests the current layer's contour list, whose positions count from 1, so that they can
// check order as well as number.
class JobEditHistoryTest : public JobCanvasTest {
 protected:
  DVContourList& ImageList() { return doc->m_jobData.GetCurrentImage()->GetCurrentLayer()->m_seqDrill; }
};

TEST_F(JobEditHistoryTest, EraseUndoPutsContoursBackInTheirPlacesAndRedoErasesAgain) {
  Handle(DVDrill) a = InImage(Square(0, 0, 1));
  Handle(DVDrill) b = InImage(Square(5, 0, 1));
  Handle(DVDrill) c = InImage(Square(10, 0, 1));
  b->m_bMarked = 1;
  // The pick order, c before a, is the reverse of the list order, so undo passes only if it
  // restores places rather than replaying the selection.
  Select(c);
  Select(a);
  EXPECT_EQ(editor->EraseSelection(), 2);
  ASSERT_EQ(ImageList().Length(), 1);
  EXPECT_FALSE(IsDrillVisible(*a));
  EXPECT_EQ(editor->UndoStack().back()->nType, EDIT_OP_ERASE);

  EXPECT_EQ(editor->Undo(), 1);
  ASSERT_EQ(ImageList().Length(), 3);
  EXPECT_TRUE(ImageList().Value(1) == a);
  EXPECT_TRUE(ImageList().Value(2) == b);
  EXPECT_TRUE(ImageList().Value(3) == c);
  EXPECT_TRUE(IsDrillVisible(*a));
  EXPECT_TRUE(DrillOfEntity(c->m_hEntity) == c) << "the entity links to its contour again";
  EXPECT_EQ(SelectionCount(Block()), 0);

  EXPECT_EQ(editor->Redo(), 1);
  EXPECT_EQ(ImageList().Length(), 1);
  EXPECT_FALSE(IsDrillVisible(*c));
  // Redo also cuts the link from the entity back to its contour, the one undo had restored.
  EXPECT_TRUE(DrillOfEntity(c->m_hEntity).IsNull());
  EXPECT_TRUE(IsDrillVisible(*b));
}

// A contour of one vertex (a polyline whose clicks fell on one point) is erased with
// the rest of the selection, and undo puts it back.
TEST_F(JobEditHistoryTest, EraseTakesAOneVertexContourWithTheRest) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1));
  Handle(DVDrill) dot = app->CreateDrill(0, 0);
  dot->SetLayer(8);
  dot->AddLineVertex({5, 5});
  InImage(dot);
  ASSERT_TRUE(dot->m_hEntity) << "the one-vertex contour is drawn";
  Select(dot);
  TBoundRect box;
  // With one vertex the box has no width or height: its minimum and maximum are both 5.
  ASSERT_TRUE(editor->GetSelectionRect(box)) << "the point alone makes the selection's box";
  EXPECT_DOUBLE_EQ(box.fMinX, 5);
  EXPECT_DOUBLE_EQ(box.fMaxY, 5);
  Select(square);
  ASSERT_TRUE(editor->GetSelectionRect(box));
  // The square reaches from -1 to 1, so the maximum of 5 can only come from the point.
  EXPECT_DOUBLE_EQ(box.fMaxX, 5) << "the point widens the box";
  EXPECT_EQ(editor->EraseSelection(), 2);
  EXPECT_EQ(ImageList().Length(), 0);
  EXPECT_EQ(editor->Undo(), 1);
  ASSERT_EQ(ImageList().Length(), 2);
  EXPECT_TRUE(ImageList().Value(2) == dot);
}

TEST_F(JobEditHistoryTest, BreakMakesFourSidesOfASquareAndNoneOfACircleWithOneRecord) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1));
  Select(square);
  EXPECT_EQ(editor->BreakIntoSegments(), 1);
  ASSERT_EQ(editor->UndoStack().size(), 1u);
  // The record keeps both sides of the exchange: seqAdded holds the four new segments, seqDrills
  // the square they replace.
  EXPECT_EQ(editor->UndoStack().back()->seqAdded.size(), 4u);
  EXPECT_EQ(editor->UndoStack().back()->seqDrills.size(), 1u);
  EXPECT_EQ(ImageList().Length(), 4);

  EXPECT_EQ(editor->Undo(), 1);
  ASSERT_EQ(ImageList().Length(), 1);
  EXPECT_TRUE(ImageList().First() == square);
  EXPECT_TRUE(IsDrillVisible(*square));
  EXPECT_EQ(CanvasDrills(Block(), IsDrillUsable).size(), 1u) << "the sides are gone from the canvas";
  EXPECT_EQ(editor->Redo(), 1);
  EXPECT_EQ(ImageList().Length(), 4) << "redo breaks the square again";
  EXPECT_FALSE(IsDrillVisible(*square));
  EXPECT_EQ(CanvasDrills(Block(), IsDrillUsable).size(), 4u);
  // Takes the square's record off the undo stack, so the size of 1 checked below counts the
  // circle's record alone.
  EXPECT_EQ(editor->Undo(), 1);

  Handle(DVDrill) circle = InImage(Circle(20, 0, 2));
  Select(circle);
  EXPECT_EQ(editor->BreakIntoSegments(), 0);
  ASSERT_EQ(editor->UndoStack().size(), 1u) << "the record is pushed though nothing broke";
  EXPECT_EQ(editor->UndoStack().back()->nType, EDIT_OP_REPLACE);
  EXPECT_TRUE(editor->UndoStack().back()->seqAdded.empty());
}

// The square spans 4 to 6 on both axes. Its bottom right corner (6, 4) becomes the origin, so the
// maximum X and the minimum Y both turn 0, and undo gives the maximum X of 6 back.
TEST_F(JobEditHistoryTest, OriginCornersAboveThreeUseTheBottomRightCorner) {
  for (int corner : {4, 7}) {
    Handle(DVDrill) square = InImage(Square(5, 5, 1));
    Select(square);
    ASSERT_TRUE(editor->SetOriginAtSelection(corner));
    const TBoundRect r = square->GetOutsideRect(1);
    EXPECT_NEAR(r.fMaxX, 0, 1e-12) << corner;
    EXPECT_NEAR(r.fMinY, 0, 1e-12) << corner;
    EXPECT_EQ(editor->Undo(), 1);
    EXPECT_NEAR(square->GetOutsideRect(1).fMaxX, 6, 1e-12) << "undo moves the origin back";
    editor->ClearHistory();
  }
}

// The canvas bridge attached to the fixture's canvas, as the view attaches it.
class CanvasEditTest : public JobEditHistoryTest {
 protected:
  // The links hold raw pointers to objects the base fixture provides, so the base set-up has to
  // run first.
  void SetUp() override {
    JobEditHistoryTest::SetUp();
    TCadBridgeLinks links;
    links.pJob = &doc->m_jobData;
    links.pLayers = &app->LayerTable();
    links.pContourMaker = app.get();
    links.pEditor = editor.get();
    links.hDrawing = app->LayerTable().Drawing();
    links.hWindow = app->LayerTable().Window();
    links.markModified = [this] { ++modified; };
    ASSERT_TRUE(CCadBridge::Instance().Attach(links));
  }
  void TearDown() override {
    // The bridge is a single instance that outlives the test, so it lets go of the fixture's
    // objects before the base class tears down.
    CCadBridge::Instance().Detach();
    JobEditHistoryTest::TearDown();
  }
  int modified = 0;
};

TEST_F(CanvasEditTest, AMoveInTheCanvasMovesTheContoursAsOneUndoStep) {
  Handle(DVDrill) a = InImage(Square(0, 0, 1));
  Handle(DVDrill) b = InImage(Square(10, 0, 1));
  Handle(DVDrill) still = InImage(Square(20, 0, 1));
  Select(a);
  Select(b);
  // As the engine's move command does it: one undo group around the move.
  GxEngineHandle drawing = app->LayerTable().Drawing();
  // The call with 0 opens the group and the one with 1 closes it, so the move of two entities lies
  // inside a single group.
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  ASSERT_EQ(gxBlockSelMove(Block(), 5, 2, 0, 0), 1);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 1), 1);
  // Moving by (5, 2) takes a's left edge from -1 to 4 and b's lower edge from -1 to 1; the
  // unselected square keeps its left edge at 19.
  EXPECT_NEAR(a->GetOutsideRect(1).fMinX, 4, 1e-9) << "the job data follows the drawn geometry";
  EXPECT_NEAR(b->GetOutsideRect(1).fMinY, 1, 1e-9);
  EXPECT_NEAR(still->GetOutsideRect(1).fMinX, 19, 1e-9);
  EXPECT_EQ(a->m_seqVertex.Length(), 5);
  EXPECT_GT(modified, 0);
  ASSERT_EQ(editor->UndoStack().size(), 1u) << "one move, one record";
  EXPECT_EQ(editor->UndoStack().back()->seqDrills.size(), 2u);
  EXPECT_EQ(CCadBridge::Instance().EditEventCount(), 0) << "the count starts over after the last entity";
  // The engine recorded its move after the events: the view settles that before an
  // undo, so the engine cannot move the entities back under the job's contours.
  editor->SettleEngineUndo();
  // A result of 0 means the engine has no step of its own left, so only the editor can take the
  // move back.
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0);

  EXPECT_EQ(editor->Undo(), 1);
  EXPECT_NEAR(a->GetOutsideRect(1).fMinX, -1, 1e-9);
  EXPECT_NEAR(b->GetOutsideRect(1).fMinX, 9, 1e-9);
  // The canvas shows the contour where the job has it again.
  GxEngineHandle first = gxPlineGetFirstVer(a->m_hEntity);
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(gxPropGetFloat(first, 10001), -1, 1e-9);
}

TEST_F(CanvasEditTest, EntitiesAddedOutsideDrawModeChangeNothing) {
  // Added straight through the engine, with draw mode off, so the bridge refuses the line and
  // leaves it on the canvas unerased.
  GxEngineHandle line = gxBlockAddLine(Block(), 0, 0, 10, 0);
  EXPECT_FALSE(CCadBridge::Instance().OnEntityAdded(line));
  EXPECT_EQ(ImageList().Length(), 0);
  EXPECT_FALSE(gxPropGetBool(line, GXP_ENT_ERASED));
  CCadBridge::Instance().BeginDrawMode();
  EXPECT_FALSE(CCadBridge::Instance().OnEntityAdded(line)) << "no drawing command runs";
  // The refused call also ends draw mode, which is why the test begins it again before running the
  // command.
  EXPECT_FALSE(CCadBridge::Instance().InDrawMode());
  EXPECT_EQ(ImageList().Length(), 0);
  // The line tool's command, as the ribbon starts it: what it adds while it runs is a
  // drawing (the take-over ends the command, and with it the canvas's command loop).
  CCadBridge::Instance().BeginDrawMode();
  bool taken = false;
  // Queued before the command starts because gxWndExeCommand does not return until the command
  // ends; the timer fires in its event loop, so the line arrives while a drawing command runs.
  QTimer::singleShot(0, [&] { taken = CCadBridge::Instance().OnEntityAdded(line); });
  QTimer guard;  // ends the command should the take-over not, and goes with the test
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [this] { gxCmdExit(gxPropGetHandle(app->LayerTable().Window(), 358)); });
  guard.start(5000);
  gxWndExeCommand(app->LayerTable().Window(), 202, 2);
  CCadBridge::Instance().TieDrawModeToCommand();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(CCadBridge::Instance().InDrawMode()) << "one drawn entity per draw mode";
  ASSERT_EQ(ImageList().Length(), 1);
  Handle(DVDrill) drawn = Handle(DVDrill)::DownCast(ImageList().First());
  EXPECT_EQ(drawn->m_nLayerId, 8);
  EXPECT_TRUE(IsDrillVisible(*drawn));
  EXPECT_TRUE(gxPropGetBool(line, GXP_ENT_ERASED)) << "the contour's own entity shows it";
  EXPECT_EQ(editor->Undo(), 1) << "the drawn contour is a job edit";
  EXPECT_EQ(ImageList().Length(), 0);
}

std::u16string SampleDxf() {
  return (std::filesystem::path(CV_TESTDATA) / "camfiles" / "sample_mixed.dxf").u16string();
}

TEST_F(CanvasEditTest, APointsOnlyDrawingGivesNoContoursAndCountsThePoints) {
  const std::filesystem::path file = dir / "points.dxf";
  {
    // The inner scope closes the stream, so the whole drawing is written out before the bridge
    // reads it.
    std::ofstream out(file);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 3; ++i) out << "0\nPOINT\n8\n0\n10\n" << i << "\n20\n1\n30\n0\n";
    out << "0\nENDSEC\n0\nEOF\n";
  }
  CLogLines log;
  CCadBridge::Instance().SetPendingFile(file.u16string());
  // With a file pending the result is the number of contours taken in, not of points removed: here
  // 0, while the log reports 3.
  EXPECT_EQ(CCadBridge::Instance().OptimizeFile(), 0);
  EXPECT_FALSE(CCadBridge::Instance().IsFilePending());
  EXPECT_EQ(ImageList().Length(), 0);
  EXPECT_TRUE(log.Has("Removed 3 singlePointCnt")) << "each point counted";
}

TEST_F(CanvasEditTest, ADrawingLoadedAsItIsAndCheckedAgainstItselfIsOk) {
  CLogLines log;
  std::vector<int> progress;
  TCadBridgeLinks links;
  // SetUp has already attached the bridge; it is detached and attached anew with other links,
  // which add the options and progress callbacks and leave out the editor.
  CCadBridge::Instance().Detach();
  links.pJob = &doc->m_jobData;
  links.pLayers = &app->LayerTable();
  links.pContourMaker = app.get();
  links.hDrawing = app->LayerTable().Drawing();
  links.hWindow = app->LayerTable().Window();
  links.optimizeOptions = [] {
    TOptimizeOptions o;
    // Only the comparison is switched on explicitly; the other options keep their defaults, and
    // the single progress value of 90 shows that no other stage reported.
    o.dataCompare = true;
    return o;
  };
  links.progress = [&progress](int p) { progress.push_back(p); };
  ASSERT_TRUE(CCadBridge::Instance().Attach(links));
  CCadBridge::Instance().SetPendingFile(SampleDxf());
  const int taken = CCadBridge::Instance().OptimizeFile();
  EXPECT_GT(taken, 0);
  EXPECT_EQ(ImageList().Length(), taken);
  EXPECT_TRUE(log.Has("Result:OK"));
  EXPECT_FALSE(log.Has("Result:NG"));
  EXPECT_EQ(CCadBridge::Instance().CheckResult(), 1);
  EXPECT_EQ(progress, std::vector<int>{90}) << "only the check ran";
}

TEST_F(CanvasEditTest, WithoutAFileTheLayersSinglePointsGo) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1));
  Handle(DVDrill) dot = app->CreateDrill(0, 0);
  dot->AddLineVertex({5, 5});
  AttachDrillToLayer(dot, *doc->m_jobData.GetCurrentImage()->GetCurrentLayer());
  CLogLines log;
  // With no file pending the result counts the points removed, 1 here, unlike the contour count
  // returned for a file.
  EXPECT_EQ(CCadBridge::Instance().OptimizeFile(), 1);
  ASSERT_EQ(ImageList().Length(), 1);
  EXPECT_TRUE(ImageList().First() == square);
  EXPECT_TRUE(log.Has("Removed 1 singlePointCnt"));
}

}  // namespace
