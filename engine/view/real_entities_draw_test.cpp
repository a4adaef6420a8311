// The renderer's own drawing of the engine's own entity classes (not test
// stand-ins): point marks, rectangle grids and the vertex numbers of a selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/bezier.h"
#include "engine/entities/point.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

// Shows model space in a 100 by 100 pixel window at one unit per pixel, so sizes in units can be
// compared directly with recorded pixel distances. Output goes to a recording device, and the
// tests inspect its list of calls instead of an image.
class RealEntitiesDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    win.SetPixelSize(100, 100, false);
    win.SetExtents({0, 0, 100, 100});
    win.lineweightMode = 0;
    // A fatal failure in SetUp keeps the test body from running against a window without a block.
    ASSERT_TRUE(win.SetBlock(ms, false));
    win.ZoomBox({0, 0, 100, 100});  // one unit per pixel
    dc.Clear();
  }
  template <class T>
  T* Append() {
    // The block takes ownership through the unique_ptr; the returned pointer is only borrowed and
    // must not be deleted by the test.
    return static_cast<T*>(ms->AppendEntity(std::make_unique<T>(ms)));
  }
  void DrawAll() {
    // Recorded calls pile up until cleared, so clearing first makes each count cover a single
    // pass.
    dc.Clear();
    win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> out;
    for (const auto* c : dc.Of(Op::kText)) out.push_back(c->text);
    return out;
  }

  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(RealEntitiesDrawTest, PointOfMode34DrawsItsCircleAndPlus) {
  auto* pt = Append<GxDbPoint>();
  pt->SetPosition({30, 40});
  // 34 is 32 + 2: the 2 selects the plus and the 32 adds the circle, which is why mode 2 further
  // down draws the plus alone.
  pt->SetMode(34);
  pt->SetSize(10);  // drawing units: 10 pixels, half size 5
  pt->UpdateExtents();
  DrawAll();
  const GxPixel p = win.WorldToPixel(30, 40);
  const auto circles = dc.Of(Op::kEllipse);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0]->rect.left, p.x - 5);
  EXPECT_EQ(circles[0]->rect.top, p.y - 5);
  EXPECT_FALSE(circles[0]->filled);
  const auto lines = dc.Of(Op::kPolyline);
  ASSERT_EQ(lines.size(), 2u);
  // The arms start 5 pixels before the centre and end 6 after it, one beyond the half size. Whole
  // point lists are compared, so direction and drawing order matter too.
  EXPECT_EQ(lines[0]->points, (std::vector<GxPixel>{{p.x - 5, p.y}, {p.x + 6, p.y}}));
  EXPECT_EQ(lines[1]->points, (std::vector<GxPixel>{{p.x, p.y - 5}, {p.x, p.y + 6}}));

  // Mode 2 alone: the plus without the circle.
  pt->SetMode(2);
  DrawAll();
  EXPECT_TRUE(dc.Of(Op::kEllipse).empty());
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 2u);
}

TEST_F(RealEntitiesDrawTest, RectangleWithItsGridOnDrawsAMarkAtEveryNode) {
  // The rectangle is centred on (50, 50) and spans x 30 to 70 and y 40 to 60. Four by two cells
  // make nodes 10 units apart, 5 * 3 = 15 of them.
  GxDbRect* r = BlockAddRect(ms, {50, 50}, 40, 20, 0, 0, 0, false);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->SetCellsW(4));
  ASSERT_TRUE(r->SetCellsH(2));
  DrawAll();
  EXPECT_TRUE(dc.Of(Op::kEllipse).empty()) << "no grid marks while the grid is off";
  ASSERT_EQ(dc.Of(Op::kPolyline).size(), 1u) << "the outline";

  r->grid = 1;
  DrawAll();
  const auto marks = dc.Of(Op::kEllipse);
  ASSERT_EQ(marks.size(), 15u);
  std::vector<GxPixel> centres;
  // The right and bottom edges lie one past the last pixel, hence the - 1: a box from 28 to 33 has
  // its centre at (28 + 33 - 1) / 2 = 30.
  for (const auto* m : marks) centres.push_back({(m->rect.left + m->rect.right - 1) / 2, (m->rect.top + m->rect.bottom - 1) / 2});
  for (double y : {40.0, 50.0, 60.0})
    for (double x : {30.0, 40.0, 50.0, 60.0, 70.0})
      EXPECT_NE(std::find(centres.begin(), centres.end(), win.WorldToPixel(x, y)), centres.end()) << x << ", " << y;
  // Each mark is a small circle with a dot in it; the outline is still drawn.
  EXPECT_EQ(dc.Of(Op::kPolyline).size(), 15u + 1);
}

TEST_F(RealEntitiesDrawTest, SingleSelectedPolylineGetsItsVertexNumbers) {
  // These options live in the engine context shared by all tests; the reset in SetUp comes before
  // each test sets its own.
  EngineCtx().selOptions.enableGrips = 1;
  EngineCtx().selOptions.gripNumbers = 1;
  auto* p = Append<GxDbPolyline>();
  p->AddVertex({20, 20});
  p->AddVertex({60, 20});
  p->AddVertex({60, 70});
  p->UpdateExtents();
  ms->UpdateExtents(nullptr);
  win.Paint(dc);
  EXPECT_TRUE(Texts().empty()) << "nothing selected, no numbers";

  ms->SelectEntity(p, true);
  dc.Clear();
  win.Paint(dc);
  const std::vector<std::u16string> texts = Texts();
  for (const char16_t* n : {u"0", u"1", u"2"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), n), texts.end()) << std::string(1, static_cast<char>(*n));

  // A second selected entity: the numbers go.
  auto* other = Append<GxDbPolyline>();
  other->AddVertex({10, 90});
  other->AddVertex({90, 90});
  other->UpdateExtents();
  ms->SelectEntity(other, true);
  dc.Clear();
  win.Paint(dc);
  const std::vector<std::u16string> after = Texts();
  // Only the first polyline has a third vertex, so a "2" could come from nowhere else; "0" and "1"
  // would fit either entity.
  EXPECT_EQ(std::count(after.begin(), after.end(), u"2"), 0);
}

// Neither grip option is set here, so the numbers depend on the values in force after SetUp.
TEST_F(RealEntitiesDrawTest, SingleSelectedBezierCurveGetsItsVertexNumbers) {
  auto* c = Append<GxDbBezier>();
  c->AddVertex({20, 20}, 0, 0, 10, 0.5);
  c->AddVertex({70, 30});
  c->AddVertex({40, 80});
  c->UpdateExtents();
  ms->UpdateExtents(nullptr);
  ms->SelectEntity(c, true);
  win.Paint(dc);
  const std::vector<std::u16string> texts = Texts();
  for (const char16_t* n : {u"0", u"1", u"2"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), n), texts.end()) << std::string(1, static_cast<char>(*n));
}

}  // namespace
