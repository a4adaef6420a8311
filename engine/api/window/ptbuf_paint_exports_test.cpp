/*
 * Checks drawing of point buffers, multipolygons and hatches from inside the host's paint event,
 * by what a recording device was told to draw. The fixture installs one procedure for event 102.
 * PaintWith gives that procedure a lambda, paints the window into the device and returns the
 * recording for the test to search. The image outline test at the end needs no paint and reads its
 * buffer's points directly.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "engine/api/multipolygon.h"
#include "engine/api/point_buffer.h"
#include "engine/api/window/window_test_support.h"
#include "engine/view/recording_paint_device.h"

namespace {

using RecOp = GxRecordingPaintDevice::Op;

// Point buffers and multipolygons drawn from the host's paint event handler.
class BufferPaintTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    active = this;
    // The lambda captures nothing and finds the running test through the static active, which
    // therefore has to be set first.
    gxEventSetProc(102, [](GXHANDLE rec) {
      // draw is empty except while PaintWith runs, so a paint at another time draws nothing extra.
      if (gxPropGetInt(rec, 12021) == 1 && active->draw) active->draw(gxPropGetHandle(rec, 12004));
    }, 0, nullptr);
    ShowModelAtUnitScale();
  }
  void TearDown() override {
    // The procedure goes before active is cleared, because it reads active without testing it for
    // null.
    gxEventSetProc(102, nullptr, 0, nullptr);
    active = nullptr;
    gx::ReleasePointBuffers();
    gx::ReleaseMultipolygons();
    WindowApiTest::TearDown();
  }
  GxRecordingPaintDevice PaintWith(std::function<void(GXHANDLE)> f) {
    draw = std::move(f);
    // With the model at unit scale on a device 300 pixels high, model y lands on pixel row 300 -
    // y: the point (10, 10) becomes pixel (10, 290).
    GxRecordingPaintDevice dc(400, 300);
    W().Paint(dc);
    // The lambdas refer to locals of the test, so none is kept for a later paint.
    draw = nullptr;
    return dc;
  }
  // Recorded polylines that pass through the pixel.
  static int PolylinesThrough(const GxRecordingPaintDevice& dc, GxPixel p) {
    // Only recorded vertices are compared. A pixel between two vertices does not count, and a
    // polyline that starts and ends on the pixel counts once.
    int n = 0;
    for (const auto* c : dc.Of(RecOp::kPolyline))
      if (std::find(c->points.begin(), c->points.end(), p) != c->points.end()) ++n;
    return n;
  }
  static GXHANDLE Square(double x0, double y0, double x1, double y1) {
    GXHANDLE b = gxPaint_CreatePtbuf();
    gxPaint_PtbufAddRect2(b, x0, y0, x1, y1, 0, 16);
    return b;
  }

  static inline BufferPaintTest* active = nullptr;
  std::function<void(GXHANDLE)> draw;
};

TEST_F(BufferPaintTest, NothingOutsideAPaintOrForAForeignHandle) {
  GXHANDLE b = Square(10, 10, 50, 50);
  GXHANDLE m = gxPaint_CreateMpgon();
  // The window's own handle is refused here; drawing needs the handle that the paint event
  // carries.
  EXPECT_EQ(gxPaint_DrawPtbuf(window, b, 1), 0);
  EXPECT_EQ(gxPaint_DrawMpgon(window, m, 1, 1), 0);
  EXPECT_EQ(gxPaint_DrawHatch(window, m), 0);
  PaintWith([&](GXHANDLE w) {
    // Inside a paint the object still has to be of the right kind: a multipolygon is refused as a
    // buffer, and a buffer as a multipolygon.
    EXPECT_EQ(gxPaint_DrawPtbuf(w, m, 1), 0);
    EXPECT_EQ(gxPaint_DrawMpgon(w, b, 1, 1), 0);
    EXPECT_EQ(gxPaint_DrawHatch(w, nullptr), 0);
    EXPECT_EQ(gxPaint_DrawPtbuf(nullptr, b, 1), 0);
  });
}

TEST_F(BufferPaintTest, BufferDrawnAsItsPolylineClosedOnRequest) {
  GXHANDLE b = gxPaint_CreatePtbuf();
  gxPaint_PtbufAddPoint2(b, 10, 10);
  gxPaint_PtbufAddPoint2(b, 100, 10);
  gxPaint_PtbufAddPoint2(b, 100, 100);
  GXHANDLE away = Square(1000, 1000, 1100, 1100);
  const GxRecordingPaintDevice dc = PaintWith([&](GXHANDLE w) {
    EXPECT_EQ(gxPaint_DrawPtbuf(w, b, 1), 1);
    EXPECT_EQ(gxPaint_DrawPtbuf(w, away, 0), 1);  // outside the view: skipped, still drawn
  });
  bool closedTriangle = false;
  for (const auto* c : dc.Of(RecOp::kPolyline)) {
    // Three points drawn closed give four vertices, the last equal to the first. Model (10, 10) is
    // pixel (10, 290) and (100, 100) is (100, 200).
    if (c->points.size() == 4 && c->points.front() == GxPixel{10, 290} && c->points[2] == GxPixel{100, 200})
      closedTriangle = c->points.back() == c->points.front();
  }
  EXPECT_TRUE(closedTriangle);
  // The far square's corner (1000, 1000) would be at row 300 - 1000 = -700.
  EXPECT_EQ(PolylinesThrough(dc, {1000, -700}), 0);
}

TEST_F(BufferPaintTest, LibrarySwitchesClearWhatWasDrawn) {
  GXHANDLE b = Square(10, 10, 50, 50);
  GXHANDLE m = gxPaint_CreateMpgon();
  gxPaint_MpgonAddPgon(m, b);
  // A null handle addresses the library's own properties. With 132 and 133 both on, drawing still
  // answers 1 but leaves the buffer and the multipolygon empty.
  ASSERT_EQ(gxPropPutBool(nullptr, 132, 1), 1);
  ASSERT_EQ(gxPropPutBool(nullptr, 133, 1), 1);
  PaintWith([&](GXHANDLE w) {
    EXPECT_EQ(gxPaint_DrawPtbuf(w, b, 0), 1);
    EXPECT_EQ(gxPaint_DrawMpgon(w, m, 0, 1), 1);
  });
  double x = 0, y = 0;
  EXPECT_EQ(gxPaint_PtbufGetPoint(b, 0, &x, &y), 0);
  EXPECT_EQ(gx::CheckMultipolygon(m)->Polylines().Count(), 0u);
}

TEST_F(BufferPaintTest, FilledRingIsOnePathWithTheSelectedBrush) {
  GXHANDLE m = gxPaint_CreateMpgon();
  gxPaint_MpgonAddPgon(m, Square(10, 10, 110, 110));
  gxPaint_MpgonAddPgon(m, Square(40, 40, 80, 80));
  const GxRecordingPaintDevice dc = PaintWith([&](GXHANDLE w) {
    GXHANDLE brush = gxPaint_BrushCreate(w, 1, 0x00FF00, 0, 255);
    // A failed ASSERT in here leaves only the lambda; the checks after the paint still run.
    ASSERT_EQ(gxPaint_BrushSelect(w, brush), 1);
    EXPECT_EQ(gxPaint_DrawMpgon(w, m, 1, 0), 1);
  });
  const auto paths = dc.Of(RecOp::kFillPath);
  ASSERT_EQ(paths.size(), 1u);
  // Both squares have to be in the same path, with one count for each contour, for the inner one
  // to cut a hole.
  EXPECT_EQ(paths[0]->counts.size(), 2u);
  EXPECT_EQ(paths[0]->brush.color, 0x00FF00u);
}

TEST_F(BufferPaintTest, FillKeptWhileDraggingWhenOutlinesAreOff) {
  GXHANDLE m = gxPaint_CreateMpgon();
  gxPaint_MpgonAddPgon(m, Square(10, 10, 110, 110));
  W().panning = true;
  SharedDragOptions().outlines = true;
  const GxRecordingPaintDevice outlined = PaintWith([&](GXHANDLE w) { gxPaint_DrawMpgon(w, m, 1, 0); });
  SharedDragOptions().outlines = false;
  // Set again so that the second paint starts in the dragging state whatever the first one did to
  // it.
  W().panning = true;
  const GxRecordingPaintDevice filled = PaintWith([&](GXHANDLE w) { gxPaint_DrawMpgon(w, m, 1, 0); });
  W().panning = false;
  EXPECT_TRUE(outlined.Of(RecOp::kFillPath).empty());
  EXPECT_EQ(filled.Of(RecOp::kFillPath).size(), 1u);
}

TEST_F(BufferPaintTest, HatchLinesDrawnOpen) {
  GXHANDLE boundary = gxPaint_CreateMpgon();
  gxPaint_MpgonAddPgon(boundary, Square(0, 0, 100, 100));
  GXHANDLE hatch = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_HatchGen(boundary, hatch, 25, 0, 0), 1);
  const GxRecordingPaintDevice dc = PaintWith([&](GXHANDLE w) { EXPECT_EQ(gxPaint_DrawHatch(w, hatch), 1); });
  int rows = 0;
  for (const auto* c : dc.Of(RecOp::kPolyline)) {
    // A hatch line drawn open has two points; closing it would add a third and it would be passed
    // over here.
    if (c->points.size() != 2 || c->points[0].y != c->points[1].y) continue;
    const int y = c->points[0].y;
    // Rows 25, 50 and 75 of the model are pixel rows 275, 250 and 225.
    if (y == 275 || y == 250 || y == 225) ++rows;
  }
  EXPECT_EQ(rows, 3);
}

TEST_F(BufferPaintTest, TurnedImageOutlineIsAFreshBufferOfShares) {
  GXHANDLE image = gxPaint_ImageAdd(1);
  ASSERT_EQ(gxPaint_ImageCreate(image, 200, 100), 1);
  EXPECT_EQ(gxPaint_ImageGetPtbuf(image, 0), nullptr);
  int foreign = 0;
  EXPECT_EQ(gxPaint_ImageGetPtbuf(&foreign, 1), nullptr);
  GXHANDLE b = gxPaint_ImageGetPtbuf(image, std::numbers::pi / 2);
  ASSERT_NE(b, nullptr);
  // Corners as shares of the width and height of the box around the turned picture, so each value
  // lies between 0 and 1.
  const double expected[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
  double x = 0, y = 0;
  for (int i = 0; i < 4; ++i) {
    // A second argument of 0 reads the first point and 1 the next one; the answer 0 after the last
    // point ends the loop further down.
    ASSERT_EQ(gxPaint_PtbufGetPoint(b, i == 0 ? 0 : 1, &x, &y), 1);
    EXPECT_NEAR(x, expected[i][0], 1e-12) << i;
    EXPECT_NEAR(y, expected[i][1], 1e-12) << i;
  }
  // At 30 degrees every corner touches the turned picture's box.
  GXHANDLE tilted = gxPaint_ImageGetPtbuf(image, std::numbers::pi / 6);
  for (int ok = gxPaint_PtbufGetPoint(tilted, 0, &x, &y); ok; ok = gxPaint_PtbufGetPoint(tilted, 1, &x, &y)) {
    EXPECT_TRUE(std::fabs(x) < 1e-12 || std::fabs(x - 1) < 1e-12 || std::fabs(y) < 1e-12 || std::fabs(y - 1) < 1e-12);
  }
  // The host frees it like any buffer.
  EXPECT_EQ(gxPaint_DeletePtbuf(b), 1);
  // The handle of a deleted buffer is refused.
  EXPECT_EQ(gxPaint_PtbufGetPoint(b, 0, &x, &y), 0);
  gxPaint_ImageDelete(image);
}

}  // namespace
