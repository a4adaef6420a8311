/*
 * Calls the window exports as a host would, on a window embedded in a host widget, and compares
 * their return values, the error code and the properties with the state of the window object
 * behind the handle. The fixture supplies that window, a drawing with its model block, and a
 * record of the message boxes. A return value of 0 and an error code of 1 are separate signals
 * here: some calls succeed with the code set, and others fail with it clear. Windows a test
 * creates itself are deleted in that test.
 */
#include <QTest>
#include <cmath>

#include "engine/api/window/window_test_support.h"
#include "engine/core/object_registry.h"

namespace {

using gx::test::WindowApiTest;

TEST_F(WindowApiTest, CreateEmbedsTheViewInTheHostAndDeleteFreesIt) {
  EXPECT_EQ(gxGetErrorCode(), 0);
  ASSERT_TRUE(W().HasView());
  auto* view = static_cast<QWidget*>(W().View());
  EXPECT_EQ(view->parentWidget(), host.get());
  EXPECT_EQ(view->objectName(), "ClassBaseWnd");
  EXPECT_EQ(gxPropGetHandle(window, 325), view);
  // The rectangle given last, and the client size the view got.
  EXPECT_EQ(gxPropGetInt(window, 498), 400);
  EXPECT_EQ(gxPropGetInt(window, 302), 400);
  EXPECT_EQ(gxPropGetInt(window, 303), 300);

  GXHANDLE second = gxCreateWindow(host.get(), 0x207);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(gxDeleteWindow(second), 1);
  // The handle no longer resolves to a window, so a second delete answers 0 without touching freed
  // memory.
  EXPECT_EQ(gxDeleteWindow(second), 0);  // its marker is gone
  EXPECT_EQ(gxWndRedraw(second), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

TEST_F(WindowApiTest, LibrarySettingsReachTheWindowWhenItRedraws) {
  EXPECT_FALSE(W().settings.coarseInFastMode);
  // A null handle addresses the library's own settings rather than a window's.
  ASSERT_EQ(gxPropPutBool(nullptr, 42, 1), 1);
  // Library settings are copied into a window when it is created, resized or redrawn, so the
  // change has no effect on it before this call.
  ASSERT_EQ(gxWndRedraw(window), 1);
  EXPECT_TRUE(W().settings.coarseInFastMode);
}

TEST_F(WindowApiTest, ExportsRefuseWhatIsNoLiveWindow) {
  // Null and two live objects of other kinds: being a valid object is not enough to pass as a
  // window.
  GXHANDLE notWindows[] = {nullptr, drawing.get(), model};
  for (GXHANDLE h : notWindows) {
    EXPECT_EQ(gxWndRedraw(h), 0);
    EXPECT_EQ(gxGetErrorCode(), 1);
    EXPECT_EQ(gxWndZoomScale(h, 2), 0);
    EXPECT_EQ(gxWndGetEntByPoint(h, 1, 1), nullptr);
    double x = 0, y = 0;
    EXPECT_EQ(gxCoordWndToDrw(h, 1, 1, &x, &y), 0);
    EXPECT_EQ(gxWndOnClose(h), 1);  // nothing stops the host from closing it
  }
  // A host that deletes its widgets first leaves a window whose view is gone.
  GXHANDLE orphan = gxCreateWindow(host.get(), 0);
  // Destroying the widget takes away the view but not the window object, whose handle can still be
  // resolved.
  delete static_cast<QWidget*>(gx::WindowOfHandle(orphan)->View());
  EXPECT_EQ(gxWndRedraw(orphan), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  // Its properties still answer: they ask for the marker only.
  EXPECT_EQ(gxPropPutInt(orphan, 301, 7), 1);
  EXPECT_EQ(gxPropGetInt(orphan, 301), 7);
  // Deleting looks up the handle without asking for a view, so an orphaned window can still be
  // freed.
  EXPECT_EQ(gxDeleteWindow(orphan), 1);
}

TEST_F(WindowApiTest, AParentThatIsNoHostWidgetGivesAWindowEveryExportRefuses) {
  int notAWidget = 0;
  // The address is only compared with those of the application's widgets and is not dereferenced,
  // so a pointer to an int can be passed here.
  GXHANDLE w = gxCreateWindow(&notAWidget, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gxWndResize(w, 0, 0, 100, 100), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxDeleteWindow(w), 1);
}

TEST_F(WindowApiTest, SetBlockTakesBlocksAndDrawingsAndEmptiesForAnythingElse) {
  EXPECT_EQ(gxWndSetBlock(window, gx::HandleOf(drawing.get())), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  // The drawing has no active layout to prefer, so its model space is shown.
  EXPECT_EQ(gxPropGetHandle(window, 323), gx::HandleOf(model));
  EXPECT_EQ(gxPropGetHandle(window, 324), gx::HandleOf(drawing.get()));

  GxDbTableRecord* layer = drawing->Layers().First();
  // A layer is neither a block nor a drawing: the call answers 1, but sets the error code and
  // empties the window.
  EXPECT_EQ(gxWndSetBlock(window, layer), 1);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxPropGetHandle(window, 323), nullptr);
  EXPECT_TRUE(boxes.asked.empty());

  // Only an invalid window brings up the box; the wrong block above was reported by the error code
  // alone.
  EXPECT_EQ(gxWndSetBlock(gx::HandleOf(model), gx::HandleOf(model)), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"hGxWnd invalid");
  EXPECT_EQ(boxes.asked[0].caption, u"ERROR");
}

TEST_F(WindowApiTest, PixelAndDrawingCoordinatesFollowTheViewRounding) {
  // At scale 1 with the top left corner at (0, 300), a pixel is x + 0.5 and 300 - y + 0.5, both
  // cut toward zero. For (10.5, 289.5) both sums are 11, while (10.4, 289.6) gives 10.9 and
  // therefore 10.
  ShowModelAtUnitScale();
  struct Case {
    double x, y;
    int px, py;
  } const cases[] = {
      {0, 300, 0, 0},
      {10.4, 289.6, 10, 10},
      {10.5, 289.5, 11, 11},
      {-1.2, 300, 0, 0},      // -1.2 + 0.5 cut toward zero is 0, not -1
      {-1.6, 301.6, -1, -1},
      {399.4, 0.6, 399, 299},
  };
  for (const Case& c : cases) {
    // No case expects -99, so an output the export failed to write would show up.
    int px = -99, py = -99;
    ASSERT_EQ(gxCoordDrwToWnd(window, c.x, c.y, &px, &py), 1);
    EXPECT_EQ(px, c.px) << c.x;
    EXPECT_EQ(py, c.py) << c.y;
    ASSERT_EQ(gxWndCoordFromDrw(window, c.x, c.y, &px, &py), 1);
    EXPECT_EQ(px, c.px);
  }
  double x = 0, y = 0;
  ASSERT_EQ(gxCoordWndToDrw(window, 25, 40, &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 25);
  // The way back adds no half pixel: 300 - 40 is 260.
  EXPECT_DOUBLE_EQ(y, 260);
  ASSERT_EQ(gxWndCoordToDrw(window, 25, 40, &x, &y), 1);
  EXPECT_DOUBLE_EQ(y, 260);
  // Points far outside the view stay inside the int range.
  int px = 0, py = 0;
  // The y axis is flipped, so a hugely negative y also ends at the upper limit.
  ASSERT_EQ(gxCoordDrwToWnd(window, 1e300, -1e300, &px, &py), 1);
  EXPECT_EQ(px, std::numeric_limits<int>::max());
  EXPECT_EQ(py, std::numeric_limits<int>::max());
}

TEST_F(WindowApiTest, ZoomExportsDriveTheView) {
  AddLine({0, 0}, {1000, 500});
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndExeCommand(window, 403, 0), 1);  // zoom to extents
  const double fullWidth = gxPropGetFloat(window, 318);
  EXPECT_GE(fullWidth, 1000);
  ASSERT_EQ(gxWndZoomScale(window, 2), 1);
  EXPECT_NEAR(gxPropGetFloat(window, 318), fullWidth / 2, 1e-6);
  ASSERT_EQ(gxWndZoomScale(window, -3), 1);  // ignored
  EXPECT_NEAR(gxPropGetFloat(window, 318), fullWidth / 2, 1e-6);
  const double cx = gxPropGetFloat(window, 316);
  ASSERT_EQ(gxWndZoomMove(window, 10, 0), 1);
  EXPECT_NEAR(gxPropGetFloat(window, 316), cx + 10, 1e-6);
  ASSERT_EQ(gxWndZoomPos(window, 100, 100, 0.5), 1);
  EXPECT_NEAR(gxPropGetFloat(window, 316), 100, 1e-6);
  // Property 304 is in drawing units per pixel, so 0.5 makes the 400 pixel view 200 units wide.
  EXPECT_NEAR(gxPropGetFloat(window, 304), 0.5, 1e-9);
  ASSERT_EQ(gxWndZoomRect(window, 200, 0, 0, 150), 1);  // corners in any order
  EXPECT_NEAR(gxPropGetFloat(window, 316), 100, 1e-6);
  EXPECT_NEAR(gxPropGetFloat(window, 317), 75, 1e-6);
  // The export sorts the corners, so the box arrives with its minimum at (-50, -40).
  ASSERT_EQ(gxWndSetExtents(window, 50, 60, -50, -40), 1);
  EXPECT_EQ(W().WorldExtents(), (GxExtents{-50, -40, 50, 60}));
  // The box is 100 by 100 in a view of 400 by 300 pixels; the larger ratio is 100 / 300, and 30
  // times that gives a limit of 10.
  EXPECT_NEAR(W().ZoomOutLimit(), 30 * std::max(100.0 / 400, 100.0 / 300), 1e-12);
}

TEST_F(WindowApiTest, BasePointKeepsThePreviousOne) {
  EXPECT_EQ(gxPropGetBool(window, 367), 0);
  ASSERT_EQ(gxWndSetBasePoint(window, 1, 1, 2), 1);
  // Setting a second point while one is active moves (1, 2) into the previous point.
  ASSERT_EQ(gxWndSetBasePoint(window, 1, 3, 4), 1);
  EXPECT_EQ(gxPropGetBool(window, 367), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 368), 3);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 369), 4);
  EXPECT_TRUE(W().options.previousBaseSet);
  EXPECT_EQ(W().options.previousBase, (CGePoint{1, 2}));
  ASSERT_EQ(gxWndSetBasePoint(window, 0, 0, 0), 1);
  EXPECT_EQ(gxPropGetBool(window, 367), 0);
  // Switching off clears only the flags and leaves the stored point at (3, 4), so the zero comes
  // from how the property is read.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 368), 0);
  EXPECT_FALSE(W().options.previousBaseSet);
}

TEST_F(WindowApiTest, HoverTextIsCutAndClearedWithARedrawOnlyWhenShown) {
  const int before = W().RedrawRequests();
  ASSERT_EQ(gxWndHoverText(window, u"", 0, 0, 0), 1);
  EXPECT_EQ(W().RedrawRequests(), before);  // nothing shown, nothing to redraw
  const std::u16string longText(80, u'x');
  ASSERT_EQ(gxWndHoverText(window, longText.c_str(), 10, 20, 7), 1);
  EXPECT_EQ(W().HoverText().size(), 63u);
  EXPECT_GT(W().RedrawRequests(), before);
  // The export turns null into an empty text, which clears the one shown.
  ASSERT_EQ(gxWndHoverText(window, nullptr, 0, 0, 0), 1);
  EXPECT_TRUE(W().HoverText().empty());
}

TEST_F(WindowApiTest, PaperTabsMagnifierAndPanes) {
  // The unknown paper id is refused, yet the sheet counts as custom afterwards.
  EXPECT_EQ(gxWndPaperSetSize(window, 100, 0), 0);
  EXPECT_TRUE(W().PaperCustom());
  EXPECT_EQ(gxWndPaperSetSize(window, 5, 1), 1);
  EXPECT_EQ(gxWndPaperSetSize(window, 0, 0), 0);
  EXPECT_EQ(gxWndPaperSetSize2(window, 100, 50), 1);
  ASSERT_EQ(gxWndPaperEnable(window, 1), 1);
  EXPECT_EQ(W().PaperUnits(), 4);
  ASSERT_EQ(gxWndPaperSetPos(window, 7, 8), 1);
  EXPECT_EQ(W().PaperPos(), (CGePoint{7, 8}));

  // No tab strip: no tabs.
  EXPECT_EQ(gxWndTabAdd(window, 1, u"Model", u"", nullptr), 0);
  // Flag 0x100 gives the window the tab strip that adding tabs depends on.
  GXHANDLE tabbed = gxCreateWindow(host.get(), 0x100);
  EXPECT_EQ(gxWndTabAdd(tabbed, 1, u"Model", u"", nullptr), 1);
  // Keys are unique: a second tab with key 1 is refused even though its caption differs.
  EXPECT_EQ(gxWndTabAdd(tabbed, 1, u"Again", u"", nullptr), 0);
  EXPECT_EQ(gxWndTabAdd(tabbed, 2, u"Layout1", u"x", nullptr), 1);
  EXPECT_EQ(gxWndTabSelect(tabbed, 2), 1);
  EXPECT_EQ(gxWndTabSelect(tabbed, 9), 0);
  EXPECT_EQ(gxWndTabClear(tabbed), 1);
  EXPECT_EQ(gxWndTabSelect(tabbed, 2), 0);
  gxDeleteWindow(tabbed);

  ASSERT_EQ(gxWndMagnifier(window, 1, 300, 40, 9, -1), 1);  // height out of range, step too large
  EXPECT_TRUE(W().Magnifier().on);
  // Width 300 alone would be in range, but the sizes are taken as a pair and 40 is below 50, so
  // the old width of 200 stays. Step 9 is above 5 and leaves the step at 2.
  EXPECT_EQ(W().Magnifier().width, 200);
  EXPECT_EQ(W().Magnifier().step, 2);
  // The values are stored even while the magnifier is switched off, and a fourth value of 0 counts
  // because only negative ones are skipped.
  ASSERT_EQ(gxWndMagnifier(window, 0, 300, 250, 5, 0), 1);
  EXPECT_FALSE(W().Magnifier().on);
  EXPECT_EQ(W().Magnifier().width, 300);
  EXPECT_EQ(W().Magnifier().step, 5);
  EXPECT_EQ(W().Magnifier().options, 0);

  EXPECT_EQ(gxWndSetProps(window, nullptr), 1);
  EXPECT_EQ(gxWndSetCmdwin(window, nullptr), 1);
  EXPECT_EQ(gxWndSetCmdwin(window, gx::HandleOf(model)), 0);  // no command-line pane
  // The error code speaks for the window, which was valid; the wrong pane shows only in the return
  // value.
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gxWndEmulator(), 0);
}

TEST_F(WindowApiTest, MessageBoxAnswersAndGripsAreKept) {
  boxes.answers.push_back(gx::kIdNo);
  EXPECT_EQ(gxWndMessage(window, u"Sure?", gx::kMbYesNo), gx::kIdNo);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Sure?");

  int owner = 0;
  EXPECT_EQ(gxGripAdd(window, &owner, 1, 7, 0, 0, 0, 0, 0), 0);
  // For this kind the angle is worked out from the base point to the grip, and the 0.3 passed in
  // is not used.
  ASSERT_EQ(gxGripAdd(window, &owner, 1, 2, 0, 10, 0.3, 0, 0), 1);
  ASSERT_EQ(W().HostGrips().size(), 1u);
  EXPECT_NEAR(W().HostGrips()[0].angle, M_PI / 2, 1e-12);  // from (0, 0) towards (0, 10)
  EXPECT_EQ(W().HostGrips()[0].basePoint, (CGePoint{0, 0}));
  // Kind 0 keeps the angle it is given and takes its own position as base point, ignoring (9, 9).
  ASSERT_EQ(gxGripAdd(window, &owner, 2, 0, 5, 5, 0.3, 9, 9), 1);
  EXPECT_EQ(W().HostGrips()[1].basePoint, (CGePoint{5, 5}));
  EXPECT_DOUBLE_EQ(W().HostGrips()[1].angle, 0.3);
  ASSERT_EQ(gxGripSet(window, &owner, 1, 0, -10, 0, 0, 0), 1);
  // Moving the grip works the angle out again; straight down is given as three quarters of a turn,
  // not as a negative angle.
  EXPECT_NEAR(W().HostGrips()[0].angle, 3 * M_PI / 2, 1e-12);
  EXPECT_EQ(gxGripSet(window, &owner, 3, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(gxGripClear(window), 1);
  EXPECT_TRUE(W().HostGrips().empty());
}

TEST_F(WindowApiTest, GridShownInAWindowIsLetGoWhenItIsDeleted) {
  GXHANDLE grid = gxGridCreate();
  ASSERT_EQ(gxGridSet(grid, 0, 0, 100, 50, 4, 5), 1);
  EXPECT_EQ(gxGridSetView(grid, 0, window, 255, 0), 0);  // mode 0 shows nothing
  ASSERT_EQ(gxGridSetView(grid, 2, window, 255, 0), 1);
  EXPECT_NE(W().gridObject_, nullptr);
  EXPECT_EQ(gxGridSetView(grid, 1, gx::HandleOf(drawing.get()), 255, 0), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  // The window holds a plain reference to the grid, which must be dropped here or a later paint
  // would use a deleted object.
  ASSERT_EQ(gxGridDelete(grid), 1);
  EXPECT_EQ(W().gridObject_, nullptr);
  // A null grid is accepted and answers 1, even though the window shows none by now.
  EXPECT_EQ(gxGridSetView(nullptr, 1, window, 0, 0), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

}  // namespace
