// Spirals and Bezier curves as a host meets them, built only against vextral64.h and
// libVextral64.so: added, taken out as point polylines, saved and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vextral64.h"

namespace {

class CurveHost : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-curves-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
  }
  void TearDown() override {
    gxUninitialize(0);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

// The exported polylines of an entity, x and y in turn per polyline.
std::vector<std::vector<double>> Export(GXHANDLE entity) {
  std::vector<std::vector<double>> out;
  const int count = gxExpEntity(entity, 1);
  for (int i = 0; i < count; ++i) {
    std::vector<double> pts;
    for (int n = gxExpGetPline(0); n > 0; --n) {
      double x = 0, y = 0;
      EXPECT_EQ(gxExpGetVertex(&x, &y), 1);
      pts.push_back(x);
      pts.push_back(y);
    }
    out.push_back(pts);
  }
  return out;
}

TEST_F(CurveHost, SpiralAndBezierTravelThroughAFileAndExportAsPoints) {
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  ASSERT_NE(model, nullptr);

  GXHANDLE spiral = gxBlockAddSpiral(model, 10, 20, 4, 3, 0, 1);
  ASSERT_NE(spiral, nullptr);
  EXPECT_EQ(gxPropGetInt(spiral, 5030), 302);

  GXHANDLE curve = gxBlockAddBezier(model);
  ASSERT_NE(curve, nullptr);
  GXHANDLE a = gxBezierAddVer(curve, nullptr, 0, 0);
  GXHANDLE b = gxBezierAddVer(curve, a, 10, 0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(gxBezierSetVerPrm(curve, a, 1, 4, M_PI / 2), 1);
  ASSERT_EQ(gxBezierSetVerPrm(curve, b, 0, 4, M_PI / 2), 1);
  ASSERT_EQ(gxBezierEnd(curve), 1);
  EXPECT_EQ(gxPropGetInt(curve, 5030), 306);

  // The spiral goes out as one open run: the centre, three turns and the outer
  // circle at the drawing's 64 points per turn.
  const auto spiralOut = Export(spiral);
  ASSERT_EQ(spiralOut.size(), 1u);
  ASSERT_EQ(spiralOut[0].size(), 2u * (1 + 4 * 64));
  EXPECT_EQ(spiralOut[0][0], 10);
  EXPECT_EQ(spiralOut[0][1], 20);
  EXPECT_NEAR(spiralOut[0][spiralOut[0].size() - 2], 14, 1e-9);
  EXPECT_NEAR(spiralOut[0].back(), 20, 1e-9);

  // The curve as its span at the drawing's 15 steps, bulging up between its ends.
  const auto curveOut = Export(curve);
  ASSERT_EQ(curveOut.size(), 1u);
  ASSERT_EQ(curveOut[0].size(), 2u * 16);
  EXPECT_EQ(curveOut[0][0], 0);
  EXPECT_EQ(curveOut[0][30], 10);
  EXPECT_GT(curveOut[0][15], 2.9);

  const std::u16string file = (folder / "curves.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, file.c_str(), nullptr), 1);
  GXHANDLE loadedModel = gxDrwGetFirstObject(again, 10);
  GXHANDLE first = gxBlockGetFirstEnt(loadedModel);
  ASSERT_NE(first, nullptr);
  GXHANDLE second = gxBlockGetNextEnt(loadedModel, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(gxBlockGetNextEnt(loadedModel, second), nullptr);
  EXPECT_EQ(gxPropGetInt(first, 5030), 302);
  EXPECT_EQ(gxPropGetFloat(first, 5823), 4.0);
  EXPECT_EQ(gxPropGetFloat(first, 5827), 3.0);
  EXPECT_EQ(gxPropGetInt(second, 5030), 306);
  EXPECT_EQ(Export(first), spiralOut);
  EXPECT_EQ(Export(second), curveOut);

  // Handles of the wrong kind are refused without harm.
  EXPECT_EQ(gxBezierAddVer(first, nullptr, 1, 1), nullptr);
  EXPECT_EQ(gxBezierEnd(spiral), 0);
  EXPECT_EQ(gxBezierSetVerPrm(curve, spiral, 0, 1, 0), 0);

  EXPECT_EQ(gxDeleteDrawing(again), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

// Event 132 (entity added) as the host hears it.
int g_added = 0;
void OnAdded(GXHANDLE) { ++g_added; }

// What a host sees of a curve: whether it is erased and the points it exports as.
struct CurveSeen {
  int erased = 0;
  std::vector<std::vector<double>> points;
  bool operator==(const CurveSeen& o) const { return erased == o.erased && points == o.points; }
};
CurveSeen See(GXHANDLE curve) { return {gxPropGetBool(curve, 5031), Export(curve)}; }

// A curve added inside an undo group is undone with that group, whether or not the
// host ever ends it, and undone and redone exactly however its building is spread
// over groups; the host hears of it once, when it ends it.
TEST_F(CurveHost, ABezierIsUndoneWithTheGroupThatAddedIt) {
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  gxEventsEnable(1);
  ASSERT_NE(gxEventSetProc(132, OnAdded, 0, nullptr), nullptr);

  // Never ended: the group that added it takes it away, and redo brings it back whole.
  g_added = 0;
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE open = gxBlockAddBezier(model);
  ASSERT_NE(open, nullptr);
  for (double x : {0.0, 10.0, 20.0}) ASSERT_NE(gxBezierAddVer(open, nullptr, x, x / 2), nullptr);
  gxDrwUndoRecord(drawing, 1);
  EXPECT_EQ(g_added, 0) << "not announced before it is ended";
  const CurveSeen built = See(open);
  ASSERT_EQ(built.points.size(), 1u);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetBool(open, 5031), 1) << "undo takes the curve away";
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(See(open), built);
  gxEntErase(open, 1);

  // Added in one group, built with a handle and ended in the next, then one more
  // vertex in a third: each undo gives back the curve as it was before that group.
  g_added = 0;
  gxDrwUndoRecord(drawing, 2);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE curve = gxBlockAddBezier(model);
  ASSERT_NE(curve, nullptr);
  gxDrwUndoRecord(drawing, 1);
  const CurveSeen empty = See(curve);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE a = gxBezierAddVer(curve, nullptr, 0, 0);
  ASSERT_NE(gxBezierAddVer(curve, a, 10, 0), nullptr);
  ASSERT_EQ(gxBezierSetVerPrm(curve, a, 1, 4, M_PI / 2), 1);
  ASSERT_EQ(gxBezierEnd(curve), 1);
  gxDrwUndoRecord(drawing, 1);
  EXPECT_EQ(g_added, 1) << "announced once, when ended";
  const CurveSeen ended = See(curve);
  gxDrwUndoRecord(drawing, 0);
  ASSERT_NE(gxBezierAddVer(curve, nullptr, 20, 5), nullptr);
  gxDrwUndoRecord(drawing, 1);
  const CurveSeen longer = See(curve);
  ASSERT_NE(longer, ended);

  const CurveSeen states[] = {{1, {}}, empty, ended, longer};
  for (int round = 0; round < 2; ++round) {
    for (int i = 3; i > 0; --i) {
      ASSERT_EQ(gxDrwUndo(drawing, 0), 1) << i;
      if (i > 1) {
        EXPECT_EQ(See(curve), states[i - 1]) << "undo to state " << i - 1;
      }
    }
    EXPECT_EQ(gxPropGetBool(curve, 5031), 1) << "the first undo takes the curve away";
    for (int i = 1; i <= 3; ++i) {
      ASSERT_EQ(gxDrwUndo(drawing, 1), 1) << i;
      EXPECT_EQ(See(curve), states[i]) << "redo to state " << i;
    }
  }

  // Built and ended in one group, with a handle set before its last vertex: undo and
  // redo give back all of it.
  gxDrwUndoRecord(drawing, 2);
  gxDrwUndoRecord(drawing, 0);
  GXHANDLE whole = gxBlockAddBezier(model);
  GXHANDLE first = gxBezierAddVer(whole, nullptr, 0, 0);
  ASSERT_NE(gxBezierAddVer(whole, nullptr, 10, 0), nullptr);
  ASSERT_EQ(gxBezierSetVerPrm(whole, first, 1, 4, M_PI / 2), 1);
  ASSERT_NE(gxBezierAddVer(whole, nullptr, 20, 0), nullptr);
  ASSERT_EQ(gxBezierEnd(whole), 1);
  gxDrwUndoRecord(drawing, 1);
  const CurveSeen all = See(whole);
  ASSERT_EQ(gxDrwUndo(drawing, 0), 1);
  EXPECT_EQ(gxPropGetBool(whole, 5031), 1);
  EXPECT_EQ(gxDrwUndo(drawing, 0), 0) << "one step";
  ASSERT_EQ(gxDrwUndo(drawing, 1), 1);
  EXPECT_EQ(See(whole), all);

  gxEventSetProc(132, nullptr, 0, nullptr);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

}  // namespace

namespace {

// The opposite-point probe hands out the point at the distance first and the point
// across the outline second, for either direction the outline runs.
TEST_F(CurveHost, OppositePointComesAfterThePointAtTheDistance) {
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    double distance, x1, y1, x2, y2;
  } const cases[] = {
      {"counter-clockwise", {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 5, 5, 0, 5, 4},
      {"clockwise", {{0, 0}, {0, 4}, {10, 4}, {10, 0}}, 9, 5, 4, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GXHANDLE pl = gxBlockAddPolyline(model, 0, 1, 0);
    for (const auto& [x, y] : c.points) gxPlineAddVer(pl, nullptr, x, y);
    gxPlineEnd(pl);
    double x1 = -1, y1 = -1, unused = 7, x2 = -1, y2 = -1;
    ASSERT_EQ(gxPlineGetPointOpp(pl, c.distance, &x1, &y1, &unused, &x2, &y2), 1);
    EXPECT_NEAR(x1, c.x1, 1e-9);
    EXPECT_NEAR(y1, c.y1, 1e-9);
    EXPECT_NEAR(x2, c.x2, 1e-9);
    EXPECT_NEAR(y2, c.y2, 1e-9);
    EXPECT_EQ(unused, 7) << "the fifth argument is not written";
  }
  // An open polyline has no inside to probe across.
  GXHANDLE open = gxBlockAddPolyline(model, 0, 0, 0);
  gxPlineAddVer(open, nullptr, 0, 0);
  gxPlineAddVer(open, nullptr, 10, 0);
  gxPlineEnd(open);
  double x = 0, y = 0;
  EXPECT_EQ(gxPlineGetPointOpp(open, 5, &x, &y, nullptr, &x, &y), 0);
  gxDeleteDrawing(drawing);
}

}  // namespace

namespace {

// An ellipse's extents are the box of the curve itself: its farthest points in x
// and in y lie on the box, and every point the export hands out lies inside it.
TEST_F(CurveHost, EllipseExtentsHoldTheWholeCurve) {
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  for (double rotation : {0.0, 0.3, 0.7854, 1.2, 2.5}) {
    SCOPED_TRACE(rotation);
    const double a = 10, b = 5, cx = 2, cy = -3;
    GXHANDLE e = gxBlockAddEllipse(model, cx, cy, a, b, rotation, 0, 0);
    ASSERT_NE(e, nullptr);
    const double c = std::cos(rotation), s = std::sin(rotation);
    const double hx = std::hypot(a * c, b * s), hy = std::hypot(a * s, b * c);
    EXPECT_NEAR(gxPropGetFloat(e, 5052), cx - hx, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5053), cy - hy, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5054), cx + hx, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5055), cy + hy, 1e-9);
    for (const auto& pts : Export(e))
      for (std::size_t i = 0; i + 1 < pts.size(); i += 2) {
        EXPECT_GE(pts[i], gxPropGetFloat(e, 5052) - 1e-9);
        EXPECT_LE(pts[i], gxPropGetFloat(e, 5054) + 1e-9);
        EXPECT_GE(pts[i + 1], gxPropGetFloat(e, 5053) - 1e-9);
        EXPECT_LE(pts[i + 1], gxPropGetFloat(e, 5055) + 1e-9);
      }
  }
  gxDeleteDrawing(drawing);
}

}  // namespace

namespace {

// Angles are reduced into [0, 2π) by whole turns; within 1e-6 of a whole turn, and
// beyond a million radians either way, they become 0. The result is bit for bit
// that of taking 2π off (or adding it) one turn at a time.
double TurnByTurn(double a) {
  if (a < 0.0) {
    if (a < -1e6) return 0.0;
    while (a < 0.0) a += 2 * M_PI;
  } else {
    if (a > 1e6) return 0.0;
    while (a > 2 * M_PI) a -= 2 * M_PI;
  }
  return a < 1e-6 || a > 6.283184307179586 ? 0.0 : a;
}

TEST_F(CurveHost, ARectangleAngleIsReducedByWholeTurns) {
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  GXHANDLE rect = gxBlockAddRect(model, 0, 0, 4, 2, 0, 0);
  ASSERT_NE(rect, nullptr);
  auto reduced = [&](double a) {
    gxPropPutFloat(rect, 5376, 1.0);
    gxPropPutFloat(rect, 5376, a);
    return gxPropGetFloat(rect, 5376);
  };
  for (int i = -640; i <= 640; ++i) {
    const double a = i * 0.1 + 0.01;
    EXPECT_EQ(reduced(a), TurnByTurn(a)) << a;
  }
  struct Case {
    double angle, reduced;
  } const cases[] = {{2 * M_PI, 0},     {5e-7, 0},         {-1e-7, 0},     {1e6 + 1, 0},  {-1e6 - 1, 0},
                     {3 * M_PI, M_PI}, {-M_PI, M_PI},     {1e300, 0},     {-1e300, 0}};
  for (const Case& c : cases) EXPECT_NEAR(reduced(c.angle), c.reduced, 1e-12) << c.angle;
  // Far out the turns still come off one at a time, up to a million radians.
  for (double a : {100.0, 1000.0, 12345.678, 1e5, 999999.0, 1e6, -100.0, -1e5, -1e6})
    EXPECT_EQ(reduced(a), TurnByTurn(a)) << a;
  gxDeleteDrawing(drawing);
}


// A shape of lines that close on their first point exports as one path that keeps
// every point of its lines: the last line's end, then the first point again that
// opens the path (once only when the two are the same point).
TEST_F(CurveHost, AClosedShapePathKeepsItsLastPoint) {
  GXHANDLE drawing = gxCreateDrawing();
  ASSERT_NE(drawing, nullptr);
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  ASSERT_NE(model, nullptr);
  const struct {
    double lastY;  // where the fourth line ends, just above (0, 0) or on it
  } cases[] = {{0.0}, {0.0005}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastY);
    ASSERT_EQ(gxBlockBeginShape(model), 1);
    ASSERT_NE(gxBlockAddLine(model, 0, 0, 1, 0), nullptr);
    ASSERT_NE(gxBlockAddLine(model, 1, 1, 1, 0), nullptr);  // drawn the other way round
    ASSERT_NE(gxBlockAddLine(model, 1, 1, 0, 1), nullptr);
    ASSERT_NE(gxBlockAddLine(model, 0, 1, 0, c.lastY), nullptr);
    GXHANDLE shape = gxBlockAddShape(model);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(gxShapeEnd(shape), 1);
    const auto paths = Export(shape);
    ASSERT_EQ(paths.size(), 1u);
    std::vector<double> expected = {0, 0, 1, 0, 1, 1, 0, 1, 0, c.lastY};
    if (c.lastY != 0) expected.insert(expected.end(), {0, 0});  // the closing segment
    ASSERT_EQ(paths[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(paths[0][i], expected[i], 1e-12) << i;
  }
  gxDeleteDrawing(drawing);
}

}  // namespace
