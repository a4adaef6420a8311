// Point buffers, multipolygons and hatch lines as a host uses them, built only
// against vextral64.h and libVextral64.so: outlines from an arc and a rectangle,
// hatch lines inside them, a polyline from the lines in a drawing that is saved
// and loaded again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct P {
  double x, y;
};

class PaintObjectsHost : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-ptbuf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
  }
  void TearDown() override {
    EXPECT_EQ(gxUninitialize(0), 1);
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

std::vector<P> Vertices(GXHANDLE pline) {
  std::vector<P> out;
  for (GXHANDLE v = gxPlineGetFirstVer(pline); v; v = gxPlineGetNextVer(pline, v))
    out.push_back({gxPropGetFloat(v, 10001), gxPropGetFloat(v, 10002)});
  return out;
}

GXHANDLE FirstPolyline(GXHANDLE drawing) {
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e))
    if (gxPropGetInt(e, 5030) == 102) return e;
  return nullptr;
}

// Inside the upper half disc about (5, 0) of radius 5 and outside the hole.
bool InsideOutlines(const P& p) {
  const bool inDisc = p.y > 0 && std::hypot(p.x - 5, p.y) < 5;
  const bool inHole = p.x > 4 && p.x < 6 && p.y > 1.2 && p.y < 2.2;
  return inDisc && !inHole;
}

TEST_F(PaintObjectsHost, HatchInsideArcAndRectangleSurvivesADrawingRoundTrip) {
  GXHANDLE buf = gxPaint_CreatePtbuf();
  ASSERT_NE(buf, nullptr);
  ASSERT_EQ(gxPaint_PtbufAddArc(buf, 5, 0, 5, 0, kPi, 64), 1);
  EXPECT_EQ(gxPropGetInt(nullptr, 131), 33);
  GXHANDLE outlines = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_MpgonAddPgon(outlines, buf), 1);
  ASSERT_EQ(gxPaint_PtbufClear(buf), 1);
  ASSERT_EQ(gxPaint_PtbufAddRect2(buf, 4, 1.2, 6, 2.2, 0, 16), 1);
  ASSERT_EQ(gxPaint_MpgonAddPgon(outlines, buf), 1);
  const double box[] = {0, 0, 10, 5, 5, 2.5, 10, 5};
  for (int id = 631; id <= 638; ++id) EXPECT_NEAR(gxPropGetFloat(outlines, id), box[id - 631], 1e-9) << id;

  GXHANDLE hatch = gxPaint_CreateMpgon();
  ASSERT_EQ(gxPaint_HatchGen(outlines, hatch, 0.5, 0, 0), 1);

  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  GXHANDLE pline = gxBlockAddPolyline(model, 0, 0, 0);
  ASSERT_NE(pline, nullptr);
  ASSERT_EQ(gxPlineFromMpgon(pline, hatch), 1);
  ASSERT_EQ(gxPlineEnd(pline), 1);
  const std::u16string file = (folder / "hatch.vxl").u16string();
  ASSERT_EQ(gxDrwSave(drawing, file.c_str(), 0, nullptr), 1);

  GXHANDLE loaded = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(loaded, file.c_str(), nullptr), 1);
  GXHANDLE back = FirstPolyline(loaded);
  ASSERT_NE(back, nullptr);
  const std::vector<P> v = Vertices(back);
  // Nine rows from 0.5 to 4.5; the two that cross the hole come in two pieces.
  ASSERT_EQ(v.size(), 22u);
  std::set<double> rows;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    const P& a = v[i];
    const P& b = v[i + 1];
    EXPECT_EQ(a.y, b.y) << i;
    EXPECT_NEAR(std::remainder(a.y, 0.5), 0, 1e-9) << a.y;
    EXPECT_TRUE(InsideOutlines({(a.x + b.x) / 2, a.y})) << a.x << ' ' << b.x << ' ' << a.y;
    // The ends lie on the outlines: the tessellated arc or the hole's sides.
    for (const P& e : {a, b}) {
      const double r = std::hypot(e.x - 5, e.y);
      const bool onArc = r > 5 - 0.01 && r < 5 + 1e-9;
      const bool onHole = std::fabs(e.x - 4) < 1e-9 || std::fabs(e.x - 6) < 1e-9;
      EXPECT_TRUE(onArc || onHole) << e.x << ' ' << e.y;
    }
    rows.insert(a.y);
  }
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_NEAR(*rows.begin(), 0.5, 1e-12);
  for (auto it = std::next(rows.begin()); it != rows.end(); ++it) EXPECT_NEAR(*it - *std::prev(it), 0.5, 1e-12);

  // Freed handles are refused without touching freed memory. The paint exports
  // leave the error code as the last drawing call left it; a property read of a
  // freed handle reports it with error code 1.
  ASSERT_EQ(gxGetErrorCode(), 0);
  ASSERT_EQ(gxPaint_DeletePtbuf(buf), 1);
  ASSERT_EQ(gxPaint_DeleteMpgon(outlines), 1);
  EXPECT_EQ(gxPaint_PtbufAddPoint2(buf, 1, 1), 0);
  EXPECT_EQ(gxPaint_DeletePtbuf(buf), 0);
  EXPECT_EQ(gxPaint_MpgonAddPgon(hatch, buf), 0);
  EXPECT_EQ(gxPlineFromPtbuf(back, buf), 0);
  EXPECT_EQ(gxPaint_HatchGen(outlines, hatch, 0.5, 0, 0), 0);
  EXPECT_EQ(gxPaint_DeleteMpgon(outlines), 0);
  EXPECT_EQ(gxPlineFromMpgon(back, outlines), 0);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gxPropGetFloat(outlines, 631), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxPropGetInt(buf, 631), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(Vertices(back).size(), 22u);

  EXPECT_EQ(gxPaint_DeleteMpgon(hatch), 1);
  EXPECT_EQ(gxDeleteDrawing(loaded), 1);
  EXPECT_EQ(gxDeleteDrawing(drawing), 1);
}

}  // namespace
