#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/aperture_para.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/layer.h"

namespace {

S_APERTURE_PARA Aperture(int type, std::initializer_list<double> modifiers) {
  S_APERTURE_PARA a;
  a.nDCode = 10;
  a.nType = type;
  for (double m : modifiers) a.seqModifiers.Append(m);
  return a;
}

void ExpectVertices(const DVVertexList& list, std::initializer_list<TV> expected) {
  ASSERT_EQ(list.Length(), static_cast<int>(expected.size()));
  int i = 1;
  for (const TV& e : expected) {
    const DVPolyVertex& v = list.Value(i);
    EXPECT_NEAR(v.pt.x, e.x, 1e-9) << "vertex " << i;
    EXPECT_NEAR(v.pt.y, e.y, 1e-9) << "vertex " << i;
    EXPECT_EQ(v.arc.nSense, e.sense) << "vertex " << i;
    if (e.sense != SENSE_LINE) {
      EXPECT_NEAR(v.arc.fCx, e.cx, 1e-9) << "vertex " << i;
      EXPECT_NEAR(v.arc.fCy, e.cy, 1e-9) << "vertex " << i;
    }
    ++i;
  }
}

TEST(FlashOutlineTest, ExactVertexLists) {
  S_APERTURE_PARA circle = Aperture(ATYPE_CIRCLE, {1});
  circle.BuildFlashOutline();
  ASSERT_EQ(circle.seqFlashPolygons.Length(), 1);
  ExpectVertices(circle.seqFlashPolygons.First(), {{-0.5, 0}, {-0.5, 0, SENSE_CW, 0, 0}});

  S_APERTURE_PARA rect = Aperture(ATYPE_RECT, {2, 1});
  rect.BuildFlashOutline();
  ExpectVertices(rect.seqFlashPolygons.First(), {{-1, 0.5}, {1, 0.5}, {1, -0.5}, {-1, -0.5}, {-1, 0.5}});

  S_APERTURE_PARA lying = Aperture(ATYPE_OBROUND, {3, 1});
  lying.BuildFlashOutline();
  ExpectVertices(lying.seqFlashPolygons.First(),
                 {{-1, 0.5}, {1, 0.5}, {1, -0.5, SENSE_CW, 1, 0}, {-1, -0.5}, {-1, 0.5, SENSE_CW, -1, 0}});

  S_APERTURE_PARA standing = Aperture(ATYPE_OBROUND, {1, 3});
  standing.BuildFlashOutline();
  ExpectVertices(standing.seqFlashPolygons.First(),
                 {{-0.5, 1}, {0.5, 1, SENSE_CW, 0, 1}, {0.5, -1}, {-0.5, -1, SENSE_CW, 0, -1}, {-0.5, 1}});
}

TEST(FlashOutlineTest, NearSquareObroundIsACircle) {
  CLogCapture log;
  S_APERTURE_PARA a = Aperture(ATYPE_OBROUND, {1, 1.0004});
  a.BuildFlashOutline();
  ExpectVertices(a.seqFlashPolygons.First(), {{-0.5001, 0}, {-0.5001, 0, SENSE_CW, 0, 0}});
  EXPECT_TRUE(log.Contains("Look oval as circle."));
}

TEST(FlashOutlineTest, PolygonApertureGetsItsOutline) {
  S_APERTURE_PARA a = Aperture(ATYPE_POLYGON, {2, 4, 0});
  a.BuildFlashOutline();
  ASSERT_EQ(a.seqFlashPolygons.Length(), 1);
  ExpectVertices(a.seqFlashPolygons.First(), {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, 0}});
  EXPECT_LT(ContourArea(a.seqFlashPolygons.First()), 0);  // clockwise

  CLogCapture log;
  S_APERTURE_PARA bad = Aperture(ATYPE_POLYGON, {2, 1});
  bad.BuildFlashOutline();
  EXPECT_TRUE(bad.seqFlashPolygons.IsEmpty());
  EXPECT_TRUE(log.Contains("Not supported flash aperture type:[ATYPE_POLYGON]"));
}

TEST(FlashOutlineTest, UnknownKindAndMacroWithoutEvaluator) {
  CLogCapture log;
  S_APERTURE_PARA unknown = Aperture(9, {1});
  unknown.BuildFlashOutline();
  EXPECT_TRUE(unknown.seqFlashPolygons.IsEmpty());
  EXPECT_TRUE(log.Contains("Not supported flash aperture type:[9]"));
  S_APERTURE_PARA macro = Aperture(ATYPE_MACRO, {});
  macro.BuildFlashOutline();
  EXPECT_TRUE(log.Contains("Make AM aperture failed!"));
}

class TwoCircleMacro : public IApertureMacroEvaluator {
 public:
  explicit TwoCircleMacro(double gap) : m_gap(gap) {}
  int EvalMacroLoops(const S_APERTURE_PARA&, DVLoopList& out, double) override {
    out.Append(MakeList({{-1, 0}, {-1, 0, SENSE_CW, 0, 0}}));
    out.Append(MakeList({{m_gap - 1, 0}, {m_gap - 1, 0, SENSE_CW, m_gap, 0}}));
    return 1;
  }
  std::string MacroName(const S_AM_PARA*) const override { return "PAD"; }

 private:
  double m_gap;
};

TEST(FlashOutlineTest, MacroCirclesUniteWhenTheyOverlap) {
  for (auto [gap, loops] : {std::pair{1.5, 1}, std::pair{5.0, 2}}) {
    TwoCircleMacro macro(gap);
    IApertureMacroEvaluator::Set(&macro);
    S_APERTURE_PARA a = Aperture(ATYPE_MACRO, {});
    a.BuildFlashOutline();
    IApertureMacroEvaluator::Set(nullptr);
    EXPECT_EQ(a.seqFlashPolygons.Length(), loops) << gap;
  }
}

Handle(DVDrill) PathDrill(S_APERTURE_PARA& ap, std::initializer_list<TPoint2d> points, int flash = 0) {
  Handle(DVDrill) d = new DVDrill();
  d->m_nDCode = ap.nDCode;
  d->m_pAperture = &ap;
  d->m_bFlash = flash;
  for (const TPoint2d& p : points) d->AddLineVertex(p);
  return d;
}

TEST(PathOutlineTest, RoundStrokeIsAClockwiseSlot) {
  S_APERTURE_PARA ap = Aperture(ATYPE_CIRCLE, {1});
  Handle(DVDrill) d = PathDrill(ap, {{0, 0}, {10, 0}});
  d->BuildPathOutline();
  EXPECT_EQ(d->m_bOutlineBuilt, 1);
  ExpectVertices(d->m_seqVertex,
                 {{0, 0.5, SENSE_CW, 0, 0}, {10, 0.5}, {10, -0.5, SENSE_CW, 10, 0}, {0, -0.5}, {0, 0.5, SENSE_CW, 0, 0}});
  // Area of the slot: 10 x 1 plus a circle of radius 0.5, traversed clockwise.
  EXPECT_NEAR(ContourArea(d->m_seqVertex), -(10 + kPi * 0.25), 1e-9);
}

TEST(PathOutlineTest, LStrokeCorners) {
  S_APERTURE_PARA ap = Aperture(ATYPE_CIRCLE, {1});
  Handle(DVDrill) d = PathDrill(ap, {{0, 0}, {10, 0}, {10, 10}});
  d->BuildPathOutline();
  bool inner = false;
  bool outerArc = false;
  for (const DVPolyVertex& v : d->m_seqVertex) {
    inner = inner || IsSamePoint(v.pt, {9.5, 0.5});
    outerArc = outerArc || (v.arc.nSense == SENSE_CW && IsSamePoint(v.arc.Centre(), {10, 0}) &&
                            std::fabs(Distance(v.pt, {10, 0}) - 0.5) < 1e-9);
  }
  EXPECT_TRUE(inner);
  EXPECT_TRUE(outerArc);
  EXPECT_EQ(HasSelfIntersection(d->m_seqVertex), 0);
}

// A right-angle turn: the inner offsets cross at the corner and give one sharp vertex;
// the outer side of a round stroke gets an arc about the corner, that of a square stroke
// the crossing of its flanks.
TEST(PathOutlineTest, TurnOutlinesVertexByVertex) {
  struct TCase {
    const char* name;
    int type;
    std::initializer_list<double> size;
    std::initializer_list<TV> outline;
    double area;  // signed: the outline runs clockwise
  };
  const TCase cases[] = {
      {"round",
       ATYPE_CIRCLE,
       {1},
       {{0, 0.5, SENSE_CW, 0, 0},
        {9.5, 0.5},
        {9.5, 10},
        {10.5, 10, SENSE_CW, 10, 10},
        {10.5, 0},
        {10, -0.5, SENSE_CW, 10, 0},
        {0, -0.5},
        {0, 0.5, SENSE_CW, 0, 0}},
       -(19.75 + kPi / 4 + kPi / 16)},
      {"square",
       ATYPE_RECT,
       {1, 1},
       {{-0.5, 0.5}, {9.5, 0.5}, {9.5, 10.5}, {10.5, 10.5}, {10.5, -0.5}, {-0.5, -0.5}, {-0.5, 0.5}},
       -21.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    S_APERTURE_PARA ap = Aperture(c.type, c.size);
    Handle(DVDrill) d = PathDrill(ap, {{0, 0}, {10, 0}, {10, 10}});
    d->BuildPathOutline();
    EXPECT_EQ(d->m_bOutlineBuilt, 1);
    ExpectVertices(d->m_seqVertex, c.outline);
    EXPECT_NEAR(ContourArea(d->m_seqVertex), c.area, 1e-9);
  }
}

// A straight continuation after a turn: the offsets of the two collinear segments meet
// end to start, which counts as their one crossing, so each side gets a single vertex there.
TEST(PathOutlineTest, StraightContinuationGivesOneVertexPerSide) {
  S_APERTURE_PARA ap = Aperture(ATYPE_CIRCLE, {1});
  Handle(DVDrill) d = PathDrill(ap, {{0, 0}, {0, 5}, {5, 5}, {10, 5}});
  d->BuildPathOutline();
  ASSERT_EQ(d->m_seqCenterLine.Length(), 4);
  ExpectVertices(d->m_seqVertex, {{-0.5, 0, SENSE_CW, 0, 0},
                                  {-0.5, 5},
                                  {0, 5.5, SENSE_CW, 0, 5},
                                  {5, 5.5},
                                  {10, 5.5},
                                  {10, 4.5, SENSE_CW, 10, 5},
                                  {5, 4.5},
                                  {0.5, 4.5},
                                  {0.5, 0},
                                  {-0.5, 0, SENSE_CW, 0, 0}});
}

// Whether p lies in the area an aperture of half sizes a, b (round: radius a) covers
// along the centre line, within `margin` of its edge (then undecided: -1).
int InStroke(const std::vector<TPoint2d>& line, bool round, double a, double b, const TPoint2d& p, double margin) {
  double best = 1e300;  // the distance in units of the aperture's size
  for (size_t k = 1; k < line.size(); ++k) {
    const TPoint2d s = line[k - 1], e = line[k];
    // The distance along the segment is convex: a ternary search finds its least.
    auto at = [&](double u) {
      const double dx = p.x - (s.x + u * (e.x - s.x)), dy = p.y - (s.y + u * (e.y - s.y));
      return round ? std::hypot(dx, dy) / a : std::max(std::fabs(dx) / a, std::fabs(dy) / b);
    };
    double lo = 0, hi = 1;
    for (int step = 0; step < 100; ++step) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (at(m1) < at(m2)) hi = m2;
      else lo = m1;
    }
    best = std::min({best, at(0), at(1), at((lo + hi) / 2)});
  }
  const double edge = margin / std::min(a, b);
  if (std::fabs(best - 1) <= edge) return -1;
  return best < 1 ? 1 : 0;
}

// Strokes that turn back along themselves, or turn sharply after a piece shorter than
// their width: the outlines (the drill's and those it adds) cover what the aperture
// covers along the whole centre line, and each is a loop that does not cross itself.
TEST(PathOutlineTest, StrokesThatTurnBackCoverTheirArea) {
  const std::vector<std::vector<TPoint2d>> lines = {
      {{0, 0}, {10, 0}, {5, 0}, {5, 5}},        // back to the middle of the first segment, then up
      {{0, 0}, {5, 0}, {2, 0}, {2, 3}},         // the same, shorter
      {{0, 0}, {0, 5}, {5, 5}, {2, 5}, {2, 8}}, // back along a later segment
      {{0, 0}, {5, 0}, {0, 0}, {0, 3}},         // back to the start
      {{0, 0}, {5, 0}, {5, 0.3}, {0, 0.3}},     // a hairpin narrower than the stroke
      {{0, 0}, {10, 0}, {5, 0}},                // back and ending there
  };
  for (int type : {ATYPE_CIRCLE, ATYPE_RECT}) {
    for (const auto& points : lines) {
      SCOPED_TRACE(testing::Message() << "type " << type << " from " << points[1].x << "," << points[1].y << " to "
                                      << points[2].x << "," << points[2].y);
      S_APERTURE_PARA ap = type == ATYPE_CIRCLE ? Aperture(ATYPE_CIRCLE, {1}) : Aperture(ATYPE_RECT, {1, 0.6});
      Handle(DVLayer) layer = new DVLayer();
      Handle(DVDrill) d = new DVDrill();
      d->m_nDCode = 10;
      d->m_pAperture = &ap;
      for (const TPoint2d& p : points) d->AddLineVertex(p);
      d->m_pLayer = layer.get();
      layer->m_seqDrill.Append(d);
      d->BuildPathOutline();
      EXPECT_EQ(d->m_bOutlineBuilt, 1);
      // The centre line is kept whole, but for a start that only doubles back.
      EXPECT_GE(d->m_seqCenterLine.Length(), static_cast<int>(points.size()) - 1);
      std::vector<Handle(DVDrill)> outlines;
      for (const Handle(GxEntity)& e : layer->m_seqDrill) outlines.push_back(Handle(DVDrill)::DownCast(e));
      for (const Handle(DVDrill)& o : outlines) {
        EXPECT_GE(o->m_seqVertex.Length(), 3);
        EXPECT_EQ(HasSelfIntersection(o->m_seqVertex), 0);
        EXPECT_LT(ContourArea(o->m_seqVertex), 0) << "clockwise";
      }
      const double a = 0.5, b = type == ATYPE_CIRCLE ? 0.5 : 0.3;
      int wrong = 0;
      for (double x = -1.05; x <= 11; x += 0.15) {
        for (double y = -1.05; y <= 9; y += 0.15) {
          const int want = InStroke(points, type == ATYPE_CIRCLE, a, b, {x, y}, 1e-3);
          if (want < 0) continue;
          int in = 0;
          for (const Handle(DVDrill)& o : outlines) {
            int on = 0;
            in = in || DVDrill::IsPointInContour(o->m_seqVertex, {x, y}, on, 1e-9);
          }
          wrong += in != want;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST(PathOutlineTest, RectangularStroke) {
  S_APERTURE_PARA ap = Aperture(ATYPE_RECT, {1, 2});
  Handle(DVDrill) d = PathDrill(ap, {{0, 0}, {10, 0}});
  d->BuildPathOutline();
  ExpectVertices(d->m_seqVertex, {{-0.5, 1}, {10.5, 1}, {10.5, -1}, {-0.5, -1}, {-0.5, 1}});
}

TEST(PathOutlineTest, ClosedSquarePathGivesTwoDrills) {
  S_APERTURE_PARA ap = Aperture(ATYPE_CIRCLE, {1});
  Handle(DVLayer) layer = new DVLayer();
  layer->m_nPolarity = 1;
  Handle(DVDrill) d = PathDrill(ap, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  d->m_pLayer = layer.get();
  d->m_nPolarity = 1;
  d->SetLayer(9);
  layer->m_seqDrill.Append(d);
  d->BuildPathOutline();
  ASSERT_EQ(layer->m_seqDrill.Length(), 2);
  Handle(DVDrill) other = Handle(DVDrill)::DownCast(layer->m_seqDrill.Value(2));
  ASSERT_FALSE(other.IsNull());
  EXPECT_EQ(other->m_nPolarity, 1);
  EXPECT_EQ(other->m_nLayerId, 9);
  // One boundary of the ring runs at 0.5 inside, the other at 0.5 outside (round corners).
  const double a1 = std::fabs(ContourArea(d->m_seqVertex));
  const double a2 = std::fabs(ContourArea(other->m_seqVertex));
  const double inner = 9 * 9;
  const double outer = 11 * 11 - (4 - kPi) * 0.25;
  EXPECT_NEAR(std::min(a1, a2), inner, 1e-6);
  EXPECT_NEAR(std::max(a1, a2), outer, 1e-6);
}

TEST(PathOutlineTest, FlashOfTwoLoopsMakesASecondDrill) {
  S_APERTURE_PARA ap = Aperture(ATYPE_RECT, {1, 1});
  ap.BuildFlashOutline();
  ap.seqFlashPolygons.Append(MakeList({{2, 0}, {2, 0, SENSE_CW, 3, 0}}));
  Handle(DVLayer) layer = new DVLayer();
  Handle(DVDrill) d = PathDrill(ap, {{3, 4}}, 1);
  d->m_pLayer = layer.get();
  layer->m_seqDrill.Append(d);
  d->BuildPathOutline();
  EXPECT_EQ(d->m_bOutlineBuilt, 1);
  EXPECT_TRUE(IsSamePoint(d->m_seqVertex.First().pt, {2.5, 4.5}));
  ASSERT_EQ(layer->m_seqDrill.Length(), 2);
  Handle(DVDrill) second = Handle(DVDrill)::DownCast(layer->m_seqDrill.Value(2));
  EXPECT_TRUE(IsSamePoint(second->m_seqVertex.Arc(2).Centre(), {6, 4}));
}

TEST(PathOutlineTest, TooFewVerticesAndUnsupportedShape) {
  CLogCapture log;
  S_APERTURE_PARA ap = Aperture(ATYPE_CIRCLE, {1});
  Handle(DVDrill) d = PathDrill(ap, {{1, 1}});
  d->BuildPathOutline();
  EXPECT_TRUE(d->m_seqVertex.IsEmpty());
  EXPECT_TRUE(log.Contains("Only one vertexs exists in path aperture mode,Maybe D02 command."));
  S_APERTURE_PARA poly = Aperture(ATYPE_POLYGON, {1, 6});
  Handle(DVDrill) e = PathDrill(poly, {{0, 0}, {1, 1}});
  e->BuildPathOutline();
  EXPECT_TRUE(log.Contains("Not supported path aperture type:[4]"));
  EXPECT_EQ(e->m_bOutlineBuilt, 0);
}

TEST(PathOutlineTest, ObroundSweepsItsHullWidenedByItsRadius) {
  // A standing obround 1 x 2 moved diagonally by (1, 1): its axis ends sweep a
  // parallelogram of area 1 and perimeter 2 (sqrt 2 + 1), widened by the radius 0.5.
  S_APERTURE_PARA ob = Aperture(ATYPE_OBROUND, {1, 2});
  Handle(DVDrill) d = PathDrill(ob, {{0, 0}, {1, 1}});
  d->BuildPathOutline();
  EXPECT_EQ(d->m_bOutlineBuilt, 1);
  EXPECT_NEAR(ContourArea(d->m_seqVertex), -(1 + 2 * (std::sqrt(2.0) + 1) * 0.5 + kPi * 0.25), 1e-9);
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, d->m_seqVertex);
  EXPECT_NEAR(box.fMinX, -0.5, 1e-9);
  EXPECT_NEAR(box.fMaxX, 1.5, 1e-9);
  EXPECT_NEAR(box.fMinY, -1.0, 1e-9);
  EXPECT_NEAR(box.fMaxY, 2.0, 1e-9);
  // Two segments that overlap give one outline.
  Handle(DVDrill) bent = PathDrill(ob, {{0, 0}, {3, 0}, {3, 3}});
  bent->BuildPathOutline();
  EXPECT_EQ(bent->m_bOutlineBuilt, 1);
  EXPECT_TRUE(IsListClosed(bent->m_seqVertex));
}

}  // namespace
