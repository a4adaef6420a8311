// Hatch fills as the operator program makes them, built only against vextral64.h and
// libVextral64.so: a hatch over a selected outline, its lines taken out through the
// entity export and drawn off-screen, its explode and the library's pattern file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

// An L of 20 x 20 whose upper right quarter (10..20, 10..20) is cut away.
const double kEll[6][2] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};

bool InsideEll(double x, double y, double margin) {
  const bool inBox = x > -margin && y > -margin && x < 20 + margin && y < 20 + margin;
  const bool inNotch = x > 10 + margin && y > 10 + margin;
  return inBox && !inNotch;
}

class HatchHost : public HostDrawingTest {
 protected:
  HatchHost() : HostDrawingTest("hatch") {}
  GXHANDLE Ell() {
    GXHANDLE p = gxBlockAddPolyline(model, 0, 1, 0);
    for (const auto& v : kEll) gxPlineAddVer(p, nullptr, v[0], v[1]);
    gxPlineEnd(p);
    return p;
  }
};

struct Segment {
  double x1, y1, x2, y2;
};

std::vector<Segment> ExportedSegments(GXHANDLE entity) {
  std::vector<Segment> out;
  const int count = gxExpEntity(entity, 1);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(gxExpGetPline(0), 2);
    Segment s{};
    EXPECT_EQ(gxExpGetVertex(&s.x1, &s.y1), 1);
    EXPECT_EQ(gxExpGetVertex(&s.x2, &s.y2), 1);
    out.push_back(s);
  }
  return out;
}

TEST_F(HatchHost, TheOperatorFillHandsOutParallelLinesInsideTheOutlineAndDrawsThem) {
  GXHANDLE outline = Ell();
  ASSERT_EQ(gxBlockSelectEnt(model, outline, 1), 1);
  const double spacing = 1.0, angle = 0.3;
  GXHANDLE hatch = gxBlockAddHatch(model, u"", u"0,0,0,0,0.01", spacing / 0.01, angle);
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gxPropGetInt(hatch, 5030), 124);

  const std::vector<Segment> lines = ExportedSegments(hatch);
  ASSERT_GT(lines.size(), 20u);
  std::vector<double> offsets;
  for (const Segment& s : lines) {
    // Along the angle, the middle inside the L, the ends on its outline.
    EXPECT_NEAR(std::sin(std::atan2(s.y2 - s.y1, s.x2 - s.x1) - angle), 0.0, 1e-9);
    EXPECT_TRUE(InsideEll((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2, 0.0));
    EXPECT_TRUE(InsideEll(s.x1, s.y1, 1e-6) && InsideEll(s.x2, s.y2, 1e-6));
    offsets.push_back(-s.x1 * std::sin(angle) + s.y1 * std::cos(angle));
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end(), [](double a, double b) { return std::fabs(a - b) < 1e-6; }),
                offsets.end());
  for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i] - offsets[i - 1], spacing, 1e-6);

  // Drawn off-screen without its outline: lines inside the L, nothing outside.
  ASSERT_EQ(gxEntErase(outline, 1), 1);
  const int w = 300, h = 300;
  const double x0 = -5, y0 = -5, px = 0.1;
  const int size = gxBlockRasterizeMem(model, nullptr, x0, y0, x0 + w * px, y0 + h * px, w, h);
  ASSERT_GT(size, 40);
  std::vector<std::uint8_t> dib(static_cast<std::size_t>(size));
  ASSERT_EQ(gxBlockRasterizeMem(model, dib.data(), x0, y0, x0 + w * px, y0 + h * px, w, h), size);
  const int rowBytes = (w * 3 + 3) / 4 * 4;
  auto pixel = [&](int col, int row) {  // row 0 at the bottom, as the picture is stored
    const std::uint8_t* p = dib.data() + 40 + static_cast<std::size_t>(row) * rowBytes + 3 * col;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
  };
  const std::uint32_t background = pixel(0, 0);
  int inside = 0, outside = 0, notch = 0;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      if (pixel(col, row) == background) continue;
      const double x = x0 + (col + 0.5) * px, y = y0 + (row + 0.5) * px;
      if (InsideEll(x, y, 2 * px))
        ++inside;
      else
        ++outside;
      if (x > 11 && y > 11 && x < 19 && y < 19) ++notch;
    }
  }
  EXPECT_GT(inside, 2000);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(notch, 0);
}

TEST_F(HatchHost, ExplodeMakesABlockAndBoundariesKeepTheirLimit) {
  GXHANDLE outline = Ell();
  gxBlockSelectEnt(model, outline, 1);
  GXHANDLE hatch = gxBlockAddHatch(model, u"", u"0,0,0,0,0.01", 100, 0);
  ASSERT_NE(hatch, nullptr);
  gxBlockSelectEnt(model, outline, 0);
  ASSERT_EQ(gxBlockSelectEnt(model, hatch, 1), 1);
  EXPECT_EQ(gxDrwGetObjectByName(drawing, 10, u"Hatch_1"), nullptr);
  EXPECT_EQ(gxBlockSelExplode(model), 1);
  EXPECT_NE(gxDrwGetObjectByName(drawing, 10, u"Hatch_1"), nullptr);
  EXPECT_EQ(gxPropGetBool(hatch, 5031), 1);  // the hatch itself is erased

  GXHANDLE built = gxBlockAddHatch(model, u"", u"45,0,0,0,1", 1, 0);
  ASSERT_EQ(gxHatchBoundStart(built), 1);
  for (int i = 0; i < 32000; ++i) ASSERT_EQ(gxHatchBoundPoint(built, i, i % 2), 1) << i;
  EXPECT_EQ(gxHatchBoundPoint(built, -1, -1), 0);
  EXPECT_EQ(gxHatchBoundEndLoop(built), 0);
  EXPECT_EQ(gxHatchBoundEnd(built), 1);
  EXPECT_EQ(gxHatchGetLoopSize(built, 0), 32000);
}

TEST_F(HatchHost, TheLibraryFolderHoldsTheStandardPatterns) {
  GXHANDLE hatch = gxBlockAddHatch(model, u"hatches.pat", u"ANSI37", 1, 0);
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(gxPropGetBool(hatch, 5637), 0);
  EXPECT_EQ(gxPropGetInt(hatch, 5642), 2);
  EXPECT_EQ(std::u16string(gxPropGetStr(hatch, 5631)), u"ANSI37");
  EXPECT_EQ(std::u16string(gxPropGetStr(hatch, 5632)), u"45.0, 0.0,0.0, 0.0,3.175\n135.0, 0.0,0.0, 0.0,3.175");
  // A pattern the file lacks leaves the hatch solid.
  GXHANDLE none = gxBlockAddHatch(model, u"hatches.pat", u"NO_SUCH_PATTERN", 1, 0);
  EXPECT_EQ(gxPropGetBool(none, 5637), 1);
}

TEST_F(HatchHost, HatchExportsRefuseWhatIsNoLiveHatch) {
  GXHANDLE other = gxCreateDrawing();
  GXHANDLE goneHatch = gxBlockAddHatch(gxDrwGetFirstObject(other, 10), u"", u"0,0,0,0,1", 1, 0);
  ASSERT_NE(goneHatch, nullptr);
  ASSERT_EQ(gxDeleteDrawing(other), 1);
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 1, 1);
  alignas(8) std::int64_t foreign[8] = {0, 0x3BF5007C, 0, 0, 0, 0, 0, 0};
  double x = 0, y = 0;
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), goneHatch, line, model, static_cast<GXHANDLE>(foreign)}) {
    EXPECT_EQ(gxHatchSetPattern(bad, u"", u"0,0,0,0,1", 1, 0), 0);
    EXPECT_EQ(gxHatchPatStart(bad), 0);
    EXPECT_EQ(gxHatchPatLine(bad, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(gxHatchPatEnd(bad), 0);
    EXPECT_EQ(gxHatchBoundStart(bad), 0);
    EXPECT_EQ(gxHatchBoundPoint(bad, 0, 0), 0);
    EXPECT_EQ(gxHatchBoundEntity(bad, line), 0);
    EXPECT_EQ(gxHatchBoundEndLoop(bad), 0);
    EXPECT_EQ(gxHatchBoundEnd(bad), 0);
    EXPECT_EQ(gxHatchGetPoint(bad, 0, &x, &y), 0);
    EXPECT_EQ(gxHatchGetLoopSize(bad, 0), 0);
    EXPECT_EQ(gxHatchGetEnt(bad, 0), nullptr);
  }
  for (GXHANDLE bad : {static_cast<GXHANDLE>(nullptr), line, static_cast<GXHANDLE>(foreign)}) {
    EXPECT_EQ(gxBlockAddHatch(bad, u"", u"", 1, 0), nullptr);
    EXPECT_EQ(gxGetErrorCode(), 1);
    EXPECT_EQ(gxBlockAddHatchShape2(bad, 1, 0, 2), nullptr);
    EXPECT_EQ(gxGetErrorCode(), 1);
  }
}

}  // namespace

namespace {

class ShapeFillHost : public HostDrawingTest {
 protected:
  ShapeFillHost() : HostDrawingTest("shape-fill") {}
};

// A square turned by the fill angle has its lower side on the fill's first scan
// line, up to the rounding of the turn. Its two lower corners must leave that line
// the same way: were they parted by the rounding, the line would cross the lower
// side halfway and add half a fill line along it.
TEST_F(ShapeFillHost, EveryFillLineOfATurnedSquareSpansItWhole) {
  for (int step = 0; step < 63; ++step) {
    const double angle = step * 0.1;
    SCOPED_TRACE(angle);
    const double c = std::cos(angle), s = std::sin(angle);
    gxBlockSelectEnt(model, nullptr, 0);
    gxBlockBeginShape(model);
    GXHANDLE p = gxBlockAddPolyline(model, 0, 1, 0);
    for (const auto& v : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
      gxPlineAddVer(p, nullptr, c * v.first - s * v.second, s * v.first + c * v.second);
    gxPlineEnd(p);
    GXHANDLE shape = gxBlockAddShape(model);
    ASSERT_NE(shape, nullptr);
    gxShapeEnd(shape);
    gxBlockSelectEnt(model, nullptr, 0);
    gxBlockSelectEnt(model, shape, 1);
    GXHANDLE fill = gxBlockAddHatchShape2(model, 1, angle, 3);
    ASSERT_NE(fill, nullptr);
    int spans = 0;
    for (GXHANDLE e = gxShapeGetFirstEnt(fill); e; e = gxShapeGetNextEnt(fill, e)) {
      const auto segs = ExportedSegments(e);
      ASSERT_EQ(segs.size(), 1u);
      const double length = std::hypot(segs[0].x2 - segs[0].x1, segs[0].y2 - segs[0].y1);
      EXPECT_NEAR(length, 10, 1e-3);
      ++spans;
    }
    // The lines at 1 to 9; those at 0 and 10 lie on the sides.
    EXPECT_EQ(spans, 9);
  }
}


// A square made of four lines (one drawn the other way round, the last ending on the
// first point or within the joining distance of it) fills like the closed polyline
// of the same square: its path keeps that last point and closes from there.
TEST_F(ShapeFillHost, ASquareOfLinesFillsLikeTheClosedPolyline) {
  // The number of fill lines and their summed length.
  auto fillOf = [this](GXHANDLE shape) {
    gxShapeEnd(shape);
    gxBlockSelectEnt(model, nullptr, 0);
    gxBlockSelectEnt(model, shape, 1);
    GXHANDLE fill = gxBlockAddHatchShape2(model, 1, 0.3, 3);
    EXPECT_NE(fill, nullptr);
    std::pair<int, double> out{0, 0.0};
    for (GXHANDLE e = fill ? gxShapeGetFirstEnt(fill) : nullptr; e; e = gxShapeGetNextEnt(fill, e))
      for (const Segment& g : ExportedSegments(e)) {
        ++out.first;
        out.second += std::hypot(g.x2 - g.x1, g.y2 - g.y1);
      }
    return out;
  };
  gxBlockSelectEnt(model, nullptr, 0);
  gxBlockBeginShape(model);
  GXHANDLE p = gxBlockAddPolyline(model, 0, 1, 0);
  for (const auto& v : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}}) gxPlineAddVer(p, nullptr, v.first, v.second);
  gxPlineEnd(p);
  const auto reference = fillOf(gxBlockAddShape(model));
  ASSERT_GE(reference.first, 12);
  for (const double lastY : {0.0, 0.0005}) {
    SCOPED_TRACE(lastY);
    gxBlockSelectEnt(model, nullptr, 0);
    gxBlockBeginShape(model);
    gxBlockAddLine(model, 0, 0, 10, 0);
    gxBlockAddLine(model, 10, 10, 10, 0);
    gxBlockAddLine(model, 10, 10, 0, 10);
    gxBlockAddLine(model, 0, 10, 0, lastY);
    GXHANDLE shape = gxBlockAddShape(model);
    ASSERT_NE(shape, nullptr);
    const auto filled = fillOf(shape);
    EXPECT_EQ(filled.first, reference.first);
    EXPECT_NEAR(filled.second, reference.second, 0.01);
  }
}

}  // namespace
