#include "app/camfiles/layered_drill.h"

#include <gtest/gtest.h>

#include "app/camfiles/aperture.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

struct Drill {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  int Read(std::string text) {
    TLayeredDrillReader reader(&app);
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_LAYERDRILL);
    return ReadLayeredDrillFile(reader, job, request);
  }
};

TEST(LayeredDrillTest, MetricTrailingZerosHole) {
  Drill d;
  ASSERT_EQ(d.Read("METRIC,TZ\nT1C0.5\nT1\nX1000Y2000\nM30\n"), 1);
  auto drills = AllDrills(d.job);
  ASSERT_EQ(drills.size(), 1u);
  const DVVertexList& v = drills[0]->m_seqVertex;
  ASSERT_EQ(v.Length(), 2);
  EXPECT_NEAR(v.Point(1).x, 0.75, 1e-12);
  EXPECT_NEAR(v.Arc(2).fCx, 1.0, 1e-12);
  EXPECT_NEAR(v.Arc(2).fCy, 2.0, 1e-12);
  EXPECT_EQ(v.Arc(2).nSense, SENSE_CW);
  Handle(DVLayer) layer = d.job.GetCurrentImage()->GetCurrentLayer();
  EXPECT_EQ(layer->m_strName, "Layer1");
  EXPECT_EQ(layer->m_nLayerType, 1);
  auto& apertures = d.job.GetCurrentImage()->m_mapApertures;
  ASSERT_TRUE(apertures.count(11));
  EXPECT_EQ(apertures.at(11)->nType, ATYPE_CIRCLE);
  EXPECT_NEAR(apertures.at(11)->Modifier(1), 0.5, 1e-12);
  EXPECT_EQ(d.app.m_selected, std::vector<std::string>{"Layer1"});
}

TEST(LayeredDrillTest, UnitCodesSwitchTheUnit) {
  struct Case {
    const char* text;
    std::vector<TPoint2d> centres;
    double diameter;
  } cases[] = {
      // Inch by M72 alone: the inch digits 2.4, X010000 is 1 inch.
      {"M48\nM72\nT1C0.04\n%\nT1\nX010000Y020000\nM30\n", {{25.4, 50.8}}, 1.016},
      // A METRIC header's digits stay when M72 switches the unit in the body.
      {"METRIC,TZ\nT1C0.5\n%\nM72\nT1\nX10000Y20000\nM30\n", {{254, 508}}, 0.5},
      // Back to metric with M71: the metric digits 3.3; the tool keeps its size.
      {"M72\nT1C0.04\nT1\nX010000Y020000\nM71\nX001000Y002000\nM30\n", {{25.4, 50.8}, {1, 2}}, 1.016},
  };
  for (const Case& c : cases) {
    Drill d;
    ASSERT_EQ(d.Read(c.text), 1) << c.text;
    auto drills = AllDrills(d.job);
    ASSERT_EQ(drills.size(), c.centres.size()) << c.text;
    for (size_t k = 0; k < drills.size(); ++k) {
      const DVVertexList& v = drills[k]->m_seqVertex;
      ASSERT_EQ(v.Length(), 2) << c.text;
      EXPECT_NEAR(v.Arc(2).fCx, c.centres[k].x, 1e-9) << c.text << " hole " << k;
      EXPECT_NEAR(v.Arc(2).fCy, c.centres[k].y, 1e-9) << c.text << " hole " << k;
      EXPECT_NEAR((v.Arc(2).fCx - v.Point(1).x) * 2, c.diameter, 1e-9) << c.text << " hole " << k;
    }
  }
}

TEST(LayeredDrillTest, FormatOverrideIgnoresUnitCodes) {
  Drill d;
  std::string text = "M72\nT1C0.5\nT1\nX001000Y002000\nM30\n";
  TLayeredDrillReader reader(&d.app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_LAYERDRILL);
  request.bFormatOverride = 1;
  request.bMetric = 1;
  request.cZeroMode = 'L';
  request.nIntDigits = 3;
  request.nDecDigits = 3;
  ASSERT_EQ(ReadLayeredDrillFile(reader, d.job, request), 1);
  auto drills = AllDrills(d.job);
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_NEAR(drills[0]->m_seqVertex.Arc(2).fCx, 1.0, 1e-9);
}

TEST(LayeredDrillTest, RepeatCodesMakeTheirHoles) {
  Drill d;
  std::vector<TCamFileConstruct> constructs;
  std::string text = "METRIC,TZ\nT1C0.5\nT1\nX1000Y1000\nR3X1000\nR2Y500\nM30\n";
  TLayeredDrillReader reader(&d.app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_LAYERDRILL);
  request.pConstructs = &constructs;
  ASSERT_EQ(ReadLayeredDrillFile(reader, d.job, request), 1);
  EXPECT_TRUE(constructs.empty());
  auto drills = AllDrills(d.job);
  const TPoint2d centres[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 1.5}, {4, 2}};
  ASSERT_EQ(drills.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(drills[k]->m_seqVertex.Arc(2).fCx, centres[k].x, 1e-9) << k;
    EXPECT_NEAR(drills[k]->m_seqVertex.Arc(2).fCy, centres[k].y, 1e-9) << k;
  }
}

// A repeat count beyond 10000 makes 10000 holes and says so.
TEST(LayeredDrillTest, ARepeatCountBeyondTheBoundMakesTheBoundAndWarns) {
  Drill d;
  ASSERT_EQ(d.Read("METRIC,TZ\nT1C0.5\nT1\nX1000Y1000\nR2147483647X1\nM30\n"), 1);
  EXPECT_EQ(AllDrills(d.job).size(), 10001u);
  EXPECT_TRUE(d.log.Has("Line 5: repeat of 2147483647 holes is more than 10000; 10000 are made.", CLogger::WARNING));
}

TEST(LayeredDrillTest, InchLeadingZerosHole) {
  Drill d;
  ASSERT_EQ(d.Read("INCH,LZ\nT2C0.01\nT2\nX015Y0250\n"), 1);
  auto drills = AllDrills(d.job);
  ASSERT_EQ(drills.size(), 1u);
  const auto& centre = drills[0]->m_seqVertex.Arc(2);
  EXPECT_NEAR(centre.fCx, 38.1, 1e-9);
  EXPECT_NEAR(centre.fCy, 63.5, 1e-9);
  EXPECT_NEAR(centre.fCx - drills[0]->m_seqVertex.Point(1).x, 0.127, 1e-9);
}

TEST(LayeredDrillTest, SlotsUndefinedLayersAndRepeatedSelections) {
  Drill d;
  ASSERT_EQ(d.Read("X1Y1\nMETRIC,TZ\nT1C0.5\nT1\nX1000Y1000G85X3000Y1000\nT1\nIN\nINCHES\nMX\n"), 1);
  EXPECT_TRUE(d.log.Has("Line 1: Layer 1 is not defined!", CLogger::WARNING));
  EXPECT_TRUE(d.log.Has("Line 7:Invalid I ...", CLogger::WARNING));
  EXPECT_TRUE(d.log.Has("Line 9:Invalid M ...", CLogger::WARNING));
  auto drills = AllDrills(d.job);
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0]->m_nDCode, 11);
  ASSERT_EQ(drills[0]->m_seqCenterLine.Length(), 2);
  EXPECT_NEAR(drills[0]->m_seqCenterLine.Point(2).x, 3.0, 1e-12);
  auto layers = d.job.GetCurrentImage()->m_seqLayers;
  ASSERT_EQ(layers.Length(), 2);
  EXPECT_EQ(layers.Value(2)->m_strName, "Layer1");
}

TEST(LayeredDrillTest, FormatOverrideIgnoresTheHeader) {
  Drill d;
  std::string text = "INCH,LZ\nT1C0.5\nT1\nX1000Y2000\n";
  TLayeredDrillReader reader(&d.app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_LAYERDRILL);
  request.bFormatOverride = 1;
  request.bMetric = 1;
  request.cZeroMode = 'T';
  request.nDecDigits = 3;
  ASSERT_EQ(ReadLayeredDrillFile(reader, d.job, request), 1);
  auto drills = AllDrills(d.job);
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_NEAR(drills[0]->m_seqVertex.Arc(2).fCx, 1.0, 1e-12);
}

// The centre and diameter of each hole, in order.
struct THole {
  double x, y, d;
};

void ExpectHoles(const DVJobData& job, const std::vector<THole>& holes, const std::string& what) {
  std::vector<Handle(DVDrill)> found;
  for (const auto& drill : AllDrills(job)) {
    if (drill->m_nDCode <= 3) found.push_back(drill);
  }
  ASSERT_EQ(found.size(), holes.size()) << what;
  for (size_t k = 0; k < holes.size(); ++k) {
    const DVVertexList& v = found[k]->m_seqVertex;
    ASSERT_EQ(v.Length(), 2) << what << " hole " << k;
    EXPECT_NEAR(v.Arc(2).fCx, holes[k].x, 1e-9) << what << " hole " << k;
    EXPECT_NEAR(v.Arc(2).fCy, holes[k].y, 1e-9) << what << " hole " << k;
    EXPECT_NEAR((v.Arc(2).fCx - v.Point(1).x) * 2, holes[k].d, 1e-9) << what << " hole " << k;
  }
}

TEST(LayeredDrillTest, FormatsOfCadTools) {
  struct Case {
    const char* tool;
    const char* text;
    std::vector<THole> holes;
  } cases[] = {
      // Altium: the digit counts in a comment; five decimals with trailing zeros kept.
      {"Altium", "M48\n;Layer_Color=9474304\n;FILE_FORMAT=2:5\nINCH,TZ\n;TYPE=PLATED\nT1F00S00C0.03000\n%\nT01\n"
                 "X100000Y50000\nM30\n",
       {{25.4, 12.7, 0.762}}},
      // No header at all: inch-sized tools; no leading zero, so decimals from the right.
      {"no header", "%\nT01C0.0236\nT02C0.0400\n%\nT01\nX3150Y5200\nT02\nX12000Y4000\nM30\n",
       {{8.001, 13.208, 0.59944}, {30.48, 10.16, 1.016}}},
      // No zero header, leading zeros written: they count from the left.
      {"leading zeros", "M48\nM72\nT1C0.04\n%\nT1\nX015Y0025\nM30\n", {{38.1, 6.35, 1.016}}},
      // A digit template after the unit, not decimal-point mode.
      {"template", "M48\nMETRIC,000.000\nT1C0.8\n%\nT1\nX012500Y004000\nM30\n", {{12.5, 4.0, 0.8}}},
      // Allegro: no tool sizes but a tool table in mils; a tool beyond it keeps its hole.
      {"Allegro",
       ";LEADER: 12\n;HEADER:\n;CODE  : ASCII\n"
       ";Holesize 1. = 12.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 1\n"
       ";Holesize 2. = 40.000000 Tolerance = +0.000000/-0.000000 NON_PLATED MILS Quantity = 1\n"
       "%\nG90\nT01\nX10000Y10000\nT02\nX20000Y10000\nT03\nX30000Y10000\nM00\n",
       {{25.4, 25.4, 0.3048}, {50.8, 25.4, 1.016}, {76.2, 25.4, 0}}},
      // A tool defined without C takes its size from the table too.
      {"Allegro definitions",
       ";Holesize 1. = 0.300000 Tolerance = +0.000000/-0.000000 PLATED MM Quantity = 1\nM48\nMETRIC,TZ\nT1F00S00\n%\nT1\n"
       "X1000Y2000\nM30\n",
       {{1, 2, 0.3}}},
      // Zero set: the holes after G93 are relative to it.
      {"G93", "METRIC,TZ\nT1C0.5\n%\nG93X10000Y5000\nT1\nX1000Y1000\nM30\n", {{11, 6, 0.5}}},
      // A zero set at the origin written with all its zeros tells nothing of which zeros
      // the file keeps: the holes after it decide.
      {"G93 at the origin", "METRIC\nT1C0.5\n%\nG93X000000Y000000\nT1\nX10000Y5000\nX12500Y5000\nM30\n",
       {{10, 5, 0.5}, {12.5, 5, 0.5}}},
      // Allegro without its parameter file: no format, inch from the tool table, every
      // coordinate 8 digits with its zeros. Read as 2.6 the header's 0.1 inch pitch
      // would put each 40 mil hole inside the next; 3.5 is the format that fits.
      {"Allegro fixed width",
       ";LEADER: 12\n;HEADER:\n;CODE  : ASCII\n"
       ";Holesize 1. = 40.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 3\n"
       "%\nG90\nT01\nX00100000Y00050000\nX00110000Y00050000\nX00120000Y00050000\nM00\n",
       {{25.4, 12.7, 1.016}, {27.94, 12.7, 1.016}, {30.48, 12.7, 1.016}}},
  };
  for (const Case& c : cases) {
    Drill d;
    ASSERT_EQ(d.Read(c.text), 1) << c.tool;
    ExpectHoles(d.job, c.holes, c.tool);
  }
}

TEST(LayeredDrillTest, FixedWidthFormatTakenIsWarnedAndSlotsFollow) {
  Drill d;
  ASSERT_EQ(d.Read(";Holesize 1. = 40.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 2\n%\nT01\n"
                   "X00100000Y00050000\nX00110000Y00050000\nX00100000Y00100000G85X00150000Y00100000\nM30\n"),
            1);
  EXPECT_TRUE(d.log.Has("Drill coordinates are 8 digits wide with their zeros, which the format 2.4 (inch) does not "
                        "fit; read as 3.5",
                        CLogger::WARNING));
  for (const auto& drill : AllDrills(d.job)) {
    if (drill->m_nDCode <= 3) continue;
    const DVVertexList& slot = drill->m_seqCenterLine;
    ASSERT_EQ(slot.Length(), 2);
    EXPECT_NEAR(slot.Point(1).x, 25.4, 1e-9);
    EXPECT_NEAR(slot.Point(2).x, 38.1, 1e-9);
    EXPECT_NEAR(slot.Point(2).y, 25.4, 1e-9);
  }
  // A file of a width the format fits is read as it is, without a warning.
  Drill fits;
  ASSERT_EQ(fits.Read("METRIC\nT1C0.8\n%\nT1\nX012000Y005000\nX012250Y005000\nM30\n"), 1);
  ExpectHoles(fits.job, {{12, 5, 0.8}, {12.25, 5, 0.8}}, "fits");
  EXPECT_FALSE(fits.log.Has("digits wide"));
}

TEST(LayeredDrillTest, RoutesAreSlots) {
  // KiCad's oval holes: a route cut with the tool down, then a plain hole.
  Drill d;
  ASSERT_EQ(d.Read("M48\n; DRILL file {KiCad 7.0.0}\n; FORMAT={-:-/ absolute / metric / decimal}\nFMAT,2\nMETRIC\n"
                   "T1C1.000\n%\nG90\nG05\nT1\nG00X10.0Y5.0\nM15\nG01X12.0Y5.0\nM16\nG05\nX20.0Y5.0\n"
                   // Altium's routed slot with an arc, by its centre offsets.
                   "G00X0.0Y0.0\nM15\nG01X1.0Y0.0\nG03X3.0Y0.0I1.0J0.0\nM16\nM17\nT0\nM30\n"),
            1);
  auto drills = AllDrills(d.job);
  std::vector<Handle(DVDrill)> slots;
  for (const auto& drill : drills) {
    if (drill->m_nDCode > 3) slots.push_back(drill);
  }
  ExpectHoles(d.job, {{20, 5, 1}}, "KiCad");
  ASSERT_EQ(slots.size(), 2u);
  for (const auto& slot : slots) {
    EXPECT_EQ(slot->m_bFlash, 0);
    EXPECT_EQ(slot->m_nDCode, 11);
    ASSERT_NE(slot->m_pAperture, nullptr);
    EXPECT_NEAR(slot->m_pAperture->Modifier(1), 1.0, 1e-12);
  }
  const DVVertexList& first = slots[0]->m_seqCenterLine;
  ASSERT_EQ(first.Length(), 2);
  EXPECT_NEAR(first.Point(1).x, 10, 1e-12);
  EXPECT_NEAR(first.Point(2).x, 12, 1e-12);
  const DVVertexList& second = slots[1]->m_seqCenterLine;
  ASSERT_EQ(second.Length(), 3);
  EXPECT_EQ(second.Arc(3).nSense, SENSE_CCW);
  EXPECT_NEAR(second.Arc(3).fCx, 2, 1e-12);
  EXPECT_NEAR(second.Point(3).x, 3, 1e-12);
}

}  // namespace
