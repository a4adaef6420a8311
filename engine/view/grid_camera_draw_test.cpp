/*
 * Checks how a window draws attribute definitions, rectangle grids and camera views, by painting
 * into a recording device and examining the calls it kept. Small test entities supply fixed
 * geometry and implement the source interfaces the drawing code looks for. The fixture owns the
 * drawing, the window and the device; each test appends entities, calls Draw and reads the record
 * of that one paint. View and device are both 100 by 100, so a drawing unit is about a pixel and
 * expected sizes can be read straight from the coordinates.
 */
#include <gtest/gtest.h>

#include "engine/database/engine_context.h"
#include "engine/view/entity_sources.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

// Records what the paint does to a definition: value keeps the last text handed over, bound tells
// whether it has been released since, and tessellated counts the times it was drawn.
class TestAttdef : public GxDbEntity, public GxAttdefSource {
 public:
  explicit TestAttdef(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeAttdef) {}
  std::u16string AttTag() const override { return tag; }
  void TakeAttValue(const std::u16string& v) override {
    value = v;
    bound = true;
  }
  void ReleaseAttValue() override { bound = false; }
  void Tessellate(GxPaintBuf& buf) const override {
    ++tessellated;
    const CGePoint pts[2] = {{10, 10}, {40, 10}};
    buf.AddRun(pts, 2, 0);
  }
  double UpdateExtents() override {
    extents = {10, 10, 40, 10};
    return GxDbEntity::UpdateExtents();
  }
  std::u16string tag = u"Part";
  std::u16string value;
  bool bound = false;
  // Mutable because Tessellate is const and still has to count.
  mutable int tessellated = 0;
};

// A rectangle whose grid switch and points the test sets directly, so no spacing has to be worked
// out.
class TestGridRect : public GxDbEntity, public GxRectGridSource {
 public:
  explicit TestGridRect(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypeRect) {}
  bool HasGrid() const override { return grid; }
  std::vector<CGePoint> GridPoints() const override { return points; }
  bool grid = true;
  std::vector<CGePoint> points;
};

class TestCamera : public GxDbEntity, public GxCameraViewSource {
 public:
  explicit TestCamera(GxDbBlock* b) : GxDbEntity(b, 0, 303) {}
  double UpdateExtents() override {
    extents = {20, 20, 60, 50};
    return GxDbEntity::UpdateExtents();
  }
};

// A camera view whose outline holds a frame and a mark too small to be more than a pixel.
class MarkedCamera : public GxDbEntity, public GxCameraViewSource {
 public:
  // It tessellates into two separate runs, so the mark can shrink to a pixel while the frame stays
  // large.
  explicit MarkedCamera(GxDbBlock* b) : GxDbEntity(b, 0, 303) {}
  void Tessellate(GxPaintBuf& buf) const override {
    const CGePoint frame[4] = {{20, 20}, {60, 20}, {60, 50}, {20, 50}};
    buf.AddRun(frame, 4, 0);
    buf.AddRun(mark, 2, 0);
  }
  double UpdateExtents() override {
    extents = {20, 20, 60, 50};
    return GxDbEntity::UpdateExtents();
  }
  // 0.6 by 0.4 units, less than a pixel at the fixture's scale. The test overwrites it for each
  // case.
  CGePoint mark[2] = {{30, 30}, {30.6, 30.4}};
};

// Neither live nor with an interval, so drawing its picture starts no refresh timer in the window.
class StillCamera : public GxCameraDevice {
 public:
  bool IsLive() const override { return false; }
  int RefreshIntervalMs() const override { return 0; }
  int FrameIntervalMs() const override { return 0; }
  void Snap() override {}
  GxRasterInfo CurrentPicture() const override {
    GxRasterInfo r;
    r.pixels = pixels;
    r.pixelWidth = 2;
    r.pixelHeight = 2;
    return r;
  }
  std::uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
};

class MoreDrawersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    win.SetPixelSize(100, 100, false);
    win.lineweightMode = 0;
  }
  // The camera device is static and outlives the window, while a test's camera is a local. Without
  // this a later test would draw through a dead pointer.
  void TearDown() override { GxWindow::SetCameraDevice(nullptr); }
  // Clears the record before painting, so dc.calls holds one paint and counts from two calls of
  // Draw can be compared.
  void Draw() {
    win.SetBlock(ms, false);
    win.ZoomBox({0, 0, 100, 100});
    dc.Clear();
    win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  }
  template <class T>
  T* Append(GxDbBlock* b) {
    // The block owns the entity and the pointer returned is borrowed. The entity's extents are
    // worked out before the block takes them in.
    auto* e = static_cast<T*>(b->AppendEntity(std::make_unique<T>(b)));
    e->UpdateExtents();
    b->UpdateExtents(e);
    return e;
  }
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(MoreDrawersTest, AttributeDefinitionShowsOnlyThroughAMatchingAttribute) {
  GxDbBlock* blk = drawing.Blocks().AddNamed(u"Tagged");
  ASSERT_NE(blk, nullptr);
  auto* def = Append<TestAttdef>(blk);
  TestRef* ref = TestRef::Add(ms, blk, {0, 0});

  struct Case {
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    bool drawn;
    const char16_t* value;
  };
  const Case cases[] = {
      {{}, false, u""},  // no attribute (or only an invisible one, which the reference leaves out)
      {{{u"other", u"x"}}, false, u""},
      {{{u"PART", u"A-17"}}, true, u"A-17"},  // tags compare without case
  };
  for (const Case& c : cases) {
    ref->info.attributes = c.attributes;
    // The definition is shared by the cases, so the count and value of the case before must go
    // first.
    def->tessellated = 0;
    def->value.clear();
    Draw();
    EXPECT_EQ(def->tessellated > 0, c.drawn);
    EXPECT_EQ(def->value, c.value);
    EXPECT_FALSE(def->bound) << "the paint leaves the definition showing its tag";
  }
}

TEST_F(MoreDrawersTest, RectangleGridMarksOnlyPointsStrictlyInsideTheView) {
  auto* rect = Append<TestGridRect>(ms);
  rect->extents = {0, 0, 100, 100};
  rect->points = {{10, 10}};
  Draw();
  // The number of calls one mark costs is measured, not assumed, so the test holds however a point
  // is drawn.
  const std::size_t one = dc.calls.size();
  ASSERT_GT(one, 0u);

  rect->points = {{10, 10}, {30, 60}, {100, 50}, {500, 500}};  // on the edge and outside: none
  Draw();
  // Of the four points only (10, 10) and (30, 60) lie strictly inside, hence twice the calls of
  // one mark.
  EXPECT_EQ(dc.calls.size(), 2 * one);

  rect->grid = false;
  Draw();
  EXPECT_EQ(dc.calls.size(), 0u);
}

TEST_F(MoreDrawersTest, CameraViewShowsTheCameraPictureInItsExtents) {
  Append<TestCamera>(ms);
  Draw();
  EXPECT_TRUE(dc.Of(Op::kImage).empty());  // no camera device

  StillCamera camera;
  GxWindow::SetCameraDevice(&camera);
  Draw();
  auto images = dc.Of(Op::kImage);
  ASSERT_EQ(images.size(), 1u);
  // The picture must start at the lower left corner of the extents, and its width is 60 - 20 = 40
  // units, thus 40 pixels.
  const GxPixel ll = win.WorldToPixel({20, 20});
  EXPECT_EQ(images[0]->rect.left, ll.x);
  EXPECT_EQ(images[0]->rect.bottom, ll.y);
  EXPECT_EQ(images[0]->rect.right - images[0]->rect.left, 40);
}

TEST_F(MoreDrawersTest, ASelectedCameraOutlineShrunkToAPixelShowsAPlus) {
  auto* camera = Append<MarkedCamera>(ms);
  struct Case {
    const char* what;
    bool selected;
    CGePoint mark[2];
    bool plus;
  } const cases[] = {
      {"selected", true, {{30, 30}, {30.6, 30.4}}, true},
      {"not selected", false, {{30, 30}, {30.6, 30.4}}, false},
      {"selected, off the screen", true, {{-30, 30}, {-29.6, 30.4}}, false},
      {"selected, longer than a pixel", true, {{30, 30}, {35, 30}}, false},
  };
  for (const Case& c : cases) {
    camera->mark[0] = c.mark[0];
    camera->mark[1] = c.mark[1];
    // The same entity serves all cases, so the flag has to be cleared as well as set.
    if (c.selected) camera->flags |= gx::kEntSelected;
    else camera->flags &= ~static_cast<std::uint32_t>(gx::kEntSelected);
    Draw();
    const GxPixel p = win.WorldToPixel(c.mark[0]);
    // The plus is two polylines through the pixel of the mark's first point, each running from 2
    // pixels before it to 3 past it.
    const std::vector<GxPixel> row = {{p.x - 2, p.y}, {p.x + 3, p.y}};
    const std::vector<GxPixel> col = {{p.x, p.y - 2}, {p.x, p.y + 3}};
    int rows = 0, cols = 0;
    for (const auto* call : dc.Of(Op::kPolyline)) {
      // A comparison adds 0 or 1, so a plus drawn twice would fail as well as a missing one.
      rows += call->points == row;
      cols += call->points == col;
    }
    EXPECT_EQ(rows, c.plus ? 1 : 0) << c.what;
    EXPECT_EQ(cols, c.plus ? 1 : 0) << c.what;
  }
}

}  // namespace
