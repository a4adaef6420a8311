// A host that knows the engine only through vextral64.h and libVextral64.so
// embeds an engine window, starts LINE and clicks in it: the call that started
// the command returns once the command has ended, and the drawing holds the
// lines; the surface one-shots run through the window. The window exports the public header does not declare yet are looked up
// by name, so the test runs as soon as the library has them.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

// One application serves the tests in this process: it is created on the first call and not
// deleted. argc and argv are static because QApplication keeps references to them for its whole
// life.
QApplication& HostApp() {
  static int argc = 1;
  static char name[] = "command_host_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Looks the name up among the symbols already loaded. A name that isn't found is added to the
// list, so a test can report the whole set at once. The pointer returned for it is null and must
// not be called until the list has been checked. Nothing compares Fn with the real signature, so
// it has to be written exactly.
template <class Fn>
Fn Export(const char* name, std::vector<std::string>& missing) {
  void* symbol = dlsym(RTLD_DEFAULT, name);
  if (symbol == nullptr) missing.emplace_back(name);
  return reinterpret_cast<Fn>(symbol);
}

// The callback is a plain function and can't capture a test's locals, so the count lives here. The
// tests that read it set it to zero before they register the callback.
int g_added = 0;
void CountAdded(GXHANDLE) { ++g_added; }

// Drives LINE with real mouse events and compares the resulting lines with the clicked pixels
// converted to drawing coordinates.
TEST(CommandHost, LineThroughTheInterfaceAddsTheClickedLines) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  auto wndToDrw = Export<int (*)(GXHANDLE, int, int, double*, double*)>("gxCoordWndToDrw", missing);
  // Checked before a window or drawing is made, so a skipped test leaves nothing behind.
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }

  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  // The widget has to be on screen before the engine window inside it can be found by position and
  // clicked.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(resize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  ASSERT_NE(model, nullptr);
  // The engine window fills the host, so the child at the middle is the widget that takes the
  // mouse events.
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  g_added = 0;
  // The callback is removed again at the end of the test, because the other tests run in the same
  // process and register their own.
  gxEventSetProc(132, &CountAdded, 0, nullptr);
  gxEventsEnable(1);

  const QPoint clicks[3] = {{100, 100}, {300, 100}, {300, 300}};
  int runningId = 0, runningStep = 0;
  // exeCommand returns only when the command has ended, so the input is queued first and runs from
  // the event loop while the command is active. Capturing by reference works because the locals
  // outlive that call.
  QTimer::singleShot(0, [&] {
    // The host reaches the running command through the window.
    GXHANDLE command = gxPropGetHandle(window, 358);
    runningId = gxPropGetInt(command, 2001);
    runningStep = gxPropGetInt(command, 2003);
    for (const QPoint& p : clicks) {
      QTest::mouseMove(view, p);
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
    }
    QTest::keyClick(view, Qt::Key_Return);  // no typed value: the line goes on
    // Without this exit the command would go on waiting for points and exeCommand would not
    // return.
    gxCmdExit(gxPropGetHandle(window, 358));
  });
  EXPECT_EQ(exeCommand(window, 202, 0), 1);
  EXPECT_EQ(runningId, 202);
  EXPECT_EQ(runningStep, 1);
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << "the command has ended";
  // Three clicks make two lines, since the second click ends one line and starts the next.
  EXPECT_EQ(g_added, 2);

  double wx[3], wy[3];
  // The window's own conversion supplies the expected values, so the test doesn't depend on zoom
  // or origin.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(wndToDrw(window, clicks[i].x(), clicks[i].y(), &wx[i], &wy[i]), 1);
  std::vector<GXHANDLE> lines;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) lines.push_back(e);
  ASSERT_EQ(lines.size(), 2u);
  // Line i runs from click i to click i + 1. Position 0.0 is read as its start and 1.0 as its end.
  for (int i = 0; i < 2; ++i) {
    double x = 0, y = 0;
    ASSERT_EQ(gxLineGetPoint(lines[i], 1, 0.0, &x, &y), 1);
    EXPECT_NEAR(x, wx[i], 1e-6);
    EXPECT_NEAR(y, wy[i], 1e-6);
    ASSERT_EQ(gxLineGetPoint(lines[i], 1, 1.0, &x, &y), 1);
    EXPECT_NEAR(x, wx[i + 1], 1e-6);
    EXPECT_NEAR(y, wy[i + 1], 1e-6);
  }
  gxEventSetProc(132, nullptr, 0, nullptr);
  EXPECT_EQ(deleteWindow(window), 1);
}

// The host's own fields of a command: read and written on a built-in command the
// window runs, as on a command the host made.
struct HostFieldsSeen {
  // Starts at -1, a value neither start in the test passes, so a timer that didn't run can't look
  // like a recorded mode.
  int startMode = -1;
  int freshInts = 0, freshDoubles = 0, freshHandles = 0, freshText = 0;
  int puts = 0, readBack = 0;
};

// Reads the fields before it writes them, since the fresh counts are meaningful only on a command
// whose fields nobody has set. A full pass gives 10 for each fresh number count, and 31 for puts
// and for readBack: three groups of ten plus the text.
void ReadAndWriteHostFields(GXHANDLE command, GXHANDLE someHandle, HostFieldsSeen& seen) {
  seen.startMode = gxPropGetInt(command, 2002);
  // The ids run in tens: integers from 2010, doubles from 2020, handles from 2030, and the single
  // text at 2040.
  for (int i = 0; i < 10; ++i) {
    seen.freshInts += gxPropGetInt(command, 2010 + i) == 0 ? 1 : 0;
    seen.freshDoubles += gxPropGetFloat(command, 2020 + i) == 0.0 ? 1 : 0;
    seen.freshHandles += gxPropGetHandle(command, 2030 + i) == nullptr ? 1 : 0;
  }
  const char16_t* text = gxPropGetStr(command, 2040);
  // A null pointer doesn't count as fresh; the field has to answer with an empty text.
  seen.freshText = text && *text == 0 ? 1 : 0;
  for (int i = 0; i < 10; ++i) {
    seen.puts += gxPropPutInt(command, 2010 + i, 100 + i);
    // Multiples of 0.5 are exact in binary, so the later comparison can use == without a
    // tolerance.
    seen.puts += gxPropPutFloat(command, 2020 + i, 0.5 * i);
    seen.puts += gxPropPutHandle(command, 2030 + i, someHandle);
  }
  seen.puts += gxPropPutStr(command, 2040, u"host note");
  for (int i = 0; i < 10; ++i) {
    seen.readBack += gxPropGetInt(command, 2010 + i) == 100 + i ? 1 : 0;
    seen.readBack += gxPropGetFloat(command, 2020 + i) == 0.5 * i ? 1 : 0;
    seen.readBack += gxPropGetHandle(command, 2030 + i) == someHandle ? 1 : 0;
  }
  // The text is fetched again after the write, because the pointer read earlier may not show the
  // new value.
  text = gxPropGetStr(command, 2040);
  seen.readBack += text && std::u16string(text) == u"host note" ? 1 : 0;
}

// Runs LINE twice in one window to tell what belongs to a single start from what stays with the
// command object.
TEST(CommandHost, BuiltInCommandCarriesItsStartModeAndTheHostFields) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }

  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(resize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);

  // LINE (202) started with a parameter it has no use for: the command keeps it.
  HostFieldsSeen seen;
  // Kept outside the lambda so that the second run can compare its command with this one.
  GXHANDLE line = nullptr;
  QTimer::singleShot(0, [&] {
    line = gxPropGetHandle(window, 358);
    ReadAndWriteHostFields(line, drawing, seen);
    // Ends the command from inside its own run; exeCommand below returns after this.
    gxCmdExit(line);
  });
  EXPECT_EQ(exeCommand(window, 202, 7), 1);
  // Fails here if the timer never reached a running command, before the counts are judged.
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(seen.startMode, 7);
  EXPECT_EQ(seen.freshInts, 10);
  EXPECT_EQ(seen.freshDoubles, 10);
  EXPECT_EQ(seen.freshHandles, 10);
  EXPECT_EQ(seen.freshText, 1);
  EXPECT_EQ(seen.puts, 31) << "every host field of a built-in command takes a value";
  EXPECT_EQ(seen.readBack, 31);

  // The fields stay with the window's command object; a new start records its own parameter.
  int restartMode = -1, kept = -1;
  QTimer::singleShot(0, [&] {
    GXHANDLE again = gxPropGetHandle(window, 358);
    restartMode = gxPropGetInt(again, 2002);
    // Property 2013 was written as 100 + 3. Reading 103 therefore shows two things at once: the
    // second start uses the same object, and the start did not clear its fields. A different
    // object would give -1.
    kept = again == line ? gxPropGetInt(again, 2013) : -1;
    gxCmdExit(again);
  });
  EXPECT_EQ(exeCommand(window, 202, 0), 1);
  // The mode is 0 now and no longer 7, so it is recorded anew at each of the two starts.
  EXPECT_EQ(restartMode, 0);
  EXPECT_EQ(kept, 103);
  EXPECT_EQ(deleteWindow(window), 1);
}

// A host command whose start asks to exit and answers "stay": the exit asked while
// it was starting is wiped, the command runs until the host ends it later.
int g_startsSeen = 0;
void ExitWhileStarting(GXHANDLE ev) {
  // Other notifications of the same event are passed over. Without this filter the callback would
  // ask for an exit on them too, and the count of starts would be wrong.
  if (gxPropGetInt(ev, 12010) != 3) return;
  ++g_startsSeen;
  gxCmdExit(gxPropGetHandle(ev, 12008));
  gxEventReturnCode(1);
}

// Tells an exit asked during the start from one asked later: the first must have no effect, the
// second must end the command.
TEST(CommandHost, AnExitAskedWhileAHostCommandStartsDoesNotEndIt) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }

  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  // No drawing is attached in this test; the host command runs in a window without one.
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(resize(window, 0, 0, 640, 480), 1);
  gxEventSetProc(155, &ExitWhileStarting, 0, nullptr);
  gxEventsEnable(1);
  // The id given here is the one exeCommand is called with below, which is how the host's command
  // gets started.
  GXHANDLE command = gxCreateCommand(window, 30777, u"HOST_CMD");
  ASSERT_NE(command, nullptr);

  g_startsSeen = 0;
  bool runningLater = false;
  QTimer::singleShot(0, [&] {
    // Records whether the command is still the running one before ending it. In the other order
    // the check would say nothing about the start.
    runningLater = gxPropGetHandle(window, 358) == command;
    gxCmdExit(command);
  });
  EXPECT_EQ(exeCommand(window, 30777, 0), 1);
  // This also makes the timer fire while the locals it refers to still exist. Left pending, it
  // would run in a later test with dangling references.
  QCoreApplication::processEvents();  // a command ended at once returns before the host's timer
  EXPECT_EQ(g_startsSeen, 1);
  EXPECT_TRUE(runningLater) << "the command still ran after its start";
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << "the host's later exit ended it";
  gxEventSetProc(155, nullptr, 0, nullptr);
  EXPECT_EQ(deleteWindow(window), 1);
}

}  // namespace

namespace {

// The entity types of the block, in order (erased entities are skipped).
std::vector<int> BlockTypes(GXHANDLE block) {
  // Codes come in block order, so a comparison with a list checks both which entities exist and
  // where they stand.
  std::vector<int> types;
  for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) types.push_back(gxPropGetInt(e, 5030));
  return types;
}

// Types a keyword in the view, trims the result between two edges, and follows it through undo and
// redo by the types in the block.
TEST(CommandHost, CircleByKeywordTrimmedThenUndoneAndRedone) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  auto drwToWnd = Export<int (*)(GXHANDLE, double, double, int*, int*)>("gxCoordDrwToWnd", missing);
  auto wndToDrw = Export<int (*)(GXHANDLE, int, int, double*, double*)>("gxCoordWndToDrw", missing);
  auto createCmdwin = Export<GXHANDLE (*)(GXHANDLE, int, int, int, int)>("gxCreateCmdwin", missing);
  auto setCmdwin = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetCmdwin", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }

  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  // The view takes the upper 440 pixels and the command window the lower 40, which together fill
  // the host's 480.
  ASSERT_EQ(resize(window, 0, 0, 640, 440), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);
  GXHANDLE cmdwin = createCmdwin(host.get(), 0, 440, 640, 40);
  ASSERT_NE(cmdwin, nullptr);
  ASSERT_EQ(setCmdwin(window, cmdwin), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  QWidget* view = host->childAt(320, 220);
  ASSERT_NE(view, nullptr);
  // The keyword is typed into the view and not into the command window, so the view needs the
  // focus.
  view->setFocus();
  g_added = 0;
  gxEventSetProc(132, &CountAdded, 0, nullptr);
  gxEventsEnable(1);

  // CIRC typed in the view: centre, then a point on the circle, then Escape.
  const QPoint centre{320, 220}, onCircle{420, 220};
  // Queued before the typing because Return starts the command, and the key call comes back only
  // after Escape has ended it.
  QTimer::singleShot(0, [&] {
    QTest::mouseMove(view, centre);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(view, onCircle);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, onCircle);
    QTest::keyClick(view, Qt::Key_Escape);
  });
  QTest::keyClicks(view, "CIRC");
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << "the command has ended";
  EXPECT_EQ(g_added, 1);
  ASSERT_EQ(BlockTypes(model), std::vector<int>{103});

  // Two lines across the circle, a quarter radius above and below its centre.
  double cx = 0, cy = 0, ex = 0, ey = 0;
  ASSERT_EQ(wndToDrw(window, centre.x(), centre.y(), &cx, &cy), 1);
  ASSERT_EQ(wndToDrw(window, onCircle.x(), onCircle.y(), &ex, &ey), 1);
  // The two points share a pixel row, so the difference in x is the whole radius in drawing units.
  const double r = ex - cx;
  // The lines reach two radii to either side, so each crosses the circle twice, at about 0.97 of
  // the radius left and right of the centre.
  ASSERT_NE(gxBlockAddLine(model, cx - 2 * r, cy + r / 4, cx + 2 * r, cy + r / 4), nullptr);
  ASSERT_NE(gxBlockAddLine(model, cx - 2 * r, cy - r / 4, cx + 2 * r, cy - r / 4), nullptr);
  // The picks as clicked: touching the circle would snap to its centre.
  ASSERT_EQ(gxPropPutBool(window, 360, 0), 1);
  QPoint edge1, edge2;
  // At 1.5 radii the picks lie on the lines but well outside the circle, so a pick can't take the
  // circle by mistake.
  ASSERT_EQ(drwToWnd(window, cx - 1.5 * r, cy + r / 4, &edge1.rx(), &edge1.ry()), 1);
  ASSERT_EQ(drwToWnd(window, cx - 1.5 * r, cy - r / 4, &edge2.rx(), &edge2.ry()), 1);

  // The first right click closes the choice of the two cutting lines and the second ends the
  // command. The click between them falls on the right of the circle, midway between the lines,
  // and names the piece to cut away.
  QTimer::singleShot(0, [&] {
    for (const QPoint& p : {edge1, edge2}) {
      QTest::mouseMove(view, p);
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
    }
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(view, onCircle);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, onCircle);
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
  });
  EXPECT_EQ(exeCommand(window, 321, 0), 1);
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr);
  // The arc stands last because it is a new entity appended to the block, while the circle it
  // replaces was first.
  EXPECT_EQ(BlockTypes(model), (std::vector<int>{101, 101, 104})) << "the circle became an arc";

  EXPECT_EQ(exeCommand(window, 304, 0), 1);
  // The circle returns to its old place at the front, so undo restores the order of the block as
  // well as its contents.
  EXPECT_EQ(BlockTypes(model), (std::vector<int>{103, 101, 101})) << "undo brings the circle back";
  EXPECT_EQ(exeCommand(window, 305, 0), 1);
  EXPECT_EQ(BlockTypes(model), (std::vector<int>{101, 101, 104})) << "redo trims it again";

  // The library installs its one-shot bodies at start-up: SHAPE makes a shape of
  // the selected arc.
  GXHANDLE arc = nullptr;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e))
    if (gxPropGetInt(e, 5030) == 104) arc = e;
  ASSERT_NE(arc, nullptr);
  // The one-shot takes no clicks and works on the selection, so the arc is selected beforehand.
  ASSERT_EQ(gxBlockSelectEnt(model, arc, 1), 1);
  EXPECT_EQ(exeCommand(window, 239, 0), 1);
  // The arc stays in the block and the shape is added after it.
  EXPECT_EQ(BlockTypes(model), (std::vector<int>{101, 101, 104, 160}));

  gxEventSetProc(132, nullptr, 0, nullptr);
  EXPECT_EQ(deleteWindow(window), 1);
}

// Closes every modal box the window opens with its default button, counting them.
class BoxCloser {
 public:
  // Checks every 10 milliseconds. A modal box runs an event loop of its own, so the timer keeps
  // firing while the engine call that opened the box is blocked. The timer is a member and stops
  // with the object, so the captured pointer can't outlive it.
  BoxCloser() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QTest::keyClick(box, Qt::Key_Return);
        // Counts key presses, which equals the number of boxes as long as each one closes on its
        // first Return.
        ++closed;
      }
    });
    timer_.start();
  }
  int closed = 0;

 private:
  QTimer timer_;
};

// Follows a small surface from points through triangles to isolines and then into the drawing,
// with the step keys switched on for the triangulation.
TEST(CommandHost, SurfaceStepTriangulationByKeysThenIsolinesIntoTheDrawing) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }
  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(resize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  view->setFocus();

  // The surface functions take no drawing handle, so the points are shared by the process. They
  // are cleared before and after, which keeps another test's surface out of the counts.
  gxTIN_Clear();
  // Nine points on a square grid of spacing 10, with heights 100, 105 and 110 along x. The slope
  // gives the isolines something to cross.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ASSERT_NE(gxTIN_AddPoint(10.0 * i, 10.0 * j, 100.0 + 5 * i), nullptr);
  ASSERT_EQ(gxTIN_BndAuto(1000, window), 1);

  // Declared before the first command that may open a box; without it such a call would wait for a
  // user.
  BoxCloser boxes;
  EXPECT_EQ(exeCommand(window, 279, 1), 1);
  EXPECT_EQ(boxes.closed, 0) << "step mode set from the host says nothing";
  exeCommand(window, 269, 0);
  EXPECT_EQ(boxes.closed, 1) << "the step keys are explained";
  // In step mode the command only prepares the triangulation, so there are no triangles until a
  // key asks for them.
  EXPECT_EQ(gxTIN_GetFirstTrian(), nullptr);
  // This one key press carries the triangulation through to its end, as the count below shows.
  QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
  int triangles = 0;
  for (GXHANDLE t = gxTIN_GetFirstTrian(); t; t = gxTIN_GetNextTrian(t)) ++triangles;
  // Three by three points enclose four square cells, and each is split into two triangles.
  EXPECT_EQ(triangles, 8);
  // The same call as before switches the mode back, so the setting doesn't leak into later tests.
  EXPECT_EQ(exeCommand(window, 279, 1), 1);  // back to the one-go triangulation

  const int isolines = gxTIN_GenIsolines();
  ASSERT_GT(isolines, 0);
  EXPECT_EQ(exeCommand(window, 274, 0), 1);
  int polylines = 0;
  for (int type : BlockTypes(model)) polylines += type == 102 ? 1 : 0;
  // One polyline per isoline, compared with the generated count so that the test doesn't depend on
  // the isoline interval.
  EXPECT_EQ(polylines, isolines);
  // A single undo has to remove the whole conversion, however many polylines it made.
  EXPECT_EQ(exeCommand(window, 304, 0), 1);
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e))
    EXPECT_NE(gxPropGetInt(e, 5030), 102) << "undo takes the converted isolines";

  gxTIN_Clear();
  EXPECT_EQ(deleteWindow(window), 1);
}

// Runs three drawing commands by keyword in one window and then a measurement. The expected list
// of types grows along the way, so each check also covers what came before.
TEST(CommandHost, EllipsePolylineJoinAndDistanceByKeyword) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  auto createCmdwin = Export<GXHANDLE (*)(GXHANDLE, int, int, int, int)>("gxCreateCmdwin", missing);
  auto setCmdwin = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetCmdwin", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }
  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(resize(window, 0, 0, 640, 440), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);
  GXHANDLE cmdwin = createCmdwin(host.get(), 0, 440, 640, 40);
  ASSERT_EQ(setCmdwin(window, cmdwin), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  QWidget* view = host->childAt(320, 220);
  ASSERT_NE(view, nullptr);
  view->setFocus();
  // The view pointer and the points are captured by value, because the timer fires after this
  // lambda has returned. It has to be called before the command starts, as the start blocks until
  // the command ends.
  auto clickAll = [view](std::vector<QPoint> points, bool escape) {
    QTimer::singleShot(0, [view, points, escape] {
      for (const QPoint& p : points) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
      }
      if (escape) QTest::keyClick(view, Qt::Key_Escape);
    });
  };
  auto typed = [view](const char* keyword) {
    QTest::keyClicks(view, keyword);
    QTest::keyClick(view, Qt::Key_Return);
  };

  // ELL: the two ends of an axis, then the other half axis.
  clickAll({{200, 200}, {400, 200}, {300, 140}}, true);
  typed("ELL");
  ASSERT_EQ(BlockTypes(model), std::vector<int>{109});

  // PLINE closed by a click on its first vertex.
  clickAll({{100, 300}, {200, 300}, {200, 380}, {100, 300}}, true);
  typed("PLINE");
  ASSERT_EQ(BlockTypes(model), (std::vector<int>{109, 102}));
  GXHANDLE pline = gxBlockGetNextEnt(model, gxBlockGetFirstEnt(model));
  EXPECT_EQ(gxPropGetInt(pline, 5030), 102);

  // JOIN of two touching lines, selected by the host.
  GXHANDLE a = gxBlockAddLine(model, 0, 0, 10, 0);
  GXHANDLE b = gxBlockAddLine(model, 10, 0, 10, 10);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(gxBlockSelectEnt(model, a, 1), 1);
  ASSERT_EQ(gxBlockSelectEnt(model, b, 1), 1);
  // No input is queued here, since JOIN finishes by itself on the selected entities. Both lines
  // disappear and one polyline takes their place.
  typed("JOIN");
  EXPECT_EQ(BlockTypes(model), (std::vector<int>{109, 102, 102}));

  // DIST through three points: the total and the last segment go to the prompt box
  // in the view (the measuring tests read it); the command window keeps its own
  // prompt line, as no step prints there.
  const QPoint p[3] = {{450, 350}, {480, 310}, {480, 250}};
  // The command line widget is found by its Qt object name, which the test depends on.
  QWidget* line = host->findChild<QWidget*>(QStringLiteral("WClassCmdLine"));
  ASSERT_NE(line, nullptr);
  QString shown;
  QTimer::singleShot(0, [&] {
    for (const QPoint& q : p) {
      QTest::mouseMove(view, q);
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, q);
    }
    // Read before Escape, while the measurement is still running; afterwards the line could show a
    // different state.
    shown = line->accessibleName();
    QTest::keyClick(view, Qt::Key_Escape);
  });
  exeCommand(window, 111, 0);  // returns once Escape has ended the measuring
  EXPECT_FALSE(shown.contains(QStringLiteral("Distance"))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Command:"))) << shown.toStdString();
  EXPECT_EQ(BlockTypes(model), (std::vector<int>{109, 102, 102})) << "measuring adds nothing";
  EXPECT_EQ(deleteWindow(window), 1);
}

}  // namespace

namespace {

// Checks that each entity placed by clicks raises one added event and takes one undo, including a
// change made to an entity afterwards.
TEST(CommandHost, DimensionAndBarcodeByClicksEachGiveOneEventAndOneUndoStep) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  auto wndToDrw = Export<int (*)(GXHANDLE, int, int, double*, double*)>("gxCoordWndToDrw", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }

  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(resize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  g_added = 0;
  gxEventSetProc(132, &CountAdded, 0, nullptr);
  gxEventsEnable(1);

  // DIMLIN: two points on one horizontal line, then the text above them.
  const QPoint dimClicks[3] = {{100, 300}, {300, 300}, {200, 200}};
  // No Escape is sent, because both commands in this test end by themselves after their last
  // click.
  QTimer::singleShot(0, [&] {
    for (const QPoint& p : dimClicks) {
      QTest::mouseMove(view, p);
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
    }
  });
  EXPECT_EQ(exeCommand(window, 221, 0), 1);
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << "the command has ended";
  EXPECT_EQ(g_added, 1);
  ASSERT_EQ(BlockTypes(model), std::vector<int>{131});
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(wndToDrw(window, dimClicks[0].x(), dimClicks[0].y(), &x1, &y1), 1);
  ASSERT_EQ(wndToDrw(window, dimClicks[1].x(), dimClicks[1].y(), &x2, &y2), 1);
  // The measured points lie on the same pixel row, so the expected length is the difference in x
  // alone.
  EXPECT_NEAR(gxPropGetFloat(gxBlockGetFirstEnt(model), 6003), x2 - x1, 1e-6) << "the measurement";

  // BARCODE as a QR code: a square from the two corners.
  const QPoint corners[2] = {{400, 100}, {500, 140}};
  QTimer::singleShot(0, [&] {
    for (const QPoint& p : corners) {
      QTest::mouseMove(view, p);
      QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
    }
  });
  EXPECT_EQ(exeCommand(window, 217, 8), 1);
  // The counter isn't reset between the commands, so 2 means that the barcode added exactly one.
  EXPECT_EQ(g_added, 2);
  ASSERT_EQ(BlockTypes(model), (std::vector<int>{131, 150}));
  GXHANDLE barcode = gxBlockGetNextEnt(model, gxBlockGetFirstEnt(model));
  const int mask = gxPropGetInt(barcode, 5774);
  // QR codes have eight mask patterns, numbered 0 to 7. The test accepts any of them, as the
  // choice depends on the encoded data.
  EXPECT_GE(mask, 0);
  EXPECT_LE(mask, 7);

  // Space on the selected QR code steps its mask, in an undo step of its own.
  ASSERT_EQ(gxBlockSelectEnt(model, barcode, 1), 1);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Space);
  // Stepping wraps around: 3 becomes 4, and 7 becomes 0.
  EXPECT_EQ(gxPropGetInt(barcode, 5774), (mask + 1) % 8);
  // Takes back the mask alone. The barcode must still be there for the next line to read it.
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetInt(barcode, 5774), mask);

  // One undo step per entity.
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(BlockTypes(model), std::vector<int>{131});
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(BlockTypes(model).empty());

  gxEventSetProc(132, nullptr, 0, nullptr);
  EXPECT_EQ(deleteWindow(window), 1);
}

}  // namespace

namespace {

// Walks the vertices from the first until the library returns null; a polyline without vertices
// gives 0.
int VertexCount(GXHANDLE polyline) {
  int n = 0;
  for (GXHANDLE v = gxPlineGetFirstVer(polyline); v; v = gxPlineGetNextVer(polyline, v)) ++n;
  return n;
}

// Draws an open polyline, then starts the command again with parameter 1 and checks that the new
// clicks extend it instead of making another.
TEST(CommandHost, PolylineContinuedFromItsEndThroughTheExportedCommandCall) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }
  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(resize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  view->setFocus();
  // Clicks, then Enter adds the polyline and Escape ends the command.
  auto drawThen = [view](std::vector<QPoint> points) {
    QTimer::singleShot(0, [view, points] {
      for (const QPoint& p : points) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
      }
      QTest::keyClick(view, Qt::Key_Return);
      QTest::keyClick(view, Qt::Key_Escape);
    });
  };

  drawThen({{100, 300}, {200, 300}, {200, 200}});
  exeCommand(window, 205, 0);
  ASSERT_EQ(BlockTypes(model), std::vector<int>{102});
  GXHANDLE pline = gxBlockGetFirstEnt(model);
  ASSERT_EQ(VertexCount(pline), 3);

  // Neither click repeats the old end at (200,200); the continued polyline supplies its own
  // starting point. Two clicks therefore add two vertices, three plus two making five.
  drawThen({{300, 200}, {300, 100}});
  exeCommand(window, 205, 1);  // goes on from the end of the newest open polyline
  EXPECT_EQ(BlockTypes(model), std::vector<int>{102}) << "no second polyline";
  // Counted through the handle taken before the second run, which shows that the polyline was
  // extended in place.
  EXPECT_EQ(VertexCount(pline), 5);
  EXPECT_EQ(deleteWindow(window), 1);
}

}  // namespace

namespace {

// The counterpart of VertexCount for multi-lines, which have their own pair of functions for
// stepping through vertices.
int MlineVertexCount(GXHANDLE mline) {
  int n = 0;
  for (GXHANDLE v = gxMlineGetFirstVer(mline); v; v = gxMlineGetNextVer(mline, v)) ++n;
  return n;
}

// Covers closing in two situations: a multi-line drawn entirely by clicks, and one made through
// the interface that the command picks up and finishes.
TEST(CommandHost, MultiLineClosedByClicksThenOneContinuedThroughTheExportedCommandCall) {
  std::vector<std::string> missing;
  auto createWindow = Export<GXHANDLE (*)(GXHANDLE, int)>("gxCreateWindow", missing);
  auto deleteWindow = Export<int (*)(GXHANDLE)>("gxDeleteWindow", missing);
  auto resize = Export<int (*)(GXHANDLE, int, int, int, int)>("gxWndResize", missing);
  auto setBlock = Export<int (*)(GXHANDLE, GXHANDLE)>("gxWndSetBlock", missing);
  auto exeCommand = Export<int (*)(GXHANDLE, int, int)>("gxWndExeCommand", missing);
  auto coordToDrw = Export<int (*)(GXHANDLE, int, int, double*, double*)>("gxWndCoordToDrw", missing);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += n + " ";
    GTEST_SKIP() << "the library does not export " << names << "yet";
  }
  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = createWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(resize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(setBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  view->setFocus();
  // Clicks, the last one on the first vertex closes and adds; Escape ends the command.
  auto clickThen = [view](std::vector<QPoint> points) {
    QTimer::singleShot(0, [view, points] {
      for (const QPoint& p : points) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
      }
      QTest::keyClick(view, Qt::Key_Escape);
    });
  };

  clickThen({{100, 300}, {200, 300}, {200, 200}, {100, 300}});
  exeCommand(window, 242, 0);
  ASSERT_EQ(BlockTypes(model), std::vector<int>{127});
  GXHANDLE drawn = gxBlockGetFirstEnt(model);
  // Four clicks give three vertices: the last one closes the shape and isn't stored as a vertex.
  EXPECT_EQ(MlineVertexCount(drawn), 3);
  EXPECT_EQ(gxPropGetBool(drawn, 5355), 1);

  // An open multi-line the host adds, drawn on from its end and closed on its start.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The ends are derived from pixels so that the later click on (300,100) falls exactly on the
  // first vertex.
  ASSERT_EQ(coordToDrw(window, 300, 100, &x0, &y0), 1);
  ASSERT_EQ(coordToDrw(window, 400, 100, &x1, &y1), 1);
  GXHANDLE open = gxBlockAddMline(model, 0, 0);
  ASSERT_NE(open, nullptr);
  ASSERT_NE(gxMlineAddVer(open, nullptr, x0, y0), nullptr);
  ASSERT_NE(gxMlineAddVer(open, nullptr, x1, y1), nullptr);
  // The first click adds a vertex and the second closes on the start, so two vertices become
  // three.
  clickThen({{400, 200}, {300, 100}});
  exeCommand(window, 242, 1);
  EXPECT_EQ(BlockTypes(model), (std::vector<int>{127, 127})) << "no third multi-line";
  // The handle from before the command is used again, so the count belongs to the multi-line the
  // host made.
  EXPECT_EQ(MlineVertexCount(open), 3);
  EXPECT_EQ(gxPropGetBool(open, 5355), 1);
  EXPECT_EQ(deleteWindow(window), 1);
}

}  // namespace

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The operator picks the drawing's picture in the image list, types where it goes
// and its resolution; the inserted image is one undo step, undone and redone
// without the host opening an undo group, and the host hears of it once.
TEST(CommandHost, AnInsertedImageIsAnUndoStepOfItsOwn) {
  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = gxCreateWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  // Four by four pixels at eight bits each need 16 bytes, which is the size passed along with
  // them.
  const unsigned char pixels[4 * 4] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_NE(gxDrwAddImage2(drawing, u"Pic", 4, 4, 8, pixels, sizeof pixels), nullptr);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 2), 1);
  QWidget* view = host->childAt(320, 240);
  ASSERT_NE(view, nullptr);
  view->setFocus();
  g_added = 0;
  gxEventSetProc(132, &CountAdded, 0, nullptr);
  gxEventsEnable(1);

  // Two flags record how far the dialogs got, so a failure tells whether the list or the insert
  // dialog was missing.
  bool listed = false, placed = false;
  // The command opens a modal list and blocks in it, so this function runs from the list's own
  // event loop.
  QTimer::singleShot(0, [&] {
    QWidget* list = QApplication::activeModalWidget();
    auto* grid = list ? list->findChild<QWidget*>(QStringLiteral("101")) : nullptr;
    auto* insert = list ? list->findChild<QPushButton*>(QStringLiteral("109")) : nullptr;
    if (!grid || !insert) {
      // If an expected control is missing, the list is closed all the same; otherwise the command
      // would never return and the test would hang.
      if (list) QTest::keyClick(list, Qt::Key_Escape);
      return;
    }
    listed = true;
    // The list's first row lies under its 20-pixel header; its name cell at the left.
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(10, 29));
    // Queued before the insert button is clicked, because that click opens the second modal dialog
    // and doesn't return until it is closed.
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      auto* onScreenPoint = box->findChild<QCheckBox*>(QStringLiteral("106"));
      auto* onScreenScale = box->findChild<QCheckBox*>(QStringLiteral("110"));
      auto* x = box->findChild<QLineEdit*>(QStringLiteral("107"));
      auto* y = box->findChild<QLineEdit*>(QStringLiteral("108"));
      auto* dpi = box->findChild<QLineEdit*>(QStringLiteral("111"));
      if (onScreenPoint && onScreenScale && x && y && dpi) {
        placed = true;
        // Both boxes are unticked before the fields are filled, so that the typed place and
        // resolution are used and nothing is asked for on screen.
        onScreenPoint->setChecked(false);
        onScreenScale->setChecked(false);
        x->setText(QStringLiteral("30"));
        y->setText(QStringLiteral("20"));
        dpi->setText(QStringLiteral("2.54"));
      }
      // The dialog is closed on either path: accepted when its fields were found, cancelled when
      // they were not.
      QTest::keyClick(box, placed ? Qt::Key_Return : Qt::Key_Escape);
    });
    insert->click();
  });
  gxWndExeCommand(window, 510, 0);
  // The dialog flags are checked before the drawing, so a dialog that failed to open is reported
  // as such and not as a missing image.
  ASSERT_TRUE(listed) << "the image list shows the drawing's picture";
  ASSERT_TRUE(placed) << "the insert dialog took the typed place";
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr) << "the command has ended";
  const int imageRefType = 115;
  ASSERT_EQ(BlockTypes(model), std::vector<int>{imageRefType});
  EXPECT_EQ(g_added, 1);
  gxEventSetProc(132, nullptr, 0, nullptr);

  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_TRUE(BlockTypes(model).empty()) << "undo takes the image out";
  // The second argument picks the direction: 0 undoes, as above, and 1 redoes.
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(BlockTypes(model), std::vector<int>{imageRefType}) << "redo puts it back";
  // The window goes before the drawing it shows.
  EXPECT_EQ(gxDeleteWindow(window), 1);
  gxDeleteDrawing(drawing);
}

}  // namespace

namespace {

// The two array dialogs of COPY keep a "rotate items" choice each: the rectangular
// one starts unticked, the circular one ticked, and a change in one leaves the other.
TEST(CommandHost, EachArrayDialogKeepsItsOwnRotateItemsChoice) {
  // Uses one window throughout, since the test is about what the dialogs remember between
  // openings.
  HostApp();
  gxInitialize();
  auto host = std::make_unique<QWidget>();
  host->resize(640, 480);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE window = gxCreateWindow(host.get(), 0);
  ASSERT_TRUE(drawing && window);
  ASSERT_EQ(gxWndResize(window, 0, 0, 640, 480), 1);
  ASSERT_EQ(gxWndSetBlock(window, drawing), 1);
  GXHANDLE model = gxPropGetHandle(window, 323);
  GXHANDLE line = gxBlockAddLine(model, 10, 10, 20, 10);
  ASSERT_NE(line, nullptr);
  gxBlockSelectEnt(model, line, 1);

  // Opens the array dialog of the mode, reads its rotate box, sets it and cancels.
  auto openAndSet = [&](int mode, const char* box, bool set) {
    // Stays at -1 when the dialog or its box isn't found. That matches neither expected value, so
    // a missing dialog can't pass as an unticked box.
    int shown = -1;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      auto* rotate = dialog ? dialog->findChild<QCheckBox*>(QString::fromLatin1(box)) : nullptr;
      if (rotate) {
        shown = rotate->isChecked() ? 1 : 0;
        // The box is set after it has been read, and Escape follows. The later openings show that
        // the choice is kept even though the dialog was cancelled.
        rotate->setChecked(set);
      }
      if (dialog) QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Blocks until the dialog closes, so the timer runs while the locals it refers to are still
    // alive.
    gxWndExeCommand(window, 306, mode);
    return shown;
  };
  EXPECT_EQ(openAndSet(5, "115", true), 0) << "rectangular: unticked at first";
  EXPECT_EQ(openAndSet(6, "132", false), 1) << "circular: ticked at first";
  // Reads back the tick left by the first call, although the circular dialog was unticked in
  // between. With one shared setting this would be 0. The next line checks the same in the other
  // direction.
  EXPECT_EQ(openAndSet(5, "115", false), 1) << "rectangular: its own choice kept";
  EXPECT_EQ(openAndSet(6, "132", true), 0) << "circular: its own choice kept";
  EXPECT_EQ(gxDeleteWindow(window), 1);
  gxDeleteDrawing(drawing);
}

}  // namespace
