/*
 * Sends presses, moves, double clicks and wheel turns to the view and checks the panning, zooming,
 * picking and menus that follow, as well as what the running command and the host receive. Wheel
 * turns and middle-button drags are built as Qt events by the two helpers, while the rest goes
 * through the shared fixture and QTest. Handlers write to statics, which a test resets before use
 * because they outlive it.
 */
#include "engine/view/interaction_test_support.h"

namespace {

class MouseTest : public InteractionTest {
 protected:
  void Wheel(QPoint at, int delta) {
    QWheelEvent wheel(QPointF(at), view()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
  }
  void MiddleDrag(QPoint from, std::initializer_list<QPoint> path) {
    QTest::mousePress(view(), Qt::MiddleButton, Qt::NoModifier, from);
    for (QPoint p : path) {
      QMouseEvent move(QEvent::MouseMove, QPointF(p), view()->mapToGlobal(QPointF(p)), Qt::NoButton,
                       Qt::MiddleButton, Qt::NoModifier);
      QApplication::sendEvent(view(), &move);
    }
    // The release comes at the last point of the path, or at the start when the path is empty, so
    // it adds no movement of its own.
    QTest::mouseRelease(view(), Qt::MiddleButton, Qt::NoModifier, path.size() ? *(path.end() - 1) : from);
  }
};

TEST_F(MouseTest, MiddleDragPansBeyondTheThresholdWithOneHistoryEntryPerRun) {
  Show();
  CCoordSpace::ResetHistoryTag();
  win->ExecCommand(401, 0);  // some history to add to
  const GxExtents start = win->VisibleRect();
  const unsigned history = win->HistoryCount();
  MiddleDrag({200, 150}, {{202, 151}, {203, 153}});  // three pixels at most
  EXPECT_EQ(win->VisibleRect(), start);
  MiddleDrag({200, 150}, {{210, 150}, {220, 150}, {230, 150}});
  // Three steps of 10 pixels to the right make 30, and the visible area moves left by as much.
  EXPECT_NEAR(win->VisibleRect().xMin - start.xMin, -30 * win->Scale(), 1e-9);
  // OnMouseMove pushes history for each of the three steps, yet the run as a whole may add only
  // one entry.
  EXPECT_EQ(win->HistoryCount(), history + 1);
  EXPECT_FALSE(win->panning);
}

TEST_F(MouseTest, WheelZoomsByItsSignOnlyAndNotOutsideTheDrawingArea) {
  Show();
  const double s = win->Scale();
  // A delta of -1 must zoom out by the full factor of 1.3, as the size of the turn does not count.
  Wheel({200, 150}, -1);
  EXPECT_NEAR(win->Scale(), s * 1.3, 1e-9 * s);
  Wheel({200, 150}, 120);
  EXPECT_NEAR(win->Scale(), s, 1e-9 * s);
  // About the world point under the pointer.
  const CGePoint under = win->PixelToWorld(100, 100);
  Wheel({100, 100}, 240);
  const CGePoint after = win->PixelToWorld(100, 100);
  // Scale() is the world length of one pixel, so the point may drift by a pixel at most.
  EXPECT_NEAR(after.x, under.x, win->Scale());
  EXPECT_NEAR(after.y, under.y, win->Scale());
  const double kept = win->Scale();
  // Called directly, with x past the right edge of the drawing area, where OnMouseWheel returns
  // before it zooms.
  win->OnMouseWheel(120, kWidth + 5, 10);
  EXPECT_EQ(win->Scale(), kept);
}

TEST_F(MouseTest, HostCodesSuppressPickingAndTheContextMenu) {
  Show();
  GxDbLine* l = AddLine({50, 100}, {150, 100});
  static int menus = 0;
  menus = 0;
  GxWindow::SetContextMenuRunner([](GxWindow*, const CGePoint&) {
    ++menus;
    return -1;  // no items: nothing shown
  });
  // Event 106 comes before the window's own picking and 109 before its menu, so a code other than
  // 0 stops both.
  GetEventRec(106)->proc = [](GxEvent* e) { e->returnCode = 1; };
  GetEventRec(109)->proc = [](GxEvent* e) { e->returnCode = 1; };
  Click({75, 100});
  QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At({300, 250}));
  EXPECT_FALSE(l->flags & gx::kEntSelected);
  EXPECT_EQ(menus, 0);
  // With the handlers gone the same clicks must work, which shows that the codes alone had held
  // them back.
  GetEventRec(106)->proc = nullptr;
  GetEventRec(109)->proc = nullptr;
  QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At({300, 250}));
  EXPECT_EQ(menus, 1);
  Click({75, 100});  // a menu that was not shown leaves the next click alone
  EXPECT_TRUE(l->flags & gx::kEntSelected);
}

TEST_F(MouseTest, WithoutSelectionLeftDragPansAndDoubleClickMagnifies) {
  Show();
  // Cancelling with no command running turns picking off here, which the next line makes sure of.
  win->CancelCommand(0);
  ASSERT_EQ(win->SelectionAllowed(), 0);
  const GxExtents start = win->VisibleRect();
  Drag({200, 150}, {150, 150});
  // The drag goes 50 pixels to the left, so the left edge of the visible area rises by 50 pixels'
  // worth of world units.
  EXPECT_NEAR(win->VisibleRect().xMin - start.xMin, 50 * win->Scale(), 1e-9);
  EXPECT_FALSE(win->panning);
  const double s = win->Scale();
  QTest::mouseDClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  EXPECT_TRUE(win->MagnifierOn());
  // The scale is world units per pixel, so a tenfold magnification divides it by 10.
  EXPECT_NEAR(win->Scale(), s / 10, 1e-9 * s);
  QTest::mouseDClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  EXPECT_FALSE(win->MagnifierOn());
  EXPECT_NEAR(win->Scale(), s, 1e-9 * s);
}

TEST_F(MouseTest, ARepeatedClickOnThePointIsNotPassedToTheCommand) {
  Show();
  ASSERT_TRUE(win->ExecCommand(202, 0));
  // Object snap is off so that the clicks land exactly on the points given.
  drawing.osnap.on = 0;
  Click({100, 100});
  Click({100, 100});
  Click({101, 100});  // within 1.99 pixels of the last click
  // The withheld click at 101 still counts as the last one, so this one is 2 away and just passes
  // the limit of 1.99. The command ends up with 100 and 103.
  Click({103, 100});
  ASSERT_EQ(Command(202)->points.size(), 2u);
  EXPECT_EQ(Command(202)->points[1], (CGePoint{103, 100}));
}

TEST_F(MouseTest, MouseEventsCarryThePointPixelAndKeys) {
  Show();
  static std::vector<std::pair<int, GxEvent>> seen;
  seen.clear();
  // The whole event is copied, as the same record is filled again for the next event with that
  // number.
  for (int id : {105, 106, 107, 110}) GetEventRec(id)->proc = [](GxEvent* e) { seen.emplace_back(e->id, *e); };
  static int begins = 0;
  static int ends = 0;
  begins = ends = 0;
  GetEventRec(106)->beginProc = [](GxEvent*) { ++begins; };
  GetEventRec(106)->endProc = [](GxEvent*) { ++ends; };
  Move({120, 80}, Qt::ShiftModifier);
  Click({120, 80}, Qt::ControlModifier);
  QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At({120, 80}));
  // Taken off before the first ASSERT, which could leave the test early with them still installed.
  GetEventRec(106)->beginProc = nullptr;
  GetEventRec(106)->endProc = nullptr;
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  auto find = [](int id) {
    for (const auto& s : seen)
      if (s.first == id) return s.second;
    // A missing event gives an empty one, so the checks below fail instead of reading past the
    // list.
    return GxEvent{};
  };
  const GxEvent move = find(105);
  EXPECT_EQ(move.doubles[0], 120);
  EXPECT_EQ(move.doubles[1], 80);
  EXPECT_EQ(move.doubles[2], win->Scale());
  EXPECT_EQ(move.ints[3], 1);  // Shift
  const GxEvent down = find(106);
  EXPECT_EQ(down.ints[1], At({120, 80}).x());
  EXPECT_EQ(down.ints[4], 1);  // Ctrl
  EXPECT_EQ(find(110).id, 110);
}

}  // namespace
