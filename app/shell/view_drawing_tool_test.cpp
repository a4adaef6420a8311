// The ribbon's drawing tools start the engine's drawing commands on the canvas: the
// circle tool draws a circle from two clicks, the rectangle tool a rectangle the
// canvas then shows, and the measure tool measures without drawing.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"
#include "engine/api/vextral64.h"

namespace {

// The view's one child that is no window of its own: the engine canvas.
QWidget* CanvasOf(QWidget& view) {
  for (QWidget* child : view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) return child;
  return nullptr;
}

class DrawingToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    res::SetInterfaceLanguage(1);
    shell::test::App();
    app = std::make_unique<CCorvaneApp>(dir.Path());
    app->RegisterProcessLayers();
    app->InstallCamServices();
    doc = std::make_unique<CCorvaneDoc>(*app, prompts);
    frame = std::make_unique<QMainWindow>();
    auto* pane = new QLabel(frame.get());
    pane->setObjectName("182");
    view = new CCorvaneView(*app, *doc, frame.get(), &prompts);
    frame->setCentralWidget(view);
    frame->resize(500, 400);
    view->SetOpenDevices(false);
    view->SetRightsCheck([this](int right) { return rights.count(right) != 0; });
    view->OnInitialUpdate();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  }
  void TearDown() override {
    frame.reset();
    doc.reset();
    app.reset();
  }

  // Starts a drawing tool as its menu item does and leaves it with Escape as soon as it
  // waits for input; `running` gets the command the window ran then. False when the
  // tool did not end.
  bool StartAndEscape(int tool, int* running = nullptr) {
    const GxEngineHandle window = app->LayerTable().Window();
    bool ended = false;
    QTimer::singleShot(0, [&] {
      // The host reaches the running command through the window.
      if (running) *running = gxPropGetInt(gxPropGetHandle(window, 358), 2001);
      QTest::keyClick(CanvasOf(*view), Qt::Key_Escape);
      ended = true;
    });
    EXPECT_TRUE(view->Dispatch(tool)) << tool;
    return QTest::qWaitFor([&] { return ended; }, 2000);
  }

  shell::test::TempDir dir;
  CScriptedPrompts prompts;
  std::set<int> rights{101, 200, 310};
  std::unique_ptr<CCorvaneApp> app;
  std::unique_ptr<CCorvaneDoc> doc;
  std::unique_ptr<QMainWindow> frame;
  CCorvaneView* view = nullptr;
};

TEST_F(DrawingToolTest, CircleToolDrawsACircleFromTwoClicks) {
  QWidget* canvas = CanvasOf(*view);
  ASSERT_NE(canvas, nullptr);
  const GxEngineHandle window = app->LayerTable().Window();
  const QRect area = canvas->rect();
  const QPoint centre = area.center();
  const QPoint onCircle = centre + QPoint(area.width() / 5, 0);
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    QTest::mouseMove(canvas, centre);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(canvas, onCircle);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, onCircle);
    QTest::keyClick(canvas, Qt::Key_Escape);
    clicked = true;
  });
  EXPECT_TRUE(view->Dispatch(ID_DRAW_CIRCLE));
  ASSERT_TRUE(QTest::qWaitFor([&] { return clicked; }, 2000));
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << "Escape ended the command";

  double cx = 0, cy = 0, ex = 0, ey = 0;
  ASSERT_EQ(gxCoordWndToDrw(window, centre.x(), centre.y(), &cx, &cy), 1);
  ASSERT_EQ(gxCoordWndToDrw(window, onCircle.x(), onCircle.y(), &ex, &ey), 1);
  const GxEngineHandle block = gxPropGetHandle(window, 323);
  int circles = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
    if (gxPropGetInt(e, 5030) != 103) continue;
    ++circles;
    // The canvas's snaps may move a click by a pixel or two.
    EXPECT_NEAR(gxPropGetFloat(e, 5204), ex - cx, 0.05 * (ex - cx)) << "the radius reaches the second click";
  }
  EXPECT_EQ(circles, 1);
}

}  // namespace

namespace {

TEST_F(DrawingToolTest, ArcAndOffsetToolsStartTheirEngineCommands) {
  QWidget* canvas = CanvasOf(*view);
  ASSERT_NE(canvas, nullptr);
  const GxEngineHandle window = app->LayerTable().Window();
  for (auto [tool, command] : {std::pair{ID_DRAW_ARC, 210}, std::pair{ID_DRAW_OFFSET, 323}}) {
    int running = 0;
    ASSERT_TRUE(StartAndEscape(tool, &running));
    EXPECT_EQ(running, command) << tool;
    EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << tool;
  }
}

TEST_F(DrawingToolTest, TheFirstToolOfANewDocumentStartsItsDrawingOnce) {
  ASSERT_EQ(doc->OnNewDocument(), 1);
  EXPECT_EQ(doc->m_bDrawingStarted, 0);
  CAppLayerTable& table = app->LayerTable();
  gxBlockAddLine(table.ModelSpace(), 0, 0, 5, 5);  // left over in the canvas
  const auto epoch = table.DrawingEpoch();
  auto lines = [&table] {
    int n = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(table.ModelSpace()); e; e = gxBlockGetNextEnt(table.ModelSpace(), e))
      n += gxPropGetInt(e, 5030) == 101 && !gxPropGetBool(e, 5031) ? 1 : 0;
    return n;
  };
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(StartAndEscape(ID_DRAW_CIRCLE));
    EXPECT_EQ(doc->m_bDrawingStarted, 1);
    EXPECT_EQ(table.DrawingEpoch(), epoch + 1) << "one new drawing, at the first tool only";
    // The new drawing starts empty; the second tool keeps what was drawn since.
    EXPECT_EQ(lines(), round);
    if (round == 0) gxBlockAddLine(table.ModelSpace(), 0, 0, 5, 5);
  }
  ASSERT_NE(view->WorkRangeContour(), nullptr);
  EXPECT_NE(view->WorkRangeContour()->m_hEntity, nullptr) << "the work range is shown in it";
}

}  // namespace

namespace {

TEST_F(DrawingToolTest, RectangleToolDrawsWhatTheCanvasShowsAndMeasureAddsNothing) {
  QWidget* canvas = CanvasOf(*view);
  ASSERT_NE(canvas, nullptr);
  const GxEngineHandle window = app->LayerTable().Window();
  const QRect area = canvas->rect();
  const QPoint a = area.center() - QPoint(area.width() / 5, area.height() / 5);
  const QPoint b = area.center() + QPoint(area.width() / 5, area.height() / 6);
  QCoreApplication::processEvents();
  // The window's current block, asked each time: the first drawing tool of a new
  // document starts a fresh drawing.
  auto count = [window] {
    const GxEngineHandle block = gxPropGetHandle(window, 323);
    int n = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) ++n;
    return n;
  };
  // A first run, left at once, lets the new document start its drawing.
  bool left = false;
  QTimer::singleShot(0, [&] {
    QTest::keyClick(canvas, Qt::Key_Escape);
    left = true;
  });
  EXPECT_TRUE(view->Dispatch(ID_DRAW_RECTANGLE));
  ASSERT_TRUE(QTest::qWaitFor([&] { return left; }, 2000));
  QCoreApplication::processEvents();
  const QImage before = canvas->grab().toImage();
  const int entities = count();
  bool clicked = false;
  QTimer::singleShot(0, [&] {
    for (const QPoint& p : {a, b}) {
      QTest::mouseMove(canvas, p);
      QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, p);
    }
    QTest::keyClick(canvas, Qt::Key_Escape);
    clicked = true;
  });
  EXPECT_TRUE(view->Dispatch(ID_DRAW_RECTANGLE));
  ASSERT_TRUE(QTest::qWaitFor([&] { return clicked; }, 2000));
  // The job takes the drawn rectangle over as one contour entity.
  EXPECT_EQ(count(), entities + 1);

  QCoreApplication::processEvents();
  const QImage after = canvas->grab().toImage();
  after.save(QString::fromStdString((std::filesystem::path(dir.Path()) / "rectangle_tool.png").string()));
  int changed = 0;
  for (int y = 0; y < std::min(before.height(), after.height()); ++y)
    for (int x = 0; x < std::min(before.width(), after.width()); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_GT(changed, 2 * (b.x() - a.x())) << "the rectangle's outline is on the canvas";

  // The measure tool runs the engine's distance command on the same canvas.
  int running = 0;
  bool measured = false;
  QTimer::singleShot(0, [&] {
    running = gxPropGetInt(gxPropGetHandle(window, 358), 2001);
    for (const QPoint& p : {a + QPoint(0, 40), b + QPoint(0, 40)}) {
      QTest::mouseMove(canvas, p);
      QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, p);
    }
    QTest::keyClick(canvas, Qt::Key_Escape);
    measured = true;
  });
  EXPECT_TRUE(view->Dispatch(ID_TOOL_MEASURE));
  ASSERT_TRUE(QTest::qWaitFor([&] { return measured; }, 2000));
  EXPECT_EQ(running, 111);
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr);
  EXPECT_EQ(count(), entities + 1) << "measuring adds nothing to the drawing";
}

TEST_F(DrawingToolTest, EllipsePolylineAndSplineToolsStartTheirEngineCommands) {
  const GxEngineHandle window = app->LayerTable().Window();
  for (auto [tool, command] :
       {std::pair{ID_DRAW_ELLIPSE, 211}, std::pair{ID_DRAW_POLYLINE, 205}, std::pair{ID_DRAW_SPLINE, 206}}) {
    int running = 0;
    ASSERT_TRUE(StartAndEscape(tool, &running));
    EXPECT_EQ(running, command) << tool;
    EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << tool;
  }
}

}  // namespace

namespace {

// A drawing tool left with Escape before anything was drawn: the contours a board
// opened afterwards puts on the canvas stay the board's, none is taken for a drawing.
TEST_F(DrawingToolTest, AToolLeftWithoutDrawingLeavesTheNextBoardsContoursAlone) {
  const GxEngineHandle window = app->LayerTable().Window();
  for (int tool : {ID_DRAW_CIRCLE, ID_DRAW_POLYLINE}) {
    ASSERT_TRUE(StartAndEscape(tool));
    ASSERT_EQ(gxPropGetHandle(window, 358), nullptr) << tool;
  }

  // As an open draws the board's contours: each one goes onto the canvas.
  DVContourList& contours = doc->m_jobData.GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  const int before = contours.Length();
  std::vector<Handle(DVDrill)> board;
  for (int i = 0; i < 3; ++i) {
    Handle(DVDrill) d = app->CreateDrill(0, 0);
    d->SetLayer(9);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 3.0}, {0.0, 0.0}}) d->AddLineVertex({x + 10 * i, y});
    AttachDrillToLayer(d, *doc->m_jobData.GetCurrentImage()->GetCurrentLayer());
    app->LayerTable().DrawDrill(*d, 0);
    board.push_back(d);
  }
  EXPECT_EQ(contours.Length(), before + 3) << "no contour was made from a board's entity";
  for (const Handle(DVDrill)& d : board) {
    ASSERT_NE(d->m_hEntity, nullptr);
    EXPECT_FALSE(gxPropGetBool(d->m_hEntity, 5031)) << "the board's contour is still shown";
    EXPECT_EQ(d->m_nLayerId, 9);
  }
}

}  // namespace
