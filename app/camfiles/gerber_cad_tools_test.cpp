// Constructs of Gerber files as CAD tools write them, each read into contours that
// are checked against outlines worked out by hand: macro primitives (rounded
// rectangles, thermals, moirés, shapes of exposure off), regions, aperture holes,
// polygon apertures in inch files, quadrant modes, G codes sharing a block, obround
// strokes, scale factors, unit codes, step and repeat, and clear polarities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/cam/cam_test_util.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

struct ToolFileReader {
  CTestPrjSpec app;
  DVJobData job;
  LogCapture log;
  std::vector<TCamFileConstruct> constructs;
  int Read(std::string text, int outline = 0) {
    CGerberFile file(&app);
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "board.gbr");
    request.bPathOutline = outline;
    request.pConstructs = &constructs;
    return file.Read(job, request);
  }
  std::vector<Handle(DVDrill)> Drills() const { return AllDrills(job); }
  const DVLoopList& Loops(int dcode) { return job.GetCurrentImage()->m_mapApertures.at(dcode)->seqFlashPolygons; }
};

// KiCad's header: millimetres with six decimals.
const char* kKiCadHeader = "%FSLAX46Y46*%\n%MOMM*%\n";

TBoundRect LoopBox(const DVVertexList& list) {
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, list);
  return box;
}

void ExpectToolBox(const DVVertexList& list, double minX, double minY, double maxX, double maxY, double tol,
                   const std::string& what) {
  const TBoundRect box = LoopBox(list);
  EXPECT_NEAR(box.fMinX, minX, tol) << what;
  EXPECT_NEAR(box.fMinY, minY, tol) << what;
  EXPECT_NEAR(box.fMaxX, maxX, tol) << what;
  EXPECT_NEAR(box.fMaxY, maxY, tol) << what;
}

// Area of the part of the disc of radius r that lies in x >= g, y >= g.
double ToolQuarterBeyondBars(double r, double g) {
  if (r <= g * std::sqrt(2.0)) return 0;
  auto F = [r](double x) { return (x * std::sqrt(r * r - x * x) + r * r * std::asin(x / r)) / 2; };
  const double top = std::sqrt(r * r - g * g);
  return F(top) - F(g) - g * (top - g);
}

TPoint2d ToolMeanPoint(const DVVertexList& loop) {
  TPoint2d m{0, 0};
  const int n = loop.Length() - 1;  // the closing vertex repeats the first
  for (int k = 1; k <= n; ++k) {
    m.x += loop.Point(k).x / n;
    m.y += loop.Point(k).y / n;
  }
  return m;
}

// KiCad 8's rounded rectangle, with the rotation modifier on each circle.
const char* kRoundRect =
    "%AMRoundRect*\n0 Rectangle with rounded corners*\n0 $1 Rounding radius*\n"
    "0 $2 $3 $4 $5 $6 $7 $8 $9 X,Y pos of 4 corners*\n"
    "0 Add a 4 corners polygon primitive as box body*\n"
    "4,1,4,$2,$3,$4,$5,$6,$7,$8,$9,$2,$3,0*\n"
    "0 Add four circle primitives for the rounded corners*\n"
    "1,1,$1+$1,$2,$3,0*\n1,1,$1+$1,$4,$5,0*\n1,1,$1+$1,$6,$7,0*\n1,1,$1+$1,$8,$9,0*\n"
    "0 Add four rect primitives between the rounded corners*\n"
    "20,1,$1+$1,$2,$3,$4,$5,0*\n20,1,$1+$1,$4,$5,$6,$7,0*\n20,1,$1+$1,$6,$7,$8,$9,0*\n20,1,$1+$1,$8,$9,$2,$3,0*%\n";

TEST(GerberCadToolsTest, KiCadRoundRectIsOneRoundedRectangle) {
  ToolFileReader r;
  ASSERT_EQ(
      r.Read(
          std::string(kKiCadHeader) + kRoundRect +
          "%ADD10RoundRect,0.250000X-0.450000X-0.350000X0.450000X-0.350000X0.450000X0.350000X-0.450000X0.350000X0*%\n"
          "D10*\nX5000000Y2000000D03*\nM02*\n"),
      1);
  const DVLoopList& loops = r.Loops(10);
  ASSERT_EQ(loops.Length(), 1);
  // 1.4 x 1.2 with corners of radius 0.25.
  ExpectToolBox(loops.Value(1), -0.7, -0.6, 0.7, 0.6, 1e-6, "round rect");
  EXPECT_NEAR(std::fabs(ContourArea(loops.Value(1))), 1.4 * 1.2 - (4 - kPi) * 0.25 * 0.25, 1e-6);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  ExpectToolBox(drills[0]->m_seqVertex, 4.3, 1.4, 5.7, 2.6, 1e-6, "flash");
}

TEST(GerberCadToolsTest, CircleRotationTurnsItsCentreAboutTheMacroOrigin) {
  ToolFileReader r;
  ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%AMTURN*1,1,0.5,1,0,90*%\n%ADD10TURN*%\nM02*\n"), 1);
  const DVLoopList& loops = r.Loops(10);
  ASSERT_EQ(loops.Length(), 1);
  ExpectToolBox(loops.Value(1), -0.25, 0.75, 0.25, 1.25, 1e-9, "turned circle");
}

TEST(GerberCadToolsTest, RegionIsOneClosedContourWithItsArcsAndNoStroke) {
  // A copper pour as KiCad writes it: a boundary with an arc, drawn while a wide
  // aperture is selected, and not closed back to its first point by the writer.
  const std::string pour =
      std::string(kKiCadHeader) +
      "%ADD10C,0.500000*%\nD10*\nG75*\nG36*\nX0Y0D02*\nG01*\nX10000000Y0D01*\nX10000000Y5000000D01*\n"
      "G03*\nX5000000Y10000000I-5000000J0D01*\nG01*\nX0Y10000000D01*\nG37*\n"
      "G36*\nX20000000Y0D02*\nX22000000Y0D01*\nX22000000Y2000000D01*\nX20000000Y0D01*\n"
      "X30000000Y0D02*\nX31000000Y0D01*\nX31000000Y1000000D01*\nG37*\nM02*\n";
  for (int outline : {0, 1}) {
    ToolFileReader r;
    ASSERT_EQ(r.Read(pour, outline), 1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 3u) << outline;
    for (const auto& d : drills) {
      EXPECT_EQ(d->m_nDCode, 0) << outline;  // no aperture: the vertices are the outline
      EXPECT_EQ(d->m_pAperture, nullptr) << outline;
      EXPECT_TRUE(IsListClosed(d->m_seqVertex)) << outline;
    }
    const DVVertexList& first = drills[0]->m_seqVertex;
    ASSERT_EQ(first.Length(), 6) << outline;
    const TPoint2d points[] = {{0, 0}, {10, 0}, {10, 5}, {5, 10}, {0, 10}, {0, 0}};
    for (int k = 1; k <= 6; ++k) {
      EXPECT_NEAR(first.Point(k).x, points[k - 1].x, 1e-9) << k;
      EXPECT_NEAR(first.Point(k).y, points[k - 1].y, 1e-9) << k;
    }
    EXPECT_EQ(first.Arc(4).nSense, SENSE_CCW);
    EXPECT_NEAR(first.Arc(4).fCx, 5, 1e-9);
    EXPECT_NEAR(first.Arc(4).fCy, 5, 1e-9);
    EXPECT_NEAR(std::fabs(ContourArea(first)), 75 + kPi * 25 / 4, 1e-9);
    // Two boundaries in one region: a D02 starts the second.
    EXPECT_NEAR(std::fabs(ContourArea(drills[1]->m_seqVertex)), 2.0, 1e-9);
    EXPECT_NEAR(std::fabs(ContourArea(drills[2]->m_seqVertex)), 0.5, 1e-9);
  }
}

TEST(GerberCadToolsTest, StandardApertureHolesAreInnerContours) {
  struct Case {
    const char* ad;
    double outerW, outerH, hole;
  } cases[] = {
      {"%ADD10C,1.000000X0.400000*%\n", 1.0, 1.0, 0.4},
      {"%ADD10R,2.000000X1.000000X0.500000*%\n", 2.0, 1.0, 0.5},
      {"%ADD10O,2.000000X1.000000X0.300000*%\n", 2.0, 1.0, 0.3},
      {"%ADD10P,1.000000X6X0X0.200000*%\n", 1.0, 2 * 0.5 * std::sin(kPi / 3), 0.2},
  };
  for (const Case& c : cases) {
    ToolFileReader r;
    ASSERT_EQ(r.Read(std::string(kKiCadHeader) + c.ad + "D10*\nX2000000Y3000000D03*\nM02*\n"), 1) << c.ad;
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 2u) << c.ad;
    ExpectToolBox(drills[0]->m_seqVertex, 2 - c.outerW / 2, 3 - c.outerH / 2, 2 + c.outerW / 2, 3 + c.outerH / 2, 1e-9,
                  c.ad);
    const DVVertexList& hole = drills[1]->m_seqVertex;
    ExpectToolBox(hole, 2 - c.hole / 2, 3 - c.hole / 2, 2 + c.hole / 2, 3 + c.hole / 2, 1e-9, c.ad);
    // The pad runs clockwise, its hole the other way.
    EXPECT_LT(ContourArea(drills[0]->m_seqVertex), 0) << c.ad;
    EXPECT_NEAR(ContourArea(hole), kPi * c.hole * c.hole / 4, 1e-9) << c.ad;
  }
}

TEST(GerberCadToolsTest, ThermalIsTheRingLessItsGapsTurned) {
  // A thermal relief turned by 45 degrees, as Altium writes spoke reliefs.
  ToolFileReader r;
  ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%AMTHERMAL*7,0,0,1.0,0.6,0.2,45*%\n%ADD10THERMAL*%\n"
                                               "D10*\nX1000000Y1000000D03*\nM02*\n"),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 4u);
  const double piece = ToolQuarterBeyondBars(0.5, 0.1) - ToolQuarterBeyondBars(0.3, 0.1);
  std::vector<double> angles;
  for (const auto& d : drills) {
    EXPECT_NEAR(ContourArea(d->m_seqVertex), -piece, 1e-9);  // clockwise
    // Every point lies between the circles, and outside both gap bars.
    for (const DVPolyVertex& v : d->m_seqVertex) {
      const double x = v.pt.x - 1, y = v.pt.y - 1;
      const double radius = std::hypot(x, y);
      EXPECT_TRUE(radius > 0.3 - 1e-9 && radius < 0.5 + 1e-9) << radius;
      const double u = (x + y) / std::sqrt(2.0), w = (y - x) / std::sqrt(2.0);  // the bars' axes
      EXPECT_GE(std::min(std::fabs(u), std::fabs(w)), 0.1 - 1e-9);
    }
    const TPoint2d m = ToolMeanPoint(d->m_seqVertex);
    angles.push_back(std::atan2(m.y - 1, m.x - 1) / kDegree);
  }
  // The pieces sit on the axes once turned by 45 degrees.
  for (double& a : angles) a = a < -45 ? a + 360 : a;
  std::sort(angles.begin(), angles.end());
  const double expected[] = {0, 90, 180, 270};
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(angles[k], expected[k], 1e-6) << k;
}

TEST(GerberCadToolsTest, MoireIsItsRingsAndCrossHair) {
  ToolFileReader r;
  ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%AMTARGET*6,0,0,1.0,0.1,0.1,2,0.02,1.2,0*%\n%ADD10TARGET*%\nM02*\n"),
            1);
  const DVLoopList& loops = r.Loops(10);
  ASSERT_FALSE(loops.IsEmpty());
  TBoundRect all;
  double area = 0;
  for (const DVVertexList& loop : loops) {
    const TBoundRect box = LoopBox(loop);
    all.fMinX = std::min(all.fMinX, box.fMinX);
    all.fMaxX = std::max(all.fMaxX, box.fMaxX);
    all.fMinY = std::min(all.fMinY, box.fMinY);
    all.fMaxY = std::max(all.fMaxY, box.fMaxY);
    area -= ContourArea(loop);  // outlines clockwise, holes counter-clockwise
  }
  EXPECT_NEAR(all.fMinX, -0.6, 1e-6);
  EXPECT_NEAR(all.fMaxX, 0.6, 1e-6);
  EXPECT_NEAR(all.fMinY, -0.6, 1e-6);
  EXPECT_NEAR(all.fMaxY, 0.6, 1e-6);
  // Two rings (0.5..0.4 and 0.3..0.2) and a cross hair 1.2 x 0.02, less their overlap
  // (8 crossings of a 0.02 bar over a 0.1 ring).
  const double rings = kPi * (0.25 - 0.16) + kPi * (0.09 - 0.04);
  const double cross = 2 * 1.2 * 0.02 - 0.02 * 0.02;
  EXPECT_NEAR(area, rings + cross - 8 * 0.1 * 0.02, 5e-4);
  // One outline, with the holes between the rings and inside the inner one.
  int outlines = 0;
  for (const DVVertexList& loop : loops) outlines += ContourArea(loop) < 0 ? 1 : 0;
  EXPECT_EQ(outlines, 1);
  EXPECT_EQ(loops.Length(), 1 + 8);
}

TEST(GerberCadToolsTest, ExposureOffTakesAwayWhatCameBefore) {
  ToolFileReader r;
  // A donut pad (Allegro, Mentor), and a thermal made of a ring and two cleared bars
  // (OrCAD): the first keeps its circles exact, the second is cut.
  ASSERT_EQ(
      r.Read(std::string(kKiCadHeader) + "%AMDONUT*1,1,$1,0,0*1,0,$2,0,0*%\n"
                                         "%AMBARS*1,1,1.0,0,0*1,0,0.6,0,0*21,0,1.2,0.2,0,0,0*21,0,0.2,1.2,0,0,0*%\n"
                                         "%AMLATE*1,0,0.5,0,0*21,1,1.0,1.0,0,0,0*%\n"
                                         "%ADD10DONUT,1.0X0.5*%\n%ADD11BARS*%\n%ADD12LATE*%\nM02*\n"),
      1);
  const DVLoopList& donut = r.Loops(10);
  ASSERT_EQ(donut.Length(), 2);
  EXPECT_NEAR(ContourArea(donut.Value(1)), -kPi * 0.25, 1e-9);
  EXPECT_NEAR(ContourArea(donut.Value(2)), kPi * 0.0625, 1e-9);
  EXPECT_EQ(donut.Value(2).Length(), 3);  // still two arcs, not chords
  const DVLoopList& bars = r.Loops(11);
  ASSERT_EQ(bars.Length(), 4);
  const double piece = ToolQuarterBeyondBars(0.5, 0.1) - ToolQuarterBeyondBars(0.3, 0.1);
  for (const DVVertexList& loop : bars) EXPECT_NEAR(ContourArea(loop), -piece, 2e-4);
  // A shape of exposure off before everything takes away nothing.
  const DVLoopList& late = r.Loops(12);
  ASSERT_EQ(late.Length(), 1);
  EXPECT_NEAR(std::fabs(ContourArea(late.Value(1))), 1.0, 1e-9);
}

TEST(GerberCadToolsTest, PolygonApertureInAnInchFileKeepsItsVertexCount) {
  ToolFileReader r;
  ASSERT_EQ(r.Read("%FSLAX25Y25*%\n%MOIN*%\n%ADD10P,0.10000X3X90.0*%\nD10*\nX100000Y0D03*\nM02*\n"), 1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  const DVVertexList& tri = drills[0]->m_seqVertex;
  ASSERT_EQ(tri.Length(), 4);  // three vertices and the closing one
  // On a circle of 2.54 mm about (25.4, 0), the first vertex turned to 90 degrees.
  for (const DVPolyVertex& v : tri) EXPECT_NEAR(std::hypot(v.pt.x - 25.4, v.pt.y), 1.27, 1e-9);
  EXPECT_NEAR(tri.Point(1).x, 25.4, 1e-9);
  EXPECT_NEAR(tri.Point(1).y, 1.27, 1e-9);
  EXPECT_LT(ContourArea(tri), 0);
}

TEST(GerberCadToolsTest, BlanksInMacroBlocksAreSkipped) {
  ToolFileReader r;
  ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%AMSPACED*\n$3 = $1 X 2*\n$4 = $2X0*\n1, 1, $3, $2, $4*%\n"
                                               "%ADD10SPACED,0.5X1.0*%\nM02*\n"),
            1);
  const DVLoopList& loops = r.Loops(10);
  ASSERT_EQ(loops.Length(), 1);
  ExpectToolBox(loops.Value(1), 0.5, -0.5, 1.5, 0.5, 1e-9, "spaced");
}

struct TArcCase {
  const char* name;
  const char* mode;  // what the file sets before the arc
  const char* arc;
  double cx, cy;
};

TEST(GerberCadToolsTest, QuadrantModesGiveTheArcCentre) {
  // From (1, 0) counter-clockwise to (0, 1) about (0, 0), and clockwise from (1, 0)
  // to (0, -1): the offsets of a single-quadrant arc carry no sign.
  const TArcCase cases[] = {
      {"G74 unsigned", "G74*\n", "G03X0Y1000000I1000000J0D01*\n", 0, 0},
      {"G74 clockwise", "G74*\n", "G02X0Y-1000000I1000000J0D01*\n", 0, 0},
      // A writer that signs the offsets in single-quadrant mode: the magnitudes count.
      {"G74 signed", "G74*\n", "G03X0Y1000000I1000000J-0D01*\n", 0, 0},
      {"G75 signed", "G75*\n", "G03X0Y1000000I-1000000J0D01*\n", 0, 0},
      {"neither, unsigned", "", "G03X0Y1000000I1000000J0D01*\n", 0, 0},
      {"neither, signed", "", "G03X0Y1000000I-1000000J0D01*\n", 0, 0},
      // Unsigned offsets that fit as written are a multi-quadrant arc: a half turn.
      {"neither, fits", "", "G03X3000000Y0I1000000J0D01*\n", 2, 0},
      {"two G codes", "", "G75G03X0Y1000000I-1000000J0D01*\n", 0, 0},
  };
  for (const TArcCase& c : cases) {
    ToolFileReader r;
    ASSERT_EQ(
        r.Read(std::string(kKiCadHeader) + "%ADD10C,0.1*%\nD10*\n" + c.mode + "X1000000Y0D02*\n" + c.arc + "M02*\n"), 1)
        << c.name;
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u) << c.name;
    const DVVertexList& line = drills[0]->m_seqVertex;
    ASSERT_EQ(line.Length(), 2) << c.name;
    EXPECT_TRUE(line.Value(2).IsArc()) << c.name;
    EXPECT_NEAR(line.Arc(2).fCx, c.cx, 1e-9) << c.name;
    EXPECT_NEAR(line.Arc(2).fCy, c.cy, 1e-9) << c.name;
  }
}

TEST(GerberCadToolsTest, EveryGCodeOfABlockIsCarriedOut) {
  ToolFileReader r;
  // G01 and the aperture selection in one block, then a draw in that mode.
  ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%ADD10C,0.1*%\n%ADD11C,0.2*%\nG03*\nG01G54D11*\n"
                                               "X0Y0D02*\nX1000000Y0D01*\nM02*\n"),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  ASSERT_NE(drills[0]->m_pAperture, nullptr);
  EXPECT_EQ(drills[0]->m_pAperture->nDCode, 11);
  EXPECT_FALSE(drills[0]->m_seqVertex.Value(2).IsArc());
}

TEST(GerberCadToolsTest, ObroundStrokesAreSweptAndCentrelessArcsAreStraight) {
  struct Case {
    const char* draw;
    double minX, minY, maxX, maxY, area;
  } cases[] = {
      // Along the obround's long axis: a slot 11 long and 0.4 wide.
      {"X0Y0D02*\nX10000000Y0D01*\n", -0.5, -0.2, 10.5, 0.2, 11.0 * 0.4 - (4 - kPi) * 0.04},
      // Across it: the long axis sweeps a band 0.6 wide, widened by 0.2 all round.
      {"X0Y0D02*\nX0Y10000000D01*\n", -0.5, -0.2, 0.5, 10.2, 1.0 * 10.4 - (4 - kPi) * 0.04},
  };
  for (const Case& c : cases) {
    ToolFileReader r;
    ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%ADD10O,1.000000X0.400000*%\nD10*\n" + c.draw + "M02*\n", 1), 1)
        << c.draw;
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u) << c.draw;
    ExpectToolBox(drills[0]->m_seqVertex, c.minX, c.minY, c.maxX, c.maxY, 1e-9, c.draw);
    EXPECT_NEAR(ContourArea(drills[0]->m_seqVertex), -c.area, 1e-9) << c.draw;
  }
  // A G03 with I and J both 0 is the straight segment to its target.
  ToolFileReader r;
  ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%ADD10C,0.1*%\nD10*\nX0Y0D02*\nG03X1000000Y0I0J0D01*\nM02*\n"), 1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  ASSERT_EQ(drills[0]->m_seqVertex.Length(), 2);
  EXPECT_FALSE(drills[0]->m_seqVertex.Value(2).IsArc());
  EXPECT_NEAR(drills[0]->m_seqVertex.Point(2).x, 1.0, 1e-12);
}

TEST(GerberCadToolsTest, ScaleFactorScalesAperturesAndUnitCodesSetTheUnit) {
  {
    ToolFileReader r;
    ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%SFA2.0B2.0*%\n%ADD10C,0.5*%\n%ADD11R,0.5X0.25*%\n"
                                                 "D10*\nX1000000Y1000000D03*\nD11*\nX2000000Y1000000D03*\nM02*\n"),
              1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 2u);
    ExpectToolBox(drills[0]->m_seqVertex, 1.5, 1.5, 2.5, 2.5, 1e-9, "scaled circle");
    ExpectToolBox(drills[1]->m_seqVertex, 3.5, 1.75, 4.5, 2.25, 1e-9, "scaled rectangle");
  }
  {
    // No MO: G71 makes the file millimetres, for the apertures after it too.
    ToolFileReader r;
    ASSERT_EQ(r.Read("%FSLAX33Y33*%\nG71*\n%ADD10C,1.0*%\nD10*\nX5000Y0D03*\nM02*\n"), 1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u);
    ExpectToolBox(drills[0]->m_seqVertex, 4.5, -0.5, 5.5, 0.5, 1e-9, "G71");
  }
  {
    // A G70 after MO sets the unit from there on, for the apertures after it too.
    ToolFileReader r;
    ASSERT_EQ(r.Read("%FSLAX33Y33*%\n%MOMM*%\nG70*\n%ADD10C,1.0*%\nD10*\nX5000Y0D03*\nM02*\n"), 1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u);
    ExpectToolBox(drills[0]->m_seqVertex, 127 - 12.7, -12.7, 127 + 12.7, 12.7, 1e-9, "MO and G70");
  }
}

TEST(GerberCadToolsTest, StepAndRepeatRepeatsItsBlock) {
  ToolFileReader r;
  ASSERT_EQ(r.Read(std::string(kKiCadHeader) +
                   "%ADD10C,0.5*%\nD10*\nX0Y0D03*\n"
                   "%SRX3Y2I5.0J4.0*%\nX1000000Y1000000D03*\nX1000000Y1000000D02*\nX2000000Y1000000D01*\n"
                   "%SR*%\nX9000000Y9000000D03*\nM02*\n"),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u + 6 * 2 + 1);
  std::vector<std::pair<double, double>> flashes, tracks;
  for (const auto& d : drills) {
    const TBoundRect box = LoopBox(d->m_bFlash ? d->m_seqVertex : d->m_seqVertex);
    (d->m_bFlash ? flashes : tracks).emplace_back((box.fMinX + box.fMaxX) / 2, (box.fMinY + box.fMaxY) / 2);
  }
  std::sort(flashes.begin(), flashes.end());
  std::sort(tracks.begin(), tracks.end());
  std::vector<std::pair<double, double>> wantFlashes = {{0, 0}, {9, 9}}, wantTracks;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {
      wantFlashes.emplace_back(1 + 5 * i, 1 + 4 * j);
      wantTracks.emplace_back(1.5 + 5 * i, 1 + 4 * j);
    }
  }
  std::sort(wantFlashes.begin(), wantFlashes.end());
  ASSERT_EQ(flashes.size(), wantFlashes.size());
  ASSERT_EQ(tracks.size(), wantTracks.size());
  for (size_t k = 0; k < flashes.size(); ++k) {
    EXPECT_NEAR(flashes[k].first, wantFlashes[k].first, 1e-9) << k;
    EXPECT_NEAR(flashes[k].second, wantFlashes[k].second, 1e-9) << k;
  }
  for (size_t k = 0; k < tracks.size(); ++k) {
    EXPECT_NEAR(tracks[k].first, wantTracks[k].first, 1e-9) << k;
    EXPECT_NEAR(tracks[k].second, wantTracks[k].second, 1e-9) << k;
  }
  EXPECT_TRUE(r.constructs.empty());
}

TEST(GerberCadToolsTest, ANegativeImageIsDarkOverItsAreaAndItsObjectsClearIt) {
  // A solder mask as gEDA writes it: the openings are flashed on a negative image. The
  // image's area (the box of what it draws) is dark and each opening clears it: what is
  // cut is the area's outline and each opening as a hole in it.
  const std::string body = "%ADD10C,1.0*%\n%ADD11C,0.5*%\nD10*\nX0Y0D03*\nX10000000Y10000000D03*\n"
                           "D11*\nX5000000Y5000000D03*\nM02*\n";
  for (const int outline : {0, 1}) {
    SCOPED_TRACE(outline);
    ToolFileReader positive;
    ASSERT_EQ(positive.Read(std::string(kKiCadHeader) + body, outline), 1);
    EXPECT_EQ(positive.Drills().size(), 3u);

    ToolFileReader r;
    ASSERT_EQ(r.Read(std::string(kKiCadHeader) + "%IPNEG*%\n" + body, outline), 1);
    std::vector<TBoundRect> boxes;
    for (const auto& d : r.Drills()) boxes.push_back(LoopBox(d->m_seqVertex));
    // The area first (the widest), then the holes, widest first, from left to right.
    std::sort(boxes.begin(), boxes.end(), [](const TBoundRect& a, const TBoundRect& b) {
      return a.fMaxX - a.fMinX != b.fMaxX - b.fMinX ? a.fMaxX - a.fMinX > b.fMaxX - b.fMinX : a.fMinX < b.fMinX;
    });
    const double want[4][4] = {
        {-0.5, -0.5, 10.5, 10.5}, {-0.5, -0.5, 0.5, 0.5}, {9.5, 9.5, 10.5, 10.5}, {4.75, 4.75, 5.25, 5.25}};
    ASSERT_EQ(boxes.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(boxes[k].fMinX, want[k][0], 1e-3) << k;
      EXPECT_NEAR(boxes[k].fMinY, want[k][1], 1e-3) << k;
      EXPECT_NEAR(boxes[k].fMaxX, want[k][2], 1e-3) << k;
      EXPECT_NEAR(boxes[k].fMaxY, want[k][3], 1e-3) << k;
    }
    EXPECT_TRUE(r.log.Has("Negative image \"Image1\": its area 11.0000 x 11.0000 is dark", CLogger::INFO));
    EXPECT_FALSE(r.log.Has("not supported"));
  }
}

}  // namespace
