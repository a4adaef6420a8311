// The real point, construction line and polyline entities drawn by a window shown
// through the interface: each reaches the view through its drawing interface.

#include <algorithm>

#include "engine/api/window/window_test_support.h"
#include "engine/database/style_tables.h"
#include "engine/view/recording_paint_device.h"

namespace {

using gx::test::WindowApiTest;
using Op = GxRecordingPaintDevice::Op;

class EntityDrawingTest : public WindowApiTest {
 protected:
  GxRecordingPaintDevice Paint() {
    GxRecordingPaintDevice dc(400, 300);
    W().Paint(dc);
    return dc;
  }
  static bool Touches(const GxRecordingPaintDevice::Call& c, GxPixel p) {
    return std::find(c.points.begin(), c.points.end(), p) != c.points.end();
  }
};

TEST_F(EntityDrawingTest, PointDrawsItsMarkByDisplayMode) {
  AddPoint({200, 150}, 34, 10);  // a circle and a plus, 10 drawing units across
  ShowModelAtUnitScale();
  const GxRecordingPaintDevice dc = Paint();
  const auto ellipses = dc.Of(Op::kEllipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_EQ(ellipses[0]->rect, (GxPixelRect{195, 145, 206, 156}));
  bool horizontal = false, vertical = false;
  for (const auto* c : dc.Of(Op::kPolyline)) {
    horizontal |= Touches(*c, {195, 150}) && Touches(*c, {206, 150});
    vertical |= Touches(*c, {200, 145}) && Touches(*c, {200, 156});
  }
  EXPECT_TRUE(horizontal);
  EXPECT_TRUE(vertical);
}

TEST_F(EntityDrawingTest, PointStyleGivesModeAndSize) {
  GxDbPntStyle* style = drawing->PntStyles().AddNew(u"Squares", 0x42, 20);  // square and cross
  GxDbPoint* p = AddPoint({100, 100}, 34, 10);
  p->SetPntStyle(style);
  ShowModelAtUnitScale();
  const GxRecordingPaintDevice dc = Paint();
  EXPECT_TRUE(dc.Of(Op::kEllipse).empty());
  bool square = false;
  for (const auto* c : dc.Of(Op::kPolyline)) square |= Touches(*c, {90, 190}) && Touches(*c, {110, 210});
  EXPECT_TRUE(square);
}

TEST_F(EntityDrawingTest, RaysRunOneWayAndConstructionLinesBoth) {
  for (const bool ray : {true, false}) {
    SCOPED_TRACE(ray);
    model->Clear();
    BlockAddXline(model, {200, 150}, 0, ray);
    ShowModelAtUnitScale();
    const GxRecordingPaintDevice dc = Paint();
    int left = 400, right = -1;
    for (const auto* c : dc.Of(Op::kPolyline)) {
      for (const GxPixel& q : c->points) {
        if (q.y != 150) continue;
        left = std::min(left, q.x);
        right = std::max(right, q.x);
      }
    }
    EXPECT_GE(right, 399);
    if (ray) EXPECT_EQ(left, 200);
    else EXPECT_LE(left, 0);
  }
}

TEST_F(EntityDrawingTest, SingleSelectedPolylineNumbersItsVertices) {
  GxDbPolyline* p = AddPolyline({{50, 50}, {150, 50}, {150, 150}});
  ShowModelAtUnitScale();
  ASSERT_TRUE(model->SelectEntity(p, true));
  const GxRecordingPaintDevice dc = Paint();
  std::vector<std::u16string> texts;
  for (const auto* c : dc.Of(Op::kText)) texts.push_back(c->text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"0"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"2"), texts.end());
}

}  // namespace
