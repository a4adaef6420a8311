// The surface one-shots the view window runs: step mode and its keys, the
// triangulation and boundary operations with their questions and reports, the
// conversion of isolines into entities; the search for block references and the
// comparison with another drawing.

#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/library_settings.h"
#include "engine/commands/command_test_support.h"
#include "engine/commands/compare_drawings.h"
#include "engine/raster/bri_image.h"
#include "engine/commands/tin_window_ops.h"
#include "engine/core/error_state.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/raster/block_ref.h"
#include "engine/text/text.h"
#include "engine/tin/tin_model.h"
#include "engine/view/context_menu.h"

// Real input comes through the platform's window-system queue, which Qt holds back
// while events are processed without user input; QTest's helpers hand the event to
// the widget at once, past that queue. The test queues its clicks where the platform
// would (a function of QtGui's platform interface, declared here for that alone).
class QWindowSystemInterface {
 public:
  struct AsynchronousDelivery;
  template <typename Delivery>
  static bool handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                               Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods,
                               Qt::MouseEventSource source);
  template <typename Delivery>
  static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                             const QString& text, bool autorep, ushort count);
};

namespace {

// Queues a left click at a widget's centre as the platform queues an operator's click.
void QueueClick(QWidget* w) {
  QWidget* top = w->window();
  const QPointF local = QPointF(w->mapTo(top, w->rect().center()));
  const QPointF global = QPointF(top->mapToGlobal(local.toPoint()));
  using Queued = QWindowSystemInterface::AsynchronousDelivery;
  QWindowSystemInterface::handleMouseEvent<Queued>(top->windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton,
                                                   QEvent::MouseButtonPress, Qt::NoModifier,
                                                   Qt::MouseEventNotSynthesized);
  QWindowSystemInterface::handleMouseEvent<Queued>(top->windowHandle(), local, global, Qt::NoButton, Qt::LeftButton,
                                                   QEvent::MouseButtonRelease, Qt::NoModifier,
                                                   Qt::MouseEventNotSynthesized);
}

// The pointer coming onto a widget beside its centre, then a left click at the
// centre, queued as the platform queues them.
void QueueMoveAndClick(QWidget* w) {
  QWidget* top = w->window();
  const QPointF local = QPointF(w->mapTo(top, w->rect().center()));
  const QPointF global = QPointF(top->mapToGlobal(local.toPoint()));
  using Queued = QWindowSystemInterface::AsynchronousDelivery;
  const QPointF aside(-3, -2);
  QWindowSystemInterface::handleMouseEvent<Queued>(top->windowHandle(), local + aside, global + aside, Qt::NoButton,
                                                   Qt::NoButton, QEvent::MouseMove, Qt::NoModifier,
                                                   Qt::MouseEventNotSynthesized);
  QueueClick(w);
}

void QueueKey(QWidget* w, int key, const QString& text) {
  using Queued = QWindowSystemInterface::AsynchronousDelivery;
  QWindow* top = w->window()->windowHandle();
  QWindowSystemInterface::handleKeyEvent<Queued>(top, QEvent::KeyPress, key, Qt::NoModifier, text, false, 1);
  QWindowSystemInterface::handleKeyEvent<Queued>(top, QEvent::KeyRelease, key, Qt::NoModifier, text, false, 1);
}

bool ProgressWindowShown() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == QStringLiteral("ProgressWnd") && w->isVisible()) return true;
  return false;
}

// Runs an action as the progress window comes up, as an operator acts on what
// they see; no timer of the test needs to run while the operation does.
class OnProgressShown : public QObject {
 public:
  explicit OnProgressShown(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~OnProgressShown() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool armed = true;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (armed && e->type() == QEvent::Show && o->isWidgetType() &&
        o->objectName() == QStringLiteral("ProgressWnd"))
      act_(static_cast<QWidget*>(o));
    return false;
  }

 private:
  std::function<void(QWidget*)> act_;
};

QPushButton* CancelOf(QWidget* progress) { return progress->findChild<QPushButton*>(QStringLiteral("101")); }

// Counts the key presses that reach a widget, and those among them that came while
// a progress window was up.
class KeyCounter : public QObject {
 public:
  int presses = 0;
  int duringProgress = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      ++presses;
      if (ProgressWindowShown()) ++duringProgress;
    }
    return false;
  }
};

using gx::tin::CTinModel;
using gx::tin::CTinPoint;
using gx::tin::TheTinModel;

// Points a side of the grid whose operations a click on Cancel stops: the
// progress window takes one mouse message per tick, so the move Qt makes before
// the press, the press and the release pass in three ticks, a quarter second apart.
constexpr int kCancelGrid = 700;

class TinOneShotTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    TheTinModel().Clear();
    TheTinModel().display[13] = TheTinModel().display[14] = TheTinModel().display[15] = 0;
    TheTinModel().boundaryDistance = 0;
    gx::tinops::ResetRemembered();
  }
  void TearDown() override {
    if (TheTinModel().StepRunning()) TheTinModel().FinishStepTriangulation();
    TheTinModel().Clear();
    CommandTest::TearDown();
  }
  // An n x n grid of points 10 apart with heights rising along x.
  static void Grid(int n = 3) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) TheTinModel().AddPointXYZ(100 + 10 * i, 100 + 10 * j, 100 + 5 * i);
  }
  // The outline of an n x n grid as its boundary, vertex for vertex as the
  // automatic boundary makes it, without the time that takes on a large grid.
  static void OutlineGrid(int n) {
    std::vector<CTinPoint*> at;
    for (CTinPoint* p = TheTinModel().FirstPoint(); p; p = p->NextPoint()) at.push_back(p);
    ASSERT_EQ(at.size(), static_cast<std::size_t>(n) * n);
    auto point = [&](int i, int j) { return at[static_cast<std::size_t>(i) * n + j]; };
    std::vector<CTinPoint*> outline;
    for (int j = 0; j < n - 1; ++j) outline.push_back(point(0, j));
    for (int i = 0; i < n - 1; ++i) outline.push_back(point(i, n - 1));
    for (int j = n - 1; j > 0; --j) outline.push_back(point(n - 1, j));
    for (int i = n - 1; i > 0; --i) outline.push_back(point(i, 0));
    TheTinModel().SetBoundaryPoints(std::move(outline), true);
  }
  std::u16string LastBox() const { return boxes.asked.empty() ? u"" : boxes.asked.back().text; }
  bool Run(int id, int mode = 0) {
    win->ExecCommand(id, mode);
    return win->Commands().Find(id)->oneShotResult;
  }
};

TEST_F(TinOneShotTest, StepModeTogglesSilentlyFromTheHostAndReportsFromTheCommandLine) {
  Show();
  EXPECT_TRUE(Run(279, 1));
  EXPECT_TRUE(TheTinModel().Flag(16));
  EXPECT_TRUE(boxes.asked.empty());
  Type("TINSTEP");
  Enter();
  EXPECT_FALSE(TheTinModel().Flag(16));
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(LastBox(), u"\"Step triangulation\" mode is  OFF");
}

TEST_F(TinOneShotTest, DisplayTogglesFlipTheirFlags) {
  Show();
  const struct {
    int id;
    int flag;
  } cases[] = {{277, 14}, {278, 15}};
  for (const auto& c : cases) {
    Run(c.id);
    EXPECT_TRUE(TheTinModel().Flag(c.flag)) << c.id;
    Run(c.id);
    EXPECT_FALSE(TheTinModel().Flag(c.flag)) << c.id;
  }
}

TEST_F(TinOneShotTest, MissingPreconditionsAreReportedAndChangeNothing) {
  Show();
  const struct {
    int id;
    const char16_t* text;
  } cases[] = {{269, u"Boundary is not defined"}, {272, u"Boundary is not defined"}, {270, u"Boundary is not defined"},
               {271, u"Boundary is not defined"}, {251, u"There are no TIN points"}, {261, u"There are no TIN points"},
               {265, u"There are no TIN points"}, {268, u"There are no TIN points"}, {254, u"There are no TIN points"},
               {255, u"There are no TIN triangles"}, {256, u"There are no TIN triangles"},
               {274, u"There are no TIN isolines"}, {262, u"There are no TIN triangles"}};
  for (const auto& c : cases) {
    boxes.asked.clear();
    Run(c.id);
    ASSERT_EQ(boxes.asked.size(), 1u) << c.id;
    EXPECT_EQ(LastBox(), c.text) << c.id;
  }
  // The triangulation's report carries its own caption.
  Run(269);
  EXPECT_EQ(boxes.asked.back().caption, u"Triangulation");
  boxes.asked.clear();
  Run(262, 1);  // silent
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(EntityCount(), 0);
  EXPECT_TRUE(values.asked.empty());
}

TEST_F(TinOneShotTest, AutoBoundaryOffersTheLastDistanceAndANegativeOneEndsWithout) {
  Show();
  Grid();
  TheTinModel().boundaryDistance = 2.5;
  values.answers.push_back(std::u16string(u"-1"));
  EXPECT_FALSE(Run(268));
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_EQ(values.asked[0].text, u"2.5");
  EXPECT_EQ(values.asked[0].maxLength, 10);
  EXPECT_EQ(TheTinModel().BoundaryCount(), 0);
  values.answers.push_back(std::u16string(u"0"));
  EXPECT_TRUE(Run(268));
  EXPECT_GE(TheTinModel().BoundaryCount(), 3);
}

TEST_F(TinOneShotTest, TriangulationReportsTheCountsAndBuildsTheIndex) {
  Show();
  Grid(25);  // enough triangles for a location index
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  boxes.asked.clear();
  Run(269);
  EXPECT_EQ(TheTinModel().TriangleCount(), 1152u);
  EXPECT_TRUE(TheTinModel().HasLocationIndex());
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(LastBox().substr(0, 54), u"Triangulation is completed\nPoints: 625\nTriangles: 1152");
  EXPECT_EQ(boxes.asked.back().type, gx::kMbOk | gx::kMbIconInformation);

  // Deleting all triangles asks; No keeps them, Yes removes them.
  boxes.answers = {gx::kIdNo};
  Run(262);
  EXPECT_EQ(TheTinModel().TriangleCount(), 1152u);
  boxes.answers = {gx::kIdYes};
  Run(262);
  EXPECT_EQ(TheTinModel().TriangleCount(), 0u);
}

TEST_F(TinOneShotTest, StepModeOwnsTheKeysUntilEscapeAndLeavesNoIndex) {
  Show();
  Grid();
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  Run(279, 1);
  boxes.asked.clear();
  Run(269);
  ASSERT_TRUE(TheTinModel().StepRunning());
  EXPECT_EQ(LastBox(), u"<Enter> - step triangulation\n<Page> - step 10\n<Shift+Page> - step 100\n<Esc> - cancel");
  const std::size_t made = TheTinModel().StepFront()->TriangleCount();
  Enter();
  EXPECT_EQ(TheTinModel().StepFront()->TriangleCount(), made + 1) << "Enter takes one step";
  const int entities = EntityCount();
  QTest::keyClick(view(), Qt::Key_L);  // would start LINE through the key map
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_TRUE(pane.Input().empty());
  boxes.asked.clear();
  Escape();
  EXPECT_FALSE(TheTinModel().StepRunning());
  EXPECT_EQ(LastBox(), u"Triangulation cancelled");
  EXPECT_FALSE(TheTinModel().HasLocationIndex());
  // The keys are the window's again.
  Type("TINSTEP");
  Enter();
  EXPECT_FALSE(TheTinModel().Flag(16));
}

// The host's begin and end procedures of the key event see the keys step mode takes,
// and Tab stays the input dialog's key while step mode runs.
int g_keyBegins = 0;
int g_keyEnds = 0;

TEST_F(TinOneShotTest, StepModeKeysPassTheHostKeyProceduresAndLeaveTabToTheDialog) {
  Show();
  Grid();
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  Run(279, 1);
  Run(269);
  ASSERT_TRUE(TheTinModel().StepRunning());
  g_keyBegins = g_keyEnds = 0;
  GetEventRec(111)->beginProc = [](GxEvent*) { ++g_keyBegins; };
  GetEventRec(111)->endProc = [](GxEvent*) { ++g_keyEnds; };
  const std::size_t made = TheTinModel().StepFront()->TriangleCount();
  Enter();
  EXPECT_EQ(TheTinModel().StepFront()->TriangleCount(), made + 1) << "step mode took Enter";
  EXPECT_EQ(g_keyBegins, 1);
  EXPECT_EQ(g_keyEnds, 1);

  const bool tabOption = gx::Library().tabKeyOption;
  gx::Library().tabKeyOption = true;
  values.asked.clear();
  values.answers = {std::nullopt};  // cancelled
  QTest::keyClick(view(), Qt::Key_Tab);
  gx::Library().tabKeyOption = tabOption;
  ASSERT_EQ(values.asked.size(), 1u) << "Tab opened the input dialog";
  EXPECT_EQ(values.asked[0].prompt, u"Enter Command");
  EXPECT_TRUE(TheTinModel().StepRunning());
  EXPECT_EQ(g_keyBegins, 2);
  EXPECT_EQ(g_keyEnds, 2);
  GetEventRec(111)->beginProc = nullptr;
  GetEventRec(111)->endProc = nullptr;
}

TEST_F(TinOneShotTest, CancelledTriangulationSaysSoAndLeavesNoTrianglesInTheBoundary) {
  Show();
  // Large enough that an optimised build is still triangulating when the release
  // of the click on Cancel passes.
  Grid(kCancelGrid);
  OutlineGrid(kCancelGrid);
  // Clicks the progress window's Cancel as soon as it is there.
  OnProgressShown presser([](QWidget* progress) { QueueClick(CancelOf(progress)); });
  boxes.asked.clear();
  Run(269);
  presser.armed = false;
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"Triangulation cancelled");
  EXPECT_EQ(boxes.asked.back().caption, u"Triangulation");
  EXPECT_EQ(TheTinModel().TriangleCount(), 0u);
  boxes.asked.clear();
  Run(269);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text.substr(0, 25), u"Triangulation is complete");
  EXPECT_GT(TheTinModel().TriangleCount(), 0u);
}

// The operator's click on Cancel reaches the progress window while the operation
// runs, for triangulation and for the automatic boundary; a key typed into the view
// meanwhile waits and reaches it once the operation has ended.
TEST_F(TinOneShotTest, AnOperatorsClickOnCancelStopsTheRunningOperation) {
  Show();
  Grid(kCancelGrid);
  view()->setFocus();
  KeyCounter keys;
  view()->installEventFilter(&keys);
  bool clicked = false;
  OnProgressShown clicker([&](QWidget* progress) {
    QueueKey(view(), Qt::Key_A, QStringLiteral("A"));
    QueueClick(CancelOf(progress));
    clicked = true;
  });
  clicker.armed = false;

  // The automatic boundary: cancelled, it leaves no boundary defined.
  clicker.armed = true;
  values.answers.push_back(std::u16string(u"0"));
  EXPECT_FALSE(Run(268));
  clicker.armed = false;
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(TheTinModel().boundaryDefined);
  QCoreApplication::processEvents();
  EXPECT_EQ(keys.duringProgress, 0) << "a key typed during the run waits for its end";
  EXPECT_EQ(keys.presses, 1) << "the key typed during the run is not lost";
  EXPECT_EQ(win->TypedText(), u"A");

  OutlineGrid(kCancelGrid);
  clicked = false;
  clicker.armed = true;
  boxes.asked.clear();
  Run(269);
  clicker.armed = false;
  EXPECT_TRUE(clicked);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"Triangulation cancelled");
  EXPECT_EQ(TheTinModel().TriangleCount(), 0u);
  QCoreApplication::processEvents();
  view()->removeEventFilter(&keys);
  EXPECT_EQ(keys.duringProgress, 0);
  EXPECT_EQ(keys.presses, 2);
  EXPECT_EQ(win->TypedText(), u"AA");
}

// The progress window takes one mouse message per poll: the press and the release
// of a click on Cancel come in two polls, with the window repainted between them.
class CancelClickWatch : public QObject {
 public:
  QWidget* progress = nullptr;
  int paints = 0, paintsAtPress = -1, paintsAtRelease = -1;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == progress && e->type() == QEvent::Paint) ++paints;
    if (o != progress && e->type() == QEvent::MouseButtonPress) paintsAtPress = paints;
    if (o != progress && e->type() == QEvent::MouseButtonRelease) paintsAtRelease = paints;
    return false;
  }
};

TEST_F(TinOneShotTest, TheProgressWindowTakesOneMouseMessagePerPoll) {
  Show();
  Grid(kCancelGrid);
  OutlineGrid(kCancelGrid);
  CancelClickWatch watch;
  OnProgressShown clicker([&](QWidget* progress) {
    watch.progress = progress;
    progress->installEventFilter(&watch);
    CancelOf(progress)->installEventFilter(&watch);
    QueueClick(CancelOf(progress));
  });
  boxes.asked.clear();
  Run(269);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"Triangulation cancelled");
  ASSERT_GE(watch.paintsAtPress, 0);
  EXPECT_GT(watch.paintsAtRelease, watch.paintsAtPress) << "the release came a poll after the press";
}

// Counts the mouse messages that reach the progress window between two paints of
// its whole face, i.e. within one poll of the running operation: each poll paints
// the lines the poll before it set (a hover on Cancel repaints only the button).
class PollMouseCount : public QObject {
 public:
  QWidget* progress = nullptr;
  int inPoll = 0, mostInAPoll = 0, total = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (o == progress && t == QEvent::Paint &&
        static_cast<QPaintEvent*>(e)->region().contains(QPoint(progress->width() / 2, 10)))
      inPoll = 0;
    if (o != progress && (t == QEvent::MouseMove || t == QEvent::MouseButtonPress ||
                          t == QEvent::MouseButtonRelease)) {
      ++total;
      mostInAPoll = std::max(mostInAPoll, ++inPoll);
    }
    return false;
  }
};

// Mouse messages queued at once on the progress window (the pointer coming onto
// Cancel, the move Qt makes to where the button goes down, the press, the release)
// reach it one per poll, from the first poll on.
TEST_F(TinOneShotTest, MouseMessagesQueuedAtOnceReachTheProgressWindowOnePerPoll) {
  Show();
  Grid(kCancelGrid);
  OutlineGrid(kCancelGrid);
  PollMouseCount count;
  OnProgressShown clicker([&](QWidget* progress) {
    count.progress = progress;
    progress->installEventFilter(&count);
    progress->windowHandle()->installEventFilter(&count);
    QueueMoveAndClick(CancelOf(progress));
  });
  boxes.asked.clear();
  Run(269);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"Triangulation cancelled");
  EXPECT_GE(count.total, 3);
  EXPECT_EQ(count.mostInAPoll, 1) << "more than one mouse message of the progress window in one poll";
}

// A key typed into the view while the surface is triangulated reaches the view
// before the result box opens; a modal box would refuse it.
TEST_F(TinOneShotTest, AKeyTypedDuringTriangulationReachesTheViewBeforeTheResultBox) {
  Show();
  Grid(300);
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  view()->setFocus();
  KeyCounter keys;
  view()->installEventFilter(&keys);
  OnProgressShown typist([&](QWidget*) { QueueKey(view(), Qt::Key_A, QStringLiteral("A")); });
  // The real box, answered once it is up.
  SetMessageBoxService(nullptr);
  std::u16string typedWhenAsked = u"?";
  QString boxText;
  QTimer answerer;
  answerer.setInterval(5);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      typedWhenAsked = win->TypedText();
      boxText = box->text();
      box->accept();
    }
  });
  answerer.start();
  Run(269);
  answerer.stop();
  SetMessageBoxService(&boxes);
  view()->removeEventFilter(&keys);
  EXPECT_TRUE(boxText.startsWith(QStringLiteral("Triangulation is complete"))) << boxText.toStdString();
  EXPECT_EQ(typedWhenAsked, u"A") << "the key was there before the box";
  EXPECT_EQ(keys.presses, 1);
  EXPECT_EQ(keys.duringProgress, 0);
  EXPECT_EQ(win->TypedText(), u"A");
}

// Stops a test from hanging on a modal box nobody can answer: if the boxes are not
// closed in time, the guard closes whatever modal box is up (a queued
// call, which every event loop runs) and says so.
class HangGuard {
 public:
  HangGuard(std::chrono::seconds limit, std::atomic<bool>& rescued)
      : rescued_(rescued), thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!done_) {
            if (cv_.wait_for(lock, limit, [this] { return done_; })) return;
            rescued_ = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                  if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
                },
                Qt::QueuedConnection);
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::atomic<bool>& rescued_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// Runs an action when a widget is shown.
class OnShown : public QObject {
 public:
  explicit OnShown(std::function<void()> act) : act_(std::move(act)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) act_();
    return false;
  }

 private:
  std::function<void()> act_;
};

// A box the host opens from a queued call while the surface is triangulated (a
// worker's question, a machine alarm through the frame's port) opens inside the
// operation's poll. The operator answers it by a key, a self-closing notice closes
// by its own time-out, and Cancel still stops the operation afterwards.
TEST_F(TinOneShotTest, AHostBoxOpenedDuringTriangulationCanBeAnsweredAndCancelStillWorks) {
  Show();
  Grid(kCancelGrid);
  OutlineGrid(kCancelGrid);
  std::atomic<bool> rescued{false};
  bool progressUpAtAsk = false, answered = false, timedOut = false, cancelQueued = false;
  int answer = -1;
  OnProgressShown poster([&](QWidget* progress) {
    QPointer<QWidget> wnd(progress);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&, wnd] {
          progressUpAtAsk = ProgressWindowShown();
          // Only the boxes' own life is guarded: the operation's time varies with the build.
          HangGuard guard(std::chrono::seconds(20), rescued);
          {
            QMessageBox ask(QMessageBox::Warning, QStringLiteral("Alarm"), QStringLiteral("Laser alarm"),
                            QMessageBox::Ok);
            OnShown keyer([&] { QueueKey(&ask, Qt::Key_Escape, QString()); });
            ask.installEventFilter(&keyer);
            answer = ask.exec();
            answered = true;
          }
          {
            // The host's self-closing notice: a time-out owned by the box.
            QMessageBox notice(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("Air pressure low"),
                               QMessageBox::Ok);
            QTimer::singleShot(30, &notice, [&] {
              timedOut = true;
              notice.done(QMessageBox::Ok);
            });
            notice.exec();
          }
          if (wnd) {
            QueueClick(CancelOf(wnd));
            cancelQueued = true;
          }
        },
        Qt::QueuedConnection);
  });
  boxes.asked.clear();
  Run(269);
  poster.armed = false;
  EXPECT_FALSE(rescued) << "a box opened during the operation could not be answered";
  EXPECT_TRUE(progressUpAtAsk) << "the box did not open during the operation";
  EXPECT_TRUE(answered);
  EXPECT_EQ(answer, static_cast<int>(QMessageBox::Ok));
  EXPECT_TRUE(timedOut) << "the notice's own time-out did not close it";
  EXPECT_TRUE(cancelQueued);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"Triangulation cancelled");
  EXPECT_EQ(TheTinModel().TriangleCount(), 0u);
}

// Counts the paints of windows other than the progress window within one poll of
// the running operation (between two paints of the progress window's face).
class PollPaintCount : public QObject {
 public:
  QWidget* progress = nullptr;
  std::set<QWidget*> inPoll;
  std::size_t mostInAPoll = 0;
  std::set<QWidget*> paintedAfter;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (progress && w == progress &&
        static_cast<QPaintEvent*>(e)->region().contains(QPoint(progress->width() / 2, 10))) {
      inPoll.clear();
      return false;
    }
    if (!progress || w->window() == progress) return false;
    if (ProgressWindowShown()) {
      inPoll.insert(w->window());
      mostInAPoll = std::max(mostInAPoll, inPoll.size());
    } else {
      paintedAfter.insert(w->window());
    }
    return false;
  }
};

// Windows that ask to be repainted while the surface is triangulated are repainted
// one per poll at most, the progress window first, and every one of them once the
// operation has ended.
TEST_F(TinOneShotTest, OtherWindowsRepaintOnePerPollAndAllAfterTheOperation) {
  Show();
  Grid(kCancelGrid);
  OutlineGrid(kCancelGrid);
  QWidget other;
  other.setObjectName(QStringLiteral("OtherWindow"));
  other.resize(120, 80);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  PollPaintCount count;
  QCoreApplication::instance()->installEventFilter(&count);
  OnProgressShown clicker([&](QWidget* progress) {
    count.progress = progress;
    // Both windows want a repaint before the first poll; Cancel ends the run.
    view()->window()->update();
    other.update();
    QueueClick(CancelOf(progress));
  });
  boxes.asked.clear();
  Run(269);
  clicker.armed = false;
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"Triangulation cancelled");
  EXPECT_LE(count.mostInAPoll, 1u) << "more than one other window repainted in one poll";
  auto allRepainted = [&] {
    return count.paintedAfter.count(&other) == 1 && count.paintedAfter.count(view()->window()) == 1;
  };
  for (int i = 0; i < 200 && !allRepainted(); ++i) QTest::qWait(10);
  QCoreApplication::instance()->removeEventFilter(&count);
  EXPECT_TRUE(allRepainted()) << "a window that asked for a repaint during the run was not repainted after it";
}

// The program's timers wait while the surface is triangulated: a host timer that
// reads the model does not run in the middle of the operation, and runs again after.
TEST_F(TinOneShotTest, AHostTimerDoesNotRunIntoTheModelDuringTriangulation) {
  Show();
  Grid(300);
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  int fired = 0, duringProgress = 0;
  std::size_t triangles = 0;
  QTimer host;
  host.setInterval(1);
  QObject::connect(&host, &QTimer::timeout, [&] {
    ++fired;
    if (ProgressWindowShown()) ++duringProgress;
    triangles = TheTinModel().TriangleCount();
  });
  bool progressSeen = false;
  OnProgressShown seen([&](QWidget*) { progressSeen = true; });
  host.start();
  Run(269);
  ASSERT_TRUE(progressSeen);
  EXPECT_EQ(duringProgress, 0);
  const int before = fired;
  // A failed QTRY_VERIFY only returns from a gtest body: wait and check instead.
  QElapsedTimer waited;
  waited.start();
  while (fired <= before && waited.elapsed() < 5000) QTest::qWait(5);
  EXPECT_GT(fired, before) << "the host timer fires again after the operation";
  host.stop();
  EXPECT_GT(triangles, 0u);
}

TEST_F(TinOneShotTest, PageKeysFinishAStepTriangulation) {
  Show();
  Grid();
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  Run(279, 1);
  Run(269);
  ASSERT_TRUE(TheTinModel().StepRunning());
  QTest::keyClick(view(), Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_FALSE(TheTinModel().StepRunning());
  EXPECT_EQ(TheTinModel().TriangleCount(), 8u);
  EXPECT_EQ(TheTinModel().FirstTrian()->number, 0) << "renumbered";
}

// Step mode takes the window's cross-hair flag and its cancel code for its time and
// gives both back however it ends: a suspended cross-hair or a pending cancel code
// is not lost to it.
TEST_F(TinOneShotTest, StepModeGivesTheCrosshairAndTheCancelCodeBackHoweverItEnds) {
  Show();
  Run(279, 1);
  struct Case {
    const char* name;
    bool crosshair;
    int cancelCode;
    bool commandHidesCrosshair;  // a running command has suspended it
    bool escape;                 // else Shift+Page Down finishes
  };
  const Case cases[] = {
      {"shown, picking on, Escape", true, 1, false, true},
      {"hidden, picking off, Escape", false, 0, false, true},
      {"shown, picking off, finished", true, 0, false, false},
      {"hidden, picking on, finished", false, 1, false, false},
      {"suspended by a command, Escape", true, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheTinModel().Clear();
    Grid();
    values.answers.push_back(std::u16string(u"0"));
    ASSERT_TRUE(Run(268));
    win->SetCrosshairShown(c.crosshair);
    win->CancelCommand(c.cancelCode);
    if (c.commandHidesCrosshair) {
      Type("LINE");
      Enter();
      ASSERT_NE(win->RunningCommand(), nullptr);
      win->RunningCommand()->HideCrosshair();
      ASSERT_FALSE(win->CrosshairShown());
    }
    Run(269);
    ASSERT_TRUE(TheTinModel().StepRunning());
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_FALSE(win->CrosshairShown()) << "off while the steps run";
    EXPECT_EQ(win->SelectionAllowed(), 0);
    if (c.escape) Escape();
    else QTest::keyClick(view(), Qt::Key_PageDown, Qt::ShiftModifier);
    ASSERT_FALSE(TheTinModel().StepRunning());
    EXPECT_EQ(win->CrosshairShown(), c.crosshair);
    EXPECT_EQ(win->SelectionAllowed(), c.cancelCode);
  }
  // Step mode ended by clearing the surface: the window's next key gives its state back.
  TheTinModel().Clear();
  Grid();
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  win->SetCrosshairShown(true);
  win->CancelCommand(1);
  Run(269);
  ASSERT_TRUE(TheTinModel().StepRunning());
  TheTinModel().Clear();
  QTest::keyClick(view(), Qt::Key_Shift);
  EXPECT_TRUE(win->CrosshairShown());
  EXPECT_EQ(win->SelectionAllowed(), 1);
}

TEST_F(TinOneShotTest, DuplicateDeltaStartsAtATenthAndANegativeKeepsThePrevious) {
  Show();
  TheTinModel().AddPointXYZ(0, 0, 0);
  TheTinModel().AddPointXYZ(0.5, 0, 0);
  TheTinModel().AddPointXYZ(5, 0, 0);
  values.answers.push_back(std::u16string(u"-3"));
  EXPECT_FALSE(Run(261));
  EXPECT_EQ(values.asked[0].text, u"0.1");
  EXPECT_EQ(LastBox(), u"No duplicate points") << "no pair lies within the kept delta";
  EXPECT_EQ(gx::tinops::RememberedDelta(), 0.1);
  values.answers.push_back(std::u16string(u"1"));
  EXPECT_TRUE(Run(261));
  EXPECT_EQ(LastBox(), u"1 duplicate points have been deleted");
  EXPECT_EQ(TheTinModel().PointCount(), 2u);
  EXPECT_FALSE(Run(261)) << "cancelled";
  EXPECT_EQ(values.asked.back().text, u"1.0");
}

// A typed distance or delta that does not begin with a number counts as 0: the
// automatic boundary walks without a limit, duplicates must then coincide.
TEST_F(TinOneShotTest, ATextWithoutALeadingNumberCountsAsZero) {
  Show();
  Grid();
  for (const char16_t* typed : {u"abc", u"", u"inf"}) {
    SCOPED_TRACE(std::string(typed, typed + std::char_traits<char16_t>::length(typed)));
    TheTinModel().ClearBoundary();
    values.answers.push_back(std::u16string(typed));
    EXPECT_TRUE(Run(268));
    EXPECT_TRUE(TheTinModel().boundaryDefined);
    EXPECT_GE(TheTinModel().BoundaryCount(), 3);
  }
  values.answers.push_back(std::u16string(u"1"));
  Run(261);
  ASSERT_EQ(gx::tinops::RememberedDelta(), 1.0);
  TheTinModel().AddPointXYZ(100.5, 100, 0);
  values.answers.push_back(std::u16string(u"x2"));
  EXPECT_FALSE(Run(261));
  EXPECT_EQ(gx::tinops::RememberedDelta(), 0.0);
  EXPECT_EQ(LastBox(), u"No duplicate points") << "0.5 apart is more than a delta of 0";
}

TEST_F(TinOneShotTest, ZoomToAFlatZeroSurfaceUsesTheStoredLimits) {
  Show();
  TheTinModel().AddPointXYZ(0, 0, 0);
  TheTinModel().extents[0] = TheTinModel().extents[1] = TheTinModel().extents[3] = TheTinModel().extents[4] = 0;
  win->SetLimits({0, 0, 40, 30});
  Run(265);
  const GxExtents v = win->VisibleRect();
  EXPECT_NEAR(v.Width(), 40, 1e-6);
  EXPECT_NEAR(v.Height(), 30, 1e-6);
}

TEST_F(TinOneShotTest, IsolinesBecomeLabelledPolylinesInOneUndoStep) {
  Show();
  CTinModel& m = TheTinModel();
  m.AddPointXYZ(0, 0, 0);
  m.AddIsoline({{0, 0}, {50, 0}, {100, 0}}, false, 105, 0);
  m.AddIsoline({{0, 20}, {50, 20}, {100, 20}}, false, 110, 1);
  const std::size_t groups = drawing.Undo().GroupCount();
  static std::vector<GxDbEntity*> added;
  static std::vector<std::pair<GxDbEntity*, int>> changed;
  added.clear();
  changed.clear();
  GetEventRec(gx::kEvEntAdded)->proc = [](GxEvent* e) { added.push_back(e->entity); };
  GetEventRec(gx::kEvEntProp)->proc = [](GxEvent* e) {
    changed.emplace_back(e->entity, e->ints[0]);
  };
  EXPECT_TRUE(Run(274));
  GetEventRec(gx::kEvEntAdded)->proc = nullptr;
  GetEventRec(gx::kEvEntProp)->proc = nullptr;
  std::vector<GxDbPolyline*> lines;
  std::vector<GxDbText*> labels;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (auto* p = dynamic_cast<GxDbPolyline*>(e)) lines.push_back(p);
    if (auto* t = dynamic_cast<GxDbText*>(e)) labels.push_back(t);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->z, 105);
  EXPECT_EQ(lines[1]->z, 110);
  EXPECT_NE(lines[0]->color, lines[1]->color) << "bold and ordinary isolines differ";
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0]->Text(), u" 105.0 ");
  // Only the labels are announced as added; the colours arrive as changes.
  EXPECT_EQ(added, std::vector<GxDbEntity*>(labels.begin(), labels.end()));
  for (GxDbEntity* e : std::vector<GxDbEntity*>{lines[0], lines[1], labels[0]})
    EXPECT_NE(std::find(changed.begin(), changed.end(), std::make_pair(e, 5003)), changed.end());
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  win->ExecCommand(304, 0);
  int shown = 0;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) shown += e->IsErased() ? 0 : 1;
  EXPECT_EQ(shown, 0) << "undo takes every converted entity";
}

TEST_F(TinOneShotTest, ADialogNameLoadsPointsThroughTheFileDialog) {
  Show();
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  files.answers.push_back(std::nullopt);
  gx::SetErrorCode(0);
  EXPECT_EQ(gx::tinops::LoadPointsFile(*win, u"<Dialog>"), 0);
  EXPECT_EQ(gx::ErrorCode(), gx::kErrCancelled);
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].filter, u"Points file  (*.txt)|*.txt|");
  EXPECT_EQ(gx::tinops::LoadPointsFile(*win, u"/nonexistent/points.txt"), 0);
  EXPECT_EQ(LastBox(), u"Can not read points from the file");
  SetFileDialogService(nullptr);
}

TEST_F(TinOneShotTest, TheSurfaceMenuRunsTheWindowOperations) {
  Show();
  Grid();
  values.answers.push_back(std::u16string(u"0"));
  ASSERT_TRUE(Run(268));
  ASSERT_NE(TinMenuOps().run, nullptr);
  boxes.asked.clear();
  TinMenuOps().run(*win, 32180);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text.substr(0, 25), u"Triangulation is complete") << "reported as from 269";
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  files.answers.push_back(std::nullopt);
  gx::SetErrorCode(0);
  EXPECT_FALSE(TinMenuOps().run(*win, 32184));
  EXPECT_EQ(files.asked.size(), 1u) << "saving through the boundary asks for the file";
  EXPECT_EQ(gx::ErrorCode(), gx::kErrCancelled);
  SetFileDialogService(nullptr);
}

TEST(TinFillNumbers, FillsNumberFieldsInTurnAndLeavesTheRest) {
  using gx::tinops::FillNumbers;
  EXPECT_EQ(FillNumbers(u"Points: %d", {12}), u"Points: 12");
  EXPECT_EQ(FillNumbers(u"Elapsed time: %d min  %02.2f sec", {1, 2.5}), u"Elapsed time: 1 min  2.50 sec");
  EXPECT_EQ(FillNumbers(u"Elapsed time: %d min  %02d sec", {0, 7}), u"Elapsed time: 0 min  07 sec");
  EXPECT_EQ(FillNumbers(u"Z value: %.3f", {1.23456}), u"Z value: 1.235");
  EXPECT_EQ(FillNumbers(u"%s and %n stay %d", {3}), u"%s and %n stay 3");
  EXPECT_EQ(FillNumbers(u"%d %d", {1}), u"1 %d");
}

// ---- block references ---------------------------------------------------------------------

class FindRefsTest : public TinOneShotTest {
 protected:
  void SetUp() override {
    TinOneShotTest::SetUp();
    RegisterBlockRefEntity();
  }
};

TEST_F(FindRefsTest, FindsEveryReferenceOfTheNamedBlockIgnoringCase) {
  Show();
  GxDbBlock* plate = drawing.Blocks().AddNamed(u"Plate");
  GxDbBlock* unused = drawing.Blocks().AddNamed(u"UNUSED");
  auto* l = static_cast<GxDbLine*>(plate->AppendEntity(GxDbLine::New(plate)));
  l->SetEndPoint({10, 5});
  l->UpdateExtents();
  GxDbBlockRef* a = MakeBlockRef(ms, plate, {10, 10}, 1, 1, 0);
  GxDbBlockRef* b = MakeBlockRef(ms, plate, {50, 10}, 1, 1, 0);
  ASSERT_TRUE(a && b);
  const struct {
    const char16_t* name;
    bool found;
  } cases[] = {{u"plate", true}, {u"UNUSED", false}, {u"nothing", false}};
  for (const auto& c : cases) {
    ms->UnselectAll();
    menu.answers.push_back(2);
    values.answers.push_back(std::u16string(c.name));
    EXPECT_EQ(Run(105), c.found) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    if (c.found) {
      EXPECT_EQ(LastBox(), u"2 entities have been found");
      EXPECT_EQ(boxes.asked.back().type & 0xF0, gx::kMbIconError);
      EXPECT_TRUE(ms->Selection().Contains(a));
      EXPECT_TRUE(ms->Selection().Contains(b));
    } else {
      EXPECT_EQ(LastBox(), u"Not Found");
      EXPECT_EQ(ms->Selection().count, 0);
    }
  }
  EXPECT_EQ(values.asked.back().maxLength, 15);
  (void)unused;
}

}  // namespace

// ---- drawing comparison ----------------------------------------------------------------------

namespace {

class CompareDrawingsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gx::ResetRememberedComparePixel();
    gx::SetDrawingDialogs(&files);
    folder = std::filesystem::path(::testing::TempDir()) / ("cmpd_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    gx::SetDrawingDialogs(nullptr);
    CommandTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  static void Line(GxDbBlock* b, CGePoint p, CGePoint q) {
    auto* l = static_cast<GxDbLine*>(b->AppendEntity(GxDbLine::New(b)));
    l->SetStart(p);
    l->SetEndPoint(q);
    l->UpdateExtents();
  }
  // The other drawing shares the line at y = 0 and has one at y = 5 of its own;
  // the shown one has its own at y = -5.
  std::u16string Prepare() {
    GxDrawing other;
    other.InitNew();
    Line(other.ModelSpace(), {0, 0}, {10, 0});
    Line(other.ModelSpace(), {0, 5}, {10, 5});
    const std::string path = (folder / "other.vxl").string();
    const std::u16string wide(path.begin(), path.end());
    EXPECT_TRUE(other.SaveFile(wide, nullptr, 0));
    Line(ms, {0, 0}, {10, 0});
    Line(ms, {0, -5}, {10, -5});
    const std::string shownPath = (folder / "shown.vxl").string();
    drawing.SetFileName(std::u16string(shownPath.begin(), shownPath.end()));
    return wide;
  }
  // The colours found within a pixel of the world point.
  static std::set<unsigned> ColoursNear(const CBriImage& image, CGePoint at) {
    std::set<unsigned> out;
    const auto col0 = static_cast<std::int64_t>(std::floor((at.x - image.originX) / image.pixelSize));
    const auto row0 = static_cast<std::int64_t>(std::floor((at.y - image.originY) / image.pixelSize));
    const int n = CBriImage::kTilePixels;
    for (std::int64_t row = row0 - 1; row <= row0 + 1; ++row)
      for (std::int64_t col = col0 - 1; col <= col0 + 1; ++col) {
        const CQvDib* tile = image.levels[0].tiles[(row / n) * image.levels[0].cols + col / n].get();
        if (!tile) continue;
        std::uint8_t r = 0, g = 0, b = 0;
        tile->GetPixel24(static_cast<int>(col % n), static_cast<int>(row % n), r, g, b);
        out.insert((unsigned{r} << 16) | (unsigned{g} << 8) | b);
      }
    return out;
  }
  gx::GxHeadlessDialogs files;
  std::filesystem::path folder;
};

TEST_F(CompareDrawingsTest, ModelSpaceComparisonColoursWhatEachDrawingHasAndSavesThePicture) {
  Show();
  const std::u16string other = Prepare();
  files.answers.push_back(other);
  values.answers.push_back(std::u16string(u"0.25"));
  win->ExecCommand(356, 0);
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_EQ(values.asked[0].title, u"Rasterization");
  EXPECT_EQ(values.asked[0].text, u"0.1");
  const CBriImage* image = gx::WindowComparisonImage(*win);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(win->ComparisonPicture() != nullptr, true);
  EXPECT_TRUE(ColoursNear(*image, {5, 0}).count(gx::kCompareBoth));
  EXPECT_TRUE(ColoursNear(*image, {5, 5}).count(gx::kCompareOnlyOther));
  EXPECT_TRUE(ColoursNear(*image, {5, -5}).count(gx::kCompareOnlyShown));
  EXPECT_EQ(ColoursNear(*image, {5, 2.5}), std::set<unsigned>{gx::kCompareNone});
  const std::filesystem::path result = folder / "(shown) vs (other) .bri";
  EXPECT_TRUE(std::filesystem::exists(result));
  const std::string shown = result.string();
  EXPECT_EQ(boxes.asked.back().text,
            u"The comparison result is written to the file\n" + std::u16string(shown.begin(), shown.end()));
  EXPECT_TRUE(win->Commands().Find(356)->oneShotResult);

  // The pixel size is offered again; a size of 0 or a cancelled file dialog ends it.
  files.answers.push_back(other);
  values.answers.push_back(std::u16string(u"0"));
  win->ExecCommand(356, 0);
  EXPECT_EQ(values.asked.back().text, u"0.25");
  EXPECT_FALSE(win->Commands().Find(356)->oneShotResult);
  EXPECT_EQ(gx::WindowComparisonImage(*win), image) << "a refused size keeps the last picture";
  const std::size_t asked = values.asked.size();
  files.answers.push_back(u"");
  win->ExecCommand(356, 0);
  EXPECT_EQ(values.asked.size(), asked);
}

TEST_F(CompareDrawingsTest, TimingModeReportsTheMillisecondsUnderItsOwnCaption) {
  Show();
  files.answers.push_back(Prepare());
  win->ExecCommand(356, 1);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().caption, u"GxWindow::CmpDrwToBRI");
  EXPECT_EQ(boxes.asked.back().text.substr(0, 10), u"It takes \n");
  EXPECT_TRUE(values.asked.empty());
  EXPECT_FALSE(win->Commands().Find(356)->oneShotResult);
}

TEST(CompareDrawings, TheResultIsNamedAfterBothFilesBesideTheShownOne) {
  EXPECT_EQ(gx::ComparisonFileName(u"/w/a/plate.vxl", u"/x/plate2.dxf"), u"/w/a/(plate) vs (plate2) .bri");
  EXPECT_EQ(gx::ComparisonFileName(u"", u"/x/plate2.dxf"), u"/x/() vs (plate2) .bri");
}

TEST(CompareDrawings, RefusesPicturesOverTheLimitAndEmptyDrawings) {
  GxDrawing a, b;
  a.InitNew();
  b.InitNew();
  EXPECT_EQ(gx::CompareToRaster(a.ModelSpace(), b.ModelSpace(), 1), nullptr);
  auto* l = static_cast<GxDbLine*>(a.ModelSpace()->AppendEntity(GxDbLine::New(a.ModelSpace())));
  l->SetEndPoint({1000, 1000});
  l->UpdateExtents();
  EXPECT_EQ(gx::CompareToRaster(a.ModelSpace(), b.ModelSpace(), 0.01, 1e6), nullptr);
  EXPECT_EQ(gx::CompareToRaster(a.ModelSpace(), b.ModelSpace(), std::nan("")), nullptr);
  EXPECT_NE(gx::CompareToRaster(a.ModelSpace(), b.ModelSpace(), 10), nullptr);
}

}  // namespace
