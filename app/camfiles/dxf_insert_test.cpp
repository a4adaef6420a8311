// Block insertion of the DXF reader: the union that only tries contours whose boxes
// meet gives what trying every pair gives, and a block united once and moved to each
// insertion gives what expanding it there gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "app/cam/poly_bool_calc.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

// Reference: every contour against every united one so far, then every pair again.
void PlainUnite(std::vector<DVVertexList>& input, std::vector<DVVertexList>& result) {
  result.clear();
  if (input.empty()) return;
  for (DVVertexList& c : input) DVDrill::Simplify(c, 1.0 / 300);
  auto unite = [](const DVVertexList& a, const DVVertexList& b, DVVertexList& out) {
    CPolyBoolCalc calc(a, b);
    DVLoopList loops;
    int relation = 0;
    if (!calc.GetRelation(loops, relation) || loops.IsEmpty()) return false;
    out = loops.First();
    return true;
  };
  result.push_back(CopyVertexList(input[0]));
  for (size_t i = 1; i < input.size(); ++i) {
    bool taken = false;
    for (DVVertexList& u : result) {
      DVVertexList united;
      if (unite(u, input[i], united)) {
        u = united;
        taken = true;
        break;
      }
    }
    if (!taken) result.push_back(CopyVertexList(input[i]));
  }
  for (size_t k = 0; k < result.size(); ++k) {
    for (size_t l = k + 1; l < result.size();) {
      DVVertexList united;
      if (unite(result[k], result[l], united)) {
        result[k] = united;
        result.erase(result.begin() + static_cast<std::ptrdiff_t>(l));
      } else {
        ++l;
      }
    }
  }
}


DVVertexList CircleList(double x, double y, double r) {
  DVVertexList l;
  l.Append(DVPolyVertex(TPoint2d{x + r, y}));
  l.Append(DVPolyVertex(TPoint2d{x - r, y}, TArcData{SENSE_CW, x, y}));
  l.Append(DVPolyVertex(TPoint2d{x + r, y}, TArcData{SENSE_CW, x, y}));
  return l;
}

DVVertexList RectList(double x, double y, double w, double h) {
  DVVertexList l;
  for (const TPoint2d& p : {TPoint2d{x, y}, TPoint2d{x + w, y}, TPoint2d{x + w, y + h}, TPoint2d{x, y + h}, TPoint2d{x, y}})
    l.Append(DVPolyVertex(p));
  return l;
}

DVVertexList LineList(double x, double y, double dx, double dy) {
  DVVertexList l;
  l.Append(DVPolyVertex(TPoint2d{x, y}));
  l.Append(DVPolyVertex(TPoint2d{x + dx, y + dy}));
  return l;
}

std::vector<DVVertexList> Copies(const std::vector<DVVertexList>& lists) {
  std::vector<DVVertexList> out;
  for (const DVVertexList& l : lists) out.push_back(CopyVertexList(l));
  return out;
}

void ExpectSameContours(const std::vector<DVVertexList>& a, const std::vector<DVVertexList>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k].Length(), b[k].Length()) << what << " contour " << k;
    for (int i = 1; i <= a[k].Length(); ++i) {
      EXPECT_EQ(a[k].Point(i).x, b[k].Point(i).x) << what << " contour " << k << " vertex " << i;
      EXPECT_EQ(a[k].Point(i).y, b[k].Point(i).y) << what << " contour " << k << " vertex " << i;
      EXPECT_EQ(a[k].Arc(i).nSense, b[k].Arc(i).nSense) << what << " contour " << k << " vertex " << i;
    }
  }
}

TEST(DxfUnionTest, OnlyMeetingContoursAreTriedWithTheSameResult) {
  LogCapture log;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> at(0, 20);
  std::uniform_real_distribution<double> size(0.2, 2.5);
  int merged = 0;
  for (int round = 0; round < 25; ++round) {
    std::vector<DVVertexList> input;
    const int count = 5 + round;
    for (int k = 0; k < count; ++k) {
      switch (k % 5) {
        case 0:
        case 1: input.push_back(CircleList(at(rng), at(rng), size(rng) / 2)); break;
        case 2:
        case 3: input.push_back(RectList(at(rng), at(rng), size(rng), size(rng))); break;
        default: input.push_back(LineList(at(rng), at(rng), size(rng), size(rng))); break;
      }
    }
    std::vector<DVVertexList> fastIn = Copies(input), slowIn = Copies(input), fast, slow;
    CCAMDxfReader::UniteContours(fastIn, fast);
    PlainUnite(slowIn, slow);
    ExpectSameContours(fast, slow, "round " + std::to_string(round));
    if (slow.size() < input.size()) ++merged;
  }
  EXPECT_GT(merged, 15);  // the shapes do overlap
}

TEST(DxfUnionTest, ChainsAndNestsUniteAsBefore) {
  LogCapture log;
  const std::vector<std::vector<DVVertexList>> cases = {
      // A chain that only joins up when a later circle bridges two united groups.
      {CircleList(0, 0, 1), CircleList(6, 0, 1), CircleList(1.5, 0, 1), CircleList(4.5, 0, 1), CircleList(3, 0, 1)},
      // Squares inside squares, and one around them all last.
      {RectList(2, 2, 1, 1), RectList(5, 5, 1, 1), RectList(1, 1, 3, 3), RectList(0, 0, 10, 10)},
      // Touching within the tolerance, and apart by a little more than it.
      {RectList(0, 0, 1, 1), RectList(1.0002, 0, 1, 1), RectList(2.0052, 0, 1, 1)},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    std::vector<DVVertexList> fastIn = Copies(cases[k]), slowIn = Copies(cases[k]), fast, slow;
    CCAMDxfReader::UniteContours(fastIn, fast);
    PlainUnite(slowIn, slow);
    ExpectSameContours(fast, slow, "case " + std::to_string(k));
  }
}

// Bounds of a contour from its vertices and arc centres (enough to tell outlines apart).
std::array<double, 4> Bounds(const DVVertexList& c) {
  std::array<double, 4> b{1e300, 1e300, -1e300, -1e300};
  for (int i = 1; i <= c.Length(); ++i) {
    b[0] = std::min(b[0], c.Point(i).x);
    b[1] = std::min(b[1], c.Point(i).y);
    b[2] = std::max(b[2], c.Point(i).x);
    b[3] = std::max(b[3], c.Point(i).y);
  }
  return b;
}

bool Unites(const DVVertexList& a, const DVVertexList& b) {
  CPolyBoolCalc calc(a, b);
  DVLoopList loops;
  int relation = 0;
  return calc.GetRelation(loops, relation) && !loops.IsEmpty();
}

TEST(DxfUnionTest, ManyContoursUniteInHalvesIntoOutlinesThatNoLongerMeet) {
  LogCapture log;
  // A row of 300 overlapping circles, 100 separate pads beside it and a square in a
  // square: 1 + 100 + 1 outlines, more than one batch of contours united in order.
  std::vector<DVVertexList> input;
  for (int k = 0; k < 300; ++k) input.push_back(CircleList(k * 0.5, 0, 1));
  for (int k = 0; k < 100; ++k) input.push_back(CircleList((k % 10) * 3.0, 10 + (k / 10) * 3.0, 0.5));
  input.push_back(RectList(200, 0, 1, 1));
  input.push_back(RectList(199, -1, 3, 3));
  std::vector<DVVertexList> result;
  CCAMDxfReader::UniteContours(input, result);
  ASSERT_EQ(result.size(), 102u);
  const auto row = Bounds(result[0]);
  EXPECT_NEAR(row[0], -1, 1e-9);
  EXPECT_NEAR(row[2], 150.5, 1e-9);
  EXPECT_NEAR(Bounds(result.back())[0], 199, 1e-9);

  // Random circles: what is left are outlines no two of which unite any more (the
  // plain scan, one pass, may leave some that do), and never more of them.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(0, 22);
  std::uniform_real_distribution<double> size(0.2, 1.5);
  std::vector<DVVertexList> random;
  for (int k = 0; k < 160; ++k) random.push_back(CircleList(at(rng), at(rng), size(rng)));
  std::vector<DVVertexList> fastIn = Copies(random), slowIn = Copies(random), fast, slow;
  CCAMDxfReader::UniteContours(fastIn, fast);
  PlainUnite(slowIn, slow);
  EXPECT_LE(fast.size(), slow.size());
  EXPECT_LT(fast.size(), random.size() / 2);  // the circles do overlap
  for (size_t a = 0; a < fast.size(); ++a) {
    const auto ba = Bounds(fast[a]);
    for (size_t b = a + 1; b < fast.size(); ++b) {
      // Arcs bulge past their vertices by at most the largest radius.
      const auto bb = Bounds(fast[b]);
      if (ba[0] > bb[2] + 3 || bb[0] > ba[2] + 3 || ba[1] > bb[3] + 3 || bb[1] > ba[3] + 3) continue;
      EXPECT_FALSE(Unites(fast[a], fast[b])) << a << " " << b;
    }
  }
}

std::string Dxf(std::initializer_list<std::pair<int, std::string>> pairs) {
  std::string text;
  for (const auto& [code, value] : pairs) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

std::string CircleEntity(double x, double y, double r) {
  return Dxf({{0, "CIRCLE"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {40, std::to_string(r)}});
}

std::string InsertEntity(const std::string& name, double x, double y, double rotation = 0) {
  return Dxf({{0, "INSERT"}, {8, "0"}, {2, name}, {10, std::to_string(x)}, {20, std::to_string(y)},
              {50, std::to_string(rotation)}});
}

std::vector<Handle(DVDrill)> ReadDxf(std::string blocks, std::string entities) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  CCAMDxfReader reader(&app);
  std::string text = Dxf({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks + Dxf({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) +
                     entities + Dxf({{0, "ENDSEC"}, {0, "EOF"}});
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_DXF);
  EXPECT_EQ(reader.Read(job, request), 1);
  return AllDrills(job);
}

std::string BlockOf(const std::string& name, const std::string& body) {
  return Dxf({{0, "BLOCK"}, {2, name}, {8, "0"}, {10, "0"}, {20, "0"}, {70, "0"}}) + body + Dxf({{0, "ENDBLK"}});
}

TEST(DxfUnionTest, EveryInsertionOfABlockIsAMovedCopyOfItsUnion) {
  // Two overlapping circles and a separate one; inserted three times unrotated, once
  // turned (united anew), and through a nested block.
  const std::string pads = BlockOf("PADS", CircleEntity(0, 0, 1) + CircleEntity(1.5, 0, 1) + CircleEntity(5, 0, 0.5));
  const std::string panel = BlockOf("PANEL", InsertEntity("PADS", 0, 10) + CircleEntity(20, 20, 1));
  auto drills = ReadDxf(pads + panel, InsertEntity("PADS", 0, 0) + InsertEntity("PADS", 30, 0) +
                                          InsertEntity("PADS", -7.25, 3.5) + InsertEntity("PADS", 0, -20, 90) +
                                          InsertEntity("PANEL", 100, 0));
  // Each PADS insertion: two outlines; the panel adds its own circle.
  ASSERT_EQ(drills.size(), 11u);
  const struct {
    size_t first;
    double dx, dy;
  } moved[] = {{2, 30, 0}, {4, -7.25, 3.5}, {8, 100, 10}};
  for (const auto& m : moved) {
    for (size_t k = 0; k < 2; ++k) {
      const DVVertexList& a = drills[k]->m_seqVertex;
      const DVVertexList& b = drills[m.first + k]->m_seqVertex;
      ASSERT_EQ(a.Length(), b.Length()) << m.first;
      for (int i = 1; i <= a.Length(); ++i) {
        EXPECT_NEAR(b.Point(i).x, a.Point(i).x + m.dx, 1e-9) << m.first << " vertex " << i;
        EXPECT_NEAR(b.Point(i).y, a.Point(i).y + m.dy, 1e-9) << m.first << " vertex " << i;
        EXPECT_EQ(b.Arc(i).nSense, a.Arc(i).nSense);
        if (a.Value(i).IsArc()) {
          EXPECT_NEAR(b.Arc(i).fCx, a.Arc(i).fCx + m.dx, 1e-9);
        }
      }
    }
  }
  // The turned insertion lies along y below the origin.
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, drills[7]->m_seqVertex);
  EXPECT_NEAR(box.fMinY, -20 + 4.5, 1e-6);
  EXPECT_NEAR(box.fMaxY, -20 + 5.5, 1e-6);
}

}  // namespace
