// Gerber as CAD tools write it: bare operation codes, aperture changes between a move
// and a draw, short format statements, coordinates before any D code, arc tracks in
// outline mode, constructs the reader reads over, and aperture merging.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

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

struct DialectReader {
  CTestPrjSpec app;
  DVJobData job;
  LogCapture log;
  std::vector<TCamFileConstruct> constructs;
  int Read(std::string text, int outline = 0, int merge = 0) {
    CGerberFile file(&app);
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "test.gbr");
    request.bPathOutline = outline;
    request.bMergeApertures = merge;
    request.pConstructs = &constructs;
    return file.Read(job, request);
  }
  std::vector<Handle(DVDrill)> Drills() const { return AllDrills(job); }
};

const char* kHeader = "%FSLAX24Y24*%\n%MOMM*%\n";

void ExpectPoints(const DVVertexList& list, std::vector<TPoint2d> points, const std::string& what) {
  ASSERT_EQ(list.Length(), static_cast<int>(points.size())) << what;
  for (size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(list.Point(static_cast<int>(k) + 1).x, points[k].x, 1e-9) << what << " vertex " << k + 1;
    EXPECT_NEAR(list.Point(static_cast<int>(k) + 1).y, points[k].y, 1e-9) << what << " vertex " << k + 1;
  }
}

TEST(GerberDialectTest, BareOperationCodesActAtTheCurrentPoint) {
  // Every pad flashed as a bare D03 after its move, as many tools write them.
  DialectReader r;
  ASSERT_EQ(r.Read(std::string(kHeader) +
                   "%ADD10C,0.5*%\n%ADD11R,1X0.5*%\n"
                   "D10*\nX10000Y20000D02*\nD03*\n"
                   "D11*\nX30000Y20000D02*\nD03*\n"
                   "M02*\n"),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 2u);
  const struct {
    int dcode;
    double minX, maxX, minY, maxY;
  } expected[] = {{10, 0.75, 1.25, 1.75, 2.25}, {11, 2.5, 3.5, 1.75, 2.25}};
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(drills[k]->m_bFlash, 1);
    EXPECT_EQ(drills[k]->m_nDCode, expected[k].dcode);
    TBoundRect box;
    DVDrill::CalcOutsideRect(box, drills[k]->m_seqVertex);
    EXPECT_NEAR(box.fMinX, expected[k].minX, 1e-9) << k;
    EXPECT_NEAR(box.fMaxX, expected[k].maxX, 1e-9) << k;
    EXPECT_NEAR(box.fMinY, expected[k].minY, 1e-9) << k;
    EXPECT_NEAR(box.fMaxY, expected[k].maxY, 1e-9) << k;
  }
}

TEST(GerberDialectTest, BareMoveAndDrawStartAndExtendContours) {
  DialectReader r;
  // A bare D02 starts a new contour at the current point; a bare D01 draws nothing
  // new (its target is where the pen is).
  ASSERT_EQ(r.Read(std::string(kHeader) +
                   "%ADD10C,0*%\nD10*\nX0Y0D02*\nX10000Y0D01*\nD02*\nX10000Y10000D01*\nD01*\nM02*\n"),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 2u);
  ExpectPoints(drills[0]->m_seqVertex, {{0, 0}, {1, 0}}, "first");
  ExpectPoints(drills[1]->m_seqVertex, {{1, 0}, {1, 1}}, "second");
}

TEST(GerberDialectTest, ApertureSelectedAfterAMoveStrokesTheNextDraw) {
  for (const char* select : {"D11*\n", "G54D11*\n"}) {
    DialectReader r;
    ASSERT_EQ(r.Read(std::string(kHeader) + "%ADD10C,0.2*%\n%ADD11C,0.6*%\nD10*\nX0Y0D02*\n" + select +
                     "X10000Y0D01*\nX10000Y10000D01*\nM02*\n"),
              1)
        << select;
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u) << select;  // the lone move is dropped
    EXPECT_EQ(drills[0]->m_nDCode, 0) << select;  // centre-line mode: kept as a line
    ASSERT_NE(drills[0]->m_pAperture, nullptr) << select;
    EXPECT_EQ(drills[0]->m_pAperture->nDCode, 11) << select;
    ExpectPoints(drills[0]->m_seqVertex, {{0, 0}, {1, 0}, {1, 1}}, select);
  }
  // In outline mode the stroke is as wide as the new aperture.
  DialectReader r;
  ASSERT_EQ(r.Read(std::string(kHeader) + "%ADD10C,0.2*%\n%ADD11C,0.6*%\nD10*\nX0Y0D02*\nD11*\nX10000Y0D01*\nM02*\n",
                   1),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, drills[0]->m_seqVertex);
  EXPECT_NEAR(box.fMaxY - box.fMinY, 0.6, 1e-9);
  EXPECT_NEAR(box.fMaxX - box.fMinX, 1.6, 1e-9);
}

TEST(GerberDialectTest, ApertureChangeEndsADrawnPathButReselectingDoesNot) {
  DialectReader r;
  ASSERT_EQ(r.Read(std::string(kHeader) +
                   "%ADD10C,0*%\n%ADD11C,0*%\nD10*\nX0Y0D02*\nX10000Y0D01*\nD10*\nX20000Y0D01*\n"
                   "D11*\nX30000Y0D01*\nM02*\n"),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 2u);
  ExpectPoints(drills[0]->m_seqVertex, {{0, 0}, {1, 0}, {2, 0}}, "D10 path");
  ExpectPoints(drills[1]->m_seqVertex, {{2, 0}, {3, 0}}, "D11 path");
}

TEST(GerberDialectTest, FormatStatementWithoutZeroOrNotationLetter) {
  struct Case {
    const char* format;
    char zero, notation;
    double x;  // mm, from X10000 in inches
  } cases[] = {
      {"%FSAX24Y24*%", 'L', 'A', 25.4},   // no zero-omission letter (old Eagle)
      {"%FSX24Y24*%", 'L', 'A', 25.4},    // neither letter
      {"%FSLX24Y24*%", 'L', 'A', 25.4},   // no notation letter
      {"%FSTAX24Y24*%", 'T', 'A', 254},   // both: trailing zeros kept, X10000 is 10 inches
      {"%FSLAX24Y24*%", 'L', 'A', 25.4},
  };
  for (const Case& c : cases) {
    LogCapture log;
    CTestPrjSpec app;
    DVJobData job;
    CGerberFile file(&app);
    std::string text = std::string(c.format) + "\n%MOIN*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\nX10000Y10000D01*\nM02*\n";
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER);
    ASSERT_EQ(file.Read(job, request), 1) << c.format;
    EXPECT_EQ(file.m_cZeroOmit, c.zero) << c.format;
    EXPECT_EQ(file.m_cNotation, c.notation) << c.format;
    EXPECT_EQ(file.m_nXInt, 2) << c.format;
    EXPECT_EQ(file.m_nXDec, 4) << c.format;
    EXPECT_EQ(file.m_nYDec, 4) << c.format;
    auto drills = AllDrills(job);
    ASSERT_EQ(drills.size(), 1u) << c.format;
    EXPECT_NEAR(drills[0]->m_seqVertex.Point(2).x, c.x, 1e-9) << c.format;
    EXPECT_NEAR(drills[0]->m_seqVertex.Point(2).y, c.x, 1e-9) << c.format;
    const bool defaulted = std::string(c.format).find("LA") == std::string::npos &&
                           std::string(c.format).find("TA") == std::string::npos;
    EXPECT_EQ(log.Has("detected!", CLogger::WARNING), defaulted) << c.format;
  }
}

TEST(GerberDialectTest, CoordinatesBeforeAnyDCodeAreAMove) {
  for (const char* first : {"X10000Y10000*\n", "G01X10000Y10000*\n"}) {
    DialectReader r;
    ASSERT_EQ(r.Read(std::string(kHeader) + "%ADD10C,0*%\n" + first + "D10*\nX20000Y10000D01*\nM02*\n"), 1) << first;
    EXPECT_TRUE(r.log.Has("coordinates before any D code, read as a move (D02)", CLogger::WARNING)) << first;
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u) << first;
    ExpectPoints(drills[0]->m_seqVertex, {{1, 1}, {2, 1}}, first);
  }
}

struct TExpectedContour {
  int flash;
  int aperture;  // D code of the aperture record
  double minX, minY, maxX, maxY;
};

void ExpectFileContours(const std::string& file, const std::vector<TExpectedContour>& expected) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  CGerberFile reader(&app);
  TCamFileRequest request;
  request.strFileName = TestData(file);
  request.nFileKind = CAMFILE_GERBER;
  ASSERT_EQ(reader.Read(job, request), 1) << file;
  auto drills = AllDrills(job);
  ASSERT_EQ(drills.size(), expected.size()) << file;
  for (size_t k = 0; k < expected.size(); ++k) {
    const TExpectedContour& e = expected[k];
    EXPECT_EQ(drills[k]->m_bFlash, e.flash) << file << " contour " << k;
    ASSERT_NE(drills[k]->m_pAperture, nullptr) << file << " contour " << k;
    EXPECT_EQ(drills[k]->m_pAperture->nDCode, e.aperture) << file << " contour " << k;
    TBoundRect box;
    DVDrill::CalcOutsideRect(box, drills[k]->m_seqVertex);
    EXPECT_NEAR(box.fMinX, e.minX, 1e-6) << file << " contour " << k;
    EXPECT_NEAR(box.fMinY, e.minY, 1e-6) << file << " contour " << k;
    EXPECT_NEAR(box.fMaxX, e.maxX, 1e-6) << file << " contour " << k;
    EXPECT_NEAR(box.fMaxY, e.maxY, 1e-6) << file << " contour " << k;
  }
}

TEST(GerberDialectTest, OldEagleFileWithoutZeroLetterIsToScale) {
  // 2 x 1 inch board outline, two round pads and a square one, a track between them.
  ExpectFileContours("gerber/eagle_old_format.gbr", {
                                                         {0, 10, 0, 0, 50.8, 25.4},
                                                         {1, 11, 12.7 - 0.762, 12.7 - 0.762, 12.7 + 0.762, 12.7 + 0.762},
                                                         {1, 11, 38.1 - 0.762, 12.7 - 0.762, 38.1 + 0.762, 12.7 + 0.762},
                                                         {1, 12, 25.4 - 0.762, 12.7 - 0.762, 25.4 + 0.762, 12.7 + 0.762},
                                                         {0, 10, 12.7, 12.7, 38.1, 12.7},
                                                     });
}

TEST(GerberDialectTest, FileOfBareFlashesAndLateApertureSelections) {
  ExpectFileContours("gerber/pcb_bare_operation_style.gbr", {
                                                                {1, 11, 25.4 - 0.762, 12.7 - 0.762, 25.4 + 0.762, 12.7 + 0.762},
                                                                {1, 11, 50.8 - 0.762, 12.7 - 0.762, 50.8 + 0.762, 12.7 + 0.762},
                                                                {1, 12, 38.1 - 0.635, 38.1 - 0.635, 38.1 + 0.635, 38.1 + 0.635},
                                                                {0, 10, 25.4, 12.7, 50.8, 38.1},
                                                            });
}

double OutlineArea(const std::vector<Handle(DVDrill)>& drills) {
  double area = 0;
  for (const auto& d : drills) area += std::fabs(ContourArea(d->m_seqVertex));
  return area;
}

TEST(GerberDialectTest, ArcTracksAreOutlinedAlongTheirArcs) {
  // A full circle of radius 1 as one G02, drawn with a 0.2 round aperture: a ring.
  {
    DialectReader r;
    ASSERT_EQ(r.Read(std::string(kHeader) + "%ADD10C,0.2*%\nD10*\nG75*\nX10000Y0D02*\nG02X10000Y0I-10000J0D01*\nM02*\n",
                     1),
              1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 2u);  // outer and inner boundary of the ring
    double inner = 1e9, outer = 0;
    for (const auto& d : drills) {
      for (const DVPolyVertex& v : d->m_seqVertex) {
        const double radius = std::hypot(v.pt.x, v.pt.y);
        inner = std::min(inner, radius);
        outer = std::max(outer, radius);
        EXPECT_TRUE(std::fabs(radius - 0.9) < 1e-3 || std::fabs(radius - 1.1) < 1e-3) << radius;
      }
    }
    EXPECT_NEAR(inner, 0.9, 1e-3);
    EXPECT_NEAR(outer, 1.1, 1e-3);
    const double ring = kPi * (1.1 * 1.1 - 0.9 * 0.9);
    const double a0 = std::fabs(ContourArea(drills[0]->m_seqVertex));
    const double a1 = std::fabs(ContourArea(drills[1]->m_seqVertex));
    EXPECT_NEAR(std::max(a0, a1) - std::min(a0, a1), ring, 2e-3);
  }
  // A quarter arc of radius 1 with a 0.2 aperture: a quarter ring with round ends,
  // not the straight stroke along its chord.
  {
    DialectReader r;
    ASSERT_EQ(r.Read(std::string(kHeader) + "%ADD10C,0.2*%\nD10*\nG75*\nX10000Y0D02*\nG03X0Y10000I-10000J0D01*\nM02*\n",
                     1),
              1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u);
    const double expected = kPi / 4 * (1.1 * 1.1 - 0.9 * 0.9) + kPi * 0.1 * 0.1;
    EXPECT_NEAR(OutlineArea(drills), expected, 1e-3);
    // The centre line kept with the contour is still one arc.
    ASSERT_EQ(drills[0]->m_seqCenterLine.Length(), 2);
    EXPECT_EQ(drills[0]->m_seqCenterLine.Arc(2).nSense, SENSE_CCW);
    // The outer flank passes the arc's middle at radius 1.1.
    bool reachesMiddle = false;
    for (const DVPolyVertex& v : drills[0]->m_seqVertex) {
      if (std::fabs(std::atan2(v.pt.y, v.pt.x) - kPi / 4) < 0.05 && std::hypot(v.pt.x, v.pt.y) > 1.099) {
        reachesMiddle = true;
      }
    }
    EXPECT_TRUE(reachesMiddle);
  }
  // A track of a line, an arc and a line keeps its whole centre line as drawn (points,
  // senses, centre) beside an outline that follows the arc through chords.
  {
    DialectReader r;
    ASSERT_EQ(r.Read(std::string(kHeader) +
                         "%ADD10C,0.2*%\nD10*\nG75*\nX0Y0D02*\nX10000Y0D01*\n"
                         "G03X0Y10000I-10000J0D01*\nG01X-10000Y10000D01*\nM02*\n",
                     1),
              1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u);
    const DVVertexList& line = drills[0]->m_seqCenterLine;
    ExpectPoints(line, {{0, 0}, {1, 0}, {0, 1}, {-1, 1}}, "centre line");
    const int senses[] = {SENSE_LINE, SENSE_LINE, SENSE_CCW, SENSE_LINE};
    for (int k = 1; k <= line.Length(); ++k) EXPECT_EQ(line.Arc(k).nSense, senses[k - 1]) << k;
    EXPECT_NEAR(line.Arc(3).fCx, 0.0, 1e-9);
    EXPECT_NEAR(line.Arc(3).fCy, 0.0, 1e-9);
    EXPECT_EQ(drills[0]->m_bOutlineBuilt, 1);
    EXPECT_GT(drills[0]->m_seqVertex.Length(), 20);  // the chords of both flanks
    for (const DVPolyVertex& v : drills[0]->m_seqVertex) {
      for (const DVPolyVertex& c : line) EXPECT_NE(&v, &c);  // no vertex shared
    }
  }
  // In centre-line mode the arc stays one arc vertex.
  {
    DialectReader r;
    ASSERT_EQ(r.Read(std::string(kHeader) + "%ADD10C,0.2*%\nD10*\nG75*\nX10000Y0D02*\nG03X0Y10000I-10000J0D01*\nM02*\n"),
              1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u);
    ASSERT_EQ(drills[0]->m_seqVertex.Length(), 2);
    EXPECT_EQ(drills[0]->m_seqVertex.Arc(2).nSense, SENSE_CCW);
  }
}

TEST(GerberDialectTest, ConstructsReadOverAreReportedOnceInOrderOfFirstUse) {
  DialectReader r;
  ASSERT_EQ(r.Read(std::string(kHeader) +
                   "%ADD10C,0.2*%\n"
                   "%SRX2Y3I10.0J10.0*%\n"       // line 4
                   "D10*\nG36*\nX0Y0D02*\nX10000Y0D01*\nX0Y10000D01*\nX0Y0D01*\nG37*\n"
                   "%KOC*%\n"                    // line 12
                   "%SRX1Y1I0J0*%\n%SRX4Y1I5J0*%\nG36*\nX0Y0D02*\nX10000Y0D01*\nG37*\n"
                   "%IR45*%\n"                   // line 19
                   "X20000Y0D03*\n%KOC*%\n%IPPOS*%\n%LPC*%\nX20000Y0D03*\n%LPD*%\nM02*\n"),
            1);
  // Step and repeat, regions and polarities are built; knockout and rotation are
  // reported, each once.
  const std::vector<std::pair<std::string, int>> expected = {{"KO", 12}, {"IR", 19}};
  ASSERT_EQ(r.constructs.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(r.constructs[k].strCode, expected[k].first) << k;
    EXPECT_EQ(r.constructs[k].nFirstLine, expected[k].second) << k;
    EXPECT_FALSE(r.constructs[k].strMeaning.empty()) << k;
  }
  // One warning per construct, naming it and its first line.
  int warnings = 0;
  for (const auto& [text, level] : r.log.lines) {
    if (level == CLogger::WARNING && text.find("is not supported (") != std::string::npos) ++warnings;
  }
  EXPECT_EQ(warnings, 2);
  EXPECT_TRUE(r.log.Has("Line 12: KO is not supported", CLogger::WARNING));
  EXPECT_TRUE(r.log.Has("Line 19: IR is not supported", CLogger::WARNING));
}

TEST(GerberDialectTest, EachReadOverConstructAndItsHarmlessForms) {
  struct Case {
    const char* body;
    const char* code;  // null: nothing to report
  } cases[] = {
      {"%SRX2Y1I5J0*%\n", nullptr}, {"%SRX1Y1I0J0*%\n", nullptr}, {"%SR*%\n", nullptr},
      {"%RO45*%\n", "RO"},        {"%RO0*%\n", nullptr},
      {"%KOC*%\n", "KO"},          {"%KO*%\n", nullptr},         {"%IR45*%\n", "IR"},
      {"%IR0*%\n", nullptr},       {"%IR90*%\n", nullptr},      {"%IR-90*%\n", "IR"},
      {"%IR450*%\n", nullptr},     {"%ASAYBX*%\n", "AS"},        {"%ASAXBY*%\n", nullptr},
      {"%IFother.gbr*%\n", "IF"},  {"%IPPOS*%\n", nullptr},
      {"%LPC*%\n", nullptr},       {"%LPD*%\n", nullptr},        {"G36*\nG37*\n", nullptr},
      {"G74*\nD10*\nX0Y0D02*\nG02X10000Y10000I10000J0D01*\n", nullptr},
      {"G74*\nD10*\nX0Y0D02*\nX10000Y10000D01*\n", nullptr},  // no arc drawn in that mode
      {"G74*\nG75*\nD10*\nX0Y0D02*\nG02X10000Y10000I10000J0D01*\n", nullptr},
  };
  for (const Case& c : cases) {
    DialectReader r;
    ASSERT_EQ(r.Read(std::string(kHeader) + "%ADD10C,0.2*%\n" + c.body + "M02*\n"), 1) << c.body;
    if (c.code) {
      ASSERT_EQ(r.constructs.size(), 1u) << c.body;
      EXPECT_EQ(r.constructs[0].strCode, c.code) << c.body;
    } else {
      EXPECT_TRUE(r.constructs.empty()) << c.body;
    }
  }
}

// Step-and-repeat copies are bounded by the vertices they copy as well as by the
// contours: one long outline repeated 10000 times is read once, with an error.
TEST(GerberDialectTest, StepAndRepeatOfTooManyVerticesIsReadOnce) {
  std::string text = std::string(kHeader) + "%ADD10C,0.2*%\nD10*\n%SRX100Y100I1J1*%\nX0Y0D02*\n";
  for (int k = 1; k <= 6000; ++k) text += "X" + std::to_string(k * 10) + "Y" + std::to_string((k % 2) * 10) + "D01*\n";
  text += "%SR*%\nM02*\n";
  DialectReader r;
  ASSERT_EQ(r.Read(text), 1);
  ASSERT_EQ(r.Drills().size(), 1u);
  EXPECT_EQ(r.Drills()[0]->m_seqVertex.Length(), 6001);
  EXPECT_TRUE(r.log.Has("step and repeat of 1 contours 100 x 100 times is too large; read once.", CLogger::ERROR));
  // Read over as a construct, so the operator hears of it, once for the file.
  ASSERT_EQ(r.constructs.size(), 1u);
  EXPECT_EQ(r.constructs[0].strCode, "SR");
  EXPECT_EQ(r.constructs[0].nFirstLine, 6007);
  EXPECT_EQ(r.constructs[0].strMeaning, "step and repeat: too many copies, the block is read once");
}

TEST(GerberDialectTest, ConstructsAreAlsoReportedWhenTheReadFails) {
  DialectReader r;
  EXPECT_EQ(r.Read(std::string(kHeader) + "%KOC*%\n%ADD3C,0.1*%\nM02*\n"), 0);
  ASSERT_EQ(r.constructs.size(), 1u);
  EXPECT_EQ(r.constructs[0].strCode, "KO");
}

// ---------------------------------------------------------------------------------
// Aperture merging: the reader's result against a plain search of every earlier
// aperture in number order.

struct TDef {
  int number;
  char kind;
  std::vector<double> modifiers;
};

std::string DefText(const TDef& d) {
  char buf[64];
  std::string text = "%ADD" + std::to_string(d.number) + d.kind + ",";
  for (size_t k = 0; k < d.modifiers.size(); ++k) {
    std::snprintf(buf, sizeof buf, "%s%.9f", k ? "X" : "", d.modifiers[k]);
    text += buf;
  }
  return text + "*%\n";
}

// What merging must give: bound apertures by number and the file-to-image mapping.
void PlainMerge(const std::vector<TDef>& defs, std::map<int, TDef>& bound, std::map<int, int>& mapping) {
  for (const TDef& d : defs) {
    bool merged = false;
    for (const auto& [number, existing] : bound) {
      if (existing.kind != d.kind || existing.modifiers.size() != d.modifiers.size()) continue;
      bool same = true;
      for (size_t k = 0; k < d.modifiers.size(); ++k) same = same && std::fabs(existing.modifiers[k] - d.modifiers[k]) <= 1e-6;
      if (!same) continue;
      if (number != d.number) mapping[d.number] = number;
      merged = true;
      break;
    }
    if (merged) continue;
    int number = d.number;
    if (bound.count(number)) {
      for (int n = 10; n <= 999; ++n) {
        if (!bound.count(n)) {
          mapping[d.number] = n;
          number = n;
          break;
        }
      }
    }
    bound[number] = d;
  }
}

TEST(GerberDialectTest, MergingFindsTheFirstEqualApertureAmongMany) {
  std::mt19937 rng(42);
  // Values close to each other (within and just beyond the tolerance), and next to
  // the borders of the lookup's cells, so near-equal apertures fall into neighbouring
  // cells.
  const double cell = 1.0 / 1024 * 1.0123;
  std::vector<double> values;
  for (double base : {0.1, 0.25, 0.5, 17 * cell, 250 * cell, 1.0}) {
    for (double d : {0.0, 4e-7, -4e-7, 9e-7, 1.5e-6, -3e-6}) values.push_back(base + d);
  }
  std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
  std::uniform_int_distribution<int> number(10, 60);
  const char kinds[] = {'C', 'R', 'O'};
  std::vector<TDef> defs;
  for (int k = 0; k < 400; ++k) {
    TDef d{number(rng), kinds[k % 3], {}};
    const int count = d.kind == 'C' ? 1 + k % 2 : 2;
    for (int m = 0; m < count; ++m) {
      // As the file will hold it.
      char printed[32];
      std::snprintf(printed, sizeof printed, "%.9f", values[pick(rng)]);
      d.modifiers.push_back(std::strtod(printed, nullptr));
    }
    defs.push_back(d);
  }
  std::string text = kHeader;
  for (const TDef& d : defs) text += DefText(d);
  text += "M02*\n";

  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  CGerberFile file(&app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER);
  request.bMergeApertures = 1;
  ASSERT_EQ(file.Read(job, request), 1);

  std::map<int, TDef> bound;
  std::map<int, int> mapping;
  PlainMerge(defs, bound, mapping);
  EXPECT_EQ(file.m_mapDCode, mapping);
  const auto& apertures = job.GetCurrentImage()->m_mapApertures;
  ASSERT_EQ(apertures.size(), bound.size());
  for (const auto& [n, d] : bound) {
    ASSERT_TRUE(apertures.count(n)) << n;
    ASSERT_EQ(apertures.at(n)->seqModifiers.Length(), static_cast<int>(d.modifiers.size())) << n;
    for (size_t k = 0; k < d.modifiers.size(); ++k) {
      EXPECT_NEAR(apertures.at(n)->Modifier(static_cast<int>(k) + 1), d.modifiers[k], 1e-12) << n;
    }
  }
}

TEST(GerberDialectTest, MergingTellsMacrosApartByName) {
  DialectReader r;
  ASSERT_EQ(r.Read(std::string(kHeader) +
                       "%AMPA*1,1,$1,0,0*%\n%AMPB*1,1,$1,0,0*%\n"
                       "%ADD10PA,0.5*%\n%ADD11PB,0.5*%\n%ADD12PA,0.5000004*%\n%ADD13PA,0.5X0.1*%\nM02*\n",
                   0, 1),
            1);
  // D12 is D10 within the tolerance; D11 names another macro, D13 has more modifiers.
  const auto& apertures = r.job.GetCurrentImage()->m_mapApertures;
  EXPECT_EQ(apertures.size(), 3u);
  EXPECT_TRUE(apertures.count(10) && apertures.count(11) && apertures.count(13));
}

}  // namespace
