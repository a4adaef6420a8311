#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/api/multipolygon.h"
#include "engine/api/point_buffer.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"

namespace {

struct Seg {
  double x1, y1, x2, y2;
};

class MultipolygonTest : public gx::test::BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    gx::InstallMultipolygonProps();
    mp = gxPaint_CreateMpgon();
    ASSERT_NE(mp, nullptr);
  }
  void TearDown() override {
    gx::ReleaseMultipolygons();
    gx::ReleasePointBuffers();
    BlockApiTest::TearDown();
  }

  // A contour through the points, added the way a host adds one.
  static void AddContour(GXHANDLE m, std::initializer_list<CGePoint> points) {
    GXHANDLE b = gxPaint_CreatePtbuf();
    for (const CGePoint& p : points) gxPaint_PtbufAddPoint2(b, p.x, p.y);
    ASSERT_EQ(gxPaint_MpgonAddPgon(m, b), 1);
    gxPaint_DeletePtbuf(b);
  }
  static void AddSquare(GXHANDLE m, double x0, double y0, double x1, double y1) {
    AddContour(m, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }

  static const CMpgon& Of(GXHANDLE m) { return *gx::CheckMultipolygon(m); }
  static std::size_t Count(GXHANDLE m) { return Of(m).Polylines().Count(); }

  // The two-point lines of a multipolygon, each from left to right (or bottom to top).
  static std::vector<Seg> Lines(GXHANDLE m) {
    std::vector<Seg> out;
    for (const CItemPline* p = Of(m).Polylines().First(); p; p = p->NextPline()) {
      EXPECT_EQ(p->Count(), 2u);
      if (p->Count() != 2) continue;
      Seg s{p->First()->x, p->First()->y, p->Last()->x, p->Last()->y};
      if (s.x1 > s.x2 || (s.x1 == s.x2 && s.y1 > s.y2)) s = {s.x2, s.y2, s.x1, s.y1};
      out.push_back(s);
    }
    std::sort(out.begin(), out.end(), [](const Seg& a, const Seg& b) { return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1; });
    return out;
  }

  GXHANDLE mp = nullptr;
};

TEST_F(MultipolygonTest, ExtentsAnswerAsPropertiesAndFollowChanges) {
  AddSquare(mp, 0, 0, 2, 1);
  ASSERT_EQ(gxPaint_MpgonMove(mp, 1, 1), 1);
  const double expected[] = {1, 1, 3, 2, 2, 1.5, 2, 1};
  for (int id = 631; id <= 638; ++id) EXPECT_DOUBLE_EQ(gxPropGetFloat(mp, id), expected[id - 631]) << id;
  // Other ids and other types answer nothing.
  EXPECT_EQ(gxPropGetFloat(mp, 639), 0);
  EXPECT_EQ(gxPropGetInt(mp, 631), 0);
  EXPECT_EQ(gxPropPutFloat(mp, 631, 5), 0);

  ASSERT_EQ(gxPaint_MpgonScale(mp, 1, 1, 2, 3), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(mp, 633), 5);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(mp, 638), 3);
  ASSERT_EQ(gxPaint_MpgonRotate(mp, 0, 0, std::numbers::pi), 1);
  EXPECT_NEAR(gxPropGetFloat(mp, 631), -5, 1e-12);
  EXPECT_EQ(gxPaint_MpgonMirror(mp, 1, 1, 1, 1), 0);
  ASSERT_EQ(gxPaint_MpgonMirror(mp, 0, 0, 1, 0), 1);
  EXPECT_NEAR(gxPropGetFloat(mp, 632), 1, 1e-12);
  ASSERT_EQ(gxPaint_MpgonClear(mp), 1);
  EXPECT_EQ(gxPropGetFloat(mp, 637), 0);
}

TEST_F(MultipolygonTest, HatchOfAUnitSquare) {
  AddSquare(mp, 0, 0, 1, 1);
  GXHANDLE hatch = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_HatchGen(mp, hatch, 0.25, 0, 0), 1);
  const std::vector<Seg> lines = Lines(hatch);
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[i].y1, 0.25 * (i + 1), 1e-12) << i;
    EXPECT_NEAR(lines[i].y2, lines[i].y1, 1e-12) << i;
    EXPECT_NEAR(lines[i].x1, 0, 1e-12) << i;
    EXPECT_NEAR(lines[i].x2, 1, 1e-12) << i;
  }
  // A second run adds to what is there.
  ASSERT_EQ(gxPaint_HatchGen(mp, hatch, 0.25, 0, 0), 1);
  EXPECT_EQ(Count(hatch), 6u);
}

TEST_F(MultipolygonTest, HatchAtAQuarterTurnRunsUpright) {
  AddSquare(mp, 0, 0, 1, 1);
  GXHANDLE hatch = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_HatchGen(mp, hatch, 0.25, std::numbers::pi / 2, 0), 1);
  std::vector<double> xs;
  for (const Seg& s : Lines(hatch)) {
    EXPECT_NEAR(s.x1, s.x2, 1e-12);
    EXPECT_NEAR(std::min(s.y1, s.y2), 0, 1e-12);
    EXPECT_NEAR(std::max(s.y1, s.y2), 1, 1e-12);
    xs.push_back(s.x1);
  }
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(xs[i], 0.25 * (i + 1), 1e-12);
}

TEST_F(MultipolygonTest, HatchOfARingLeavesTheHoleOpen) {
  AddSquare(mp, 0, 0, 4, 4);
  AddSquare(mp, 1.2, 1.2, 2.8, 2.8);
  GXHANDLE hatch = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_HatchGen(mp, hatch, 0.5, 0, 0), 1);
  const std::vector<Seg> lines = Lines(hatch);
  ASSERT_EQ(lines.size(), 10u);  // rows 0.5, 1, 3, 3.5 whole; 1.5, 2, 2.5 broken by the hole
  for (const Seg& s : lines) {
    const double y = s.y1;
    EXPECT_NEAR(std::fmod(y, 0.5), 0, 1e-12);
    const double mx = (s.x1 + s.x2) / 2;
    const bool inHole = mx > 1.2 && mx < 2.8 && y > 1.2 && y < 2.8;
    EXPECT_FALSE(inHole) << y;
    EXPECT_GE(s.x1, -1e-12);
    EXPECT_LE(s.x2, 4 + 1e-12);
  }
}

TEST_F(MultipolygonTest, HatchWithALineWidthKeepsClearOfTheOutline) {
  AddSquare(mp, 0, 0, 1, 1);
  GXHANDLE hatch = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_HatchGen(mp, hatch, 0.25, 0, 0.1), 1);
  const std::vector<Seg> lines = Lines(hatch);
  ASSERT_FALSE(lines.empty());
  EXPECT_NEAR(lines.front().y1, 0.35, 1e-12);  // spacing plus the line width above the bottom
  for (const Seg& s : lines) {
    EXPECT_GT(s.x1, 0.01);
    EXPECT_LT(s.x2, 0.99);
  }
}

TEST_F(MultipolygonTest, HatchRefusalsLeaveTheTargetAsItWas) {
  GXHANDLE hatch = gxPaint_CreateMpgon();
  AddSquare(hatch, 5, 5, 6, 6);
  // No area: a lone segment.
  AddContour(mp, {{0, 0}, {1, 1}});
  EXPECT_EQ(gxPaint_HatchGen(mp, hatch, 0.1, 0, 0), 0);
  EXPECT_EQ(Count(hatch), 1u);
  gxPaint_MpgonClear(mp);
  AddSquare(mp, 0, 0, 1, 1);
  for (double spacing : {0.0, -0.25, std::nan("")}) {
    EXPECT_EQ(gxPaint_HatchGen(mp, hatch, spacing, 0, 0), 0) << spacing;
    EXPECT_EQ(Count(hatch), 1u);
  }
  GXHANDLE gone = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_DeleteMpgon(gone), 1);
  EXPECT_EQ(gxPaint_HatchGen(mp, gone, 0.25, 0, 0), 0);
  EXPECT_EQ(gxPaint_HatchGen(gone, hatch, 0.25, 0, 0), 0);
  // A boundary hatched into itself keeps its outline and gains the lines.
  ASSERT_EQ(gxPaint_HatchGen(mp, mp, 0.25, 0, 0), 1);
  EXPECT_EQ(Count(mp), 4u);
}

TEST_F(MultipolygonTest, CopyFromAnEmptySourceEmptiesTheTarget) {
  GXHANDLE other = gxPaint_CreateMpgon();
  AddSquare(mp, 0, 0, 1, 1);
  AddSquare(mp, 2, 2, 3, 3);
  ASSERT_EQ(gxPaint_MpgonCopy(mp, other), 1);
  EXPECT_EQ(Count(other), 2u);
  ASSERT_EQ(gxPaint_MpgonCopy(mp, mp), 1);
  EXPECT_EQ(Count(mp), 2u);
  GXHANDLE empty = gxPaint_CreateMpgon();
  EXPECT_EQ(gxPaint_MpgonCopy(empty, other), 0);
  EXPECT_EQ(Count(other), 0u);
}

TEST_F(MultipolygonTest, AddingABufferCopiesItAndMayClearIt) {
  GXHANDLE b = gxPaint_CreatePtbuf();
  gxPaint_PtbufAddRect(b, 0, 0, 2, 2, 0, 0, 16);
  ASSERT_EQ(gxPaint_MpgonAddPgon(mp, b), 1);
  double x = 0, y = 0;
  EXPECT_EQ(gxPaint_PtbufGetPoint(b, 0, &x, &y), 1);
  ASSERT_EQ(gxPropPutBool(nullptr, 132, 1), 1);
  ASSERT_EQ(gxPaint_MpgonAddPgon(mp, b), 1);
  EXPECT_EQ(gxPaint_PtbufGetPoint(b, 0, &x, &y), 0);
  EXPECT_EQ(Count(mp), 2u);
  EXPECT_EQ(Of(mp).Polylines().First()->NextPline()->Count(), 4u);
  EXPECT_EQ(gxPaint_MpgonAddPgon(mp, nullptr), 0);
  EXPECT_EQ(gxPaint_MpgonAddPgon(b, b), 0);
}

TEST_F(MultipolygonTest, BarcodeBarsAndTheirTextAnchors) {
  ASSERT_EQ(gxPaint_MpgonAddBarcode(mp, 6, 10, 20, 40, 10, u"ABC-123"), 1);
  EXPECT_GT(Count(mp), 10u);
  EXPECT_GE(gxPropGetFloat(mp, 631), 10 - 1e-9);
  EXPECT_LE(gxPropGetFloat(mp, 633), 50 + 1e-9);
  EXPECT_NEAR(gxPropGetFloat(mp, 632), 20, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(mp, 634), 30, 1e-9);
  const gx::BarcodeTextAnchors& a = gx::LastBarcodeAnchors();
  EXPECT_EQ(a.type, 6u);
  ASSERT_EQ(a.count, 2);
  EXPECT_NEAR(a.points[0].x, 10, 1e-12);
  EXPECT_NEAR(a.points[1].x, 50, 1e-12);

  // Centred at the point.
  GXHANDLE centred = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPropPutBool(nullptr, 161, 1), 1);
  ASSERT_EQ(gxPaint_MpgonAddBarcode(centred, 6, 0, 0, 40, 10, u"ABC-123"), 1);
  EXPECT_NEAR(gxPropGetFloat(centred, 636), 0, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(centred, 632), -5, 1e-9);

  // A text the symbology cannot hold adds nothing and keeps the anchors.
  const std::size_t before = Count(mp);
  EXPECT_EQ(gxPaint_MpgonAddBarcode(mp, 7, 0, 0, 40, 10, u"not digits"), 0);
  EXPECT_EQ(gxPaint_MpgonAddBarcode(mp, 6, 0, 0, 40, 10, u""), 0);
  EXPECT_EQ(gxPaint_MpgonAddBarcode(mp, 99, 0, 0, 40, 10, u"1"), 0);
  EXPECT_EQ(gxPaint_MpgonAddBarcode(mp, 6, 0, 0, 40, 10, nullptr), 0);
  EXPECT_EQ(Count(mp), before);
  EXPECT_EQ(gx::LastBarcodeAnchors().type, 6u);

  // EAN-13 hands over the places of its digit groups.
  GXHANDLE ean = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPropPutBool(nullptr, 161, 0), 1);
  ASSERT_EQ(gxPaint_MpgonAddBarcode(ean, 7, 0, 0, 40, 10, u"400638133393"), 1);
  EXPECT_EQ(gx::LastBarcodeAnchors().count, 5);
  for (int i = 1; i < 5; ++i) EXPECT_GT(gx::LastBarcodeAnchors().points[i].x, gx::LastBarcodeAnchors().points[i - 1].x);
}

TEST_F(MultipolygonTest, TextOutlinesByDetail) {
  std::size_t size = 0;
  const unsigned char* image = BuiltInFontImage(101, size);
  ASSERT_NE(image, nullptr);
  CQvFont font;
  ASSERT_TRUE(font.LoadFromMemory(image, size));
  GXHANDLE f = gx::HandleOf(static_cast<CQvObject*>(&font));

  ASSERT_EQ(gxPaint_MpgonAddText(mp, f, 0, 0, u"A B", -5), 1);
  EXPECT_EQ(Count(mp), 2u);  // one box per character; the blank adds nothing
  // The boxes advance by the height times the character's advance.
  gxPropPutFloat(nullptr, 142, 10);
  GXHANDLE tall = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_MpgonAddText(tall, f, 0, 0, u"AA", 0), 1);
  EXPECT_GT(gxPropGetFloat(tall, 637), 10);

  GXHANDLE fine = gxPaint_CreateMpgon();
  GXHANDLE finest = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_MpgonAddText(fine, f, 0, 0, u"B", 10), 1);
  ASSERT_EQ(gxPaint_MpgonAddText(finest, f, 0, 0, u"B", 25), 1);
  EXPECT_GE(Count(fine), 1u);
  EXPECT_EQ(Of(fine).Polylines().CountVertices(), Of(finest).Polylines().CountVertices());

  EXPECT_EQ(gxPaint_MpgonAddText(mp, mp, 0, 0, u"A", 1), 0);
  EXPECT_EQ(gxPaint_MpgonAddText(mp, f, 0, 0, nullptr, 1), 0);
}

// The vertices of a polyline entity, through the vertex exports.
std::vector<CGePoint> Vertices(GXHANDLE pline) {
  std::vector<CGePoint> out;
  for (GXHANDLE v = gxPlineGetFirstVer(pline); v; v = gxPlineGetNextVer(pline, v))
    out.push_back({gxPropGetFloat(v, 10001), gxPropGetFloat(v, 10002)});
  return out;
}

TEST_F(MultipolygonTest, PolylineFromContoursClosedAndOpen) {
  AddContour(mp, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});  // closed by repeating its start
  AddContour(mp, {{5, 5}, {6, 5}});                          // a hatch line
  AddContour(mp, {{8, 8}, {9, 8}, {9, 9}});

  GXHANDLE closed = Pline({{-1, -1}, {-2, -2}}, true);
  ASSERT_EQ(gxPlineFromMpgon(closed, mp), 1);
  const std::vector<CGePoint> c = Vertices(closed);
  ASSERT_EQ(c.size(), 7u);  // 4 of the square, none of the line, all 3 of the last
  EXPECT_EQ(c[3].y, 1);
  EXPECT_EQ(c[4].x, 8);
  EXPECT_TRUE(As<GxDbPolyline>(closed)->IsClosed());
  EXPECT_DOUBLE_EQ(As<GxDbPolyline>(closed)->extents.xMax, 9);

  GXHANDLE open = Pline({{-1, -1}, {-2, -2}});
  ASSERT_EQ(gxPlineFromMpgon(open, mp), 1);
  const std::vector<CGePoint> o = Vertices(open);
  ASSERT_EQ(o.size(), 10u);
  EXPECT_EQ(o[5].x, 5);  // both ends of the line stay
  EXPECT_EQ(o[6].x, 6);
  EXPECT_FALSE(As<GxDbPolyline>(open)->IsClosed());

  EXPECT_EQ(gxPlineFromMpgon(open, nullptr), 0);
  EXPECT_EQ(gxPlineFromMpgon(mp, mp), 0);
  EXPECT_EQ(Vertices(open).size(), 10u);
}

TEST_F(MultipolygonTest, PolylineFromABufferKeepsItsClosedFlag) {
  GXHANDLE b = gxPaint_CreatePtbuf();
  gxPaint_PtbufAddRect(b, 0, 0, 2, 2, 0, 0, 16);
  GXHANDLE p = Pline({{5, 5}, {6, 6}}, true);
  ASSERT_EQ(gxPlineFromPtbuf(p, b), 1);
  EXPECT_EQ(Vertices(p).size(), 4u);
  EXPECT_TRUE(As<GxDbPolyline>(p)->IsClosed());
  EXPECT_DOUBLE_EQ(As<GxDbPolyline>(p)->extents.xMin, -1);
  // An empty buffer leaves the polyline as it was.
  gxPaint_PtbufClear(b);
  EXPECT_EQ(gxPlineFromPtbuf(p, b), 0);
  EXPECT_EQ(Vertices(p).size(), 4u);
  EXPECT_EQ(gxPlineFromPtbuf(p, mp), 0);
}

}  // namespace
