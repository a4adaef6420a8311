// The TIN surface from a host's side: built only against vextral64.h and
// libVextral64.so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vextral64.h"

namespace {

class TinHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-tin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    gxTIN_Clear();
    gxTIN_BndClear();
  }
  void TearDown() override {
    gxTIN_Clear();
    std::filesystem::remove_all(folder);
  }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }

  // The corners of a square and its centre; z = x + 2y except the raised centre.
  void FivePoints() {
    const double xy[5][3] = {{10, 10, 30}, {0, 0, 0}, {0, 10, 20}, {10, 0, 10}, {5, 5, 25}};
    for (const auto& p : xy) ASSERT_NE(gxTIN_AddPoint(p[0], p[1], p[2]), nullptr);
  }

  std::filesystem::path folder;
};

double Cross(GXHANDLE t) { return t ? 0 : 0; }

TEST_F(TinHostTest, FivePointsThroughTriangulationIsolinesAndFiles) {
  FivePoints();
  ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
  EXPECT_EQ(gxGetErrorCode(), 1);  // no window: the plain operation, error code 1
  // The corners clockwise from the lower left.
  const double corners[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (int i = 0; i < 4; ++i) {
    GXHANDLE p = gxTIN_BndGetPoint(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, gxTIN_GetNearPoint(corners[i][0], corners[i][1]));
  }
  EXPECT_EQ(gxTIN_BndGetPoint(-1), gxTIN_BndGetPoint(3));
  EXPECT_EQ(gxTIN_BndGetPoint(4), nullptr);
  ASSERT_EQ(gxTIN_Triangulate(), 1);
  int triangles = 0;
  for (GXHANDLE t = gxTIN_GetFirstTrian(); t; t = gxTIN_GetNextTrian(t)) ++triangles;
  EXPECT_EQ(triangles, 4);
  double z = -1;
  ASSERT_EQ(gxTIN_GetZ(2, 5, &z), 1);
  // The triangle (0,0) (0,10) (5,5): the plane z = 2y + 1*x... through (0,0,0),
  // (0,10,20), (5,5,25): z = 3x + 2y.
  EXPECT_NEAR(z, 3 * 2 + 2 * 5, 1e-9);
  z = -1;
  EXPECT_EQ(gxTIN_GetZ(2.5, 7.5, &z), 0) << "(2.5, 7.5) lies on the spoke to (0, 10)";
  EXPECT_EQ(z, -1);
  const int isolines = gxTIN_GenIsolines();
  EXPECT_GT(isolines, 0);
  int counted = 0;
  for (GXHANDLE iso = gxTIN_GetFirstIso(); iso; iso = gxTIN_GetNextIso(iso)) {
    ++counted;
    int vertices = 0;
    for (GXHANDLE v = gxTIN_IsoGetFirstVer(iso); v; v = gxTIN_IsoGetNextVer(iso, v)) {
      double x = -1, y = -1;
      EXPECT_EQ(gxTIN_IsoGetVerXY(v, &x, &y), 1);
      EXPECT_GE(x, 0);
      EXPECT_LE(x, 10);
      ++vertices;
    }
    EXPECT_EQ(vertices, gxTIN_IsoGetNumVers(iso));
    EXPECT_GE(gxTIN_IsoMakeLabels(iso), 1);
  }
  EXPECT_EQ(counted, isolines);

  // Save both ways, clear, load and compare.
  const std::u16string tin = Path("surface.tin");
  const std::u16string xml = Path("surface.xml");
  ASSERT_EQ(gxTIN_FileSave(tin.c_str(), nullptr), 1);
  ASSERT_EQ(gxTIN_FileSave(xml.c_str(), nullptr), 1);
  std::stringstream text;
  text << std::ifstream(folder / "surface.xml").rdbuf();
  EXPECT_NE(text.str().find("<Definition surfType=\"TIN\">"), std::string::npos);
  EXPECT_EQ(text.str().substr(0, 23), "<?xml version=\"1.0\"?>\r\n");
  gxTIN_Clear();
  EXPECT_EQ(gxTIN_GetFirstPoint(), nullptr);
  EXPECT_EQ(gxTIN_GetZ(2, 5, &z), 0);
  ASSERT_EQ(gxTIN_FileLoad(tin.c_str(), nullptr), 1);
  int points = 0;
  for (GXHANDLE p = gxTIN_GetFirstPoint(); p; p = gxTIN_GetNextPoint(p)) ++points;
  EXPECT_EQ(points, 5);
  ASSERT_EQ(gxTIN_GetZ(2, 5, &z), 1);
  EXPECT_NEAR(z, 16, 1e-9);
  EXPECT_EQ(gxTIN_BndGetPoint(-1), gxTIN_GetNearPoint(10, 0));
  int loadedIsolines = 0;
  for (GXHANDLE iso = gxTIN_GetFirstIso(); iso; iso = gxTIN_GetNextIso(iso)) {
    ++loadedIsolines;
    EXPECT_EQ(gxTIN_IsoIsClosed(iso), 0);  // the record keeps no closed flag
  }
  EXPECT_EQ(loadedIsolines, isolines);
}

TEST_F(TinHostTest, ProfileAndLabelsThroughTheInterface) {
  FivePoints();
  ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
  ASSERT_EQ(gxTIN_Triangulate(), 1);
  const int n = gxTIN_InterLine(-1, 2, 11, 2);
  EXPECT_EQ(n, 4);
  double x = 1, y = 1, zz = 1;
  EXPECT_EQ(gxTIN_InterGetPoint(-1, &x, &y, &zz), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(zz, 0);
  ASSERT_EQ(gxTIN_InterGetPoint(0, &x, &y, &zz), 1);
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(zz, 4, 1e-9);
  double angle = 1;
  int alignment = 7;
  EXPECT_EQ(gxTIN_GetIsoLabel(-1, &x, &y, &angle, &alignment), 0);
  EXPECT_EQ(alignment, 0);
}

// A profile line lying along a triangle edge meets that edge only at an end point
// the two share; elsewhere the edges leaving the line's vertices give the crossings.
TEST_F(TinHostTest, AProfileAlongAnEdgeCountsItOnlyAtASharedEndPoint) {
  FivePoints();
  ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
  ASSERT_EQ(gxTIN_Triangulate(), 1);
  const struct {
    double x1, y1, x2, y2;
    int crossings;
  } cases[] = {
      {-1, 0, 11, 0, 4},  // beyond both corners: the side edges and diagonals only
      {0, 0, 10, 0, 5},   // from corner to corner: the bottom edge once as well
      {2, 0, 8, 0, 0},    // inside the bottom edge
      {-1, 10, 0, 10, 3},  // ends on the upper left corner, which the top edge shares
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    ASSERT_EQ(gxTIN_InterLine(c.x1, c.y1, c.x2, c.y2), c.crossings);
    for (int i = 0; i < c.crossings; ++i) {
      double x = -5, y = -5, z = -5;
      ASSERT_EQ(gxTIN_InterGetPoint(i, &x, &y, &z), 1);
      EXPECT_NEAR(y, c.y1, 1e-9);
      EXPECT_TRUE(std::fabs(x) < 1e-9 || std::fabs(x - 10) < 1e-9) << x;
    }
  }
}

// The outline refuses a vertex that repeats the last one within the point
// tolerance (1e-7 in x and y), not only an exact repeat.
TEST_F(TinHostTest, TheOutlineRefusesAVertexWithinThePointToleranceOfTheLast) {
  GXHANDLE a = gxTIN_AddPoint(0, 0, 0);
  GXHANDLE near = gxTIN_AddPoint(5e-8, -9e-8, 0);
  GXHANDLE apart = gxTIN_AddPoint(2e-7, 0, 0);
  ASSERT_TRUE(a && near && apart);
  EXPECT_EQ(gxTIN_BndAddPoint(a), 1);
  EXPECT_EQ(gxTIN_BndAddPoint(near), 0);
  EXPECT_EQ(gxTIN_BndAddPoint(apart), 1);
}

TEST_F(TinHostTest, BoundaryFromTheHostsOutline) {
  FivePoints();
  GXHANDLE ll = gxTIN_GetNearPoint(0, 0), ul = gxTIN_GetNearPoint(0, 10), ur = gxTIN_GetNearPoint(10, 10),
           lr = gxTIN_GetNearPoint(10, 0);
  // Counter-clockwise: refused, no boundary.
  for (GXHANDLE p : {ll, lr, ur, ul}) ASSERT_EQ(gxTIN_BndAddPoint(p), 1);
  EXPECT_EQ(gxTIN_BndAddPoint(ul), 0);  // repeats the last point
  EXPECT_EQ(gxTIN_BndUpdate(), 0);
  EXPECT_EQ(gxTIN_BndGetPoint(0), nullptr);
  gxTIN_BndClear();
  for (GXHANDLE p : {ll, ul, ur, lr}) ASSERT_EQ(gxTIN_BndAddPoint(p), 1);
  ASSERT_EQ(gxTIN_BndUpdate(), 1);
  EXPECT_EQ(gxTIN_BndGetPoint(1), ul);
  EXPECT_EQ(gxTIN_BndOffset(1, 0, 0), 5);
  const std::u16string part = Path("part.tin");
  EXPECT_EQ(gxTIN_BndFileSave(part.c_str(), nullptr), 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "part.tin"));
}

TEST_F(TinHostTest, BadHandlesGiveTheEmptyResult) {
  FivePoints();
  ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
  ASSERT_EQ(gxTIN_Triangulate(), 1);
  ASSERT_GT(gxTIN_GenIsolines(), 0);
  GXHANDLE point = gxTIN_GetFirstPoint();
  GXHANDLE triangle = gxTIN_GetFirstTrian();
  GXHANDLE iso = gxTIN_GetFirstIso();
  GXHANDLE vertex = gxTIN_IsoGetFirstVer(iso);
  int local = 0;
  GXHANDLE foreign = &local;
  // Wrong kinds and foreign pointers.
  EXPECT_EQ(gxTIN_GetNextPoint(triangle), nullptr);
  EXPECT_EQ(gxTIN_GetNextTrian(point), nullptr);
  EXPECT_EQ(gxTIN_GetNextPoint(foreign), nullptr);
  EXPECT_EQ(gxTIN_DelTrian(point), 0);
  EXPECT_EQ(gxTIN_AddTrian(point, foreign, triangle), nullptr);
  EXPECT_EQ(gxTIN_IsoGetHeight(foreign), 0.0);
  EXPECT_EQ(gxTIN_IsoGetNumVers(point), 0);
  EXPECT_EQ(gxTIN_IsoGetNextVer(iso, foreign), nullptr);
  EXPECT_EQ(gxTIN_IsoGetNextVer(foreign, vertex), nullptr);
  double x = 5, y = 5;
  EXPECT_EQ(gxTIN_IsoGetVerXY(foreign, &x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(gxTIN_IsoGetVerXY(iso, &x, &y), 0);  // an isoline is no vertex
  EXPECT_EQ(gxTIN_IsoGetNumVers(vertex), 0);      // and a vertex no isoline
  GXHANDLE last = vertex;
  for (GXHANDLE v = vertex; v; v = gxTIN_IsoGetNextVer(iso, v)) last = v;
  EXPECT_EQ(gxTIN_IsoGetNextVer(iso, last), nullptr);
  EXPECT_EQ(gxTIN_IsoGetVerXY(static_cast<char*>(last) + 1, &x, &y), 0);  // past the end
  EXPECT_EQ(gxTIN_IsoMakeLabels(nullptr), 0);
  EXPECT_EQ(gxTIN_DelTriansByPline(point), 0);
  EXPECT_EQ(gxTIN_GenFill(foreign, 1, 1), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  // Stale handles: the objects are gone, even when new ones take their memory.
  gxTIN_GenIsolines();
  EXPECT_EQ(gxTIN_IsoGetNumVers(iso), 0);
  EXPECT_EQ(gxTIN_IsoGetFirstVer(iso), nullptr);
  EXPECT_EQ(gxTIN_IsoGetVerXY(vertex, &x, &y), 0);
  EXPECT_NE(gxTIN_GetFirstIso(), iso);
  gxTIN_Clear();
  EXPECT_EQ(gxTIN_GetNextPoint(point), nullptr);
  EXPECT_EQ(gxTIN_DelPoint(point), 0);
  EXPECT_EQ(gxTIN_GetNextTrian(triangle), nullptr);
  EXPECT_EQ(gxTIN_BndAddPoint(point), 0);
  // Files that are not there, and the dialog name without a window.
  EXPECT_EQ(gxTIN_FileLoad(Path("missing.tin").c_str(), nullptr), 0);
  EXPECT_EQ(gxTIN_FileLoad(u"<Dialog>", nullptr), 0);
  EXPECT_EQ(gxTIN_FileSave(nullptr, nullptr), 0);
  EXPECT_EQ(gxTIN_LoadPoints(nullptr, nullptr), 0);
  (void)Cross;
}

// The colour table of the point types holds 1 to 30 entries: every point has a type
// below the count, so the surface's file, which carries the count and the types,
// reads back.
TEST_F(TinHostTest, TheColourTableKeepsOneToThirtyEntriesAndTheFileReadsBack) {
  ASSERT_EQ(gxPropGetInt(nullptr, 1841), 1);
  FivePoints();
  EXPECT_EQ(gxPropPutInt(nullptr, 1841, 0), 0);
  EXPECT_EQ(gxPropPutInt(nullptr, 1841, 31), 0);
  EXPECT_EQ(gxPropGetInt(nullptr, 1841), 1);
  const std::u16string tin = Path("types.tin");
  ASSERT_EQ(gxTIN_FileSave(tin.c_str(), nullptr), 1);
  gxTIN_Clear();
  ASSERT_EQ(gxTIN_FileLoad(tin.c_str(), nullptr), 1);
  int points = 0;
  for (GXHANDLE p = gxTIN_GetFirstPoint(); p; p = gxTIN_GetNextPoint(p)) ++points;
  EXPECT_EQ(points, 5);

  ASSERT_EQ(gxPropPutInt(nullptr, 1841, 30), 1);
  ASSERT_EQ(gxPropPutInt(nullptr, 1842, 29), 1);
  ASSERT_EQ(gxPropPutInt(nullptr, 1843, 0x123456), 1);
  ASSERT_EQ(gxTIN_FileSave(tin.c_str(), nullptr), 1);
  ASSERT_EQ(gxPropPutInt(nullptr, 1841, 1), 1);
  ASSERT_EQ(gxTIN_FileLoad(tin.c_str(), nullptr), 1);
  EXPECT_EQ(gxPropGetInt(nullptr, 1841), 30) << "the count comes back with the file";
  EXPECT_EQ(gxPropGetInt(nullptr, 1843), 0x123456);
  ASSERT_EQ(gxPropPutInt(nullptr, 1842, 0), 1);
  ASSERT_EQ(gxPropPutInt(nullptr, 1841, 1), 1);
}

TEST_F(TinHostTest, PointsTextFromTheInterface) {
  const auto path = folder / "points.txt";
  std::ofstream(path) << "1 2 3 P7\n4 5 6\n7\t8\t9\n";
  EXPECT_EQ(gxTIN_LoadPoints(path.u16string().c_str(), nullptr), 2);
  EXPECT_EQ(gxTIN_GetPointI(1), gxTIN_GetNearPoint(4, 5));
  EXPECT_EQ(gxTIN_DelDupPoints(10), 1);
  GXHANDLE named = gxTIN_AddPoint2(9, 9, 9, u"name", u"note", 0);
  EXPECT_NE(named, nullptr);
  EXPECT_EQ(gxTIN_DelPoint(named), 1);
  EXPECT_EQ(gxTIN_DelPoint(named), 0);
}

}  // namespace

#include "host_drawing_fixture.h"

namespace {

class TinDrawingHostTest : public HostDrawingTest {
 protected:
  TinDrawingHostTest() : HostDrawingTest("tin") {}
};

TEST_F(TinDrawingHostTest, ContourFitTypeAddsOnePolylinePerIsolineWithItsLevel) {
  gxTIN_Clear();
  const double xy[5][3] = {{10, 10, 30}, {0, 0, 0}, {0, 10, 20}, {10, 0, 10}, {5, 5, 25}};
  for (const auto& p : xy) gxTIN_AddPoint(p[0], p[1], p[2]);
  ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
  ASSERT_EQ(gxTIN_Triangulate(), 1);
  const int isolines = gxTIN_GenIsolines();
  ASSERT_GT(isolines, 0);
  EXPECT_EQ(gxBlockAddPolyline(model, 123123, 0, 0), nullptr);
  int polylines = 0;
  GXHANDLE iso = gxTIN_GetFirstIso();
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e), iso = gxTIN_GetNextIso(iso)) {
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(gxPropGetFloat(e, 5051), gxTIN_IsoGetHeight(iso));
    ++polylines;
  }
  EXPECT_EQ(polylines, isolines);
  // A bad block adds nothing.
  EXPECT_EQ(gxBlockAddPolyline(nullptr, 123123, 0, 0), nullptr);
  gxTIN_Clear();
}

}  // namespace

namespace {

TEST_F(TinDrawingHostTest, PropertiesOfPointsTrianglesAndTheModel) {
  gxTIN_Clear();
  GXHANDLE a = gxTIN_AddPoint2(0, 0, 1, u"A", u"first", 0);
  GXHANDLE b = gxTIN_AddPoint(0, 4, 2);
  GXHANDLE c = gxTIN_AddPoint(4, 0, 3);
  GXHANDLE t = gxTIN_AddTrian(a, b, c);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(gxPropGetInt(b, 701), 1);
  EXPECT_EQ(gxPropGetFloat(c, 704), 3);
  EXPECT_EQ(std::u16string(gxPropGetStr(a, 705)), u"A");
  EXPECT_EQ(std::u16string(gxPropGetStr(a, 706)), u"first");
  ASSERT_EQ(gxPropPutFloat(c, 704, 5), 1);
  EXPECT_EQ(gxPropGetFloat(t, 743), 5);  // the triangle follows its point
  EXPECT_EQ(gxPropPutStr(a, 708, u"l1\nl2"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(a, 711)), u"l2");
  EXPECT_EQ(gxPropPutInt(a, 707, 40), 1);  // no colour for type 40: ignored
  EXPECT_EQ(gxPropGetInt(a, 707), 0);
  EXPECT_EQ(gxPropGetHandle(t, 733), b);
  EXPECT_EQ(gxPropGetInt(t, 731), 0);
  EXPECT_EQ(gxPropPutBool(t, 761, 1), 1);
  EXPECT_EQ(gxPropGetInt(t, 760), 1);
  // The model answers with any handle, null too.
  EXPECT_EQ(gxPropGetInt(nullptr, 1814), 3);
  EXPECT_EQ(gxPropGetInt(nullptr, 1815), 1);
  EXPECT_EQ(gxPropGetFloat(nullptr, 1810), 5);
  EXPECT_EQ(gxPropPutFloat(nullptr, 1851, 2.5), 1);
  EXPECT_EQ(gxPropGetFloat(nullptr, 1851), 2.5);
  EXPECT_EQ(gxPropPutInt(nullptr, 1852, 11), 1);  // refused value, the put still answers 1
  EXPECT_EQ(gxPropGetInt(nullptr, 1852), 5);
  EXPECT_EQ(gxPropPutInt(nullptr, 1842, 3), 0);  // beyond the colour table
  EXPECT_EQ(gxPropPutStr(nullptr, 1861, u"Project & Co"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 1861)), u"Project & Co");
  // Wrong kinds are refused.
  EXPECT_EQ(gxPropGetInt(t, 701), 0);
  EXPECT_EQ(gxPropGetInt(a, 731), 0);
  gxTIN_Clear();
  EXPECT_EQ(gxPropGetInt(a, 701), 0);  // a deleted point
}

// What a host can read of the surface: points with their texts, triangles by their
// corners, the boundary and the isolines.
struct SurfaceView {
  std::vector<std::array<double, 3>> points;
  std::vector<std::u16string> texts;
  std::vector<std::array<double, 9>> triangles;
  std::vector<std::array<double, 2>> boundary;
  std::vector<std::pair<double, int>> isolines;
  bool operator==(const SurfaceView&) const = default;
};

SurfaceView ReadSurface() {
  SurfaceView v;
  auto text = [](GXHANDLE p, int id) {
    const char16_t* t = gxPropGetStr(p, id);
    return t ? std::u16string(t) : std::u16string();
  };
  for (GXHANDLE p = gxTIN_GetFirstPoint(); p; p = gxTIN_GetNextPoint(p)) {
    v.points.push_back({gxPropGetFloat(p, 702), gxPropGetFloat(p, 703), gxPropGetFloat(p, 704)});
    v.texts.push_back(text(p, 705) + u"|" + text(p, 706));
  }
  for (GXHANDLE t = gxTIN_GetFirstTrian(); t; t = gxTIN_GetNextTrian(t)) {
    std::array<double, 9> corners{};
    for (int i = 0; i < 3; ++i) {
      GXHANDLE p = gxPropGetHandle(t, 732 + i);
      for (int k = 0; k < 3; ++k) corners[3 * i + k] = gxPropGetFloat(p, 702 + k);
    }
    v.triangles.push_back(corners);
  }
  for (int i = 0; GXHANDLE p = gxTIN_BndGetPoint(i); ++i) v.boundary.push_back({gxPropGetFloat(p, 702), gxPropGetFloat(p, 703)});
  for (GXHANDLE iso = gxTIN_GetFirstIso(); iso; iso = gxTIN_GetNextIso(iso))
    v.isolines.push_back({gxTIN_IsoGetHeight(iso), gxTIN_IsoGetNumVers(iso)});
  return v;
}

class TinInDrawingHostTest : public HostDrawingTest {
 protected:
  TinInDrawingHostTest() : HostDrawingTest("tin-drawing") {}
  void SetUp() override {
    HostDrawingTest::SetUp();
    gxTIN_Clear();
    gxTIN_BndClear();
  }
  void TearDown() override {
    gxTIN_Clear();
    HostDrawingTest::TearDown();
  }
  // A surveyed square with a raised centre, its boundary, triangles and isolines.
  static void Survey() {
    const double xy[5][3] = {{10, 10, 30}, {0, 0, 0}, {0, 10, 20}, {10, 0, 10}, {5, 5, 25}};
    for (int i = 0; i < 5; ++i) {
      const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'1' + i));
      ASSERT_NE(gxTIN_AddPoint2(xy[i][0], xy[i][1], xy[i][2], name.c_str(), i == 4 ? u"summit" : u"", 0), nullptr);
    }
    ASSERT_EQ(gxTIN_BndAuto(0, nullptr), 1);
    ASSERT_EQ(gxTIN_Triangulate(), 1);
    ASSERT_GT(gxTIN_GenIsolines(), 0);
  }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
  static std::string Bytes(const std::u16string& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::u16string& path, const std::string& bytes) {
    std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
  }
  static int Entities(GXHANDLE d) {
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    int n = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(m); e; e = gxBlockGetNextEnt(m, e)) ++n;
    return n;
  }
};

// A surface saved with the drawing: points, triangles, boundary and isolines come
// back when the drawing is loaded again, into this drawing or another.
TEST_F(TinInDrawingHostTest, TheSurfaceSavedWithTheDrawingComesBackWithItsLoad) {
  Survey();
  ASSERT_NE(gxBlockAddLine(model, 0, 0, 10, 10), nullptr);
  const SurfaceView saved = ReadSurface();
  ASSERT_EQ(saved.points.size(), 5u);
  ASSERT_EQ(saved.triangles.size(), 4u);
  ASSERT_EQ(saved.boundary.size(), 4u);
  ASSERT_FALSE(saved.isolines.empty());
  const std::u16string path = Path("surveyed.vxl");
  ASSERT_EQ(gxDrwSave(drawing, path.c_str(), 0, nullptr), 1);

  gxTIN_Clear();
  gxTIN_BndClear();
  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, path.c_str(), nullptr), 1);
  EXPECT_EQ(Entities(again), 1);
  EXPECT_EQ(ReadSurface(), saved);
  double z = -1;
  ASSERT_EQ(gxTIN_GetZ(2, 5, &z), 1);
  EXPECT_NEAR(z, 16, 1e-9);

  // Into the drawing it came from: the same again, in place of another surface.
  gxTIN_Clear();
  ASSERT_NE(gxTIN_AddPoint(50, 50, 50), nullptr);
  ASSERT_EQ(gxDrwLoad(drawing, path.c_str(), nullptr), 1);
  EXPECT_EQ(ReadSurface(), saved);
  // And through memory, as a host keeps a drawing.
  const long long size = gxDrwSaveMem(again, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<char> image(static_cast<std::size_t>(size));
  ASSERT_EQ(gxDrwSaveMem(again, image.data(), static_cast<int>(size)), size);
  gxTIN_Clear();
  ASSERT_EQ(gxDrwLoadMem(again, image.data(), size, nullptr), 1);
  EXPECT_EQ(ReadSurface(), saved);
  gxDeleteDrawing(again);
}

// A drawing without a surface is written as before and its load leaves the
// engine's surface alone; a record this build does not know is skipped; a damaged
// surface record fails the load with a message and costs the surface nothing.
TEST_F(TinInDrawingHostTest, FilesWithoutOrWithUnknownRecordsReadAndADamagedOneIsRefused) {
  ASSERT_NE(gxBlockAddLine(model, 0, 0, 10, 10), nullptr);
  const std::u16string plain = Path("plain.vxl");
  ASSERT_EQ(gxDrwSave(drawing, plain.c_str(), 0, nullptr), 1);
  Survey();
  const SurfaceView current = ReadSurface();
  const std::u16string surveyed = Path("surveyed.vxl");
  ASSERT_EQ(gxDrwSave(drawing, surveyed.c_str(), 0, nullptr), 1);
  const std::string withSurface = Bytes(surveyed), without = Bytes(plain);
  ASSERT_GT(withSurface.size(), without.size());
  // Everything up to the records is the plain drawing's.
  EXPECT_EQ(withSurface.compare(0, without.size(), without), 0);
  EXPECT_EQ(withSurface.substr(without.size(), 4), "TINS");
  EXPECT_EQ(withSurface.substr(withSurface.size() - 4), std::string(4, '\0'));

  GXHANDLE again = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(again, plain.c_str(), nullptr), 1);
  EXPECT_EQ(Entities(again), 1);
  EXPECT_EQ(ReadSurface(), current) << "no record: the surface stays";

  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
  };
  std::string unknown = withSurface;
  unknown.replace(without.size(), 4, "ZZZZ");
  std::string future = withSurface;
  const std::size_t tag = future.find("QVTIN016", without.size());
  ASSERT_NE(tag, std::string::npos);
  future.replace(tag, 8, "QVTIN017");
  const Case cases[] = {
      {"unknown record", unknown, true},
      {"surface record of a later version", future, false},
      {"record cut short", withSurface.substr(0, withSurface.size() - 40), false},
  };
  gxTIN_Clear();
  ASSERT_NE(gxTIN_AddPoint(50, 50, 50), nullptr);
  const SurfaceView single = ReadSurface();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = Path("changed.vxl");
    Write(path, c.bytes);
    EXPECT_EQ(gxDrwLoad(again, path.c_str(), nullptr), c.loads ? 1 : 0);
    if (c.loads) {
      EXPECT_EQ(Entities(again), 1);
    } else {
      EXPECT_NE(gxGetErrorCode(), 0);
    }
    EXPECT_EQ(ReadSurface(), single) << "the engine's surface is untouched";
  }
  // Inserting the surveyed drawing or copying one takes its entities, not its surface.
  ASSERT_EQ(gxDrwInsert(again, surveyed.c_str(), 0, nullptr), 1);
  EXPECT_EQ(Entities(again), 1);
  ASSERT_EQ(gxDrwCopy(again, drawing), 1);
  EXPECT_EQ(ReadSurface(), single);
  gxDeleteDrawing(again);
}

// Drawing the surface needs a window that is painting; without one every handle is
// refused, the surface is left as it was and nothing crashes.
TEST_F(TinHostTest, DrawingOutsideAWindowsPaintIsRefused) {
  FivePoints();
  int notAWindow = 0;
  GXHANDLE point = gxTIN_GetFirstPoint();
  EXPECT_EQ(gxPaint_DrawTIN(nullptr, nullptr), 0);
  EXPECT_EQ(gxPaint_DrawTIN(&notAWindow, nullptr), 0);
  EXPECT_EQ(gxPaint_DrawTIN(&notAWindow, point), 0);
  EXPECT_EQ(gxPropGetInt(nullptr, 1814), 5);
}

}  // namespace
