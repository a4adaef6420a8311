/*
 * Runs the point-buffer calls through their exported C interface and checks the return value, the
 * reported count and the points that end up stored. The fixture resets the library state and
 * creates a fresh buffer for each test; the tests add or transform shapes, then read the points
 * back with the same calls a client would use. Reading moves a cursor that the buffers share, so
 * the order of reads matters wherever two buffers are in play. The reported count belongs to the
 * latest add that set it, so it has to be checked before the next successful add.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/api/point_buffer.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "shared/geometry/ge_context.h"

namespace {

// Angles are passed in radians, so kHalfTurn / 2 stands for a quarter turn.
constexpr double kHalfTurn = std::numbers::pi;

struct Pt {
  double x, y;
};

class PointBufferTest : public ::testing::Test {
 protected:
  // Settings, geometry context and properties outlive a single test, so they are reset before the
  // buffer is made. A failed ASSERT here makes the framework skip the test body, which therefore
  // can rely on a non-null buffer.
  void SetUp() override {
    gx::ResetLibrarySettings(u"/nonexistent-program-folder");
    ResetGeContext();
    gx::PropRegister().Clear();
    buf = gxPaint_CreatePtbuf();
    ASSERT_NE(buf, nullptr);
  }
  void TearDown() override { gx::ReleasePointBuffers(); }

  // Property 131 is the count reported by an add, which can differ from the growth of the buffer:
  // a nearly repeated point counts 1 and stores nothing.
  static int Added() { return gxPropGetInt(nullptr, 131); }

  // Direction 0 goes to the first point and 1 to the next; the loop ends when a call returns 0, at
  // once for an empty buffer. As a side effect it leaves the shared gxPaint_PtbufGetPoint cursor
  // on this buffer.
  static std::vector<Pt> Read(GXHANDLE b) {
    std::vector<Pt> out;
    double x = 0, y = 0;
    for (int ok = gxPaint_PtbufGetPoint(b, 0, &x, &y); ok; ok = gxPaint_PtbufGetPoint(b, 1, &x, &y))
      out.push_back({x, y});
    return out;
  }

  GXHANDLE buf = nullptr;
};

TEST_F(PointBufferTest, CircleAfterItsOwnFirstPointAddsOneLess) {
  // (13, 5) is where the circle itself starts: centre x 10 plus radius 3, at angle 0. That circle
  // point repeats the last stored one and is left out, so 31 of 32 join and the buffer holds 1 +
  // 31 = 32.
  ASSERT_EQ(gxPaint_PtbufAddPoint2(buf, 13, 5), 1);
  ASSERT_EQ(gxPaint_PtbufAddCircle(buf, 10, 5, 3, 32), 1);
  EXPECT_EQ(Added(), 31);
  EXPECT_EQ(Read(buf).size(), 32u);
  // Starting elsewhere, all n points join.
  GXHANDLE other = gxPaint_CreatePtbuf();
  ASSERT_EQ(gxPaint_PtbufAddPoint2(other, 0, 0), 1);
  ASSERT_EQ(gxPaint_PtbufAddCircle(other, 10, 5, 3, 32), 1);
  EXPECT_EQ(Added(), 32);
}

TEST_F(PointBufferTest, RectangleWithRadiusTwoAndEightSegmentsIsChamfered) {
  // The rectangle is centred on the origin, 10 wide and 4 high. Eight segments leave two points
  // for each of the four corners, which turns the rounding into straight cuts.
  ASSERT_EQ(gxPaint_PtbufAddRect(buf, 0, 0, 10, 4, 0, 2, 8), 1);
  EXPECT_EQ(Added(), 8);
  const std::vector<Pt> pts = Read(buf);
  // The corner cut is 1.98 although 2 was asked for, because 2 is half the height. Each short side
  // thereby keeps a small edge of its own, from y = -0.02 to y = 0.02.
  const double u = 1.98;
  // The order matters as well as the positions: from (-3.02, -2) the outline runs up the left
  // side, along the top and down the right side.
  const Pt expected[] = {{u - 5, -2}, {-5, u - 2}, {-5, 2 - u}, {u - 5, 2},
                         {5 - u, 2},  {5, 2 - u},  {5, u - 2},  {5 - u, -2}};
  ASSERT_EQ(pts.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(pts[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(pts[i].y, expected[i].y, 1e-12) << i;
  }
}

TEST_F(PointBufferTest, ArcByChordZeroIsAHalfCircleEitherWay) {
  for (int flag : {0, 1}) {
    gxPaint_PtbufClear(buf);
    ASSERT_EQ(gxPaint_PtbufAddArcCSL(buf, 0, 0, 2, 0, 0, flag, 64), 1) << flag;
    const std::vector<Pt> pts = Read(buf);
    // The resolution 64 is for a full turn, so a half circle takes 32 steps and 33 points. Index
    // 16 is then the quarter turn, the point farthest from the chord between the ends.
    ASSERT_EQ(pts.size(), 33u);
    EXPECT_NEAR(pts.back().x, -2, 1e-9);
    EXPECT_NEAR(pts.back().y, 0, 1e-9);
    // Counter-clockwise passes over the top, clockwise under the bottom.
    EXPECT_NEAR(pts[16].y, flag ? -2 : 2, 1e-9);
    for (const Pt& p : pts) EXPECT_NEAR(std::hypot(p.x, p.y), 2, 1e-9);
  }
}

TEST_F(PointBufferTest, ArcParametrisationsReachTheirEnds) {
  // Lambdas without captures convert to plain function pointers, so calls with quite different
  // parameters fit one table. Each can use just the buffer it is handed.
  struct Case {
    const char* name;
    int (*add)(GXHANDLE);
    Pt start, end;
  };
  // A few rows carry more than their names say. The ends-radius row asks for radius 0.5 between
  // ends 2 apart, less than the half chord of 1, and still has to reach both ends. In the
  // centre-start-end row the end (0, 7) gives a direction only: the arc keeps radius 1 and stops
  // at (0, 1). The negative sweep runs clockwise to (0, -1).
  const Case cases[] = {
      {"centre radius sweep", [](GXHANDLE b) { return gxPaint_PtbufAddArc(b, 0, 0, 1, 0, kHalfTurn / 2, 64); }, {1, 0}, {0, 1}},
      {"three points", [](GXHANDLE b) { return gxPaint_PtbufAddArc3p(b, 1, 0, 0, 1, -1, 0, 64); }, {1, 0}, {-1, 0}},
      {"start direction end", [](GXHANDLE b) { return gxPaint_PtbufAddArcSDE(b, 1, 0, kHalfTurn / 2, -1, 0, 64); },
       {1, 0}, {-1, 0}},
      {"start direction sweep radius",
       [](GXHANDLE b) { return gxPaint_PtbufAddArcSDAR(b, 1, 0, kHalfTurn / 2, kHalfTurn, 1, 64); }, {1, 0}, {-1, 0}},
      {"ends radius", [](GXHANDLE b) { return gxPaint_PtbufAddArcSER(b, 1, 0, -1, 0, 0.5, 0, 64); }, {1, 0}, {-1, 0}},
      {"ends angle", [](GXHANDLE b) { return gxPaint_PtbufAddArcSEA(b, 1, 0, -1, 0, kHalfTurn, 64); }, {1, 0}, {-1, 0}},
      {"ends bulge", [](GXHANDLE b) { return gxPaint_PtbufAddArcSEB(b, 1, 0, -1, 0, 1, 64); }, {1, 0}, {-1, 0}},
      {"centre start end", [](GXHANDLE b) { return gxPaint_PtbufAddArcCSE(b, 0, 0, 1, 0, 0, 7, 0, 64); },
       {1, 0}, {0, 1}},
      {"centre start sweep", [](GXHANDLE b) { return gxPaint_PtbufAddArcCSA(b, 0, 0, 1, 0, -kHalfTurn / 2, 64); },
       {1, 0}, {0, -1}},
      {"centre angles", [](GXHANDLE b) { return gxPaint_PtbufAddArcCRAA(b, 0, 0, 1, 0, kHalfTurn / 2, 1, 64); },
       {1, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    gxPaint_PtbufClear(buf);
    ASSERT_EQ(c.add(buf), 1) << c.name;
    const std::vector<Pt> pts = Read(buf);
    // This has to be fatal, since front() and back() on an empty vector are undefined. It also
    // rules out an arc reduced to its two ends.
    ASSERT_GE(pts.size(), 5u) << c.name;
    EXPECT_NEAR(pts.front().x, c.start.x, 1e-9) << c.name;
    EXPECT_NEAR(pts.front().y, c.start.y, 1e-9) << c.name;
    EXPECT_NEAR(pts.back().x, c.end.x, 1e-9) << c.name;
    EXPECT_NEAR(pts.back().y, c.end.y, 1e-9) << c.name;
  }
}

TEST_F(PointBufferTest, RefusedShapesAddNothingAndCountZero) {
  ASSERT_EQ(gxPaint_PtbufAddPoint2(buf, 0, 0), 1);
  struct Case {
    const char* name;
    int (*add)(GXHANDLE);
  };
  // The circle rows sit just outside the accepted 8 to 512 points. The three flagged points do lie
  // on the unit circle, so it is the flag that gets them refused. Tiny sizes count as none: a
  // diameter of 1e-8, a sweep of 1e-5 and a bulge of 1e-5 are all turned down.
  const Case cases[] = {
      {"circle n below 8", [](GXHANDLE b) { return gxPaint_PtbufAddCircle(b, 0, 0, 1, 7); }},
      {"circle n above 512", [](GXHANDLE b) { return gxPaint_PtbufAddCircle(b, 0, 0, 1, 513); }},
      {"circle without radius", [](GXHANDLE b) { return gxPaint_PtbufAddCircle(b, 0, 0, 0, 16); }},
      {"diameter of one point", [](GXHANDLE b) { return gxPaint_PtbufAddCircle2(b, 1, 1, 1, 1 + 1e-8, 16); }},
      {"three points with a flag", [](GXHANDLE b) { return gxPaint_PtbufAddCircle3(b, 1, 0, 0, 1, -1, 0, 1, 16); }},
      {"collinear three points", [](GXHANDLE b) { return gxPaint_PtbufAddCircle3(b, 0, 0, 1, 1, 2, 2, 0, 16); }},
      {"arc n below 16", [](GXHANDLE b) { return gxPaint_PtbufAddArc(b, 0, 0, 1, 0, 1, 8); }},
      {"arc without sweep", [](GXHANDLE b) { return gxPaint_PtbufAddArc(b, 0, 0, 1, 0, 1e-5, 64); }},
      {"collinear arc", [](GXHANDLE b) { return gxPaint_PtbufAddArc3p(b, 0, 0, 1, 0, 2, 0, 64); }},
      {"arc sweep 0", [](GXHANDLE b) { return gxPaint_PtbufAddArcSDAR(b, 0, 0, 0, 0, 1, 64); }},
      {"arc angle 0", [](GXHANDLE b) { return gxPaint_PtbufAddArcSEA(b, 0, 0, 1, 0, 0, 64); }},
      {"arc bulge too small", [](GXHANDLE b) { return gxPaint_PtbufAddArcSEB(b, 0, 0, 1, 0, 1e-5, 64); }},
      {"arc without centre distance", [](GXHANDLE b) { return gxPaint_PtbufAddArcCSL(b, 0, 0, 0, 0, 1, 0, 64); }},
      {"ellipse n below 16", [](GXHANDLE b) { return gxPaint_PtbufAddEllipse(b, 0, 0, 2, 1, 0, 0, 0, 8); }},
      {"flat ellipse box", [](GXHANDLE b) { return gxPaint_PtbufAddEllipse2(b, 0, 0, 4, 0, 32); }},
      {"rectangle without width", [](GXHANDLE b) { return gxPaint_PtbufAddRect(b, 0, 0, 0, 1, 0, 0, 16); }},
      {"rectangle side of one point", [](GXHANDLE b) { return gxPaint_PtbufAddRect3(b, 1, 1, 1, 1, 2, 0, 0, 16); }},
      {"wide line without width", [](GXHANDLE b) { return gxPaint_PtbufAddWline(b, 0, 0, 1, 0, 0, 1, 0, 16); }},
      {"point where the last one is", [](GXHANDLE b) { return gxPaint_PtbufAddPoint(b, 0, 0, 0, 0, 0); }},
      {"polar point without distance", [](GXHANDLE b) { return gxPaint_PtbufAddPointP(b, 1, 0); }},
  };
  for (const Case& c : cases) {
    // Stepping away to (5, 5) lets (0, 0) be added again as the last point, which the row about
    // repeating the last point depends on. These adds succeed, so a zero count afterwards comes
    // from the refused call. They also grow the buffer each round, hence the size is taken anew.
    ASSERT_EQ(gxPaint_PtbufAddPoint2(buf, 5, 5), 1);
    ASSERT_EQ(gxPaint_PtbufAddPoint2(buf, 0, 0), 1);
    const std::size_t before = Read(buf).size();
    EXPECT_EQ(c.add(buf), 0) << c.name;
    EXPECT_EQ(Added(), 0) << c.name;
    EXPECT_EQ(Read(buf).size(), before) << c.name;
  }
}

TEST_F(PointBufferTest, RefusedLinesKeepTheCount) {
  ASSERT_EQ(gxPaint_PtbufAddLine(buf, 0, 0, 1, 0), 1);
  EXPECT_EQ(Added(), 2);
  // A refused line differs from a refused shape: the count stays at the 2 of the line before it
  // instead of dropping to 0. The polar line fails for its length 0, whatever its angle.
  EXPECT_EQ(gxPaint_PtbufAddLine(buf, 3, 3, 3, 3), 0);
  EXPECT_EQ(gxPaint_PtbufAddLineP(buf, 3, 3, 1, 0), 0);
  EXPECT_EQ(Added(), 2);
  EXPECT_EQ(Read(buf).size(), 2u);
  ASSERT_EQ(gxPaint_PtbufAddLineP(buf, 1, 0, kHalfTurn / 2, 2), 1);
  const std::vector<Pt> pts = Read(buf);
  ASSERT_EQ(pts.size(), 3u);  // (1, 0) repeats the last point and is kept once
  EXPECT_NEAR(pts[2].x, 1, 1e-12);
  EXPECT_NEAR(pts[2].y, 2, 1e-12);
}

TEST_F(PointBufferTest, NearlyRepeatedPointCountsButIsNotStored) {
  ASSERT_EQ(gxPaint_PtbufAddPoint(buf, 1, 1, 0.25, 2.5, 9), 1);
  // An exact repeat is refused with count 0, whereas a point 1e-8 away is accepted with count 1.
  // Neither is stored.
  EXPECT_EQ(gxPaint_PtbufAddPoint(buf, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(Added(), 0);
  EXPECT_EQ(gxPaint_PtbufAddPoint(buf, 1 + 1e-8, 1, 0, 0, 0), 1);
  EXPECT_EQ(Added(), 1);
  double x = 0, y = 0, bulge = 0, user = 0;
  int flags = 0;
  // The bulge, user value and flags are still those of the first add, so the swallowed point did
  // not overwrite them with its zeros.
  ASSERT_EQ(gxPaint_PtbufGetPoint2(buf, 0, &x, &y, &bulge, &user, &flags), 1);
  EXPECT_EQ(bulge, 0.25);
  EXPECT_EQ(user, 2.5);
  EXPECT_EQ(flags, 9);
  EXPECT_EQ(gxPaint_PtbufGetPoint2(buf, 1, &x, &y, nullptr, nullptr, nullptr), 0);
}

TEST_F(PointBufferTest, ReadCursorsFollowOneBufferAtATime) {
  for (int i = 0; i < 3; ++i) gxPaint_PtbufAddPoint2(buf, i, 0);
  GXHANDLE other = gxPaint_CreatePtbuf();
  gxPaint_PtbufAddPoint2(other, 7, 7);
  double x = -1, y = -1;
  // Direction 2 goes to the last point and 3 steps back by one, so the x values 0, 1, 2 are read
  // as 2 and then 1.
  ASSERT_EQ(gxPaint_PtbufGetPoint(buf, 2, &x, &y), 1);
  EXPECT_EQ(x, 2);
  ASSERT_EQ(gxPaint_PtbufGetPoint(buf, 3, &x, &y), 1);
  EXPECT_EQ(x, 1);
  // Reading another buffer takes the cursor away from this one.
  ASSERT_EQ(gxPaint_PtbufGetPoint(other, 0, &x, &y), 1);
  // The point with x = 2 would be next, but the cursor now belongs to the other buffer and the
  // step is refused rather than restarted.
  EXPECT_EQ(gxPaint_PtbufGetPoint(buf, 1, &x, &y), 0);
  // The second cursor is its own.
  ASSERT_EQ(gxPaint_PtbufGetPoint2(buf, 0, &x, &y, nullptr, nullptr, nullptr), 1);
  // This moves only the cursor of gxPaint_PtbufGetPoint, so gxPaint_PtbufGetPoint2 still steps on
  // from x = 0 to x = 1.
  ASSERT_EQ(gxPaint_PtbufGetPoint(other, 0, &x, &y), 1);
  ASSERT_EQ(gxPaint_PtbufGetPoint2(buf, 1, &x, &y, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(x, 1);
  // After a clear there is no current point, even once points are back.
  gxPaint_PtbufClear(buf);
  gxPaint_PtbufAddPoint2(buf, 4, 4);
  gxPaint_PtbufAddPoint2(buf, 5, 5);
  EXPECT_EQ(gxPaint_PtbufGetPoint2(buf, 1, &x, &y, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(gxPaint_PtbufGetPoint(buf, 4, &x, &y), 0);
}

TEST_F(PointBufferTest, AddingAndCopyingItselfUsesThePointsAsTheyWere) {
  gxPaint_PtbufAddPoint2(buf, 0, 0);
  gxPaint_PtbufAddPoint2(buf, 1, 0);
  gxPaint_PtbufAddPoint2(buf, 1, 1);
  // Source and target are the same list, so the number of points to copy must be fixed before the
  // first is appended. The copied (0, 0) differs from the last point (1, 1), so all three join.
  ASSERT_EQ(gxPaint_PtbufAddPtbuf(buf, buf), 1);
  EXPECT_EQ(Added(), 3);
  EXPECT_EQ(Read(buf).size(), 6u);
  // Copying a buffer onto itself must not empty the target before the source has been read.
  ASSERT_EQ(gxPaint_PtbufCopy(buf, buf), 1);
  EXPECT_EQ(Read(buf).size(), 6u);

  GXHANDLE copy = gxPaint_CreatePtbuf();
  gxPaint_PtbufAddPoint2(copy, 9, 9);
  // The copy replaces its target: had (9, 9) stayed, the sizes below would differ.
  ASSERT_EQ(gxPaint_PtbufCopy(buf, copy), 1);
  const std::vector<Pt> a = Read(buf), b = Read(copy);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].x, b[i].x);
}

TEST_F(PointBufferTest, TransformsMoveEveryPoint) {
  gxPaint_PtbufAddLine(buf, 1, 0, 2, 0);
  ASSERT_EQ(gxPaint_PtbufMove(buf, 1, 1), 1);
  ASSERT_EQ(gxPaint_PtbufRotate(buf, 0, 0, kHalfTurn / 2), 1);
  ASSERT_EQ(gxPaint_PtbufScale(buf, 0, 0, 2, 3), 1);
  // Two equal points give no mirror axis. The refusal must leave the points where they are, or the
  // coordinates below would not come out.
  EXPECT_EQ(gxPaint_PtbufMirror(buf, 1, 1, 1, 1), 0);
  ASSERT_EQ(gxPaint_PtbufMirror(buf, 0, 0, 0, 1), 1);
  const std::vector<Pt> pts = Read(buf);
  // (1,0) -> (2,1) -> (-1,2) -> (-2,6) -> (2,6)
  EXPECT_NEAR(pts[0].x, 2, 1e-12);
  EXPECT_NEAR(pts[0].y, 6, 1e-12);
  // The second point goes (2,0) -> (3,1) -> (-1,3) -> (-2,9) -> (2,9).
  EXPECT_NEAR(pts[1].x, 2, 1e-12);
  EXPECT_NEAR(pts[1].y, 9, 1e-12);
}

TEST_F(PointBufferTest, RectangleOnASideLiesLeftRightOrAcross) {
  struct Case {
    int mode;
    double cy;
  };
  // The side runs from (0, 0) to (4, 0) and the width is 2. Mode 0 puts the rectangle on the left
  // with its centre at y = 1, mode 2 on the right at -1, and mode 1 astride the side at 0.
  for (const Case& c : {Case{0, 1}, Case{2, -1}, Case{1, 0}}) {
    gxPaint_PtbufClear(buf);
    ASSERT_EQ(gxPaint_PtbufAddRect3(buf, 0, 0, 4, 0, 2, c.mode, 0, 16), 1);
    double sy = 0;
    for (const Pt& p : Read(buf)) sy += p.y;
    // With radius 0 there are four corners, so a quarter of the sum is the centre: for mode 0, (0
    // + 0 + 2 + 2) / 4 = 1.
    EXPECT_NEAR(sy / 4, c.cy, 1e-12) << c.mode;
  }
}

TEST_F(PointBufferTest, EllipsesWholeAndPartial) {
  ASSERT_EQ(gxPaint_PtbufAddEllipse2(buf, -2, -1, 2, 1, 32), 1);
  // The box from (-2, -1) to (2, 1) gives half axes 2 and 1, hence the equation x²/4 + y² = 1.
  for (const Pt& p : Read(buf)) EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y, 1, 1e-9);
  gxPaint_PtbufClear(buf);
  ASSERT_EQ(gxPaint_PtbufAddEllipse(buf, 0, 0, 2, 1, 0, 0, kHalfTurn, 64), 1);
  const std::vector<Pt> half = Read(buf);
  EXPECT_NEAR(half.back().x, -2, 1e-9);
  // The ends lie on y = 0, where rounding may fall slightly below zero, so the bound has a small
  // allowance.
  for (const Pt& p : half) EXPECT_GE(p.y, -1e-9);
}

TEST_F(PointBufferTest, InterpolationReplacesTheTargetOrTheSource) {
  for (Pt p : {Pt{0, 0}, Pt{1, 1}, Pt{2, 0}, Pt{3, 1}}) gxPaint_PtbufAddPoint2(buf, p.x, p.y);
  GXHANDLE out = gxPaint_CreatePtbuf();
  ASSERT_EQ(gxPaint_PtbufInterpolate(buf, 0, out, 6, 8), 1);
  EXPECT_GT(Read(out).size(), 4u);
  EXPECT_EQ(Read(buf).size(), 4u);
  // An unknown fit type changes nothing.
  EXPECT_EQ(gxPaint_PtbufInterpolate(buf, 0, out, 3, 8), 1);
  EXPECT_EQ(Read(buf).size(), 4u);
  // Without a target the source takes the fit.
  ASSERT_EQ(gxPaint_PtbufInterpolate(buf, 0, nullptr, 6, 8), 1);
  EXPECT_EQ(Read(buf).size(), Read(out).size());
  EXPECT_EQ(gxPaint_PtbufInterpolate(nullptr, 0, out, 6, 8), 0);
  // A resolution beyond any use is held to the finest one the fits take.
  GXHANDLE finest = gxPaint_CreatePtbuf();
  // The order is essential: out is the source of both calls, and the second one overwrites it with
  // its own fit.
  ASSERT_EQ(gxPaint_PtbufInterpolate(out, 0, finest, 6, 65536), 1);
  ASSERT_EQ(gxPaint_PtbufInterpolate(out, 0, nullptr, 6, 2147483647), 1);
  EXPECT_EQ(Read(out).size(), Read(finest).size());
}

TEST_F(PointBufferTest, FreedAndForeignHandlesAreRefusedAndLeaveTheErrorCode) {
  GXHANDLE gone = gxPaint_CreatePtbuf();
  gxPaint_PtbufAddPoint2(gone, 1, 1);
  ASSERT_EQ(gxPaint_DeletePtbuf(gone), 1);
  gx::SetErrorCode(gx::kErrNone);
  int local = 0;
  // A deleted buffer, a null pointer and the address of an int that never was a buffer must all be
  // treated alike.
  for (GXHANDLE h : {gone, static_cast<GXHANDLE>(nullptr), static_cast<GXHANDLE>(&local)}) {
    // A successful line first makes the count non-zero, so the 0 after the refused circle is known
    // to be set by that call.
    ASSERT_EQ(gxPaint_PtbufAddLine(buf, 0, 0, 1, 1), 1);
    EXPECT_EQ(gxPaint_PtbufAddCircle(h, 0, 0, 1, 16), 0);
    EXPECT_EQ(Added(), 0);
    EXPECT_EQ(gxPaint_PtbufClear(h), 0);
    EXPECT_EQ(gxPaint_DeletePtbuf(h), 0);
    EXPECT_EQ(gxPaint_PtbufCopy(buf, h), 0);
    EXPECT_EQ(gxPaint_PtbufAddPtbuf(buf, h), 0);
    double x = 0, y = 0;
    EXPECT_EQ(gxPaint_PtbufGetPoint(h, 0, &x, &y), 0);
  }
  // The code was cleared before the loop and is still 0, so callers learn of a bad handle from the
  // return value alone.
  EXPECT_EQ(gxGetErrorCode(), 0);
}

}  // namespace
