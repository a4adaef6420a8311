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

}  // namespace
