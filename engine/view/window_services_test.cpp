/*
 * Drives GxWindow through message boxes, ending commands, the command list, strip layout, the
 * background picture, cursor shapes, paper and polar alignment, and checks the state that is left
 * behind. The WindowServicesTest fixture installs a scripted message box service that records each
 * request and answers at once, so those tests need no user; one test removes it to reach the real
 * Qt box. Caption, message box service and registered command classes live outside any single
 * window, so they are put in place before the calls that read them and the service and classes are
 * cleared afterwards. Tests with a host widget check real Qt geometry and ownership, while the
 * others use a window without a host.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <set>

#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/view/message_box.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

// Gives each test a reset engine context, a known caption and its own scripted boxes. The service
// is handed over by address, so TearDown has to uninstall it before `boxes` dies with the fixture.
// Passing null brings the Qt box back.
class WindowServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ResetEngineContext();
    SetMessageBoxService(&boxes);
    SetEngineCaption(u"Vextral64");
  }
  void TearDown() override { SetMessageBoxService(nullptr); }
  GxScriptedMessageBoxes boxes;
};

TEST_F(WindowServicesTest, MessageBoxUsesTheEngineCaptionAndGivesTheFocusBack) {
  QWidget host;
  host.resize(300, 200);
  auto* edit = new QLineEdit(&host);
  edit->setGeometry(0, 0, 50, 20);
  GxWindow win(&host, 60, 0, 240, 200, 0);
  host.show();
  // The focus check at the end depends on an active window, so the host must be on screen before
  // it is activated and the edit field focused.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  host.activateWindow();
  edit->setFocus();
  SetEngineCaption(u"A caption longer than thirty-one characters in all");
  boxes.answers = {gx::kIdNo};
  EXPECT_EQ(win.MsgBox(u"Really?", gx::kMbYesNo | gx::kMbIconQuestion), gx::kIdNo);
  ASSERT_EQ(boxes.asked.size(), 1u);
  // The box gets the caption cut to 31 characters, which ends this one in the middle of
  // "thirty-one".
  EXPECT_EQ(boxes.asked[0].caption, u"A caption longer than thirty-on");
  EXPECT_EQ(boxes.asked[0].type, unsigned{gx::kMbYesNo | gx::kMbIconQuestion});
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

// With no scripted answers left, the service falls back to the first button of the box's type. The
// icon bits added to each type must not disturb that choice.
TEST_F(WindowServicesTest, UnscriptedBoxesAnswerWithTheirFirstButton) {
  const struct {
    unsigned type;
    int answer;
  } cases[] = {{gx::kMbOk, gx::kIdOk},           {gx::kMbOkCancel, gx::kIdOk},   {gx::kMbYesNo, gx::kIdYes},
               {gx::kMbYesNoCancel, gx::kIdYes}, {gx::kMbRetryCancel, gx::kIdRetry},
               {gx::kMbAbortRetryIgnore, gx::kIdAbort}};
  GxWindow win;
  for (const auto& c : cases) EXPECT_EQ(win.MsgBox(u"t", c.type | gx::kMbIconWarning), c.answer) << c.type;
}

TEST_F(WindowServicesTest, QtBoxAnswersWithTheButtonPressed) {
  SetMessageBoxService(nullptr);
  GxWindow win;
  int answer = 0;
  // MsgBox does not return until the box is answered, so the click is queued beforehand and runs
  // inside the box's own event loop. Clicking No rather than the first button shows that the
  // answer really comes from the press.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Vextral64"));
        box->button(QMessageBox::No)->click();
      }
    }
  });
  answer = win.MsgBox(u"Block basepoint was changed.", gx::kMbYesNo | gx::kMbIconQuestion);
  EXPECT_EQ(answer, gx::kIdNo);
}

TEST_F(WindowServicesTest, AboutBoxNamesCaptionVersionBuildAndModule) {
  SetVersionText(u"1.2.3.4567890123456");
  GxWindow win;
  win.ShowAbout();
  ASSERT_EQ(boxes.asked.size(), 1u);
  const std::u16string& t = boxes.asked[0].text;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // stops before the build date, which changes. The 19-character version set above appears cut to
  // 15 characters.
  EXPECT_EQ(t.rfind(u"Vextral64 (x64)  ver. 1.2.3.456789012\n Compiled at ", 0), 0u);
  const std::size_t path = t.find(u"\n Path: ");
  ASSERT_NE(path, std::u16string::npos);
  // The marker "\n Path: " is 8 characters long, so a longer text means that something follows it.
  EXPECT_GT(t.size(), path + 8);  // the module path is there
  EXPECT_EQ(boxes.asked[0].caption, u"Vextral64");
}

// Records how it was finished and then cancels itself again from inside Finish, which is the
// re-entry that the `finishing` flag has to stop. Without that guard the two calls would recurse
// without end.
class RecordingCommand : public GxViewCommand {
 public:
  RecordingCommand(int id, GxWindow* w) : GxViewCommand(id, u"REC", u"", w) {}
  void Finish(int value, int) override {
    ++finishes;
    lastValue = value;
    // The flag is sampled during the call, because the window has lowered it again by the time a
    // test can look.
    sawFinishing = finishing;
    // Ending the command from its own end step must not run it again.
    Owner()->CancelCommand(value);
  }
  int finishes = 0;
  // Starts at -1 so that a recorded 0 can be told from no call at all.
  int lastValue = -1;
  bool sawFinishing = false;
};

TEST_F(WindowServicesTest, CancelFinishesTheRunningCommandOnceAndClearsItsTexts) {
  GxWindow win;
  auto cmd = std::make_unique<RecordingCommand>(9001, &win);
  // The list takes ownership with the move below, so the raw pointer is kept for the checks and
  // stays usable while win lives.
  RecordingCommand* rec = cmd.get();
  ASSERT_TRUE(win.Commands().Add(std::move(cmd)));
  // The command has to be in the list first, or SetRunningCommand would refuse it.
  ASSERT_TRUE(win.SetRunningCommand(rec));
  win.SetCmdPrompt(u"Pick a point");
  win.SetCursorText(u"here");
  win.SetGripPicked(true);
  win.SetPrintPreview(true);
  win.CancelCommand(0);
  // Finish cancelled again from inside, yet the count stays at one.
  EXPECT_EQ(rec->finishes, 1);
  EXPECT_EQ(rec->lastValue, 0);
  EXPECT_TRUE(rec->sawFinishing);
  EXPECT_FALSE(rec->finishing);
  EXPECT_EQ(win.RunningCommand(), nullptr);
  EXPECT_TRUE(win.CmdPrompt().empty());
  EXPECT_TRUE(win.CursorText().empty());
  EXPECT_FALSE(win.GripPicked());
  EXPECT_FALSE(win.PrintPreview());
  EXPECT_EQ(win.SelectionAllowed(), 0);
  EXPECT_EQ(win.SelectionState(), 0);
  // With no running command this call only resets the interaction and permits selection again, so
  // the state follows the argument to 1.
  win.CancelCommand(1);
  EXPECT_EQ(rec->finishes, 1);  // nothing runs any more
  EXPECT_EQ(win.SelectionState(), 1);
}

// The first stop leaves the command running but drops the selection state from 2 back to the
// allowed value, 1 in a new window. The second stop asks for the finish, and the command's own
// nested cancel must not raise the count beyond one.
TEST_F(WindowServicesTest, StopInteractionFinishesOnlyWhenAsked) {
  GxWindow win;
  auto cmd = std::make_unique<RecordingCommand>(9002, &win);
  RecordingCommand* rec = cmd.get();
  win.Commands().Add(std::move(cmd));
  win.SetRunningCommand(rec);
  win.SetSelectionState(2);
  win.StopInteraction(false, false);
  EXPECT_EQ(rec->finishes, 0);
  EXPECT_EQ(win.RunningCommand(), rec);
  EXPECT_EQ(win.SelectionState(), 1);
  win.StopInteraction(false, true);
  EXPECT_EQ(rec->finishes, 1);
  EXPECT_EQ(win.RunningCommand(), nullptr);
}

// The stray command names the right window but was not added to its list, so the lookup by id does
// not return it and the running command stays null.
TEST_F(WindowServicesTest, OnlyListedCommandsCanRun) {
  GxWindow win;
  RecordingCommand stray(9003, &win);
  EXPECT_FALSE(win.SetRunningCommand(&stray));
  EXPECT_EQ(win.RunningCommand(), nullptr);
}

TEST_F(WindowServicesTest, CommandListHoldsTheOneShotCommandsInOrderWithoutDuplicates) {
  GxWindow win;
  const GxCommandList& list = win.Commands();
  // The command table's order; the mesh one-shot, whose place is among the
  // interactive commands, comes last in a window that has none.
  const int order[] = {101, 103, 102, 104, 105, 1011, 1012, 1015, 1016, 422, 425, 423, 424, 426, 427, 428, 117,
                       501, 503, 505, 507, 511, 512, 513, 515, 516, 517, 331, 301, 302, 351, 304, 305, 319,
                       106, 522, 523, 234, 244, 236, 118, 119, 120, 239, 136, 429, 430, 251, 262, 252, 253,
                       254, 255, 256, 258, 261, 265, 268, 269, 270, 271, 272, 273, 274, 277, 278, 279, 141,
                       113, 142, 341, 342, 345, 348, 349, 350, 354, 355, 356, 204};
  // This has to be an assertion that stops the test, since the loop below indexes the list with
  // positions taken from the table.
  ASSERT_EQ(list.Size(), std::size(order));
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(list.At(i)->Id(), order[i]) << i;
  std::set<int> ids;
  for (std::size_t i = 0; i < list.Size(); ++i) {
    // insert reports false for a value already in the set, so a repeated id fails here and is
    // printed.
    EXPECT_TRUE(ids.insert(list.At(i)->Id()).second) << list.At(i)->Id();
    EXPECT_TRUE(list.At(i)->IsOneShot());
  }
  // These two lookups use lower and mixed case on purpose, to show that keywords are matched
  // without regard to case.
  EXPECT_EQ(list.FindKeyword(u"layer")->Id(), 501);
  EXPECT_EQ(list.FindKeyword(u"PgNext")->Id(), 423);
  EXPECT_EQ(list.Find(104)->TitleKey(), u"CMD_SELOPTS");
  EXPECT_EQ(list.Find(1011)->Keyword(), u"");
  // Some commands have an empty keyword, 1011 for one, so searching for an empty string must
  // return null and not the first of them.
  EXPECT_EQ(list.FindKeyword(u""), nullptr);
  EXPECT_EQ(list.FindKeyword(u"NOSUCH"), nullptr);
}

// Two factories for the registration test: this one uses an id the table does not contain.
std::unique_ptr<GxViewCommand> MakeDist(GxWindow* w) { return std::make_unique<GxViewCommand>(1, u"DIST", u"", w); }
// Reuses id 101, which the table's one-shots already hold, so the resulting command has to be
// dropped.
std::unique_ptr<GxViewCommand> MakeClash(GxWindow* w) { return std::make_unique<GxViewCommand>(101, u"X", u"", w); }

TEST_F(WindowServicesTest, RegisteredCommandClassesFollowAndAClashingIdIsDropped) {
  RegisterCommandClass(&MakeDist);
  RegisterCommandClass(&MakeClash);
  RegisterCommandClass(&MakeDist);  // once only
  GxWindow win;
  // The window has built its list in the constructor, so the classes can be cleared at once;
  // otherwise windows made by later tests would contain them as well.
  ClearCommandClasses();
  const GxCommandList& list = win.Commands();
  // The class follows the table's one-shots; the mesh one-shot, placed after a
  // construction-line command this window lacks, comes last.
  ASSERT_GE(list.Size(), 3u);
  // Counting from the end also proves that the double registration had no effect: with two DIST
  // entries, id 1 would stand here in place of 356.
  EXPECT_EQ(list.At(list.Size() - 3)->Id(), 356);
  EXPECT_EQ(list.At(list.Size() - 2)->Id(), 1);
  EXPECT_FALSE(list.At(list.Size() - 2)->IsOneShot());
  EXPECT_EQ(list.At(list.Size() - 1)->Id(), 204);
  EXPECT_EQ(list.FindKeyword(u"GRID")->Id(), 101);
  EXPECT_EQ(list.FindKeyword(u"X"), nullptr);  // the class with a registered one-shot id was not added
}

// The rectangle starts at (10, 20) and measures 400 by 300, so its far corner is (410, 320).
// Rulers take 19 pixels at the left and top, giving (29, 39). Tabs alone take 5 pixels at the
// left, top and right and 28 at the bottom, giving (15, 25) to (405, 292). With both, the wider
// ruler strips decide the left and top.
TEST(WindowLayoutTest, StripsAndViewFillTheRectangle) {
  struct Case {
    bool tabs, rulers;
    GxPixelRect view;
    bool left, top, right;
  };
  const Case cases[] = {
      {false, false, {10, 20, 410, 320}, false, false, false},
      {false, true, {29, 39, 410, 320}, true, true, false},
      {true, false, {15, 25, 405, 292}, true, true, true},
      {true, true, {29, 39, 405, 292}, true, true, true},
  };
  for (const Case& c : cases) {
    const GxWindowLayout l = ComputeWindowLayout(10, 20, 400, 300, c.tabs, c.rulers);
    EXPECT_EQ(l.view, c.view) << c.tabs << c.rulers;
    EXPECT_EQ(l.hasLeft, c.left);
    EXPECT_EQ(l.hasTop, c.top);
    EXPECT_EQ(l.hasRight, c.right);
    EXPECT_EQ(l.hasTabs, c.tabs);
    // Each strip that exists must touch the view edge exactly, leaving neither a gap nor an
    // overlap.
    if (c.left) {
      EXPECT_EQ(l.left.right, l.view.left);
    }
    if (c.top) {
      EXPECT_EQ(l.top.bottom, l.view.top);
    }
    if (c.right) {
      EXPECT_EQ(l.right.right - l.right.left, 5);
      EXPECT_EQ(l.right.left, l.view.right);
    }
    if (c.tabs) {
      EXPECT_EQ(l.tabs, (GxPixelRect{10, 292, 410, 320}));
    }
  }
}

TEST_F(WindowServicesTest, RulerAndTabWindowsCreateTheirNamedStrips) {
  QWidget host;
  host.resize(400, 300);
  {
    // This window lives in an inner scope so that it is destroyed before its host; the search
    // after the scope then shows that the window removed its own strips.
    GxWindow win(&host, 0, 0, 400, 300, GxWindow::kRulers);
    auto* view = static_cast<QWidget*>(win.View());
    // The ruler strips take 19 pixels on two sides: 400 - 19 = 381 wide and 300 - 19 = 281 high.
    EXPECT_EQ(view->geometry(), QRect(19, 19, 381, 281));
    ASSERT_NE(win.FrameStrip(0), nullptr);
    EXPECT_EQ(static_cast<QWidget*>(win.FrameStrip(0))->objectName(), QStringLiteral("BaseWndFrameL"));
    EXPECT_EQ(static_cast<QWidget*>(win.FrameStrip(1))->geometry(), QRect(19, 0, 381, 19));
    EXPECT_EQ(win.FrameStrip(2), nullptr);
    EXPECT_EQ(win.TabStrip(), nullptr);
  }
  EXPECT_TRUE(host.findChildren<QWidget*>(QStringLiteral("BaseWndFrameL")).isEmpty());  // the window took them along
  GxWindow tabs(&host, 0, 0, 400, 300, GxWindow::kTabs);
  ASSERT_NE(tabs.TabStrip(), nullptr);
  EXPECT_EQ(static_cast<QWidget*>(tabs.TabStrip())->geometry(), QRect(0, 272, 400, 28));
  EXPECT_EQ(static_cast<QWidget*>(tabs.FrameStrip(2))->objectName(), QStringLiteral("BaseWndFrameR"));
  tabs.Resize(0, 0, 200, 200);
  // Resizing lays the strips out again: 200 - 5 - 5 = 190 wide and 200 - 5 - 28 = 167 high.
  EXPECT_EQ(static_cast<QWidget*>(tabs.View())->geometry(), QRect(5, 5, 190, 167));
  EXPECT_EQ(tabs.PixelWidth(), 190u);
}

// Loading and showing are separate switches, and the picture counts as present only when both are
// on. The file is written here first, so the test needs no stored picture.
TEST_F(WindowServicesTest, BackgroundPictureReplacesTheBackgroundFillOnlyWhileShownAndLoaded) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "view2_bg_test.png";
  QImage img(4, 2, QImage::Format_ARGB32);
  img.fill(QColor(10, 20, 30));
  ASSERT_TRUE(img.save(QString::fromStdString(file.string())));
  GxWindow win;
  const std::u16string path = file.u16string();
  ASSERT_TRUE(win.LoadBackgroundImage(path));
  EXPECT_EQ(win.GetBackgroundFile(), path);
  EXPECT_FALSE(win.HasBackgroundImage());  // loaded, not switched on
  win.ShowBackgroundImage(true);
  EXPECT_TRUE(win.HasBackgroundImage());
  GxRecordingPaintDevice dc(100, 80);
  win.Paint(dc);
  const auto images = dc.Of(GxRecordingPaintDevice::Op::kImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->rect, (GxPixelRect{0, 0, 100, 80}));
  // The picture takes the place of the full background fill, so there is either no fill at all or
  // the first one covers something other than the whole device.
  EXPECT_TRUE(dc.Of(GxRecordingPaintDevice::Op::kFillRect).empty() ||
              dc.Of(GxRecordingPaintDevice::Op::kFillRect)[0]->rect != (GxPixelRect{0, 0, 100, 80}));

  // A failed load must forget the previous picture and its name, so switching the display on
  // afterwards shows nothing.
  EXPECT_FALSE(win.LoadBackgroundImage(u"/no/such/picture.png"));
  EXPECT_EQ(win.GetBackgroundFile(), u"");
  EXPECT_FALSE(win.HasBackgroundImage());
  win.ShowBackgroundImage(true);
  EXPECT_FALSE(win.HasBackgroundImage());  // nothing loaded
  std::filesystem::remove(file);
}

}  // namespace

namespace {

// Panning wins over the other two settings. Otherwise a shape appears only with the system cursor
// switched on, and shape 0 stays blank even then.
TEST(WindowCursorTest, PanCursorWhilePanningElseTheShapeOnlyWithTheSystemCursor) {
  TestApp();
  QWidget host;
  GxWindow win(&host, 0, 0, 200, 200, 0);
  auto* view = static_cast<QWidget*>(win.View());
  struct Case {
    bool system, panning;
    std::int64_t shape;
    Qt::CursorShape shown;
  };
  const Case cases[] = {
      {false, false, 3, Qt::BlankCursor},        {true, false, 3, Qt::PointingHandCursor},
      {true, true, 3, Qt::ClosedHandCursor},     {false, true, 1, Qt::ClosedHandCursor},
      {true, false, 0, Qt::BlankCursor},         {true, false, 6, Qt::WaitCursor},
  };
  for (const Case& c : cases) {
    // Both flags are set before SetCursorShape, because the cursor is read straight after that
    // call.
    win.showSystemCursor = c.system;
    win.panning = c.panning;
    ASSERT_TRUE(win.SetCursorShape(c.shape));
    EXPECT_EQ(view->cursor().shape(), c.shown) << c.system << c.panning << c.shape;
  }
}

TEST(WindowPaperTest, PaperByIdSizeAndUnits) {
  GxWindow win;
  EXPECT_TRUE(win.SetPaperById(5, true));
  EXPECT_EQ(win.WindowPaper().id, 5);
  EXPECT_EQ(win.WindowPaper().orientation, 1);
  // Width stays at the upright 210 although landscape was asked for: the turn is held only in the
  // orientation field.
  EXPECT_DOUBLE_EQ(win.WindowPaper().width, 210.0);
  EXPECT_FALSE(win.SetPaperById(100, false));  // custom: size kept
  EXPECT_TRUE(win.PaperCustom());
  EXPECT_EQ(win.WindowPaper().id, 5);
  // Unknown ids are refused without side effects, so the custom mark set by id 100 is still there
  // afterwards.
  for (int bad : {0, -3, 99999}) EXPECT_FALSE(win.SetPaperById(bad, false)) << bad;
  EXPECT_TRUE(win.PaperCustom());
  EXPECT_TRUE(win.SetPaperById(1, false));
  EXPECT_FALSE(win.PaperCustom());
  EXPECT_DOUBLE_EQ(win.WindowPaper().height, 1188.0);
  // A size given as 297 by 210 is recognised as paper 5 turned sideways, so both the id and the
  // orientation come back.
  EXPECT_TRUE(win.SetPaperSize(297, 210));
  EXPECT_EQ(win.WindowPaper().id, 5);
  EXPECT_EQ(win.WindowPaper().orientation, 1);
  EXPECT_FALSE(win.SetPaperSize(0.5, 100));
  win.SetPaperPos({10, 20});
  EXPECT_EQ(win.PaperPos().y, 20);
  EXPECT_EQ(win.PaperUnits(), 0);
  win.EnablePaper(true);
  EXPECT_TRUE(win.PaperEnabled());
  // Switching the paper on also sets the units, which were 0 until then, to 4.
  EXPECT_EQ(win.PaperUnits(), 4);
}

}  // namespace

namespace {

// Showing a paper block carries its page into the window: the paper is switched on and the limits
// become the paper rectangle. Going back to model space has to undo both.
TEST(WindowPaperTest, ShownLayoutBringsItsPaperAndModelSpaceSwitchesItOff) {
  ResetEngineContext();
  GxDrawing drawing;
  drawing.InitNew();
  GxDbBlock* sheet = drawing.Blocks().AddPaperBlock(u"A3 sheet");
  ASSERT_NE(sheet, nullptr);
  GxPaperSize a3;
  ASSERT_TRUE(a3.Set(420, 297));
  sheet->page.SetPaper(a3);
  sheet->page.hasPaper = 1;
  GxWindow win;
  win.SetBlock(sheet, false);
  EXPECT_TRUE(win.PaperEnabled());
  // The page was set as 420 by 297, but the long side is reported as the height, since the
  // sideways position is kept apart from the size.
  EXPECT_DOUBLE_EQ(win.WindowPaper().height, 420.0);
  EXPECT_EQ(win.Limits(), sheet->page.GetPaperRect());
  win.SetBlock(drawing.ModelSpace(), false);
  EXPECT_FALSE(win.PaperEnabled());
  EXPECT_TRUE(win.Limits().IsEmpty());
}

}  // namespace

namespace {

// Deleting the host destroys the view and the strips as its Qt children while win still exists.
// The window must then report them as gone instead of keeping dead pointers, and its own
// destructor runs later with no children left.
TEST(WindowStripsTest, HostDeletedFirstLeavesTheWindowWithoutChildren) {
  TestApp();
  auto* host = new QWidget;
  GxWindow win(host, 0, 0, 300, 200, GxWindow::kTabs | GxWindow::kRulers);
  ASSERT_NE(win.FrameStrip(2), nullptr);
  delete host;
  EXPECT_EQ(win.FrameStrip(0), nullptr);
  EXPECT_EQ(win.FrameStrip(2), nullptr);
  EXPECT_EQ(win.TabStrip(), nullptr);
  EXPECT_FALSE(win.HasView());
  // Both calls must cope with a missing view.
  win.Resize(0, 0, 100, 100);  // nothing to lay out
  win.Redraw();
}

}  // namespace

namespace {

TEST(WindowPolarAlignTest, ZeroesTheCoordinateAlongAHorizontalOrVerticalTrackingLine) {
  struct Case {
    bool on, valid;
    CGePoint a, b;
    bool aligned;
    double first, second;
  };
  const Case cases[] = {
      {true, true, {0, 5}, {40, 5.0009}, true, 0.0, 7.5},        // horizontal within the tolerance
      {true, true, {3, 0}, {3.0009, -20}, true, 7.5, 0.0},       // vertical
      {true, true, {2, 2}, {2.0005, 2.0005}, true, 0.0, 7.5},    // both: the horizontal test wins
      {true, true, {0, 0}, {10, 0.0011}, false, 7.5, 7.5},       // just outside: neither
      {true, true, {0, 0}, {10, 10}, false, 7.5, 7.5},           // slanted
      {false, true, {0, 5}, {40, 5}, false, 7.5, 7.5},           // tracking off
      {true, false, {0, 5}, {40, 5}, false, 7.5, 7.5},           // no tracking points
  };
  // One window serves all the cases, so each pass overwrites the switches and both track points
  // before testing.
  GxWindow win;
  for (const Case& c : cases) {
    win.polarPrm->on = c.on;
    win.polarPrm->trackValid = c.valid;
    win.polarPrm->trackPoints[0] = c.a;
    win.polarPrm->trackPoints[1] = c.b;
    // The start values differ from every expected result, which proves that both outputs are
    // written even when the test returns false.
    double first = -1.0;
    double second = -1.0;
    EXPECT_EQ(win.PolarAlignTest(7.5, first, second), c.aligned) << c.b.x << "," << c.b.y;
    EXPECT_DOUBLE_EQ(first, c.first) << c.b.x << "," << c.b.y;
    EXPECT_DOUBLE_EQ(second, c.second) << c.b.x << "," << c.b.y;
  }
}

}  // namespace
