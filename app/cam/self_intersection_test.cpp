// The self-intersection test and removal give exactly what the plain all-pairs
// scan gives (kept below as the reference), on generated contours of many kinds, and
// they stay fast on outlines of thousands of vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <random>
#include <vector>

#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/edge_box.h"
#include "app/cam/inter_curve.h"
#include "app/shell/core/logger.h"

namespace {

// ---------------------------------------------------------------------------------
// Reference: every vertex against every earlier one, every edge pair by box test.
namespace reference {

// Two neighbouring edges that meet again closer than this to their joint do not cross.
constexpr double kNeighbourGap = 0.01;
constexpr int kMaxRecordsPerEdge = 10;
// Boxes are compared with a margin well above the intersection tolerances.
constexpr double kBoxMargin = 1e-3;

struct TCrossRecord {
  TPoint2d pt;
  int n;
  int i;
};

bool NeighboursCross(const CEdge& first, const CEdge& second) {
  CInterCurve ic;
  if (!ic.Perform(first, second, 1, 1e-6)) return false;
  return ic.myNbInnerPoints >= 2 &&
         Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) > kNeighbourGap;
}

int RefHasSelfIntersection(const DVVertexList& list) {
  const int count = list.Length();
  if (count <= 3) return 0;
  for (int i = 2; i <= count - 1; ++i) {
    for (int k = 1; k < i; ++k) {
      if (IsSamePoint(list.Point(i), list.Point(k))) return 1;
    }
  }
  std::vector<CEdge> edges;
  auto addEdge = [&edges](const TPoint2d& a, const TPoint2d& b, const TArcData& arc) {
    if (!IsSamePoint(a, b)) edges.push_back(CEdge::FromVertexArc(a, b, arc));
  };
  addEdge(list.Point(count - 1), list.Point(1), list.Arc(count));
  for (int i = 1; i <= count - 2; ++i) addEdge(list.Point(i), list.Point(i + 1), list.Arc(i + 1));

  const int m = static_cast<int>(edges.size());
  std::vector<TEdgeBox> boxes;
  boxes.reserve(edges.size());
  for (const CEdge& e : edges) boxes.push_back(TEdgeBox::Of(e));
  for (int t = 0; t < m; ++t) {
    for (int l = t + 1; l < m; ++l) {
      if (l == t + 1) {
        if (NeighboursCross(edges[t], edges[l])) return 1;
        continue;
      }
      if (t == 0 && l == m - 1) {
        if (NeighboursCross(edges[l], edges[t])) return 1;
        continue;
      }
      if (!boxes[t].Overlaps(boxes[l], kBoxMargin)) continue;
      CInterCurve ic;
      ic.myLog = 0;
      if (ic.Perform(edges[t], edges[l], 0, 1e-6) && ic.myNbInnerPoints >= 1) return 1;
    }
  }
  return 0;
}

int RefProcessSelfIntersections(DVVertexList& list) {
  if (list.Length() <= 3) return 1;
  list.SetArc(1, list.Arc(list.Length()));

  // Repeated vertices.
  {
    const int count = list.Length();
    int matches = 0;
    int i1 = 0, k1 = 0, i2 = 0, k2 = 0;
    int prevMatchI = -10, prevMatchK = -10;
    for (int i = 1; i <= count - 1; ++i) {
      for (int k = 1; k < i; ++k) {
        if (!IsSamePoint(list.Point(i), list.Point(k))) continue;
        if (prevMatchI == i - 1 && std::abs(k - prevMatchK) == 1) {
          CLogger::GetInstance()->Write(CLogger::INFO, "Self overlap or too small!");
        }
        ++matches;
        if (matches == 1) i1 = i, k1 = k;
        if (matches == 2) i2 = i, k2 = k;
        prevMatchI = i;
        prevMatchK = k;
        break;
      }
    }
    if (matches == 2 && k1 == 1 && i2 == count - 1 && k2 == i1 + 1) {
      CLogger::GetInstance()->Write(CLogger::INFO, "CLOSED CIRCLE PATH FOUND.");
      return 0;
    }
  }

  // Arcs that run past their neighbour: split them so the crossing lies between edges
  // that are no longer neighbours.
  for (int i = 1; i < list.Length();) {
    const int count = list.Length();
    const DVPolyVertex prev = list.Value(i == 1 ? count - 1 : i - 1);
    const DVPolyVertex cur = list.Value(i);
    const DVPolyVertex next = list.Value(i + 1);
    if (!cur.IsArc() && !next.IsArc()) {
      ++i;
      continue;
    }
    const CEdge e1 = CEdge::FromVertexArc(prev.pt, cur.pt, cur.arc);
    const CEdge e2 = CEdge::FromVertexArc(cur.pt, next.pt, next.arc);
    CInterCurve ic;
    if (ic.Perform(e1, e2, 1, 1e-6) && ic.myNbInnerPoints == 2 &&
        Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) > kNeighbourGap) {
      CLogger::GetInstance()->Write(CLogger::INFO, "LSIP Found.");
      const TPoint2d a = ic.myInnerPoints[0].Point();
      const TPoint2d b = ic.myInnerPoints[1].Point();
      const TPoint2d q = Distance(b, cur.pt) > Distance(a, cur.pt) ? b : a;
      const TPoint2d mid = CEdge::FromVertexArc(q, cur.pt, cur.arc).GetMidPoint();
      DVPolyVertex split = DVPolyVertex(mid, cur.arc);
      if (i == 1) {
        list.InsertBefore(count, split);
        i += 1;
      } else {
        list.InsertBefore(i, split);
        i += 2;
      }
      continue;
    }
    ++i;
  }

  const int count = list.Length();
  const int m = count - 1;
  std::vector<CEdge> edges;
  std::vector<TEdgeBox> boxes;
  edges.reserve(static_cast<std::size_t>(m));
  for (int k = 1; k <= m; ++k) {
    edges.push_back(CEdge::FromVertexArc(list.Point(k), list.Point(k + 1), list.Arc(k + 1)));
    boxes.push_back(TEdgeBox::Of(edges.back()));
  }
  const double halfPerimeter = DVDrill::GetPathLength(list, 1, count, 1) / 2;

  DVVertexList r;
  r.Append(list.Value(1));
  bool dropped = false;
  int endEdge = 0;
  bool found = false;
  for (int n = 1; n < m;) {
    if (dropped) {
      if (n == endEdge) {
        r.Append(DVPolyVertex(r.First().pt, list.Arc(n + 1)));
        break;
      }
      if (n > endEdge) {
        CLogger::GetInstance()->Write(CLogger::INFO, "Arrive at the first dropped small polygon,stop proc self intersection.");
        break;
      }
    }
    std::vector<TCrossRecord> records;
    const CEdge& en = edges[static_cast<std::size_t>(n - 1)];
    for (int i = n + 2; i <= m; ++i) {
      if (n == 1 && i == m) continue;
      if (!boxes[static_cast<std::size_t>(n - 1)].Overlaps(boxes[static_cast<std::size_t>(i - 1)], kBoxMargin)) continue;
      CInterCurve ic;
      ic.myLog = 0;
      if (!ic.Perform(en, edges[static_cast<std::size_t>(i - 1)], 0, 1e-6) || ic.myNbInnerPoints < 1) continue;
      if (static_cast<int>(records.size()) == kMaxRecordsPerEdge) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING,
                                          "[PROCSELFINTER]More than %d self inter point on the same edge,ignoring it.",
                                          kMaxRecordsPerEdge);
        break;
      }
      records.push_back({ic.myInnerPoints[0].Point(), n, i});
      found = true;
    }
    if (records.size() >= 2) {
      // Nearest to the edge's start first; equally near crossings of consecutive edges
      // take the higher edge first. Few records: a plain insertion sort.
      const TPoint2d start = list.Point(n);
      auto before = [&start](const TCrossRecord& a, const TCrossRecord& b) {
        const double da = Distance(a.pt, start);
        const double db = Distance(b.pt, start);
        if (std::fabs(da - db) <= 1e-6 && std::abs(a.i - b.i) == 1) return a.i > b.i;
        return da < db;
      };
      for (std::size_t j = 1; j < records.size(); ++j) {
        for (std::size_t k = j; k > 0 && before(records[k], records[k - 1]); --k) std::swap(records[k], records[k - 1]);
      }
    }
    bool jumped = false;
    for (const TCrossRecord& rec : records) {
      DVPolyVertex q = DVPolyVertex(rec.pt, list.Arc(n + 1));
      r.Append(q);
      const double loop = DVDrill::GetPathLength(list, n + 1, rec.i, 1) + Distance(rec.pt, list.Point(n + 1)) +
                          Distance(rec.pt, list.Point(rec.i));
      if (halfPerimeter >= loop) {
        n = rec.i;
        jumped = true;
        break;
      }
      r.Clear();
      r.Append(q);
      dropped = true;
      endEdge = rec.i;
    }
    if (!jumped) {
      r.Append(list.Value(n + 1));
      ++n;
    }
  }
  if (!found) return 1;
  if (!dropped) r.Append(list.Value(count));
  if (halfPerimeter > DVDrill::GetPathLength(r, 1, r.Length(), 1)) {
    CLogger::GetInstance()->WriteLine(
        CLogger::WARNING, "The length of result polygon is less than the min edge length,stop processing self-intersection.");
    return 0;
  }
  list = r;
  list.SetArc(1, list.Arc(list.Length()));
  return 1;
}

}  // namespace reference

TArcData ArcThrough(const TPoint2d& a, const TPoint2d& b, double bulge) {
  // Centre of the arc a -> b with the given bulge (tan of a quarter of the sweep).
  const double chord = Distance(a, b);
  const double sweep = 4 * std::atan(std::fabs(bulge));
  const double radius = chord / 2 / std::sin(sweep / 2);
  const double h = std::sqrt(std::max(radius * radius - chord * chord / 4, 0.0));
  const TPoint2d m{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const TPoint2d u{-(b.y - a.y) / chord, (b.x - a.x) / chord};  // left of a -> b
  const double side = (bulge > 0) == (sweep < kPi) ? 1 : -1;
  return TArcData{bulge > 0 ? SENSE_CCW : SENSE_CW, m.x + side * h * u.x, m.y + side * h * u.y};
}

// A closed list through the points; each edge an arc with the given chance.
DVVertexList Closed(const std::vector<TPoint2d>& pts, std::mt19937& rng, double arcChance) {
  std::uniform_real_distribution<double> unit(0, 1);
  DVVertexList list;
  list.Append(DVPolyVertex(pts[0]));
  for (size_t k = 1; k <= pts.size(); ++k) {
    const TPoint2d& a = pts[k - 1];
    const TPoint2d& b = pts[k % pts.size()];
    TArcData arc;
    if (Distance(a, b) > 1e-3 && unit(rng) < arcChance) arc = ArcThrough(a, b, (unit(rng) - 0.5) * 1.6);
    list.Append(DVPolyVertex(b, arc));
  }
  return list;
}

std::vector<TPoint2d> RandomPoints(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> coord(0, 10);
  std::vector<TPoint2d> pts;
  for (int k = 0; k < n; ++k) pts.push_back({coord(rng), coord(rng)});
  return pts;
}

// A wavy circle moved inward along its normals: small loops at every tight wave.
std::vector<TPoint2d> WavyOffset(int n, int waves, double amplitude, double offset) {
  std::vector<TPoint2d> centre, pts;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    const double r = 10 + amplitude * std::sin(waves * a);
    centre.push_back({r * std::cos(a), r * std::sin(a)});
  }
  for (int k = 0; k < n; ++k) {
    const TPoint2d& p = centre[static_cast<size_t>((k - 1 + n) % n)];
    const TPoint2d& q = centre[static_cast<size_t>((k + 1) % n)];
    const double nx = -(q.y - p.y), ny = q.x - p.x, len = std::hypot(nx, ny);
    pts.push_back({centre[static_cast<size_t>(k)].x + offset * nx / len, centre[static_cast<size_t>(k)].y + offset * ny / len});
  }
  return pts;
}

// A walk of short steps that wanders over itself, then returns to its start.
std::vector<TPoint2d> RandomWalk(std::mt19937& rng, int n) {
  std::normal_distribution<double> step(0, 0.3);
  std::vector<TPoint2d> pts{{0, 0}};
  for (int k = 1; k < n; ++k) pts.push_back({pts.back().x + step(rng), pts.back().y + step(rng)});
  return pts;
}

void ExpectSameLists(const DVVertexList& a, const DVVertexList& b, const std::string& what) {
  ASSERT_EQ(a.Length(), b.Length()) << what;
  for (int k = 1; k <= a.Length(); ++k) {
    const DVPolyVertex& p = a.Value(k);
    const DVPolyVertex& q = b.Value(k);
    EXPECT_EQ(p.pt.x, q.pt.x) << what << " vertex " << k;
    EXPECT_EQ(p.pt.y, q.pt.y) << what << " vertex " << k;
    EXPECT_EQ(p.arc.nSense, q.arc.nSense) << what << " vertex " << k;
    EXPECT_EQ(p.arc.fCx, q.arc.fCx) << what << " vertex " << k;
    EXPECT_EQ(p.arc.fCy, q.arc.fCy) << what << " vertex " << k;
  }
}

// The log without the local times in its line headers.
std::string WithoutTimes(const std::string& log) {
  std::string out;
  for (size_t k = 0; k < log.size(); ++k) {
    out += log[k];
    if (log[k] == '[' && k > 0 && log[k - 1] == ']' && k + 1 < log.size() && std::isdigit(static_cast<unsigned char>(log[k + 1]))) {
      k = log.find(']', k);
      if (k == std::string::npos) break;
      out += ']';
    }
  }
  return out;
}

// Compares both; returns whether the input crossed itself and the removal changed it.
bool ExpectSameAsReference(const DVVertexList& input, const std::string& what) {
  const int crosses = reference::RefHasSelfIntersection(input);
  EXPECT_EQ(HasSelfIntersection(input), crosses) << what;
  DVVertexList fast = CopyVertexList(input);
  DVVertexList slow = CopyVertexList(input);
  std::string fastLog, slowLog;
  int fastResult = 0, slowResult = 0;
  {
    CLogCapture log;
    fastResult = DVDrill::ProcessSelfIntersections(fast);
    fastLog = WithoutTimes(log.Text());
  }
  {
    CLogCapture log;
    slowResult = reference::RefProcessSelfIntersections(slow);
    slowLog = WithoutTimes(log.Text());
  }
  EXPECT_EQ(fastResult, slowResult) << what;
  EXPECT_EQ(fastLog, slowLog) << what;
  ExpectSameLists(fast, slow, what);
  return crosses && slow.Length() != input.Length();
}

TEST(SelfIntersectionSpeedupTest, GeneratedContoursGiveTheReferenceResult) {
  std::mt19937 rng(20240611);
  int changed = 0, cases = 0;
  for (int round = 0; round < 60; ++round) {
    const int n = 4 + round % 20;
    changed += ExpectSameAsReference(Closed(RandomPoints(rng, n), rng, 0.0), "random straight " + std::to_string(round));
    changed += ExpectSameAsReference(Closed(RandomPoints(rng, n), rng, 0.4), "random with arcs " + std::to_string(round));
    changed += ExpectSameAsReference(Closed(RandomWalk(rng, 30 + round * 3), rng, round % 2 ? 0.2 : 0.0),
                                     "walk " + std::to_string(round));
    cases += 3;
  }
  for (int waves : {20, 40}) {
    for (double offset : {0.15, 0.3, 0.5}) {
      changed += ExpectSameAsReference(Closed(WavyOffset(600, waves, 0.3, offset), rng, waves == 20 ? 0.1 : 0.0),
                                       "wavy " + std::to_string(waves) + " " + std::to_string(offset));
      ++cases;
    }
  }
  // The generated contours do cross themselves: most of them lose loops.
  EXPECT_GT(changed, cases / 3) << changed << "/" << cases;
}

TEST(SelfIntersectionSpeedupTest, DegenerateContoursGiveTheReferenceResult) {
  std::mt19937 rng(7);
  const std::vector<std::vector<TPoint2d>> cases = {
      {{0, 0}, {0, 0}, {5, 0}, {5, 0}},                        // closed circle path
      {{0, 0}, {4, 0}, {2, 0}, {4, 4}, {0, 4}},                // back-tracking edge
      {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {2, 0}, {2, 2}, {0, 2}},  // repeated vertex
      {{0, 0}, {6, 3}, {6, 0}, {0, 2}},                        // bow-tie
      {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}},  // square twice
      {{0, 0}, {1e300, 0}, {1e300, 1e300}, {0, 3}},            // huge coordinates
      {{0, 0}, {10, 0}, {10, 1e-7}, {0, 1e-7}},                // thinner than the tolerance
      // A vertex repeated within the tolerance across a border of the point cells.
      {{0, 0}, {0.3, 0}, {1.0 / 512 - 3e-7, 0.2}, {0.1, 0.5}, {1.0 / 512 + 4e-7, 0.2 + 3e-7}, {0, 0.4}},
      {{0, 0}, {0.3, 0}, {0.25 + 2e-7, 1.0 / 512 + 1e-7}, {0.1, 0.5}, {0.25 - 5e-7, 1.0 / 512 - 6e-7}, {0, 0.4}},
  };
  int k = 0;
  for (const auto& pts : cases) ExpectSameAsReference(Closed(pts, rng, 0.0), "case " + std::to_string(k++));
  // Many crossings on one edge: more than ten records.
  std::vector<TPoint2d> comb{{0, 0}, {30, 0}};
  for (int t = 0; t < 14; ++t) {
    comb.push_back({30.0 - 2 * t, 5});
    comb.push_back({29.0 - 2 * t, -1});
  }
  comb.push_back({0, 5});
  EXPECT_TRUE(ExpectSameAsReference(Closed(comb, rng, 0.0), "comb"));
  // The arc-split cases: an arc running past the edge after it, also at the first vertex.
  ExpectSameAsReference(MakeList({{0, 0}, {10, 0, SENSE_CW, 5, 0}, {2, 4}, {0, 0}}), "arc past next");
  ExpectSameAsReference(MakeList({{10, 0}, {2, 4}, {0, 0}, {10, 0, SENSE_CW, 5, 0}}), "arc past next at the close");
}

// Contours above the size tested pair by pair that touch themselves only at a
// repeated vertex (no two edges cross): two squares meeting at a corner, their sides
// cut into pieces, the repeat exact or a few tenths of the tolerance off; and with
// one side cut into hundreds of pieces level in x, where the sweep over x gives way
// to the hash.
std::vector<TPoint2d> TouchingSquares(int cuts, int verticalCuts, double off) {
  std::vector<TPoint2d> pts;
  auto side = [&pts](TPoint2d a, TPoint2d b, int n) {
    for (int k = 0; k < n; ++k) pts.push_back({a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n});
  };
  side({0, 0}, {1, 0}, cuts);
  side({1, 0}, {1, 1}, verticalCuts);
  side({1, 1}, {2, 1}, cuts);
  side({2, 1}, {2, 2}, cuts);
  side({2, 2}, {1 + off, 2}, cuts);
  side({1 + off, 2}, {1 + off, 1 + off}, verticalCuts);
  side({1 + off, 1 + off}, {0, 1}, cuts);
  side({0, 1}, {0, 0}, cuts);
  return pts;
}

TEST(SelfIntersectionSpeedupTest, RepeatedVertexOfLargeContours) {
  std::mt19937 rng(3);
  const struct {
    int cuts, verticalCuts;
    double off;
  } cases[] = {{6, 6, 0}, {6, 6, 4e-7}, {4, 300, 0}, {4, 300, -3e-7}};
  for (const auto& c : cases) {
    const DVVertexList list = Closed(TouchingSquares(c.cuts, c.verticalCuts, c.off), rng, 0.0);
    ASSERT_GT(list.Length(), 30);
    EXPECT_EQ(reference::RefHasSelfIntersection(list), 1);
    ExpectSameAsReference(list, "touching squares " + std::to_string(c.verticalCuts) + " " + std::to_string(c.off));
  }
  // A vertex given twice, one after the other: no edge joins the two, so only the
  // repeat itself tells.
  for (const auto& c : cases) {
    std::vector<TPoint2d> pts;
    const int n = 4 * c.cuts + 2 * c.verticalCuts;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n;
      pts.push_back({std::cos(a), std::sin(a)});
      if (k == n / 3) pts.push_back({std::cos(a) + c.off, std::sin(a) - c.off});
    }
    const DVVertexList list = Closed(pts, rng, 0.0);
    EXPECT_EQ(reference::RefHasSelfIntersection(list), 1);
    ExpectSameAsReference(list, "doubled vertex " + std::to_string(n) + " " + std::to_string(c.off));
  }
  // Apart by more than the tolerance, they do not touch.
  const DVVertexList apart = Closed(TouchingSquares(6, 6, 3e-6), rng, 0.0);
  EXPECT_EQ(HasSelfIntersection(apart), reference::RefHasSelfIntersection(apart));
}

TEST(SelfIntersectionSpeedupTest, LongSelfCrossingOutlineLosesItsLoops) {
  // 3,000 vertices, 150 tight waves: every inner wave leaves a small loop, which goes.
  std::mt19937 rng(1);
  DVVertexList outline = Closed(WavyOffset(3000, 150, 0.05, 0.1), rng, 0.0);
  ASSERT_EQ(HasSelfIntersection(outline), 1);
  CLogCapture log;
  ASSERT_EQ(DVDrill::ProcessSelfIntersections(outline), 1);
  EXPECT_EQ(HasSelfIntersection(outline), 0);
  EXPECT_LT(outline.Length(), 3000);
  EXPECT_GT(outline.Length(), 1000);
}

// An arc and the line after it meet at their joint and again a little further on: a
// crossing only when the second meeting lies more than 0.01 from the joint, whichever
// of the two comes first along the contour.
TEST(SelfIntersectionSpeedupTest, NeighboursCrossOnlyBeyondTheGap) {
  for (const double span : {0.0098, 0.0102, 0.5}) {
    // The arc runs clockwise about (5, 0) over the top from (0, 0) to (10, 0); the
    // line leaves (10, 0) upwards, leaning left so that it meets the circle again
    // `span` away, and the contour closes far around the arc.
    const double ux = -span / 10;
    const double uy = std::sqrt(1 - ux * ux);
    const TPoint2d k{10 + 3 * ux, 3 * uy};
    const DVVertexList forward =
        MakeList({{0, 0}, {10, 0, SENSE_CW, 5, 0}, {k.x, k.y}, {k.x, 8}, {-2, 8}, {-2, 0}, {0, 0}});
    const DVVertexList backward =
        MakeList({{0, 0}, {-2, 0}, {-2, 8}, {k.x, 8}, {k.x, k.y}, {10, 0}, {0, 0, SENSE_CCW, 5, 0}});
    const int want = span > 0.01 ? 1 : 0;
    EXPECT_EQ(HasSelfIntersection(forward), want) << span;
    EXPECT_EQ(HasSelfIntersection(backward), want) << span;
    EXPECT_EQ(reference::RefHasSelfIntersection(forward), want) << span;
    EXPECT_EQ(reference::RefHasSelfIntersection(backward), want) << span;
  }
}

// A strip 20 long and 0.5 wide in 42 vertices (past the size tested pair by pair), whose
// bottom side carries one arc between x = 9 and x = 11. Bulging into the strip the arc
// crosses the top side only beyond its chord's box, where the circle's extreme point
// lies; bulging out it crosses nothing. Turned to each quarter and mirrored, so that
// every axis direction and both senses carry the crossing.
TEST(SelfIntersectionSpeedupTest, ArcCrossesOnlyAtItsCircleExtreme) {
  for (const double bulge : {-0.8, 0.8}) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      for (const bool mirrored : {false, true}) {
        const double c = std::cos(quarter * kPi / 2), s = std::sin(quarter * kPi / 2);
        auto place = [&](const TPoint2d& p) {
          const TPoint2d q{p.x, mirrored ? -p.y : p.y};
          return TPoint2d{c * q.x - s * q.y, s * q.x + c * q.y};
        };
        DVVertexList list;
        list.Append(DVPolyVertex(place({0, 0})));
        for (int x = 1; x <= 20; ++x) {
          if (x == 10) continue;
          TArcData arc;
          if (x == 11) {
            arc = ArcThrough({9, 0}, {11, 0}, bulge);
            const TPoint2d centre = place(arc.Centre());
            arc = {mirrored ? (arc.nSense == SENSE_CW ? SENSE_CCW : SENSE_CW) : arc.nSense, centre.x, centre.y};
          }
          list.Append(DVPolyVertex(place({static_cast<double>(x), 0}), arc));
        }
        for (int x = 20; x >= 0; --x) list.Append(DVPolyVertex(place({static_cast<double>(x), 0.5})));
        list.Append(DVPolyVertex(place({0, 0})));
        const std::string what = "bulge " + std::to_string(bulge) + " quarter " + std::to_string(quarter) +
                                 (mirrored ? " mirrored" : "");
        const int want = bulge < 0 ? 1 : 0;
        EXPECT_EQ(HasSelfIntersection(list), want) << what;
        EXPECT_EQ(reference::RefHasSelfIntersection(list), want) << what;
      }
    }
  }
}

}  // namespace
