/*
 * Drives the view window with simulated keys and clicks and checks who gets each key: the typed
 * command text, the key map, a host shortcut, the host's event handlers, the Tab dialog or the
 * running command. A test calls Show() before sending input, then reads the outcome from the
 * window, the drawing, the clipboard or the dialogs recorded by the shared fixture. Host handlers
 * are put straight into event records as lambdas without captures, so what they count lives in
 * statics that outlast a single handler call.
 */
#include <QAction>

#include "engine/view/interaction_test_support.h"

namespace {

class KeysTest : public InteractionTest {};

TEST_F(KeysTest, TypedKeywordStartsItsCommandWithEnterOrSpace) {
  // Both rounds expect exactly one start and one finish, so the counts must not carry over from
  // the Return round to the Space round.
  for (Qt::Key end : {Qt::Key_Return, Qt::Key_Space}) {
    Show();
    Type("line");
    // Letters are held in upper case whatever the case typed, so "line" reads back as LINE and
    // still finds its command.
    EXPECT_EQ(win->TypedText(), u"LINE");
    QTest::keyClick(view(), end);
    ASSERT_NE(Command(202), nullptr);
    EXPECT_EQ(Command(202)->starts, 1) << end;
    EXPECT_EQ(win->RunningCommand(), Command(202));
    EXPECT_TRUE(win->TypedText().empty());
    EXPECT_TRUE(win->CursorTimerRunning());
    // Esc ends it and picking resumes.
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(Command(202)->finishes, 1);
    EXPECT_EQ(win->SelectionState(), 1);
  }
}

TEST_F(KeysTest, TypedTextKeepsSixtyThreeCharactersAndArrowsDoNotBreakIt) {
  Show();
  // Forty letters go in first so that the arrow key falls in the middle of a text. The 23 that
  // follow bring it to 40 + 23 = 63, the most it holds.
  for (int i = 0; i < 40; ++i) QTest::keyClick(view(), Qt::Key_A);
  const GxExtents before = win->VisibleRect();
  QTest::keyClick(view(), Qt::Key_Left);  // pans, types nothing
  EXPECT_NE(win->VisibleRect(), before);
  EXPECT_EQ(win->TypedText().size(), 40u);
  for (int i = 0; i < 23; ++i) QTest::keyClick(view(), Qt::Key_B);
  ASSERT_EQ(win->TypedText().size(), 63u);
  QTest::keyClick(view(), Qt::Key_C);  // the 64th
  EXPECT_EQ(win->TypedText().size(), 63u);
  // A last character of B shows that the C was dropped and did not replace the character before
  // it.
  EXPECT_EQ(win->TypedText().back(), u'B');
  QTest::keyClick(view(), Qt::Key_Return);  // no such command: nothing runs, the text goes
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(win->TypedText().empty());
}

TEST_F(KeysTest, CtrlCCopiesWithCapsLockAndCtrlShiftCDoesNothing) {
  Show();
  GxDbLine* line = AddLine({100, 100}, {200, 100});
  struct Case {
    const char* name;
    bool capsLock;
    Qt::KeyboardModifiers mods;
    bool copies;
  } const cases[] = {
      {"Ctrl+C", false, Qt::ControlModifier, true},
      {"Ctrl+C with Caps Lock", true, Qt::ControlModifier, true},
      {"Ctrl+Shift+C", false, Qt::ControlModifier | Qt::ShiftModifier, false},
      {"C alone", false, Qt::NoModifier, false},
  };
  for (const Case& c : cases) {
    clipboard.data.clear();
    ms->UnselectAll();
    ASSERT_TRUE(ms->SelectEntity(line, true));
    // Caps Lock is a toggle, so it is clicked only when the tracked state differs from the wanted
    // one. Starting from off, the cases need off, on, off, off: one click before the second case
    // and one before the third.
    if (KeyState().capsLock != c.capsLock) QTest::keyClick(view(), Qt::Key_CapsLock);
    ASSERT_EQ(KeyState().capsLock, c.capsLock);
    QTest::keyClick(view(), Qt::Key_C, c.mods);
    EXPECT_EQ(clipboard.HasFormat("CF_TESSIK3"), c.copies) << c.name;
    // A copy unselects what it copied.
    EXPECT_EQ(ms->Selection().count, c.copies ? 0 : 1) << c.name;
  }
  // The line must still be in the drawing: the key copies and does not cut.
  EXPECT_FALSE(line->IsErased());
}

// A Ctrl chord types its letter unless the key map or a host shortcut takes it:
// Ctrl+C copies and types nothing, the host's Ctrl+S runs its action and types
// nothing, an unbound Ctrl+Q types Q, Ctrl+A selects everything and types A.
TEST_F(KeysTest, CtrlChordsTypeTheirLetterUnlessBoundOrTheHostsShortcut) {
  Show();
  GxDbLine* line = AddLine({100, 100}, {200, 100});
  int saves = 0;
  // The action sits on the stack although the window is its parent. It is destroyed at the end of
  // the test body, before the window, and so takes itself off the parent's list and is not deleted
  // twice.
  QAction save(view()->window());
  save.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  // With this context the shortcut fires whichever widget of the window has the focus, so it
  // competes with the view for the same key press.
  save.setShortcutContext(Qt::WindowShortcut);
  view()->window()->addAction(&save);
  QObject::connect(&save, &QAction::triggered, [&] { ++saves; });
  struct Case {
    const char* name;
    Qt::Key key;
    const char16_t* typed;
    bool copies, saves, selectsAll;
  } const cases[] = {
      {"Ctrl+C", Qt::Key_C, u"", true, false, false},
      {"Ctrl+S", Qt::Key_S, u"", false, true, false},
      {"Ctrl+Q", Qt::Key_Q, u"Q", false, false, false},
      {"Ctrl+A", Qt::Key_A, u"A", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clipboard.data.clear();
    ms->UnselectAll();
    // Only the copy needs a selected line. The other rounds start with nothing selected, so a
    // count above zero after the key can come only from the key itself.
    if (c.copies) {
      ASSERT_TRUE(ms->SelectEntity(line, true));
    }
    saves = 0;
    ASSERT_TRUE(win->TypedText().empty());
    QTest::keyClick(view(), c.key, Qt::ControlModifier);
    EXPECT_EQ(win->TypedText(), c.typed);
    EXPECT_EQ(clipboard.HasFormat("CF_TESSIK3"), c.copies);
    EXPECT_EQ(saves, c.saves ? 1 : 0);
    // The copy round is left out because copying unselects the line, which the test before this
    // one checks.
    if (!c.copies) {
      EXPECT_EQ(ms->Selection().count > 0, c.selectsAll);
    }
    // Return empties the typed text, such as the Q of the third case; the assertion at the top of
    // the next round relies on it.
    QTest::keyClick(view(), Qt::Key_Return);
  }
  view()->window()->removeAction(&save);
}

TEST_F(KeysTest, F8TogglesPolarTrackingAndOffClearsTheTrackingPoint) {
  Show();
  GxPolarPrm& polar = drawing.polar;
  int notices = 0;
  // The handler has no capture, so it reaches the local count through a static pointer that is set
  // before the handler is installed.
  static int* counter = nullptr;
  counter = &notices;
  GetEventRec(120)->proc = [](GxEvent*) { ++*counter; };
  ASSERT_EQ(polar.on, 0);
  QTest::keyClick(view(), Qt::Key_F8);
  EXPECT_EQ(polar.on, 1);
  // A tracking state is planted by hand, in the drawing and in the window, so that switching polar
  // tracking off has something to clear in both places.
  polar.trackPoints[0] = {0, 0};
  polar.trackPoints[1] = {10, 0};
  polar.trackValid = 1;
  win->prevTrack = {true, {0, 0}, {5, 0}};
  QTest::keyClick(view(), Qt::Key_F8);
  EXPECT_EQ(polar.on, 0);
  EXPECT_EQ(polar.trackValid, 0);
  EXPECT_FALSE(win->prevTrack.valid);
  // Event 120 is expected once for each press of F8, on and off alike. The count is read before
  // the other aids are switched, so they can't add to it.
  EXPECT_EQ(notices, 2);
  // The other drawing aids of the key map.
  QTest::keyClick(view(), Qt::Key_F2);
  EXPECT_EQ(drawing.ortho.on, 1);
  QTest::keyClick(view(), Qt::Key_F7);
  EXPECT_EQ(drawing.grid.gridOn, 1);
  QTest::keyClick(view(), Qt::Key_F9);
  EXPECT_EQ(drawing.grid.snapOn, 1);
  // Object snap starts switched on, so F3 is checked in the opposite direction from the keys
  // above, which go from 0 to 1.
  ASSERT_NE(drawing.osnap.on, 0);
  QTest::keyClick(view(), Qt::Key_F3);
  EXPECT_EQ(drawing.osnap.on, 0);
  EXPECT_TRUE(win->TypedText().empty());
}

TEST_F(KeysTest, TheClickThatClosesAMenuIsIgnored) {
  Show();
  GxDbLine* line = AddLine({100, 100}, {200, 100});
  // Returning 0 makes OnRButtonDown set menuJustClosed_ without running a command. The next left
  // press only clears that flag and returns.
  GxWindow::SetContextMenuRunner([](GxWindow*, const CGePoint&) { return 0; });  // shown, then dismissed
  QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At({300, 250}));
  Click({150, 100});  // closes the menu
  EXPECT_EQ(ms->Selection().count, 0);
  // The flag is good for one press, so the same click at the same place now selects the line.
  Click({150, 100});
  EXPECT_TRUE(line->flags & gx::kEntSelected);
}

TEST_F(KeysTest, HostAnsweringKeyDownTakesTheKeyButNotBoundKeys) {
  Show();
  static int seen = 0;
  seen = 0;
  GetEventRec(111)->proc = [](GxEvent* e) {
    ++seen;
    e->returnCode = 1;
  };
  Type("li");
  // One event for each letter, and since both were answered with a code of 1 neither letter
  // reached the typed text.
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(win->TypedText().empty());
  const GxExtents before = win->VisibleRect();
  QTest::keyClick(view(), Qt::Key_Left);  // the fixed keys are suppressed too
  EXPECT_EQ(win->VisibleRect(), before);
  // This handler counts but sets no return code, so F8 shows both that the event comes for a bound
  // key and that the key map then acts on it.
  GetEventRec(111)->proc = [](GxEvent*) { ++seen; };
  seen = 0;
  QTest::keyClick(view(), Qt::Key_F8);  // bound keys are raised before the map is read
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(drawing.polar.on, 1);
}

TEST_F(KeysTest, EnterEndsAPolylineOnlyFromTwoVertices) {
  Show();
  ASSERT_TRUE(win->ExecCommand(205, 2));
  TestPointsCommand* pline = Command(205);
  // The second argument of ExecCommand must arrive at the command unchanged.
  EXPECT_EQ(pline->lastArgument, 2);
  Click({10, 10});
  // With one vertex the polyline can't be ended, so Return leaves the command running.
  QTest::keyClick(view(), Qt::Key_Return);
  EXPECT_EQ(win->RunningCommand(), pline);
  // The click must lie more than 1.99 * Scale() from the last one. OnLButtonDown would otherwise
  // drop it as a repeat, and Return would still find a single vertex.
  Click({50, 10});
  QTest::keyClick(view(), Qt::Key_Return);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(pline->finishes, 1);
}

TEST_F(KeysTest, TabAsksForACommandAndReportsAnUnknownOne) {
  Show();
  gx::Library().tabKeyOption = true;
  // The answers are used up in order, one for each dialog: the first Tab gets "nosuch" and the
  // second gets "line".
  values.answers = {std::u16string(u"nosuch"), std::u16string(u"line")};
  QTest::keyClick(view(), Qt::Key_Tab);
  ASSERT_EQ(boxes.asked.size(), 1u);
  // The message quotes the name as it was entered in the dialog, not in upper case as typed text
  // would be.
  EXPECT_EQ(boxes.asked[0].text, u"Unknown command \"nosuch\".  Press F1 for help.");
  EXPECT_EQ(boxes.asked[0].type, gx::kMbOk | gx::kMbIconError);
  EXPECT_EQ(values.asked[0].prompt, u"Enter Command");
  QTest::keyClick(view(), Qt::Key_Tab);
  EXPECT_EQ(win->RunningCommand(), Command(202));
  // Now the typed value goes to the command.
  values.answers = {std::u16string(u"10,20")};
  QTest::keyClick(view(), Qt::Key_Tab);
  ASSERT_EQ(Command(202)->texts.size(), 1u);
  EXPECT_EQ(Command(202)->texts[0], u"10,20");
  // The field takes 255 characters: a long text reaches the command whole.
  const std::u16string longText(40, u'x');
  values.answers = {longText};
  QTest::keyClick(view(), Qt::Key_Tab);
  EXPECT_EQ(values.asked.back().maxLength, 256);
  ASSERT_EQ(Command(202)->texts.size(), 2u);
  EXPECT_EQ(Command(202)->texts[1], longText);
}

// The Tab dialog is labelled with the command's prompt (not the cursor label) and
// opens 10 pixels right of and below the cursor, with or without a command.
TEST_F(KeysTest, TabValueCarriesThePromptAndOpensBesideTheCursor) {
  Show();
  gx::Library().tabKeyOption = true;
  QTest::mouseMove(view(), QPoint(120, 90));
  // Lets a pending move reach the view before Tab reads the cursor position.
  QApplication::processEvents();
  // The cursor is at (120, 90), so 10 pixels right and down is (130, 100), turned into screen
  // coordinates as the dialog's place is given in those.
  const QPoint beside = view()->mapToGlobal(QPoint(130, 100));
  values.answers = {std::u16string(u"line")};
  QTest::keyClick(view(), Qt::Key_Tab);
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_EQ(values.asked[0].x, beside.x());
  EXPECT_EQ(values.asked[0].y, beside.y());
  // The answer "line" has started a command, so the second dialog covers the case with a command
  // running.
  ASSERT_EQ(win->RunningCommand(), Command(202));
  win->SetCmdPrompt(u"Line (Serial)");
  // The cursor label is given a different text from the prompt, so a dialog labelled with the
  // wrong one of the two would fail.
  win->SetCursorText(u"10.0, 5.0");
  values.answers = {std::u16string(u"10,20")};
  QTest::keyClick(view(), Qt::Key_Tab);
  ASSERT_EQ(values.asked.size(), 2u);
  EXPECT_EQ(values.asked[1].prompt, win->CmdPrompt());
  EXPECT_EQ(values.asked[1].x, beside.x());
  EXPECT_EQ(values.asked[1].y, beside.y());
}

TEST_F(KeysTest, TabTypesTheValueOfThePickedGrip) {
  Show();
  gx::Library().tabKeyOption = true;
  GxDbLine* l = AddLine({100, 100}, {200, 100});
  // The first click selects the line by its middle; the click on its end in the loop then finds a
  // grip there.
  Click({150, 100});
  struct Case {
    const char16_t* answer;
    CGePoint end;
  } const cases[] = {
      {u"abc", {200, 100}},  // does not read: the grip stays
      {u"@10,5", {210, 105}},  // relative to the grip's base
      {u"250.5, 90", {250.5, 90}},
  };
  // The rounds share one line, so each starts from the end point the last one left. The end stays
  // at (200, 100) after "abc", "@10,5" moves it to (210, 105), and the last answer is absolute.
  for (const Case& c : cases) {
    Click(l->End());
    ASSERT_TRUE(win->GripPicked());
    values.answers = {std::u16string(c.answer)};
    QTest::keyClick(view(), Qt::Key_Tab);
    // The first three characters are narrowed to a plain string only to label a failure.
    EXPECT_EQ(l->End(), c.end) << std::string(c.answer, c.answer + 3);
    EXPECT_EQ(values.asked.back().prompt, u"Set Grip Position");
    // After an answer that does not read, the grip is still in hand. Esc puts it down, and the
    // line is selected again if that unselected it, since the next round has to pick the grip
    // afresh.
    if (win->GripPicked()) QTest::keyClick(view(), Qt::Key_Escape);
    if (!(l->flags & gx::kEntSelected)) Click({150, 100});
  }
}

TEST_F(KeysTest, PreviewWindowsTakeNoInputButStillPaint) {
  Show();
  GxDbLine* line = AddLine({100, 100}, {200, 100});
  win->SetPreviewMode(true);
  const GxExtents before = win->VisibleRect();
  Type("li");
  QTest::keyClick(view(), Qt::Key_Left);
  Click({150, 100});
  QWheelEvent wheel(QPointF(200, 150), view()->mapToGlobal(QPointF(200, 150)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view(), &wheel);
  EXPECT_TRUE(win->TypedText().empty());
  EXPECT_EQ(win->VisibleRect(), before);
  EXPECT_FALSE(line->flags & gx::kEntSelected);
  // Only the growth of the count matters, as the window has been painted before. repaint() paints
  // at once, so the new count can be read on the next line.
  const int paints = view()->PaintCount();
  view()->repaint();
  EXPECT_GT(view()->PaintCount(), paints);
}

// The pointer timer runs from every command start, a one-shot's too, until the
// pointer is first inside the view, also after the command has ended: the host's
// event 117 comes once the pointer arrives.
TEST_F(KeysTest, CursorTimerOutlivesOneShotsAndEndedCommands) {
  Show();
  static int ticks = 0;
  GetEventRec(117)->proc = [](GxEvent*) { ++ticks; };
  const struct {
    const char* name;
    int id;
    bool escape;
  } cases[] = {{"grid one-shot", 1011, false}, {"line ended by Escape", 202, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ticks = 0;
    // Starts each round with the pointer outside the view, the state in which the timer has to go
    // on waiting.
    QCursor::setPos(view()->mapToGlobal(QPoint(-20, -20)));
    ASSERT_TRUE(win->ExecCommand(c.id, 0));
    // The one-shot ends by itself; the line command has to be cancelled. Either way no command is
    // left while the timer still runs.
    if (c.escape) QTest::keyClick(view(), Qt::Key_Escape);
    ASSERT_EQ(win->RunningCommand(), nullptr);
    EXPECT_TRUE(win->CursorTimerRunning());
    // OnTimer is called directly, so the test does not have to wait for real time to pass.
    win->OnTimer(350);
    EXPECT_EQ(ticks, 0);
    QCursor::setPos(view()->mapToGlobal(QPoint(50, 50)));
    if (view()->mapFromGlobal(QCursor::pos()) != QPoint(50, 50)) GTEST_SKIP() << "the platform cannot place the cursor";
    // Two ticks with the pointer inside must raise one event, so the first has to stop the timer
    // and the second has to find nothing to do.
    win->OnTimer(350);
    win->OnTimer(350);
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(win->CursorTimerRunning());
  }
}

TEST_F(KeysTest, CursorTimerRaisesItsEventOnceWhenTheCursorIsInside) {
  Show();
  static int ticks = 0;
  // The static keeps its value when the test is repeated in the same process, so it is set back
  // here.
  ticks = 0;
  GetEventRec(117)->proc = [](GxEvent*) { ++ticks; };
  QCursor::setPos(view()->mapToGlobal(QPoint(-20, -20)));
  // Here the command goes on running while the ticks come, unlike in the test above.
  ASSERT_TRUE(win->ExecCommand(202, 0));
  win->OnTimer(350);
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(win->CursorTimerRunning());
  QCursor::setPos(view()->mapToGlobal(QPoint(50, 50)));
  if (view()->mapFromGlobal(QCursor::pos()) != QPoint(50, 50)) GTEST_SKIP() << "the platform cannot place the cursor";
  win->OnTimer(350);
  win->OnTimer(350);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(win->CursorTimerRunning());
}

}  // namespace
