/*
 * Tests the host's painting calls by running them inside a real paint of the test window and
 * reading back what a recording device noted down. A test hands a lambda to the fixture, which
 * keeps it while the window paints; the installed event handler picks it up and calls it with the
 * handle it gets from the event record. The drawing calls therefore run within a paint, and the
 * recorded operations come back for the checks. Pen and brush rules are also tested directly,
 * without a paint, by setting fields of the window first.
 */
#include <functional>

#include "engine/api/window/paint_exports.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/event.h"
#include "engine/view/recording_paint_device.h"

namespace {

using gx::test::WindowApiTest;
using Op = GxRecordingPaintDevice::Op;

// Runs the host's painting of the test in the paint event of a window.
class PaintApiTest : public WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    current = this;
    // The handler is a lambda without captures, so it reaches the running test through the static
    // pointer, which has to be set before a paint can fire the event.
    gxEventSetProc(102, [](GXHANDLE rec) {
      if (gxPropGetInt(rec, 12021) == 1 && current->hostPaint) current->hostPaint(gxPropGetHandle(rec, 12004));
    }, 0, nullptr);
    ShowModelAtUnitScale();
  }
  void TearDown() override {
    // Uninstalled before the pointer is cleared, as the handler reads the pointer without a null
    // check.
    gxEventSetProc(102, nullptr, 0, nullptr);
    current = nullptr;
    WindowApiTest::TearDown();
  }
  GxRecordingPaintDevice Paint(std::function<void(GXHANDLE)> f) {
    hostPaint = std::move(f);
    GxRecordingPaintDevice dc(400, 300);
    W().Paint(dc);
    // Cleared so that a later paint of the same window does not run this test's drawing again.
    hostPaint = nullptr;
    return dc;
  }
  static inline PaintApiTest* current = nullptr;
  std::function<void(GXHANDLE)> hostPaint;
};

TEST_F(PaintApiTest, OutsideAPaintNothingIsDrawn) {
  // The window handle is a good one here; the calls fail because no paint is running.
  EXPECT_EQ(gxPaint_DrawLine(window, 0, 0, 10, 10), 0);
  EXPECT_EQ(gxPaint_PenCreate(window, 1, 0, 0, 0), nullptr);
  EXPECT_EQ(gxPaint_DrawPickBox(window), 0);
  EXPECT_EQ(gxPaint_DrawPoint(window, 10, 10, 2, 5), 0);
  // The address of a plain int stands for a pointer that was never a device.
  int fake = 0;
  EXPECT_EQ(gxPaint_SetPixel(&fake, 1, 1, 255), 0);
}

TEST_F(PaintApiTest, LinesAndRectanglesInDrawingUnitsWithTheSelectedPen) {
  const GxRecordingPaintDevice dc = Paint([](GXHANDLE w) {
    GXHANDLE pen = gxPaint_PenCreate(w, 7, 0x0000FF, -3, 0);
    // A failed ASSERT here leaves the lambda, not the test, so the checks after the paint still
    // run.
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(gxPaint_PenSelect(w, pen), 1);
    // At unit scale the 300 pixel high view turns y upside down: 300 - 290 gives pixel row 10.
    EXPECT_EQ(gxPaint_DrawLine(w, 10, 290, 110, 290), 1);
    EXPECT_EQ(gxPaint_DrawRect2(w, 200, 200, 100, 100), 1);
    EXPECT_EQ(gxPaint_DrawRect(w, 50, 50, 0, 0), 1);  // the pick box square
    // Pen 7 was created but no pen 8, so selecting by that id fails.
    EXPECT_EQ(gxPaint_PenSelectID(w, 8), 0);
  });
  bool line = false, rect = false, pickSquare = false;
  for (const auto* c : dc.Of(Op::kPolyline)) {
    // The window may draw polylines of its own; the pen's colour singles out the host's.
    if (c->pen.color != 0x0000FF) continue;
    EXPECT_EQ(c->pen.width, 3);
    line |= c->points.front() == GxPixel{10, 10} && c->points.back() == GxPixel{110, 10};
    rect |= std::find(c->points.begin(), c->points.end(), GxPixel{100, 200}) != c->points.end() &&
            std::find(c->points.begin(), c->points.end(), GxPixel{200, 100}) != c->points.end();
    // The point (50, 50) is pixel (50, 250), and the square's corner lies 4 pixels up and left of
    // it.
    pickSquare |= std::find(c->points.begin(), c->points.end(), GxPixel{46, 246}) != c->points.end();
  }
  EXPECT_TRUE(line);
  EXPECT_TRUE(rect);
  EXPECT_TRUE(pickSquare);
}

TEST_F(PaintApiTest, PensAndBrushesLastOnePaint) {
  GXHANDLE kept = nullptr;
  Paint([&kept](GXHANDLE w) {
    kept = gxPaint_PenCreate(w, 1, 0, 0, 0);
    EXPECT_EQ(gxPaint_PenSelect(w, kept), 1);
    EXPECT_NE(gxPaint_BrushCreate(w, 4, 0xFF, 0, 128), nullptr);
  });
  EXPECT_TRUE(W().hostPaint.pens.IsEmpty());
  Paint([kept](GXHANDLE w) {
    // The handle from the first paint is refused in the second, and so are the ids given there.
    EXPECT_EQ(gxPaint_PenSelect(w, kept), 0);
    EXPECT_EQ(gxPaint_PenSelectID(w, 1), 0);
    EXPECT_EQ(gxPaint_BrushSelectID(w, 4), 0);
  });
}

TEST_F(PaintApiTest, PenWidthsAndStylesByTheRules) {
  struct Case {
    double width;
    int style;
    int mode;  // line width display
    int pixels;
    GxPenStyle penStyle;
  } const cases[] = {
      {0, 2, 2, 1, GxPenStyle::kDot},   {0, 1, 2, 1, GxPenStyle::kDash},     {0, 3, 2, 1, GxPenStyle::kDashDot},
      {0, 4, 2, 1, GxPenStyle::kDashDotDot}, {0, 9, 2, 1, GxPenStyle::kSolid}, {0.5, 2, 0, 1, GxPenStyle::kSolid},
      {-4, 0, 2, 4, GxPenStyle::kSolid}, {-11, 0, 2, 1, GxPenStyle::kSolid}, {2.6, 0, 1, 3, GxPenStyle::kSolid},
      {1.0, 0, 2, 5, GxPenStyle::kSolid},  // 1 / 0.2 + 0.49
  };
  // With 0.2 units to a pixel, width 1.0 in mode 2 gives 1 / 0.2 + 0.49 = 5.49, cut to 5.
  W().lineweightPixel = 0.2;
  for (const Case& c : cases) {
    W().lineweightMode = c.mode;
    const GxPen pen = gx::MakePaintPen(W(), 0x123456, c.width, c.style);
    EXPECT_EQ(pen.width, c.pixels) << c.width;
    EXPECT_EQ(pen.style, c.penStyle) << c.width << " " << c.style;
  }
  // The same near-white colour is tried with printing on and off, to show that the flag alone
  // turns it black.
  W().printing = true;
  EXPECT_EQ(gx::MakePaintPen(W(), 0xFAFBFC, 1, 0).color, 0u);  // near-white ink turns black
  EXPECT_EQ(gx::MakePaintBrush(W(), 0xFFFFFF, 0, 255).color, 0u);
  W().printing = false;
  EXPECT_EQ(gx::MakePaintPen(W(), 0xFAFBFC, 1, 0).color, 0xFAFBFCu);
}

TEST_F(PaintApiTest, BrushesHatchOrBlend) {
  // Type 7 is no hatch, so the brush is solid and keeps its alpha; a hatched brush ignores the
  // alpha and gets 255.
  const GxBrush solid = gx::MakePaintBrush(W(), 0xFF, 7, 128);
  EXPECT_EQ(solid.hatch, 0);
  EXPECT_EQ(solid.alpha, 128);
  const GxBrush hatched = gx::MakePaintBrush(W(), 0xFF, 3, 128);
  EXPECT_EQ(hatched.hatch, 6);  // the diagonal cross
  EXPECT_EQ(hatched.alpha, 255);
  EXPECT_EQ(gx::MakePaintBrush(W(), 0xFF, 0, 0).alpha, 255);
  Paint([](GXHANDLE w) {
    GXHANDLE b = gxPaint_BrushCreate(w, 3, 0x00FF00, 5, 0);
    EXPECT_EQ(gxPaint_BrushSelect(w, b), 1);
  });
}

TEST_F(PaintApiTest, PointsOnlyInsideTheViewAndConstructionLinesClipped) {
  const GxRecordingPaintDevice dc = Paint([](GXHANDLE w) {
    EXPECT_EQ(gxPaint_DrawPoint(w, 1000, 1000, 34, 10), 1);  // outside: skipped, still success
    EXPECT_EQ(gxPaint_DrawPoint(w, 100, 100, 34, 10), 1);
    EXPECT_EQ(gxPaint_DrawXline(w, 100, 100, 0, 1), 1);
    EXPECT_EQ(gxPaint_DrawXline(w, 5000, 5000, 0, 1), 0);  // nothing visible
  });
  // One ellipse shows that the point at (1000, 1000) drew nothing; size 10 around x 100 puts the
  // left edge at 95.
  ASSERT_EQ(dc.Of(Op::kEllipse).size(), 1u);
  EXPECT_EQ(dc.Of(Op::kEllipse)[0]->rect.left, 95);
}

TEST_F(PaintApiTest, PromptBoxAndPixels) {
  // A fill colour set for this test lets the prompt's box be found among the other polygons.
  W().promptFill = 0x00C0C0;
  const GxRecordingPaintDevice dc = Paint([](GXHANDLE w) {
    EXPECT_EQ(gxPaint_DrawCPrompt(w, 20, 40, 0, u"Pick a point"), 1);
    EXPECT_EQ(gxPaint_DrawCPrompt(w, 20, 40, 1, nullptr), 0);
  });
  const auto boxes = dc.Of(Op::kPolygon);
  const auto it = std::find_if(boxes.begin(), boxes.end(), [](const auto* c) { return c->brush.color == 0x00C0C0; });
  ASSERT_NE(it, boxes.end());
  // The point is the box's bottom-left corner.
  EXPECT_NE(std::find((*it)->points.begin(), (*it)->points.end(), GxPixel{20, 40}), (*it)->points.end());
  const auto texts = dc.Of(Op::kText);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto* c) { return c->text == u"Pick a point"; }));

  // Static, because a handler without captures cannot reach the test's locals.
  static GXHANDLE device = nullptr;
  static int pixelResult = 0;
  gxEventSetProc(102, [](GXHANDLE rec) {
    if (gxPropGetInt(rec, 12021) != 1) return;
    device = gxPropGetHandle(rec, 12009);
    pixelResult = gxPaint_SetPixel(device, 3, 4, 0x0000FF);
  }, 0, nullptr);
  GxRecordingPaintDevice pixels(400, 300);
  W().Paint(pixels);
  EXPECT_EQ(pixelResult, 0x0000FF);
  const auto set = pixels.Of(Op::kPixel);
  EXPECT_TRUE(std::any_of(set.begin(), set.end(), [](const auto* c) { return c->points.front() == GxPixel{3, 4}; }));
  // After the paint the device is gone: the same pointer is refused.
  EXPECT_EQ(gxPaint_SetPixel(device, 3, 4, 0x0000FF), 0);
}

TEST_F(PaintApiTest, GridObjectDrawnDuringAPaint) {
  GXHANDLE grid = gxGridCreate();
  ASSERT_EQ(gxGridSet(grid, 10, 10, 100, 100, 2, 2), 1);
  const GxRecordingPaintDevice dc = Paint([grid](GXHANDLE w) {
    EXPECT_EQ(gxPaint_DrawGrid(w, grid, 0, 0x0000FF, 0x00FF00), 1);
    // A window handle passed as the grid is refused.
    EXPECT_EQ(gxPaint_DrawGrid(w, w, 0, 0, 0), 0);
  });
  EXPECT_FALSE(dc.calls.empty());
  gxGridDelete(grid);
}

}  // namespace
