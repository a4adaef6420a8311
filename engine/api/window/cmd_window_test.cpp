#include "engine/api/window/cmd_window.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include "engine/api/window/window_test_support.h"
#include "engine/view/command_pane.h"

namespace {

using gx::test::WindowApiTest;

GxCmdWindow* CmdWindow(GXHANDLE cmdwin) { return static_cast<GxCmdWindow*>(gx::ResolveAnyHandle(cmdwin)); }
GxCommandPane& PaneOf(GXHANDLE cmdwin) { return *CmdWindow(cmdwin)->pane; }

QWidget* Child(QWidget* host, const char* name) { return host->findChild<QWidget*>(name); }

TEST_F(WindowApiTest, CommandWindowLaysOutHistoryAboveTheLine) {
  GXHANDLE cmdwin = gxCreateCmdwin(host.get(), 0, 200, 400, 100);
  ASSERT_NE(cmdwin, nullptr);
  const int lh = CmdWindow(cmdwin)->lineHeight;
  EXPECT_GT(lh, 3);
  QWidget* frame = Child(host.get(), "WClassCmdFrame");
  QWidget* line = Child(host.get(), "WClassCmdLine");
  QWidget* history = Child(host.get(), "CmdHistory");
  ASSERT_TRUE(frame && line && history);
  EXPECT_EQ(frame->geometry(), QRect(0, 200, 400, 100));
  EXPECT_EQ(history->geometry(), QRect(0, 0, 400, 100 - lh));
  EXPECT_EQ(line->geometry(), QRect(0, 100 - lh, 400, lh));
  EXPECT_EQ(PaneOf(cmdwin).Prompt(), u"Command:");

  ASSERT_EQ(gxCmdwinResize(cmdwin, 10, 150, 300, 60), 1);
  EXPECT_EQ(frame->geometry(), QRect(10, 150, 300, 60));
  EXPECT_EQ(line->geometry(), QRect(0, 60 - lh, 300, lh));

  // The line shows the prompt in black on white.
  const QImage picture = line->grab().toImage();
  bool dark = false;
  for (int x = 0; x < picture.width() && !dark; ++x)
    for (int y = 0; y < picture.height() && !dark; ++y) dark = qGray(picture.pixel(x, y)) < 100;
  EXPECT_TRUE(dark);
}

TEST_F(WindowApiTest, CommandWindowTakesWhatTheViewWindowPushes) {
  GXHANDLE cmdwin = gxCreateCmdwin(host.get(), 0, 200, 400, 100);
  ASSERT_EQ(gxWndSetCmdwin(window, cmdwin), 1);
  GxCommandPane& pane = PaneOf(cmdwin);
  EXPECT_EQ(W().CommandPane(), &pane);

  W().CmdwinPrint(u"UNKNOWN");  // the current line goes to the history, a new prompt follows
  EXPECT_NE(pane.History().find(u"Command:"), std::u16string::npos);
  auto* history = static_cast<QPlainTextEdit*>(Child(host.get(), "CmdHistory"));
  EXPECT_EQ(history->toPlainText(), QString::fromStdU16String(pane.History()));

  // A running command's prompt and typed text give way to "Command:".
  pane.SetPrompt(std::u16string(300, u'p'));
  EXPECT_EQ(pane.Prompt().size(), 250u);
  pane.SetInput(u"10,20");
  EXPECT_EQ(pane.CurrentLine(), std::u16string(250, u'p') + u" 10,2");  // cut to 255
  ASSERT_EQ(gxCmdwinUpdate(cmdwin), 1);
  EXPECT_EQ(pane.Prompt(), u"Command:");
  EXPECT_EQ(pane.Input(), u"");

  ASSERT_EQ(gxWndSetCmdwin(window, nullptr), 1);
  EXPECT_EQ(W().CommandPane(), nullptr);
}

TEST_F(WindowApiTest, HiddenCommandWindowMovesNothing) {
  GXHANDLE cmdwin = gxCreateCmdwin(host.get(), 0, 200, 400, 100);
  QWidget* frame = Child(host.get(), "WClassCmdFrame");
  EXPECT_EQ(gxPropGetBool(cmdwin, 11001), 1);
  ASSERT_EQ(gxPropPutBool(cmdwin, 11001, 0), 1);
  EXPECT_EQ(gxPropGetBool(cmdwin, 11001), 0);
  EXPECT_TRUE(frame->isHidden());
  EXPECT_EQ(gxCmdwinResize(cmdwin, 5, 5, 50, 50), 1);
  EXPECT_EQ(frame->geometry(), QRect(0, 200, 400, 100));
  PaneOf(cmdwin).SetInput(u"typed");  // input still reaches it
  EXPECT_EQ(PaneOf(cmdwin).Input(), u"typed");
  ASSERT_EQ(gxPropPutBool(cmdwin, 11001, 1), 1);
  EXPECT_FALSE(frame->isHidden());
  EXPECT_EQ(gxPropPutInt(window, 11001, 1), 0);  // a view window is no pane
}

// What the operator types while the command window is hidden is on its line when it
// shows again, before any new prompt.
TEST_F(WindowApiTest, AHiddenCommandWindowTakesWhatIsTypedMeanwhile) {
  GXHANDLE cmdwin = gxCreateCmdwin(host.get(), 0, 200, 400, 100);
  ASSERT_EQ(gxWndSetCmdwin(window, cmdwin), 1);
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  auto* view = static_cast<QWidget*>(W().View());
  view->setFocus();
  ASSERT_EQ(gxPropPutBool(cmdwin, 11001, 0), 1);
  QTest::keyClicks(view, QStringLiteral("lin"));
  EXPECT_EQ(PaneOf(cmdwin).Input(), u"LIN");
  ASSERT_EQ(gxPropPutBool(cmdwin, 11001, 1), 1);
  EXPECT_EQ(PaneOf(cmdwin).CurrentLine(), u"Command: LIN");
  QTest::keyClick(view, Qt::Key_E);
  EXPECT_EQ(PaneOf(cmdwin).Input(), u"LINE");
  ASSERT_EQ(gxWndSetCmdwin(window, nullptr), 1);
}

TEST_F(WindowApiTest, CommandWindowHandlesAreChecked) {
  EXPECT_EQ(gxCmdwinResize(nullptr, 0, 0, 10, 10), 0);
  EXPECT_EQ(gxCmdwinUpdate(window), 0);
  EXPECT_EQ(gxWndSetCmdwin(window, window), 0);

  // Without a parent there is no frame: the object exists and the exports refuse it.
  GXHANDLE orphan = gxCreateCmdwin(nullptr, 0, 0, 100, 40);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(gxCmdwinResize(orphan, 0, 0, 10, 10), 0);
  EXPECT_EQ(gxCmdwinUpdate(orphan), 0);

  // The host destroys the parent: the frame goes, the handle stays safe to pass.
  auto parent = std::make_unique<QWidget>();
  GXHANDLE cmdwin = gxCreateCmdwin(parent.get(), 0, 0, 100, 40);
  ASSERT_EQ(gxWndSetCmdwin(window, cmdwin), 1);
  parent.reset();
  EXPECT_EQ(gxCmdwinUpdate(cmdwin), 0);
  EXPECT_EQ(gxCmdwinResize(cmdwin, 0, 0, 10, 10), 0);
  W().CmdwinPrint(u"UNKNOWN");  // the view window may still push into it
}

}  // namespace
