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

TEST(LayeredDrillTest, RepeatCodesAreReportedOnce) {
  Drill d;
  std::vector<TCamFileConstruct> constructs;
  std::string text = "METRIC,TZ\nT1C0.5\nT1\nX1000Y1000\nR3X1000\nR2Y500\nM30\n";
  TLayeredDrillReader reader(&d.app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_LAYERDRILL);
  request.pConstructs = &constructs;
  ASSERT_EQ(ReadLayeredDrillFile(reader, d.job, request), 1);
  ASSERT_EQ(constructs.size(), 1u);
  EXPECT_EQ(constructs[0].strCode, "R");
  EXPECT_EQ(constructs[0].nFirstLine, 5);
  EXPECT_TRUE(d.log.Has("Line 5: R is not supported", CLogger::WARNING));
  EXPECT_EQ(AllDrills(d.job).size(), 1u);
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

}  // namespace
