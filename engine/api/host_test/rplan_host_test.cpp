// Road plans, multi-lines and 3D faces as a host meets them, built only against
// vextral64.h and libVextral64.so: built, queried, listed, saved and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

constexpr double kRoadPi = 3.14159265358979323846;
// Property that tells entity kinds apart. The tests expect 141 for a road plan, 127 for a
// multi-line and 126 for a face.
constexpr int kTypeProp = 5030;

class RoadPlanHost : public HostDrawingTest {
 protected:
  RoadPlanHost() : HostDrawingTest("rplan") {}

  // Writes the plan's CSV into the test folder and returns the whole file as text. A failed write
  // is recorded without ending the test, so the caller's comparison still runs.
  std::string Csv(GXHANDLE plan, const char* name) {
    const std::u16string file = (folder / name).u16string();
    EXPECT_EQ(gxRPlanWriteCSV(plan, file.c_str()), 1);
    std::ifstream in(folder / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The first entity of the block with the type code, or null.
  static GXHANDLE FindType(GXHANDLE block, int type) {
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e))
      if (gxPropGetInt(e, kTypeProp) == type) return e;
    return nullptr;
  }

};

// Columns are x, y and radius, then two that stay zero here because the corner's curve is set
// without transitions. The same text is expected before saving and after loading.
constexpr const char* kCornerCsv =
    "0.000, 0.000, 0.000, 0.000, 0.000\n"
    "100.000, 0.000, 20.000, 0.000, 0.000\n"
    "100.000, 100.000, 0.000, 0.000, 0.000\n";

TEST_F(RoadPlanHost, ARoadPlanThroughThreePointsKeepsItsStationsThroughAFile) {
  GXHANDLE plan = gxBlockAddRPlan(model);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(gxPropGetInt(plan, kTypeProp), 141);
  GXHANDLE first = gxRPlanAddVer(plan, 0, 0);
  GXHANDLE corner = gxRPlanAddVer(plan, 100, 0);
  GXHANDLE last = gxRPlanAddVer(plan, 100, 100);
  ASSERT_NE(last, nullptr);
  // Radius 20 in a right-angle corner takes 20 * tan(45°) = 20 off each leg. The arc therefore
  // starts at station 80, is 10 * pi long, and ends near 111.416 at (100, 20).
  ASSERT_EQ(gxRPlanSetCurve(corner, 20, 0, 0), 1);

  // Refused: transitions turning more than the corner, a curve at an end vertex,
  // a move that leaves no room for the curve.
  EXPECT_EQ(gxRPlanSetCurve(corner, 20, 40, 40), 0);
  EXPECT_EQ(gxRPlanSetCurve(first, 20, 0, 0), 0);
  // The last leg would shrink to 10, while the curve needs 20 of it.
  EXPECT_EQ(gxRPlanSetPos(last, 100, 10), 0);
  EXPECT_EQ(gxPropGetFloat(last, 10042), 100);

  double x = 0, y = 0, dir = 0;
  // Starts at a value the checks below never expect, so a match shows that the call wrote it.
  int side = 9;
  ASSERT_EQ(gxRPlanGetPoint(plan, 80, &x, &y, &dir, &side), 1);  // TS
  EXPECT_NEAR(x, 80, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  EXPECT_EQ(side, 1);
  ASSERT_EQ(gxRPlanGetPoint(plan, 80 + 10 * kRoadPi, &x, &y, nullptr, &side), 1);  // ST
  EXPECT_NEAR(x, 100, 1e-9);
  EXPECT_NEAR(y, 20, 1e-9);
  ASSERT_EQ(gxRPlanGetPoint(plan, 40, &x, &y, &dir, &side), 1);
  EXPECT_NEAR(x, 40, 1e-9);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(gxRPlanGetPoint(plan, -5, &x, &y, &dir, &side), 0);
  // Just past the end: 80 + 31.416 + 80 = 191.416. The call on the line above covers a station
  // before the start.
  EXPECT_EQ(gxRPlanGetPoint(plan, 192, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(gxPropGetFloat(plan, 6301), 191.4159, 1e-4);

  double fx = 0, fy = 0, station = 0, dist = 0;
  // The nearest point is the foot of the perpendicular on the first leg, (50, 0).
  ASSERT_EQ(gxRPlanGetDist(plan, 50, 10, &fx, &fy, &station, &dist), 1);
  EXPECT_NEAR(fx, 50, 1e-9);
  EXPECT_NEAR(station, 50, 1e-9);
  EXPECT_NEAR(dist, 10, 1e-9);
  // The foot is (100, 60), which lies 40 beyond the arc's end at y = 20, so the station is about
  // 151.416. Measured through the corner vertex it would be 160.
  ASSERT_EQ(gxRPlanGetDist(plan, 110, 60, &fx, &fy, &station, nullptr), 1);
  EXPECT_NEAR(fx, 100, 1e-9);
  EXPECT_NEAR(station, 80 + 10 * kRoadPi + 40, 1e-3);  // along the drawn line

  EXPECT_EQ(Csv(plan, "plan.csv"), kCornerCsv);
  EXPECT_EQ(gxRPlanWriteCSV(plan, (folder / "missing" / "x.csv").u16string().c_str()), 0);

  // The vertex's own values through its handle; they cannot be put.
  EXPECT_EQ(gxPropGetFloat(corner, 10045), 20);
  // Gap between the corner and the middle of the arc: 20 * (sqrt(2) - 1) = 8.2843.
  EXPECT_NEAR(gxPropGetFloat(corner, 10051), 8.2843, 1e-4);
  EXPECT_NEAR(gxPropGetFloat(corner, 10059), 80, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(corner, 10060), 80 + 10 * kRoadPi, 1e-9);
  EXPECT_EQ(gxPropPutFloat(corner, 10045, 5), 0);
  EXPECT_EQ(gxPropGetFloat(corner, 10045), 20);

  const std::u16string file = (folder / "plan.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);
  // Loading into a second drawing makes the checks read what the file holds, while the first
  // drawing and its handles stay usable.
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, file.c_str(), nullptr), 1);
  GXHANDLE loaded = FindType(gxDrwGetFirstObject(again, 10), 141);
  ASSERT_NE(loaded, nullptr);
  // Vertex indexes start at 0, so 1 is the corner.
  GXHANDLE loadedCorner = gxRPlanGetVer(loaded, 1);
  ASSERT_NE(loadedCorner, nullptr);
  EXPECT_EQ(gxPropGetFloat(loadedCorner, 10045), 20);
  EXPECT_NEAR(gxPropGetFloat(loadedCorner, 10056), 20, 1e-9);
  ASSERT_EQ(gxRPlanGetPoint(loaded, 80 + 10 * kRoadPi, &x, &y, nullptr, nullptr), 1);
  EXPECT_NEAR(x, 100, 1e-9);
  EXPECT_NEAR(y, 20, 1e-9);
  EXPECT_EQ(Csv(loaded, "loaded.csv"), kCornerCsv);
  EXPECT_EQ(gxRPlanGetNextVer(loaded, corner), nullptr);  // a vertex of another road plan
  EXPECT_EQ(gxDeleteDrawing(again), 1);

  // The road plan follows a move with its curve.
  ASSERT_EQ(gxEntMove(plan, 10, 5), 1);
  // Stations are unchanged by the move: station 80 was at (80, 0) and is now at (90, 5).
  ASSERT_EQ(gxRPlanGetPoint(plan, 80, &x, &y, nullptr, nullptr), 1);
  EXPECT_NEAR(x, 90, 1e-9);
  EXPECT_NEAR(y, 5, 1e-9);

  // Once the road plan is erased and purged its vertex handles are refused.
  ASSERT_EQ(gxEntErase(plan, 1), 1);
  ASSERT_EQ(gxBlockPurge(model), 1);
  // A refused read returns 0, which could also be a real value, so the error code is what tells
  // them apart.
  EXPECT_EQ(gxPropGetFloat(corner, 10045), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxRPlanSetPos(corner, 1, 1), 0);
}

TEST_F(RoadPlanHost, MultiLinesAndFacesThroughTheirExports) {
  GXHANDLE mline = gxBlockAddMline(model, 0, 0);
  ASSERT_NE(mline, nullptr);
  EXPECT_EQ(gxPropGetInt(mline, kTypeProp), 127);
  GXHANDLE a = gxMlineAddVer(mline, nullptr, 0, 0);
  // Added after a, and so is the next vertex, which pushes this one to the end: (0, 0), (10, 0),
  // (10, 10).
  GXHANDLE c = gxMlineAddVer(mline, a, 10, 10);
  ASSERT_NE(gxMlineAddVer(mline, a, 10, 0), nullptr);  // between the two
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gxPropGetInt(mline, 5354), 3);
  EXPECT_EQ(gxPropGetFloat(gxMlineGetVer(mline, 1), 10001), 10);
  EXPECT_EQ(gxMlineGetVerPt(mline, 10, 10, 0.1), c);
  EXPECT_EQ(gxPlineAddVer(mline, nullptr, 1, 1), nullptr);  // not a polyline
  GXHANDLE pline = gxBlockAddPolyline(model, 0, 0, 0);
  EXPECT_EQ(gxMlineAddVer(pline, nullptr, 1, 1), nullptr);  // not a multi-line
  EXPECT_EQ(gxMlineGetNextVer(mline, gxPlineAddVer(pline, nullptr, 1, 1)), nullptr);
  ASSERT_EQ(gxMlineReverse(mline), 1);
  EXPECT_EQ(gxMlineGetFirstVer(mline), gxMlineGetVerPt(mline, 10, 10, 0.1));
  // After the reversal the last vertex is the old first one, (0, 0). That leaves (10, 10), (10,
  // 0).
  ASSERT_EQ(gxMlineDeleteVer(mline, gxMlineGetLastVer(mline)), 1);
  EXPECT_EQ(gxPropGetInt(mline, 5354), 2);
  EXPECT_EQ(gxPropPutInt(mline, 5352, 7), 0);

  // Each corner has its own z, 1 to 4, so a z read back shows which corner it came from. The 5
  // ahead of the corners is read back through 6297 after loading.
  GXHANDLE face = gxBlockAddFace4(model, 5, 0, 0, 1, 10, 0, 2, 10, 10, 3, 0, 10, 4);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(gxPropGetInt(face, kTypeProp), 126);
  EXPECT_EQ(gxPropGetFloat(face, 6292), 4);
  EXPECT_EQ(gxPropGetBool(face, 6293), 0);
  EXPECT_EQ(gxPropGetBool(face, 6294), 1);
  GXHANDLE triangle = gxBlockAddFace(model, 0, 0, 0, 0, 5, 0, 0, 0, 5, 7);
  ASSERT_NE(triangle, nullptr);
  EXPECT_EQ(gxPropGetFloat(triangle, 6292), 7);  // the fourth corner is the third
  EXPECT_EQ(gxBlockAddFace(nullptr, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);

  const std::u16string file = (folder / "shapes.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, file.c_str(), nullptr), 1);
  GXHANDLE loadedModel = gxDrwGetFirstObject(again, 10);
  GXHANDLE loadedMline = FindType(loadedModel, 127);
  ASSERT_NE(loadedMline, nullptr);
  EXPECT_EQ(gxPropGetInt(loadedMline, 5354), 2);
  // A y of 10 on the first vertex shows that the reversed order survived the file.
  EXPECT_EQ(gxPropGetFloat(gxMlineGetFirstVer(loadedMline), 10002), 10);
  GXHANDLE loadedFace = FindType(loadedModel, 126);
  ASSERT_NE(loadedFace, nullptr);
  EXPECT_EQ(gxPropGetInt(loadedFace, 6297), 5);
  // The z of the third corner.
  EXPECT_EQ(gxPropGetFloat(loadedFace, 6289), 3);
  EXPECT_EQ(gxDeleteDrawing(again), 1);
}

}  // namespace
