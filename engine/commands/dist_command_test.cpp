// DIST in the view: serial and separate lines and the prompt, the ortho snap, the
// menu's undo, break and the exit that keeps the lines for the next run.

#include "engine/commands/command_test_support.h"
#include "engine/commands/dist_command.h"

#include <QImage>
#include <QTimer>

#include <cmath>

namespace {

class DistCommandTest : public CommandTest {
 protected:
  // The prompt without the blank the window puts on each side.
  std::u16string Prompt() const {
    std::u16string p = win->CmdPrompt();
    while (!p.empty() && p.front() == u' ') p.erase(p.begin());
    while (!p.empty() && p.back() == u' ') p.pop_back();
    return p;
  }
  CCmd_DIST* Dist() const { return static_cast<CCmd_DIST*>(win->Commands().Find(CCmd_DIST::kId)); }
  void StartDist() {
    Type("DIST");
    Enter();
    ASSERT_EQ(win->RunningCommand(), Dist());
  }
};

TEST_F(DistCommandTest, SerialPointsReportTheLastSegmentAndTheTotal) {
  Show();
  StartDist();
  EXPECT_EQ(Prompt(), u"Distance");
  const struct {
    CGePoint p;
    const char16_t* prompt;
  } steps[] = {{{100, 100}, u"Distance"}, {{103, 104}, u"Distance = 5.0"}, {{103, 110}, u"Distance = 11.0 (6.0)"}};
  for (const auto& s : steps) {
    Click(s.p);
    EXPECT_EQ(Prompt(), s.prompt);
  }
  win->RunCommandLine(u"200,200");  // points cannot be typed
  EXPECT_EQ(Dist()->Lines().size(), 1u);
  EXPECT_EQ(Dist()->Lines()[0].size(), 3u);
  Escape();
  EXPECT_TRUE(Dist()->Lines().empty()) << "Escape clears the lines";
  EXPECT_EQ(EntityCount(), 0);
}

TEST_F(DistCommandTest, LinesAndMarksFollowTheWindowsMeasuringSettings) {
  Show();
  win->options.distLineColor = MakeRgb(0, 200, 0);
  win->options.distLabelColor = MakeRgb(200, 0, 200);
  StartDist();
  Click({100, 100});
  Click({300, 100});
  Move({200, 250});  // the cross-hair away from the line
  const auto colourAt = [&](const CGePoint& p, int dy) {
    QTest::qWait(20);  // the repaint the redraw asked for
    const QImage shot = view()->grab().toImage();
    const QPoint at = At(p);
    return shot.pixel(at.x(), at.y() + dy) & 0xFFFFFFu;
  };
  const QRgb green = qRgb(0, 200, 0) & 0xFFFFFFu;
  for (const auto& [width, inside] : {std::pair{5, true}, std::pair{1, false}}) {
    win->options.distLineWidth = width;
    win->Redraw();
    EXPECT_EQ(colourAt({150, 100}, 0), green) << width;
    EXPECT_EQ(colourAt({150, 100}, 2) == green, inside) << "a pen " << width << " wide";
  }
  EXPECT_EQ(colourAt({100, 100}, 0), qRgb(200, 0, 200) & 0xFFFFFFu) << "the vertex mark";
  Escape();
}

TEST_F(DistCommandTest, SeparateModeMakesTwoPointLines) {
  Show();
  StartDist();
  Click({100, 100});
  menu.answers.push_back(3);  // Separate (with a current line)
  RightClick({150, 150});
  EXPECT_EQ(Dist()->Mode(), CCmd_DIST::kSeparate);
  Click({110, 100});
  Click({150, 150});
  Click({150, 170});
  EXPECT_EQ(Dist()->Lines().size(), 2u);
  EXPECT_EQ(Prompt(), u"Distance = 30.0 (20.0)");
  menu.answers.push_back(2);  // back to serial for the next test run
  RightClick({200, 200});
  Escape();
}

TEST_F(DistCommandTest, OrthoSnapTakesTheNearerAxisThroughTheLastPoint) {
  Show();
  StartDist();
  menu.answers.push_back(4);
  RightClick({50, 50});
  ASSERT_TRUE(Dist()->OrthoSnap());
  Click({100, 100});
  Click({110, 103});
  Click({113, 110});
  ASSERT_EQ(Dist()->Lines()[0].size(), 3u);
  ExpectNear(Dist()->Lines()[0][1], {110, 100});
  ExpectNear(Dist()->Lines()[0][2], {110, 110});
  menu.answers.push_back(4);
  RightClick({50, 50});
  Escape();
}

TEST_F(DistCommandTest, UndoLineAndExitKeepingTheLinesForTheNextRun) {
  Show();
  StartDist();
  Click({100, 100});
  Click({130, 100});
  Click({130, 140});
  menu.answers.push_back(7);  // Undo Line: the last point goes, measuring goes on from the second
  RightClick({200, 200});
  EXPECT_EQ(Dist()->Lines()[0].size(), 2u);
  EXPECT_EQ(Prompt(), u"Distance = 30.0");
  Click({130, 120});
  EXPECT_EQ(Prompt(), u"Distance = 50.0 (20.0)");
  menu.answers.push_back(8);  // Break serial
  RightClick({200, 200});
  Click({200, 100});
  menu.answers.push_back(1);  // Exit not clear: the one-point line goes, the rest stays
  RightClick({200, 200});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Dist()->Lines().size(), 1u);
  StartDist();
  Click({200, 100});
  Click({200, 110});
  EXPECT_EQ(Prompt(), u"Distance = 60.0 (10.0)") << "the kept line counts";
  menu.answers.push_back(6);  // Exit clears
  RightClick({200, 200});
  EXPECT_TRUE(Dist()->Lines().empty());
}

// DIST started again while it measures (the host's button pressed once more)
// ends the first run and measures anew;
// the menu's Exit and Exit-and-clear then end it, and the first call returns too.
TEST_F(DistCommandTest, StartedAgainWhileRunningItStillEndsByItsMenu) {
  Show();
  GxWindow::SetNestedCommandLoops(true);
  for (int exitItem : {1, 6}) {
    SCOPED_TRACE(exitItem);
    int depthInside = 0;
    bool endedByMenu = false;
    // Should the menu fail to end it, Escape does, so that the test ends.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] { Escape(); });
    QTimer::singleShot(0, [&] {
      Click({100, 100});
      QTimer::singleShot(0, [&] {
        depthInside = win->CommandLoopDepth();
        Click({130, 100});
        menu.answers.push_back(exitItem);
        RightClick({200, 200});
      });
      rescue.start(5000);
      // The host's button for it (the program's ribbon), in the first run's loop.
      win->ExecCommand(CCmd_DIST::kId, 0);
      endedByMenu = rescue.isActive();
    });
    Type("DIST");
    Enter();
    rescue.stop();
    EXPECT_EQ(depthInside, 2);
    EXPECT_TRUE(endedByMenu);
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(win->CommandLoopDepth(), 0);
    EXPECT_EQ(Prompt(), u"");
  }
  GxWindow::SetNestedCommandLoops(false);
}

TEST(MeasureText, ThreeDecimalsTrimmedButOneZero) {
  EXPECT_EQ(MeasureText(5), u"5.0");
  EXPECT_EQ(MeasureText(1.23456), u"1.235");
  EXPECT_EQ(MeasureText(2.5), u"2.5");
}

}  // namespace

namespace {

// The numbers beside the cursor follow the drawing's unit settings.
TEST(CursorNumbers, LengthsAndAnglesFollowTheDrawingsPrecision) {
  GxDrawing d;
  d.InitNew();
  const struct {
    int precision;
    double value;
    const char16_t* text;
  } lengths[] = {{3, 1.5, u"1.5"},   {3, 2, u"2.0"},        {3, 1.23456, u"1.235"},
                 {0, -2.5, u"-3"},   {0, 2.5, u"3"},        {12, 1.0 / 3, u"0.33333333"}};
  for (const auto& c : lengths) {
    d.linearPrec = c.precision;
    EXPECT_EQ(d.FormatLength(c.value), c.text) << c.precision << " " << c.value;
  }
  d.angleUnit = kAngleDms;
  d.anglePrec = 4;
  const std::u16string zero = std::u16string(u"0") + d.degreeChar + u"00" + d.minuteChar + u"00" + d.secondChar;
  EXPECT_EQ(d.FormatAngle(359.9999 * M_PI / 180), zero) << "the carries wrap at 360";
}

}  // namespace
