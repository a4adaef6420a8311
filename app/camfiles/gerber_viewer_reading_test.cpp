// Gerber constructs that change the unit, the scale or the shape of an arc, read as
// gerbv reads them. The expected numbers are gerbv's: its RS-274X export of each
// fixture and the shapes of its rendering, as bench/camfiles/gerbv_reading.sh prints
// them (inches there; the job is in millimetres).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cam/cam_test_util.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;
using camfiles_test::TestData;

namespace {

constexpr double kInch = 25.4;

struct FixtureRead {
  CTestPrjSpec app;
  DVJobData job;
  LogCapture log;
  int ReadFile(const std::string& name, int outline = 0) {
    CGerberFile file(&app);
    TCamFileRequest request;
    request.strFileName = TestData(name);
    request.nFileKind = CAMFILE_GERBER;
    request.bPathOutline = outline;
    request.pConstructs = &read;
    return file.Read(job, request);
  }
  int ReadText(std::string text) {
    CGerberFile file(&app);
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "test.gbr");
    return file.Read(job, request);
  }
  std::vector<TCamFileConstruct> read;
  const std::vector<TCamFileConstruct>& constructs() const { return read; }
  int Count(const std::string& part, int level) const {
    int n = 0;
    for (const auto& [text, l] : log.lines) n += l == level && text.find(part) != std::string::npos;
    return n;
  }
};

std::string ReadFixtureText(const std::string& name) {
  std::ifstream in(TestData(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TBox {
  double minX, minY, maxX, maxY;  // inches
};

void ExpectBox(const DVVertexList& list, const TBox& b, double tol, const std::string& what) {
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, list);
  EXPECT_NEAR(box.fMinX, b.minX * kInch, tol) << what;
  EXPECT_NEAR(box.fMinY, b.minY * kInch, tol) << what;
  EXPECT_NEAR(box.fMaxX, b.maxX * kInch, tol) << what;
  EXPECT_NEAR(box.fMaxY, b.maxY * kInch, tol) << what;
}

void ExpectPoint(const TPoint2d& p, double x, double y, const std::string& what) {
  EXPECT_NEAR(p.x, x * kInch, 1e-9) << what;
  EXPECT_NEAR(p.y, y * kInch, 1e-9) << what;
}

TEST(GerberViewerReadingTest, UnitCodesAfterModeSetTheUnitForWhatFollows) {
  // gerbv's export (inches): D10 0.0197 (0.5 mm), D11 0.5; draws (0,0)-(0.039370,0) and
  // (1,0)-(1,1); flashes of D11 at (2,1), (0.118110,0.039370) and (3,1). A draw right
  // after the unit changed starts where the current point's numbers lie in the new unit.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/unit_codes_after_mo.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 5u);
  ASSERT_EQ(drills[0]->m_seqVertex.Length(), 2);
  ExpectPoint(drills[0]->m_seqVertex.Point(1), 0, 0, "first track");
  ExpectPoint(drills[0]->m_seqVertex.Point(2), 1 / kInch, 0, "first track");
  ASSERT_NE(drills[0]->m_pAperture, nullptr);
  EXPECT_NEAR(drills[0]->m_pAperture->Modifier(1), 0.5, 1e-12);
  ASSERT_EQ(drills[1]->m_seqVertex.Length(), 2);
  ExpectPoint(drills[1]->m_seqVertex.Point(1), 1, 0, "track after G70");
  ExpectPoint(drills[1]->m_seqVertex.Point(2), 1, 1, "track after G70");
  // gerbv's rendering: each flash 0.5 in across.
  const struct {
    double x, y;  // inches
  } flashes[] = {{2, 1}, {3 / kInch, 1 / kInch}, {3, 1}};
  for (size_t k = 0; k < 3; ++k) {
    const Handle(DVDrill)& d = drills[k + 2];
    EXPECT_EQ(d->m_bFlash, 1) << k;
    ASSERT_NE(d->m_pAperture, nullptr) << k;
    EXPECT_NEAR(d->m_pAperture->Modifier(1), 0.5 * kInch, 1e-9) << k;
    ExpectBox(d->m_seqVertex, {flashes[k].x - 0.25, flashes[k].y - 0.25, flashes[k].x + 0.25, flashes[k].y + 0.25},
              1e-9, "flash " + std::to_string(k));
  }
  // Deprecated, said once for the file.
  EXPECT_EQ(r.Count("is deprecated (MO gives the unit)", CLogger::WARNING), 1);
  EXPECT_TRUE(r.log.Has("Line 8: G70 is deprecated", CLogger::WARNING));
}

TEST(GerberViewerReadingTest, UnitCodesChangeNothingWhereTheUnitStays) {
  // G71 in a millimetre file, in a block of its own and before a draw: the track goes on.
  FixtureRead r;
  ASSERT_EQ(r.ReadText("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D02*\nX10000Y0D01*\nG71*\n"
                       "G71X20000Y0D01*\nM02*\n"),
            1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 1u);
  ASSERT_EQ(drills[0]->m_seqVertex.Length(), 3);
  EXPECT_NEAR(drills[0]->m_seqVertex.Point(3).x, 2.0, 1e-12);
  EXPECT_EQ(r.Count("is deprecated", CLogger::WARNING), 1);
}

TEST(GerberViewerReadingTest, UnitCodeMidLineTakesEffectWhereItStands) {
  // gerbv's export (inches): a track (0.039370,0)-(0.078740,0), i.e. 1 mm to 2 mm, and
  // apart from it (2,0)-(3,0): the blocks before G70 on its line are in millimetres.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/unit_code_mid_line.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 2u);
  ASSERT_EQ(drills[0]->m_seqVertex.Length(), 2);
  ExpectPoint(drills[0]->m_seqVertex.Point(1), 1 / kInch, 0, "track before G70");
  ExpectPoint(drills[0]->m_seqVertex.Point(2), 2 / kInch, 0, "track before G70");
  ASSERT_EQ(drills[1]->m_seqVertex.Length(), 2);
  ExpectPoint(drills[1]->m_seqVertex.Point(1), 2, 0, "track after G70");
  ExpectPoint(drills[1]->m_seqVertex.Point(2), 3, 0, "track after G70");
}

TEST(GerberViewerReadingTest, UnitCodeInsideARegionKeepsItOneOutline) {
  // gerbv's export (inches): one region (0,0) (0.393701,0) (1,1) (0,1) (0,0).
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/unit_code_in_region.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 1u);
  const DVVertexList& outline = drills[0]->m_seqVertex;
  const struct {
    double x, y;  // inches
  } points[] = {{0, 0}, {10 / kInch, 0}, {1, 1}, {0, 1}, {0, 0}};
  ASSERT_EQ(outline.Length(), 5);
  for (int k = 0; k < 5; ++k) ExpectPoint(outline.Point(k + 1), points[k].x, points[k].y, std::to_string(k));
}

TEST(GerberViewerReadingTest, ScaleFactorScalesThePadsAsTheyAreDrawn) {
  // gerbv's rendering (1000 dpi): D10 (C 0.1) under SFA2B2 at 0.3..0.5 square; the macro
  // D11 (0.2 x 0.1, defined before SF) at 1.0..1.4 x 0.3..0.5; D12 (R 0.2 x 0.1, defined
  // after SF) at 1.8..2.2 x 0.3..0.5; D10 under SFA2B3 an ellipse 0.3..0.5 x 1.65..1.95
  // of area 0.04687; D10 after SFA1B1 at 1.55..1.65 x 0.15..0.25.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/scale_factor_apertures.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 5u);
  const TBox boxes[] = {{0.3, 0.3, 0.5, 0.5}, {1.0, 0.3, 1.4, 0.5}, {1.8, 0.3, 2.2, 0.5},
                        {0.3, 1.65, 0.5, 1.95}, {1.55, 0.15, 1.65, 0.25}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(drills[k]->m_bFlash, 1) << k;
    // The ellipse is followed through chords within the contours' snap distance.
    ExpectBox(drills[k]->m_seqVertex, boxes[k], k == 3 ? 5e-4 : 1e-9, "flash " + std::to_string(k));
  }
  EXPECT_NEAR(std::fabs(ContourArea(drills[3]->m_seqVertex)), kPi * 0.1 * 0.15 * kInch * kInch,
              1e-3 * kPi * 0.1 * 0.15 * kInch * kInch);
  // The scaled pads keep their sizes (a writer writes them so); the image's apertures
  // stay as defined.
  EXPECT_NEAR(drills[0]->m_pAperture->Modifier(1), 0.2 * kInch, 1e-9);
  EXPECT_NEAR(drills[2]->m_pAperture->Modifier(1), 0.4 * kInch, 1e-9);
  EXPECT_NEAR(drills[2]->m_pAperture->Modifier(2), 0.2 * kInch, 1e-9);
  EXPECT_EQ(drills[0]->m_pAperture->nDCode, 10);
  const auto& apertures = r.job.GetCurrentImage()->m_mapApertures;
  EXPECT_NEAR(apertures.at(10)->Modifier(1), 0.1 * kInch, 1e-9);
  EXPECT_NEAR(apertures.at(12)->Modifier(1), 0.2 * kInch, 1e-9);
  EXPECT_NEAR(apertures.at(12)->Modifier(2), 0.1 * kInch, 1e-9);
  // The same aperture under the same scale is one copy.
  EXPECT_EQ(drills[4]->m_pAperture, apertures.at(10).get());
}

TEST(GerberViewerReadingTest, NegativeScaleFactorTurnsThePadOver) {
  // gerbv's rendering (1000 dpi): the pad 0.2 x 0.1 whose centre lies 0.15 right of
  // its origin, flashed at X1 under SFA-1B1, at -1.25..-1.05 x -0.05..0.05.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/negative_scale_factor.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0]->m_bFlash, 1);
  ExpectBox(drills[0]->m_seqVertex, {-1.25, -0.05, -1.05, 0.05}, 1e-9, "flash");
}

TEST(GerberViewerReadingTest, ScaleFactorScalesStrokedTracks) {
  // A 0.1 in track from (0.5,0.4) to (1.5,0.4) under SFA2B2: gerbv renders it at
  // 0.9..3.1 x 0.7..0.9, 0.2 wide.
  FixtureRead r;
  {
    CGerberFile file(&r.app);
    std::string text =
        "%FSLAX24Y24*%\n%MOIN*%\n%SFA2B2*%\n%ADD10C,0.1*%\nD10*\nX5000Y4000D02*\nX15000Y4000D01*\nM02*\n";
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "test.gbr");
    request.bPathOutline = 1;
    ASSERT_EQ(file.Read(r.job, request), 1);
  }
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 1u);
  ExpectBox(drills[0]->m_seqVertex, {0.9, 0.7, 3.1, 0.9}, 1e-9, "track");
}

TEST(GerberViewerReadingTest, ArcsOfUnequalRadiiAreDrawnAtTheStartRadius) {
  // gerbv's rendering: the track arc lies at radius 1 about (0,0) from (1,0) to (0,1)
  // (box -0.004..1.004 with its 0.01 pen), the track after it starts at the arc's end
  // point (0,1.2) (box -0.504..0.006 x 1.194..1.204); the region's arc lies at radius 1
  // about (2,0) and its boundary runs on from (2,1): box 1.5..3.0 x 0..1, area 1.03432.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/unequal_arc_radii.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 3u);
  const DVVertexList& arc = drills[0]->m_seqVertex;
  ASSERT_EQ(arc.Length(), 2);
  ExpectPoint(arc.Point(1), 1, 0, "arc");
  ExpectPoint(arc.Point(2), 0, 1, "arc");
  EXPECT_EQ(arc.Arc(2).nSense, SENSE_CCW);
  EXPECT_NEAR(arc.Arc(2).fCx, 0, 1e-9);
  EXPECT_NEAR(arc.Arc(2).fCy, 0, 1e-9);
  const DVVertexList& line = drills[1]->m_seqVertex;
  ASSERT_EQ(line.Length(), 2);
  ExpectPoint(line.Point(1), 0, 1.2, "track after the arc");
  ExpectPoint(line.Point(2), -0.5, 1.2, "track after the arc");
  const DVVertexList& region = drills[2]->m_seqVertex;
  ExpectBox(region, {1.5, 0, 3, 1}, 1e-9, "region");
  EXPECT_NEAR(std::fabs(ContourArea(region)), (kPi / 4 + 0.25) * kInch * kInch, 1e-6);
  EXPECT_NEAR((kPi / 4 + 0.25), 1.03432, 2e-3);  // gerbv's area, to its pixels
  // Said with the first arc and counted at the end.
  EXPECT_TRUE(r.log.Has("Line 8: arc whose centre lies 25.4000 from its start and 30.4800 from its end (17% apart)",
                        CLogger::WARNING));
  EXPECT_TRUE(r.log.Has("2 arcs (the first at line 8)", CLogger::WARNING));
}

TEST(GerberViewerReadingTest, ArcsWhoseRadiiDifferByTheRoundingAreOneArc) {
  // FSLAX24: a centre off by one step of the last digit draws one connected arc.
  FixtureRead r;
  ASSERT_EQ(r.ReadText("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.01*%\nD10*\nG75*\nX10000Y0D02*\n"
                       "G03X0Y10001I-10000J0D01*\nX-5000Y10001D01*\nM02*\n"),
            1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0]->m_seqVertex.Length(), 3);
  EXPECT_FALSE(r.log.Has("arc whose centre lies"));
}

TEST(GerberViewerReadingTest, SingleQuadrantArcsOfUnequalRadiiTakeTheViewersCentre) {
  // From (0,1) in G74 with I1 J0; gerbv's export gives the centre offset it chose.
  const struct {
    const char* arc;
    double cx, cy;  // inches
  } cases[] = {
      {"G02X12000Y0I10000J0", -1, 1}, {"G03X0Y12000I10000J0", -1, 1}, {"G03X0Y8000I10000J0", 1, 1},
      {"G02X-12000Y0I10000J0", -1, 1}, {"G03X7000Y5000I10000J0", 1, 1}, {"G02X0Y-12000I10000J0", -1, 1},
  };
  for (const auto& c : cases) {
    FixtureRead r;
    ASSERT_EQ(r.ReadText(std::string("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.01*%\nD10*\nG74*\nX0Y10000D02*\n") + c.arc +
                         "D01*\nM02*\n"),
              1)
        << c.arc;
    auto drills = AllDrills(r.job);
    ASSERT_EQ(drills.size(), 1u) << c.arc;
    const DVVertexList& v = drills[0]->m_seqVertex;
    ASSERT_EQ(v.Length(), 2) << c.arc;
    EXPECT_NEAR(v.Arc(2).fCx, c.cx * kInch, 1e-9) << c.arc;
    EXPECT_NEAR(v.Arc(2).fCy, c.cy * kInch, 1e-9) << c.arc;
    // The arc keeps the start's radius.
    EXPECT_NEAR(std::hypot(v.Point(2).x - v.Arc(2).fCx, v.Point(2).y - v.Arc(2).fCy), kInch, 1e-9) << c.arc;
  }
}

TEST(GerberViewerReadingTest, MirroredImageMirrorsItsPads) {
  // gerbv's rendering (1000 dpi): the L-shaped pad at -0.8..-0.5 x 0.5..0.8 (its corner
  // to the right, as mirrored), the pad with a round ear at -0.65..-0.4 x 0.15..0.25
  // (the ear to the left), area 0.02397.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/mirror_pads.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 2u);
  ExpectBox(drills[0]->m_seqVertex, {-0.8, 0.5, -0.5, 0.8}, 1e-9, "L");
  EXPECT_NEAR(std::fabs(ContourArea(drills[0]->m_seqVertex)), 0.05 * kInch * kInch, 1e-9);
  // Its upright (0.1 wide, at the flash point's side) stands at x -0.6..-0.5.
  double topMin = 1e9, topMax = -1e9;
  const DVVertexList& l = drills[0]->m_seqVertex;
  for (int k = 1; k <= l.Length(); ++k) {
    if (l.Point(k).y / kInch < 0.79) continue;
    topMin = std::min(topMin, l.Point(k).x / kInch);
    topMax = std::max(topMax, l.Point(k).x / kInch);
  }
  EXPECT_NEAR(topMin, -0.6, 1e-9);
  EXPECT_NEAR(topMax, -0.5, 1e-9);
  const DVVertexList& ear = drills[1]->m_seqVertex;
  ExpectBox(ear, {-0.65, 0.15, -0.4, 0.25}, 1e-6, "ear");
  EXPECT_NEAR(std::fabs(ContourArea(ear)), (0.02 + kPi * 0.05 * 0.05 / 2) * kInch * kInch, 1e-6);
  // Both still run the way they ran unmirrored.
  FixtureRead plain;
  std::string text = ReadFixtureText("gerber/mirror_pads.gbr");
  text.replace(text.find("%MIA1B0*%"), 9, "%MIA0B0*%");
  ASSERT_EQ(plain.ReadText(text), 1);
  auto unmirrored = AllDrills(plain.job);
  ASSERT_EQ(unmirrored.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(ContourArea(drills[k]->m_seqVertex) > 0, ContourArea(unmirrored[k]->m_seqVertex) > 0) << k;
    EXPECT_NEAR(ContourArea(drills[k]->m_seqVertex), ContourArea(unmirrored[k]->m_seqVertex), 1e-9) << k;
  }
}

TEST(GerberViewerReadingTest, ImageNameAfterTheAperturesKeepsThem) {
  // gerbv's rendering: D10 at 0.15..0.25 square, the macro D11 at 0.5..0.7 x 0.15..0.25.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/image_name_after_apertures.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 2u);
  ExpectBox(drills[0]->m_seqVertex, {0.15, 0.15, 0.25, 0.25}, 1e-9, "D10");
  ExpectBox(drills[1]->m_seqVertex, {0.5, 0.15, 0.7, 0.25}, 1e-9, "D11");
  EXPECT_FALSE(r.log.Has("undefined aperture"));
  const Handle(DVImage) image = r.job.GetCurrentImage();
  EXPECT_EQ(image->m_strName, "BOARD");
  EXPECT_EQ(image->m_mapApertures.size(), 2u);
  EXPECT_EQ(image->m_mapMacros.count("BOX"), 1u);
}

TEST(GerberViewerReadingTest, ImageRotationTurnsPointsArcsAndPads) {
  // gerbv's rendering (1000 dpi) of IR90: the 0.2 x 0.1 pad flashed at (0.2,0.6) lies at
  // -0.65..-0.55 x 0.1..0.3; the quarter arc from (0.6,0.2) about (0.4,0.2) lies at
  // -0.41..-0.19 x 0.39..0.61 with its 0.02 pen, still counter-clockwise.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/image_rotation.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 2u);
  ExpectBox(drills[0]->m_seqVertex, {-0.65, 0.1, -0.55, 0.3}, 1e-9, "pad");
  ASSERT_NE(drills[0]->m_pAperture, nullptr);
  EXPECT_NEAR(drills[0]->m_pAperture->Modifier(1), 0.1 * kInch, 1e-9);  // width and height change places
  EXPECT_NEAR(drills[0]->m_pAperture->Modifier(2), 0.2 * kInch, 1e-9);
  const DVVertexList& arc = drills[1]->m_seqVertex;
  ASSERT_EQ(arc.Length(), 2);
  ExpectPoint(arc.Point(1), -0.2, 0.6, "arc start");
  ExpectPoint(arc.Point(2), -0.4, 0.4, "arc end");
  EXPECT_EQ(arc.Arc(2).nSense, SENSE_CCW);
  EXPECT_NEAR(arc.Arc(2).fCx, -0.2 * kInch, 1e-9);
  EXPECT_NEAR(arc.Arc(2).fCy, 0.4 * kInch, 1e-9);
  // In outline mode the stroke follows the turned arc: gerbv's box.
  FixtureRead outlined;
  ASSERT_EQ(outlined.ReadFile("gerber/image_rotation.gbr", 1), 1);
  auto stroked = AllDrills(outlined.job);
  ASSERT_EQ(stroked.size(), 2u);
  ExpectBox(stroked[1]->m_seqVertex, {-0.41, 0.39, -0.19, 0.61}, 1e-3, "stroke");
  EXPECT_TRUE(outlined.constructs().empty());
}

TEST(GerberViewerReadingTest, IncrementalCoordinatesMoveFromTheCurrentPoint) {
  // gerbv's rendering (1000 dpi), pads 0.05 across: at (0.3,0.2) and (0.5,0.2) read as
  // increments, (0.3,0.1) after G90, (0.4,0.2) after G91; the offset counts once.
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/incremental_coordinates.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 4u);
  const TPoint2d centres[] = {{0.3, 0.2}, {0.5, 0.2}, {0.3, 0.1}, {0.4, 0.2}};
  for (size_t k = 0; k < 4; ++k) {
    ExpectBox(drills[k]->m_seqVertex,
              {centres[k].x - 0.025, centres[k].y - 0.025, centres[k].x + 0.025, centres[k].y + 0.025}, 1e-9,
              "flash " + std::to_string(k));
  }
}

TEST(GerberViewerReadingTest, OffsetMovesTheWholeImageAfterTheMirror) {
  // gerbv's rendering (1000 dpi), pads 0.05 across: the flash before the offset at
  // (0.5,0.3), the one after it at (0.5,0.7), the mirrored one (X0.2 turned over, then
  // moved by 0.3) at (0.1,0.5).
  FixtureRead r;
  ASSERT_EQ(r.ReadFile("gerber/offset_after_objects.gbr"), 1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 3u);
  const TPoint2d centres[] = {{0.5, 0.3}, {0.5, 0.7}, {0.1, 0.5}};
  for (size_t k = 0; k < 3; ++k) {
    ExpectBox(drills[k]->m_seqVertex,
              {centres[k].x - 0.025, centres[k].y - 0.025, centres[k].x + 0.025, centres[k].y + 0.025}, 1e-9,
              "flash " + std::to_string(k));
  }
}

TEST(GerberViewerReadingTest, StepAndRepeatStepsAreMirroredWithTheImage) {
  // gerbv's rendering of SRX2Y1I0.3J0 under MIA1B0 (a pad 0.05 across at X0.2Y0.2): the
  // pads at (-0.2,0.2) and (-0.5,0.2).
  FixtureRead r;
  ASSERT_EQ(r.ReadText("%FSLAX24Y24*%\n%MOIN*%\n%MIA1B0*%\n%SRX2Y1I0.3J0*%\n%ADD10C,0.05*%\nD10*\n"
                       "X2000Y2000D03*\n%SR*%\nM02*\n"),
            1);
  auto drills = AllDrills(r.job);
  ASSERT_EQ(drills.size(), 2u);
  ExpectBox(drills[0]->m_seqVertex, {-0.225, 0.175, -0.175, 0.225}, 1e-9, "pad");
  ExpectBox(drills[1]->m_seqVertex, {-0.525, 0.175, -0.475, 0.225}, 1e-9, "its copy");
}

}  // namespace
