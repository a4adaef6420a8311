// A host with its own Qt widgets and an engine window, built only against
// vextral64.h and libVextral64.so: what loads and saves show and announce, and
// what the window does with its settings while it draws, picks and prints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

constexpr int kEvDrawingLoaded = 131;
constexpr int kEventDrawing = 12005;

QApplication& BehaviourApp() {
  static int argc = 1;
  static char name[] = "window_behaviour_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The texts of the message boxes shown while `run` runs, each closed with OK.
std::vector<std::u16string> BoxesDuring(const std::function<void()>& run) {
  std::vector<std::u16string> texts;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
      texts.push_back(box->text().toStdU16String());
      box->done(QMessageBox::Ok);
    } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      dialog->reject();  // any other dialog is cancelled
    }
  });
  timer.start();
  run();
  return texts;
}

// The title and text of each message box shown while `run` runs, each closed with OK.
struct ShownBox {
  std::u16string title;
  std::u16string text;
};
std::vector<ShownBox> TitledBoxesDuring(const std::function<void()>& run) {
  std::vector<ShownBox> boxes;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
      boxes.push_back({box->windowTitle().toStdU16String(), box->text().toStdU16String()});
      box->done(QMessageBox::Ok);
    }
  });
  timer.start();
  run();
  return boxes;
}

// The engine's floating layer window, when open.
QWidget* LayerOrderWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("GxLayerWnd") && w->isVisible()) return w;
  return nullptr;
}

// The lamp of a row of the layer window as it paints now: lit, dark, or no row.
enum class Lamp { kNone, kOn, kOff };
Lamp LampOfRow(QWidget* layers, int row) {
  const QImage shot = layers->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor c = shot.pixelColor(9, 3 + 20 * row + 5);
  if (c == QColor(255, 220, 0)) return Lamp::kOn;
  if (c == QColor(160, 160, 160)) return Lamp::kOff;
  return Lamp::kNone;
}

// What the drawing-loaded procedure saw.
struct LoadedHeard {
  int count = 0;
  GXHANDLE drawing = nullptr;
  GXHANDLE shownBlock = nullptr;
};
LoadedHeard loadedHeard;
GXHANDLE loadingWindow = nullptr;

void OnDrawingLoaded(GXHANDLE record) {
  ++loadedHeard.count;
  loadedHeard.drawing = gxPropGetHandle(record, kEventDrawing);
  loadedHeard.shownBlock = gxPropGetHandle(loadingWindow, 323);
}

// What the host's drawing procedures saw while the window drew grips and the cursor.
struct PaintHeard {
  int drawGrip = 0;
  void* gripOwner = nullptr;
  int gripMoving = 0;
  int gripMovingDrew = -1;
  int cursor = 0;
  int cursorDrew = -1;
};
PaintHeard paintHeard;

void OnDrawGrip(GXHANDLE record) {
  ++paintHeard.drawGrip;
  paintHeard.gripOwner = gxPropGetHandle(record, 12007);
}
void OnGripMoving(GXHANDLE record) {
  ++paintHeard.gripMoving;
  paintHeard.gripMovingDrew = gxPaint_DrawLine(gxPropGetHandle(record, 12004), 0, 0, 10, 10);
}
GXHANDLE paintWindow = nullptr;
void OnEntityGripMoving(GXHANDLE) {
  ++paintHeard.gripMoving;
  paintHeard.gripMovingDrew = gxPaint_DrawLine(paintWindow, 0, 0, 10, 10);
}
void OnCursorPaint(GXHANDLE record) {
  ++paintHeard.cursor;
  paintHeard.cursorDrew = gxPaint_DrawLine(gxPropGetHandle(record, 12004), 0, 0, 10, 10);
}

// The pen and brush a procedure makes at each step of a grip drag or cursor move;
// one found already made is a step's leftover.
struct MadeHeard {
  int steps = 0;
  int made = 0;
  int leftOver = 0;
};
MadeHeard madeHeard;

void MakeOwnPenAndBrush(GXHANDLE record) {
  GXHANDLE window = gxPropGetHandle(record, 12004);
  ++madeHeard.steps;
  madeHeard.leftOver += gxPaint_PenSelectID(window, 77) + gxPaint_BrushSelectID(window, 78);
  madeHeard.made += gxPaint_PenCreate(window, 77, 0xFF, 1, 0) != nullptr ? 1 : 0;
  madeHeard.made += gxPaint_BrushCreate(window, 78, 0xFF, 0, 255) != nullptr ? 1 : 0;
}

class WindowBehaviourHost : public ::testing::Test {
 protected:
  void SetUp() override {
    BehaviourApp();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Config")));
    ASSERT_EQ(gxPropPutStr(nullptr, 17, Path("Config").c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
    host = std::make_unique<QWidget>();
    host->resize(640, 480);
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    window = gxCreateWindow(host.get(), 3);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
    ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
    model = gxPropGetHandle(window, 323);
    ASSERT_NE(model, nullptr);
    gxEventsEnable(1);
  }
  void TearDown() override {
    gxEventSetProc(kEvDrawingLoaded, nullptr, 0, nullptr);
    for (int id : {164, 165, 166}) gxEventSetProc(id, nullptr, 0, nullptr);
    if (window) gxDeleteWindow(window);
    if (drawing) gxDeleteDrawing(drawing);
    host.reset();
    gxUninitialize(0);
  }
  QWidget* View() const { return static_cast<QWidget*>(gxPropGetHandle(window, 325)); }
  QPoint Pixel(double x, double y) const {
    int px = 0, py = 0;
    EXPECT_EQ(gxCoordDrwToWnd(window, x, y, &px, &py), 1);
    return {px, py};
  }
  void ClickAt(double x, double y, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mouseMove(View(), Pixel(x, y));
    QTest::mouseClick(View(), Qt::LeftButton, keys, Pixel(x, y));
  }
  std::u16string Path(const char* name) const { return folder.filePath(QString::fromUtf8(name)).toStdU16String(); }
  // A drawing file with one line, saved without a window.
  std::u16string LineFile(const char* name) {
    GXHANDLE other = gxCreateDrawing();
    gxBlockAddLine(gxDrwGetFirstObject(other, 10), 0, 0, 10, 5);
    const std::u16string path = Path(name);
    EXPECT_EQ(gxDrwSave(other, path.c_str(), 0, nullptr), 1);
    gxDeleteDrawing(other);
    return path;
  }

  QTemporaryDir folder;
  std::unique_ptr<QWidget> host;
  GXHANDLE drawing = nullptr;
  GXHANDLE window = nullptr;
  GXHANDLE model = nullptr;
};

TEST_F(WindowBehaviourHost, AFailedLoadOrSaveWithAWindowTellsTheOperator) {
  const std::u16string missing = Path("missing.vxl");
  const std::u16string nowhere = Path("no/such/folder/x.vxl");
  std::vector<std::u16string> boxes = BoxesDuring([&] { EXPECT_EQ(gxDrwLoad(drawing, missing.c_str(), window), 0); });
  EXPECT_EQ(gxGetErrorCode(), 5);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"missing.vxl"), std::u16string::npos) << QString::fromStdU16String(boxes[0]).toStdString();

  boxes = BoxesDuring([&] { EXPECT_EQ(gxDrwSave(drawing, nowhere.c_str(), 0, window), 0); });
  EXPECT_EQ(gxGetErrorCode(), 6);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"x.vxl"), std::u16string::npos);

  // The external drawings are read again after a failed read too: one that cannot
  // be read is reported beside the failed load.
  GXHANDLE other = gxCreateDrawing();
  ASSERT_NE(gxBlockAddXref(gxDrwGetFirstObject(other, 10), Path("absent-xref.vxl").c_str(), 0, 0, 1, 1, 0), nullptr);
  boxes = BoxesDuring([&] { EXPECT_EQ(gxDrwLoad(drawing, missing.c_str(), window), 0); });
  ASSERT_EQ(boxes.size(), 2u) << "the external reference not read and the load that failed";
  EXPECT_NE(boxes[0].find(u"Xref objects are not loaded"), std::u16string::npos) << "first the external reference";
  EXPECT_NE(boxes[1].find(u"missing.vxl"), std::u16string::npos) << "then the load";
  gxDeleteDrawing(other);

  // A good save and load show no box.
  const std::u16string good = Path("good.vxl");
  boxes = BoxesDuring([&] {
    EXPECT_EQ(gxDrwSave(drawing, good.c_str(), 0, window), 1);
    EXPECT_EQ(gxDrwLoad(drawing, good.c_str(), window), 1);
  });
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowBehaviourHost, TheDrawingLoadedProcedureRunsOnceTheWindowShowsTheHostsDrawing) {
  const std::u16string file = LineFile("line.vxl");
  ASSERT_NE(gxEventSetProc(kEvDrawingLoaded, &OnDrawingLoaded, 0, nullptr), nullptr);
  loadedHeard = {};
  loadingWindow = window;
  ASSERT_EQ(gxDrwLoad(drawing, file.c_str(), window), 1);
  EXPECT_EQ(loadedHeard.count, 1);
  EXPECT_EQ(loadedHeard.drawing, drawing);
  EXPECT_EQ(loadedHeard.shownBlock, gxPropGetHandle(window, 323));
  EXPECT_NE(loadedHeard.shownBlock, nullptr);

  // Files read for a block, a description or its extended data are no drawing of the host's.
  loadedHeard = {};
  EXPECT_NE(gxDrwAddBlockFile(drawing, u"FromFile", file.c_str(), 0, nullptr), nullptr);
  EXPECT_EQ(gxGetDrwXData(file.c_str()), 1);
  EXPECT_EQ(loadedHeard.count, 0);
}

TEST_F(WindowBehaviourHost, AnAngleGripsHandleLiesItsPixelsFromTheGripAtTheScaleReadLast) {
  GXHANDLE arc = gxBlockAddArc(model, 0, 0, 10, 0, 1);
  ASSERT_NE(arc, nullptr);
  ASSERT_EQ(gxPropPutFloat(window, 304, 0.25), 1);
  const double scale = gxPropGetFloat(window, 304);
  ASSERT_NEAR(scale, 0.25, 1e-9);
  double x = 0, y = 0;
  ASSERT_EQ(gxEntGetGrip(arc, 4, &x, &y), 1);  // the start-angle handle at the centre
  EXPECT_NEAR(x, 32 * scale, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
}

// While a line's end grip is dragged the host's procedure paints its own preview.
TEST_F(WindowBehaviourHost, TheHostPaintsWhileAnEntitysGripIsDragged) {
  GXHANDLE line = gxBlockAddLine(model, 10, 10, 90, 10);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(gxWndZoomRect(window, 0, -50, 100, 50), 1);
  ASSERT_EQ(gxPropPutBool(window, 321, 1), 1);  // clicks select
  ASSERT_NE(gxEventSetProc(164, &OnEntityGripMoving, 0, nullptr), nullptr);
  paintHeard = {};
  paintWindow = window;
  host->setFocus();
  ASSERT_EQ(gxWndSetFocus(window), 1);
  ClickAt(50, 10);  // selects the line
  ClickAt(90, 10);  // picks its end grip
  QTest::mouseMove(View(), Pixel(80, 30));
  QCoreApplication::processEvents();
  QTest::keyClick(View(), Qt::Key_Escape);
  gxEventSetProc(164, nullptr, 0, nullptr);
  EXPECT_GT(paintHeard.gripMoving, 0);
  EXPECT_EQ(paintHeard.gripMovingDrew, 1) << "the procedure's paint reaches the window";
}

TEST_F(WindowBehaviourHost, ShiftKeepsTheRectanglesProportionsWhenItsCornerIsDropped) {
  struct Case {
    const char* what;
    Qt::KeyboardModifiers keys;
    double width, height;
  };
  const Case cases[] = {
      {"Shift keeps 2:1", Qt::ShiftModifier, 300, 150},
      {"a plain drop follows the cursor", Qt::NoModifier, 250, 150},
      {"Ctrl keeps nothing", Qt::ControlModifier, 250, 150},
  };
  ASSERT_EQ(gxPropPutBool(window, 321, 1), 1);  // clicks select
  for (const Case& c : cases) {
    GXHANDLE rect = gxBlockAddRect2(model, 0, 0, 200, 100, 0, 0);
    ASSERT_NE(rect, nullptr);
    ASSERT_EQ(gxWndZoomRect(window, -50, -50, 350, 250), 1);
    host->setFocus();
    ASSERT_EQ(gxWndSetFocus(window), 1);
    ClickAt(100, 0);  // its bottom edge selects it
    ClickAt(200, 100);  // the top-right corner grip
    ClickAt(250, 150, c.keys);
    EXPECT_NEAR(gxPropGetFloat(rect, 5374), c.width, 2) << c.what;
    EXPECT_NEAR(gxPropGetFloat(rect, 5375), c.height, 2) << c.what;
    gxBlockUnselect(model);
    gxEntErase(rect, 1);
  }
}

// A single click tests both the outline and the inside: a click in a rectangle's
// interior picks it while picking inside outlines is on, and a click on a node of its
// grid picks it whatever that option says; a click in the interior away from any node
// with the option off picks nothing.
TEST_F(WindowBehaviourHost, AClickInsideARectangleOrOnItsGridNodePicksIt) {
  const int insideWas = gxPropGetBool(nullptr, 56);
  const int filledOnlyWas = gxPropGetBool(nullptr, 57);
  ASSERT_EQ(gxPropPutBool(nullptr, 57, 0), 1);
  ASSERT_EQ(gxPropPutBool(window, 321, 1), 1);  // clicks select
  GXHANDLE rect = gxBlockAddRect2(model, 0, 0, 200, 100, 0, 0);
  ASSERT_NE(rect, nullptr);
  ASSERT_EQ(gxWndZoomRect(window, -50, -50, 350, 250), 1);
  host->setFocus();
  ASSERT_EQ(gxWndSetFocus(window), 1);
  struct Case {
    const char* what;
    int inside, grid;
    double x, y;
    bool picked;
  };
  const Case cases[] = {
      {"the interior, picking inside on", 1, 0, 60, 40, true},
      {"the interior, picking inside off", 0, 0, 60, 40, false},
      {"a grid node, picking inside off", 0, 1, 50, 50, true},
      {"the interior between nodes, picking inside off", 0, 1, 75, 25, false},
      {"outside the rectangle, picking inside on", 1, 1, 300, 200, false},
  };
  ASSERT_EQ(gxPropPutInt(rect, 5385, 4), 1);
  ASSERT_EQ(gxPropPutInt(rect, 5386, 2), 1);
  for (const Case& c : cases) {
    ASSERT_EQ(gxPropPutBool(nullptr, 56, c.inside), 1);
    ASSERT_EQ(gxPropPutBool(rect, 5384, c.grid), 1);
    // Through the interface's pick and through the operator's click alike.
    EXPECT_EQ(gxWndGetEntByPoint2(window, c.x, c.y, 1) == rect, c.picked) << c.what;
    gxBlockUnselect(model);
    ClickAt(c.x, c.y);
    EXPECT_EQ(gxBlockGetFirstSel(model) == rect, c.picked) << c.what;
    gxBlockUnselect(model);
  }
  gxPropPutBool(nullptr, 56, insideWas);
  gxPropPutBool(nullptr, 57, filledOnlyWas);
}

TEST_F(WindowBehaviourHost, AnImageLoadWithoutAPathChecksTheEngineWindowItIsGiven) {
  unsigned char pixels[4 * 4 * 3] = {};
  GXHANDLE image = gxDrwAddImage2(drawing, u"Pic", 4, 4, 24, pixels, static_cast<int>(sizeof pixels));
  ASSERT_NE(image, nullptr);
  GXHANDLE gone = gxCreateWindow(host.get(), 3);
  ASSERT_EQ(gxDeleteWindow(gone), 1);
  struct Case {
    const char* what;
    GXHANDLE owner;
    int pending, code;
  };
  const Case cases[] = {
      {"a live window", window, 1, 0},
      {"a deleted window", gone, 0, 1},
  };
  for (const Case& c : cases) {
    if (c.pending) gxBlockAddLine(nullptr, 0, 0, 1, 1);
    else gxBlockAddLine(model, 0, 0, 1, 1);
    ASSERT_EQ(gxGetErrorCode(), c.pending);
    BoxesDuring([&] { EXPECT_EQ(gxImageLoad(image, nullptr, c.owner), 0) << c.what; });  // the dialog is cancelled
    EXPECT_EQ(gxGetErrorCode(), c.code) << c.what;
  }
}

TEST_F(WindowBehaviourHost, GripAndCursorProceduresKnowTheGripsOwnerAndCanPaint) {
  static int owner = 0;  // any address of the host's
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 100), 1);
  ASSERT_EQ(gxGripAdd(window, &owner, 1, 0, 50, 50, 0, 0, 0), 1);
  ASSERT_NE(gxEventSetProc(165, &OnDrawGrip, 0, nullptr), nullptr);
  ASSERT_NE(gxEventSetProc(164, &OnGripMoving, 0, nullptr), nullptr);
  ASSERT_NE(gxEventSetProc(166, &OnCursorPaint, 0, nullptr), nullptr);
  paintHeard = {};
  ASSERT_EQ(gxWndRedraw(window), 1);
  QCoreApplication::processEvents();
  EXPECT_GT(paintHeard.drawGrip, 0);
  EXPECT_EQ(paintHeard.gripOwner, &owner);

  host->setFocus();
  ASSERT_EQ(gxWndSetFocus(window), 1);
  ClickAt(50, 50);  // picks the host's grip
  QTest::mouseMove(View(), Pixel(70, 60));
  QCoreApplication::processEvents();
  EXPECT_GT(paintHeard.gripMoving, 0);
  EXPECT_EQ(paintHeard.gripMovingDrew, 1) << "the grip-moving procedure paints";
  QTest::keyClick(View(), Qt::Key_Escape);

  // The line command waits for its points in a loop of its own: the cursor moves
  // inside it, then Esc ends it.
  QTimer::singleShot(0, View(), [&] {
    QTest::mouseMove(View(), Pixel(30, 30));
    QCoreApplication::processEvents();
    QTest::mouseMove(View(), Pixel(35, 30));
    QCoreApplication::processEvents();
    QTest::keyClick(View(), Qt::Key_Escape);
  });
  gxWndExeCommand(window, 202, 0);
  EXPECT_GT(paintHeard.cursor, 0);
  EXPECT_EQ(paintHeard.cursorDrew, 1) << "the cursor procedure paints";
}

// Pens and brushes a procedure makes while a grip is dragged or the cursor drawn go
// with the step that made them: a drag or a cursor runs a step at every mouse move.
TEST_F(WindowBehaviourHost, PensAndBrushesMadeForAGripDragOrTheCursorEndWithTheirStep) {
  static int owner = 0;
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 100), 1);
  ASSERT_EQ(gxGripAdd(window, &owner, 1, 0, 50, 50, 0, 0, 0), 1);
  ASSERT_NE(gxEventSetProc(164, &MakeOwnPenAndBrush, 0, nullptr), nullptr);
  ASSERT_NE(gxEventSetProc(166, &MakeOwnPenAndBrush, 0, nullptr), nullptr);
  host->setFocus();
  ASSERT_EQ(gxWndSetFocus(window), 1);

  madeHeard = {};
  ClickAt(50, 50);  // picks the host's grip
  for (const double x : {70.0, 75.0, 80.0}) {
    QTest::mouseMove(View(), Pixel(x, 60));
    QCoreApplication::processEvents();
  }
  QTest::keyClick(View(), Qt::Key_Escape);
  EXPECT_GE(madeHeard.steps, 2) << "grip drag";
  EXPECT_EQ(madeHeard.made, 2 * madeHeard.steps) << "grip drag";
  EXPECT_EQ(madeHeard.leftOver, 0) << "grip drag";

  // The cursor inside the line command, which waits for its points in a loop of its own.
  madeHeard = {};
  QTimer::singleShot(0, View(), [&] {
    for (const double x : {30.0, 35.0, 40.0}) {
      QTest::mouseMove(View(), Pixel(x, 30));
      QCoreApplication::processEvents();
    }
    QTest::keyClick(View(), Qt::Key_Escape);
  });
  gxWndExeCommand(window, 202, 0);
  EXPECT_GE(madeHeard.steps, 2) << "cursor";
  EXPECT_EQ(madeHeard.made, 2 * madeHeard.steps) << "cursor";
  EXPECT_EQ(madeHeard.leftOver, 0) << "cursor";
}

// Pens and brushes a paint, grip or picture procedure makes go when it returns:
// the next call within the same paint finds none of them.
TEST_F(WindowBehaviourHost, PensAndBrushesMadeInAPaintProcedureEndWithIt) {
  static int owner = 0;
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 100), 1);
  ASSERT_EQ(gxGripAdd(window, &owner, 1, 0, 50, 50, 0, 0, 0), 1);
  ASSERT_EQ(gxGripAdd(window, &owner, 2, 0, 60, 60, 0, 0, 0), 1);
  ASSERT_NE(gxBlockAddImagePlace(model, 7, 10, 10, 20, 10, 0), nullptr);
  ASSERT_NE(gxBlockAddImagePlace(model, 8, 40, 10, 20, 10, 0), nullptr);
  for (const int event : {102, 165, 141}) {
    SCOPED_TRACE(event);
    ASSERT_NE(gxEventSetProc(event, &MakeOwnPenAndBrush, 0, nullptr), nullptr);
    madeHeard = {};
    ASSERT_EQ(gxWndRedraw(window), 1);
    QCoreApplication::processEvents();
    gxEventSetProc(event, nullptr, 0, nullptr);
    EXPECT_GE(madeHeard.steps, 2);
    EXPECT_EQ(madeHeard.made, 2 * madeHeard.steps);
    EXPECT_EQ(madeHeard.leftOver, 0);
  }
}

TEST_F(WindowBehaviourHost, TheLibraryWatermarkIsWrittenAcrossTheView) {
  const QColor green(0, 200, 0);
  ASSERT_EQ(gxPropPutInt(nullptr, 38, 0x00C800), 1);  // RGB(0, 200, 0), red in the low byte
  ASSERT_EQ(gxPropPutInt(nullptr, 37, 100), 1);
  auto greenPixels = [&] {
    EXPECT_EQ(gxWndRedraw(window), 1);
    QCoreApplication::processEvents();
    const QImage shot = View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == green;
    return n;
  };
  EXPECT_EQ(greenPixels(), 0);
  ASSERT_EQ(gxPropPutStr(nullptr, 36, u"DRAFT"), 1);
  EXPECT_GT(greenPixels(), 20);
  ASSERT_EQ(gxPropPutStr(nullptr, 36, u""), 1);
  EXPECT_EQ(greenPixels(), 0);
  // A new text shows at the next repaint, without a redraw asked for.
  ASSERT_EQ(gxPropPutStr(nullptr, 36, u"DRAFT"), 1);
  const QImage shot = View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == green;
  EXPECT_GT(n, 20);
  ASSERT_EQ(gxPropPutStr(nullptr, 36, u""), 1);
}

// The library caption (property 3) titles the engine's message boxes and opens the
// About box, which gives the library's version; a host's own caption replaces it
// at once.
TEST_F(WindowBehaviourHost, TheLibraryCaptionTitlesTheMessageBoxesAndTheAboutBox) {
  const std::u16string version = gxPropGetStr(nullptr, 2);
  ASSERT_FALSE(version.empty());
  ASSERT_EQ(std::u16string(gxPropGetStr(nullptr, 3)), u"Vextral");
  auto about = [&] {
    std::vector<ShownBox> boxes = TitledBoxesDuring([&] {
      // Ctrl+Shift and a click in the view's top-left corner.
      QTest::mouseClick(View(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(2, 2));
    });
    return boxes.empty() ? ShownBox{u"<none>", u""} : boxes.front();
  };
  auto message = [&] {
    std::vector<ShownBox> boxes = TitledBoxesDuring([&] { gxWndMessage(window, u"Hello", 0); });
    return boxes.empty() ? std::u16string(u"<none>") : boxes.front().title;
  };

  EXPECT_EQ(message(), u"Vextral");
  ShownBox box = about();
  EXPECT_EQ(box.title, u"Vextral");
  EXPECT_EQ(box.text.rfind(u"Vextral (x64)  ver. " + version + u"\n Compiled at ", 0), 0u)
      << QString::fromStdU16String(box.text).toStdString() << " / " << QString::fromStdU16String(box.title).toStdString();

  ASSERT_EQ(gxPropPutStr(nullptr, 3, u"Laser Host"), 1);
  EXPECT_EQ(message(), u"Laser Host");
  box = about();
  EXPECT_EQ(box.title, u"Laser Host");
  EXPECT_EQ(box.text.rfind(u"Laser Host (x64)  ver. " + version, 0), 0u);
  // The boxes of the engine's file service too.
  const std::u16string missing = Path("missing.vxl");
  std::vector<ShownBox> failed = TitledBoxesDuring([&] { gxDrwLoad(drawing, missing.c_str(), window); });
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].title, u"Laser Host");

  // At most 31 characters are kept, in the property and on the boxes alike.
  ASSERT_EQ(gxPropPutStr(nullptr, 3, u"A caption that runs well past thirty-one characters"), 1);
  EXPECT_EQ(message(), std::u16string(gxPropGetStr(nullptr, 3)));
  EXPECT_EQ(message().size(), 31u);
  ASSERT_EQ(gxPropPutStr(nullptr, 3, u"Vextral"), 1);
  EXPECT_EQ(message(), u"Vextral");
}

// A layer the host switches on or off reaches the open layer window at once, and,
// while the drawing leaves layers that are off out of its extents (drawing
// property 3019 off), the window's extents: Ctrl+E zooms to what is shown.
TEST_F(WindowBehaviourHost, ALayerTheHostSwitchesReachesTheLayerWindowAndTheWindowsExtents) {
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);  // opens the layer window
  QWidget* layers = LayerOrderWindow();
  ASSERT_NE(layers, nullptr);
  EXPECT_EQ(LampOfRow(layers, 0), Lamp::kOn);  // layer "0"

  ASSERT_NE(gxBlockAddLine(model, 0, 0, 10, 10), nullptr);
  GXHANDLE farLayer = gxDrwAddLayer(drawing, u"Far", nullptr, nullptr, -3);
  ASSERT_NE(farLayer, nullptr);
  GXHANDLE distant = gxBlockAddLine(model, 1000, 1000, 1010, 1010);
  ASSERT_EQ(gxPropPutHandle(distant, 5020, farLayer), 1);
  ASSERT_EQ(gxWndRedraw(window), 1);
  EXPECT_EQ(LampOfRow(layers, 1), Lamp::kNone) << "listed as the window opened, before the layer came";

  auto zoomExtents = [&] {
    QTest::keyClick(View(), Qt::Key_E, Qt::ControlModifier);
    return gxPropGetFloat(window, 314);  // right edge of the view
  };
  EXPECT_GE(zoomExtents(), 1010.0);

  // The layers that are off still count: the layer window follows, the extents stay.
  EXPECT_EQ(gxPropGetBool(drawing, 3019), 1);
  ASSERT_EQ(gxPropPutBool(farLayer, 4115, 0), 1);
  EXPECT_EQ(LampOfRow(layers, 1), Lamp::kOff);
  EXPECT_GE(zoomExtents(), 1010.0);
  ASSERT_EQ(gxPropPutBool(farLayer, 4115, 1), 1);
  EXPECT_EQ(LampOfRow(layers, 1), Lamp::kOn);

  // Left out of the extents: switching the layer is enough for Ctrl+E.
  ASSERT_EQ(gxPropPutBool(drawing, 3019, 0), 1);
  EXPECT_EQ(gxPropGetBool(drawing, 3019), 0);
  ASSERT_EQ(gxPropPutBool(farLayer, 4115, 0), 1);
  EXPECT_LT(zoomExtents(), 100.0);
  ASSERT_EQ(gxPropPutBool(farLayer, 4115, 1), 1);
  EXPECT_GE(zoomExtents(), 1010.0);

  // Without a host procedure for event 303 or with the host's events off alike.
  gxEventsEnable(0);
  ASSERT_EQ(gxPropPutBool(farLayer, 4115, 0), 1);
  EXPECT_LT(zoomExtents(), 100.0);
  gxEventsEnable(1);
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);  // closes it
  EXPECT_EQ(LayerOrderWindow(), nullptr);
}

// The layer window keeps the size it was given: closed with the view command and
// opened again, it comes back as large as it was, where it was.
TEST_F(WindowBehaviourHost, TheLayerWindowOpensAgainAtTheSizeItWasGiven) {
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);
  QWidget* layers = LayerOrderWindow();
  ASSERT_NE(layers, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(layers));
  const QSize first = layers->size();
  EXPECT_EQ(first, QSize(150, 400));
  // As the window system resizes it when its frame is dragged.
  layers->windowHandle()->resize(230, 310);
  ASSERT_TRUE(QTest::qWaitFor([&] { return layers->size() == QSize(230, 310); }, 10000));
  const QPoint corner = layers->geometry().topLeft();
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);  // closes it
  ASSERT_EQ(LayerOrderWindow(), nullptr);

  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);  // and opens it again
  layers = LayerOrderWindow();
  ASSERT_NE(layers, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(layers));
  EXPECT_EQ(layers->size(), QSize(230, 310));
  EXPECT_EQ(layers->geometry().topLeft(), corner);

  // Back to where it started, for the windows opened after this one.
  layers->windowHandle()->resize(first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return layers->size() == first; }, 10000));
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);
  EXPECT_EQ(LayerOrderWindow(), nullptr);
}

// A layer switch the host undoes with gxDrwUndo moves the windows' extents back
// as the switch itself moved them, and its redo moves them again.
TEST_F(WindowBehaviourHost, UndoingTheHostsLayerSwitchBringsTheWindowsExtentsBack) {
  ASSERT_NE(gxBlockAddLine(model, 0, 0, 10, 10), nullptr);
  GXHANDLE farLayer = gxDrwAddLayer(drawing, u"Far", nullptr, nullptr, -3);
  ASSERT_NE(farLayer, nullptr);
  ASSERT_EQ(gxPropPutHandle(gxBlockAddLine(model, 1000, 1000, 1010, 1010), 5020, farLayer), 1);
  ASSERT_EQ(gxPropPutBool(drawing, 3019, 0), 1);
  ASSERT_EQ(gxWndRedraw(window), 1);
  auto zoomExtents = [&] {
    QTest::keyClick(View(), Qt::Key_E, Qt::ControlModifier);
    return gxPropGetFloat(window, 314);  // right edge of the view
  };
  EXPECT_GE(zoomExtents(), 1010.0);

  gxDrwUndoRecord(drawing, 0);
  ASSERT_EQ(gxPropPutBool(farLayer, 4115, 0), 1);
  gxDrwUndoRecord(drawing, 1);
  EXPECT_LT(zoomExtents(), 100.0);

  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetBool(farLayer, 4115), 1);
  EXPECT_GE(zoomExtents(), 1010.0) << "the undo brought the far layer's line back into the extents";
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(gxPropGetBool(farLayer, 4115), 0);
  EXPECT_LT(zoomExtents(), 100.0) << "the redo left it out again";
}

TEST_F(WindowBehaviourHost, ClosingTheWindowKeepsTheViewRememberedWithAKeptThumbnail) {
  gxBlockAddLine(model, 0, 0, 100, 100);
  const std::u16string file = Path("kept.vxl");
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 100), 1);
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, window), 1);  // stores thumbnail and view
  ASSERT_EQ(gxMru_HasImage(file.c_str()), 1);
  double before[4] = {}, after[4] = {};
  ASSERT_EQ(gxMru_GetViewRect(file.c_str(), &before[0], &before[1], &before[2], &before[3]), 1);
  ASSERT_EQ(gxWndZoomRect(window, 40, 40, 60, 60), 1);
  gxWndOnClose(window);
  ASSERT_EQ(gxMru_GetViewRect(file.c_str(), &after[0], &after[1], &after[2], &after[3]), 1);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;
}

// The construction-line command keeps its fixed angle between runs; the host reads
// and sets it through the window, and the next run in mode Angle places its lines
// at it.
TEST_F(WindowBehaviourHost, TheConstructionLineCommandsFixedAngleIsAWindowProperty) {
  const double kTurn = 2 * 3.14159265358979323846;
  EXPECT_EQ(gxPropGetFloat(window, 424), 0) << "the command starts at angle 0";
  ASSERT_EQ(gxPropPutFloat(window, 424, -kTurn / 4), 1);
  EXPECT_NEAR(gxPropGetFloat(window, 424), 3 * kTurn / 4, 1e-12) << "normalised";
  ASSERT_EQ(gxPropPutFloat(window, 424, 7.0), 1);
  EXPECT_NEAR(gxPropGetFloat(window, 424), 7.0 - kTurn, 1e-12);
  EXPECT_EQ(gxPropPutInt(window, 424, 1), 0) << "a double property takes a double";
  EXPECT_NEAR(gxPropGetFloat(window, 424), 7.0 - kTurn, 1e-12);

  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 100), 1);
  host->setFocus();
  ASSERT_EQ(gxWndSetFocus(window), 1);
  QTimer::singleShot(0, [&] {
    ClickAt(30, 40);
    gxCmdExit(gxPropGetHandle(window, 358));
  });
  EXPECT_EQ(gxWndExeCommand(window, 203, 2), 1);  // mode Angle
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << "the command has ended";
  std::vector<GXHANDLE> lines;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e))
    if (gxPropGetInt(e, 5030) == 108 && !gxPropGetBool(e, 5031)) lines.push_back(e);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(gxPropGetFloat(lines[0], 5154), 7.0 - kTurn, 1e-9) << "the line took the angle put";
  EXPECT_NEAR(gxPropGetFloat(window, 424), 7.0 - kTurn, 1e-12) << "kept after the run";

  // Each window has its own command.
  GXHANDLE other = gxCreateWindow(host.get(), 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(gxPropGetFloat(other, 424), 0);
  gxDeleteWindow(other);
}

// The linetype display limits are library-wide and tested against each other: the
// minimum below the maximum halved as an integer, the maximum above twice the minimum.
TEST_F(WindowBehaviourHost, TheLinetypeLimitsHoldAgainstEachOtherWithAnOddMaximum) {
  ASSERT_EQ(gxPropGetInt(window, 426), 10);
  ASSERT_EQ(gxPropPutInt(window, 427, 3001), 1);
  EXPECT_EQ(gxPropPutInt(window, 426, 1500), 0) << "1500 is not below 3001 / 2 = 1500";
  EXPECT_EQ(gxPropGetInt(window, 426), 10);
  EXPECT_EQ(gxPropPutInt(window, 426, 1499), 1);
  EXPECT_EQ(gxPropGetInt(window, 426), 1499);
  // 1500 and 3001 are reached through an even maximum first; a new window takes
  // the pair as the library holds it.
  ASSERT_EQ(gxPropPutInt(window, 427, 3002), 1);
  ASSERT_EQ(gxPropPutInt(window, 426, 1500), 1);
  ASSERT_EQ(gxPropPutInt(window, 427, 3001), 1);
  EXPECT_EQ(gxPropPutInt(window, 427, 3000), 0) << "not above 2 * 1500";
  GXHANDLE other = gxCreateWindow(host.get(), 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(gxPropGetInt(other, 426), 1500);
  EXPECT_EQ(gxPropGetInt(other, 427), 3001);
  gxDeleteWindow(other);
  ASSERT_EQ(gxPropPutInt(window, 426, 10), 1);
  ASSERT_EQ(gxPropPutInt(window, 427, 3000), 1);
}

// The engine's settings ask for clipboard pictures to be saved as numbered PNG files
// (CBDIBFIL, CBDIBEXT, CBDIBNUM): a picture on the clipboard when the operator
// pastes with Ctrl+V is written through the image library, one file a paste; the
// BMP-only engine (no image library) writes none.
class ClipboardPictureHost : public WindowBehaviourHost {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Config")));
    QFile cfg(folder.filePath(QStringLiteral("Config/Vextral.cfg")));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    const QByteArray text = "CBDIBFIL=" + folder.filePath(QStringLiteral("clip")).toUtf8() + "\nCBDIBEXT=png\nCBDIBNUM=7\n";
    ASSERT_EQ(cfg.write(text), text.size());
    cfg.close();
    WindowBehaviourHost::SetUp();
  }
};

TEST_F(ClipboardPictureHost, APastedPictureIsSavedThroughTheImageLibraryOnly) {
  QImage picture(5, 4, QImage::Format_RGB32);
  picture.fill(QColor(0x33, 0x66, 0x99));
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  QGuiApplication::clipboard()->setImage(picture);
  for (int paste = 0; paste < 2; ++paste) {
    const std::vector<std::u16string> boxes =
        BoxesDuring([&] { QTest::keyClick(View(), Qt::Key_V, Qt::ControlModifier); });
    ASSERT_EQ(boxes.size(), 1u) << "no drawing data to paste";
  }
  const QString first = folder.filePath(QStringLiteral("clip 7 .png"));
  const QString second = folder.filePath(QStringLiteral("clip 8 .png"));
  if (std::getenv("VEXTRAL64_NO_FREEIMAGE")) {
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("clip*")}, QDir::Files).isEmpty())
        << "without the image library nothing is written";
    return;
  }
  ASSERT_TRUE(QFile::exists(first));
  EXPECT_TRUE(QFile::exists(second)) << "every paste saves one more";
  const QImage saved(first);
  ASSERT_EQ(saved.size(), QSize(5, 4));
  EXPECT_EQ(saved.pixel(0, 0) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(saved.pixel(4, 3) & 0xFFFFFFu, 0x336699u);
}

// One pair of limits serves every window: a put through one window is what the other
// answers and tests against at once, without a resize or redraw of that one.
TEST_F(WindowBehaviourHost, ALinetypeLimitPutThroughOneWindowReachesEveryWindowAtOnce) {
  GXHANDLE other = gxCreateWindow(host.get(), 0);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(gxPropGetInt(other, 426), 10);
  ASSERT_EQ(gxPropPutInt(window, 426, 20), 1);
  ASSERT_EQ(gxPropPutInt(window, 427, 4000), 1);
  EXPECT_EQ(gxPropGetInt(other, 426), 20);
  EXPECT_EQ(gxPropGetInt(other, 427), 4000);
  // The other window tests its puts against the shared pair: 1999 is below 4000 / 2.
  EXPECT_EQ(gxPropPutInt(other, 426, 2000), 0);
  EXPECT_EQ(gxPropPutInt(other, 426, 1999), 1);
  EXPECT_EQ(gxPropGetInt(window, 426), 1999);
  EXPECT_EQ(gxPropPutInt(window, 427, 3998), 0) << "not above 2 * 1999";
  ASSERT_EQ(gxPropPutInt(other, 426, 10), 1);
  ASSERT_EQ(gxPropPutInt(other, 427, 3000), 1);
  EXPECT_EQ(gxPropGetInt(window, 427), 3000);
  gxDeleteWindow(other);
}

}  // namespace
