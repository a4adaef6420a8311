// Objects of clear polarity read from Gerber files: each takes its area from the dark
// objects drawn before it.
#include "app/camfiles/clear_polarity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cam/aperture_para.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

constexpr double kAreaTolerance = 2e-3;  // arcs cut are followed through chords

struct PolarityReader {
  CTestPrjSpec app;
  DVJobData job;
  LogCapture log;
  std::vector<TCamFileConstruct> constructs;
  int Read(const std::string& body, int outline = 0) {
    std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.2*%\n%ADD11C,2*%\n%ADD12R,1X1*%\n%ADD13C,1*%\n" + body + "M02*\n";
    CGerberFile file(&app);
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "board.gbr");
    request.bPathOutline = outline;
    request.pConstructs = &constructs;
    return file.Read(job, request);
  }
  std::vector<Handle(DVDrill)> Drills() const { return AllDrills(job); }
  // Dark area: outlines (clockwise) less holes (counter-clockwise).
  double Area() const {
    double area = 0;
    for (const Handle(DVDrill)& d : Drills()) area -= SignedLoopArea(d->m_seqVertex);
    return area;
  }
};

// A 10 x 10 square region at the origin, drawn clockwise.
const char* kPour = "G36*\nX0Y0D02*\nG01X0Y100000D01*\nX100000Y100000D01*\nX100000Y0D01*\nX0Y0D01*\nG37*\n";

TEST(ClearPolarityTest, ClearObjectsCutTheDarkDrawnBeforeThem) {
  struct Case {
    const char* what;
    std::string body;
    int outline;
    size_t contours;
    double area;
  } cases[] = {
      {"clear flash in a pour: the pour and a hole", std::string(kPour) + "%LPC*%\nD11*\nX50000Y50000D03*\n%LPD*%\n", 0, 2,
       100 - kPi},
      {"dark pad after the clear one stays whole in the hole",
       std::string(kPour) + "%LPC*%\nD11*\nX50000Y50000D03*\n%LPD*%\nD12*\nX50000Y50000D03*\n", 0, 3, 100 - kPi + 1},
      {"clear track across a pour, read without outlines, still clears its width",
       std::string(kPour) + "%LPC*%\nD13*\nX-10000Y50000D02*\nX110000Y50000D01*\n%LPD*%\n", 0, 2, 90},
      {"clear square at a corner", std::string(kPour) + "%LPC*%\nD12*\nX0Y0D03*\n%LPD*%\n", 1, 1, 99.75},
      {"clear flash beside the pour changes nothing", std::string(kPour) + "%LPC*%\nD11*\nX200000Y50000D03*\n", 0, 1,
       100},
      {"clear flash over the whole pour leaves nothing",
       "%ADD20R,20X20*%\n" + std::string(kPour) + "%LPC*%\nD20*\nX50000Y50000D03*\n", 0, 0, 0},
      {"dark flashes with the clear one between: only the first is cut",
       "D11*\nX0Y0D03*\n%LPC*%\nD12*\nX10000Y0D03*\n%LPD*%\nD11*\nX20000Y0D03*\n", 1, 2,
       2 * kPi - (std::sqrt(3.0) / 2 - 0.5) - (kPi / 3 - std::sqrt(3.0) / 2) / 2},
  };
  for (const Case& c : cases) {
    PolarityReader r;
    ASSERT_EQ(r.Read(c.body, c.outline), 1) << c.what;
    const auto drills = r.Drills();
    EXPECT_EQ(drills.size(), c.contours) << c.what;
    for (const Handle(DVDrill)& d : drills) {
      EXPECT_EQ(d->m_nPolarity, 0) << c.what;
      EXPECT_GE(d->m_seqVertex.Length(), 2) << c.what;
      EXPECT_TRUE(IsSamePoint(d->m_seqVertex.First().pt, d->m_seqVertex.Last().pt)) << c.what;
    }
    EXPECT_NEAR(r.Area(), c.area, kAreaTolerance) << c.what;
    // Clear polarity is read, not read over.
    EXPECT_TRUE(r.constructs.empty()) << c.what;
    for (const auto& [text, level] : r.log.lines) EXPECT_LT(level, CLogger::ERROR) << c.what << ": " << text;
    // A read left with nothing says so.
    EXPECT_EQ(r.log.Has("has no contour left to cut", CLogger::WARNING), c.contours == 0) << c.what;
  }
}

TEST(ClearPolarityTest, AClearObjectThatCannotBeTakenIsReported) {
  // Beyond any board (1e13 mm): the read goes on, says so, and the pour stays whole.
  PolarityReader r;
  ASSERT_EQ(r.Read(std::string(kPour) + "%LPC*%\nD11*\nX99999999999999999Y0D03*\n%LPD*%\n"), 1);
  EXPECT_TRUE(r.log.Has("1 objects of clear polarity lie beyond any board", CLogger::ERROR));
  EXPECT_EQ(r.Drills().size(), 1u);
  EXPECT_NEAR(r.Area(), 100, 1e-9);
}

TEST(ClearPolarityTest, PiecesOfACutPourAreOutlinesAndHoles) {
  PolarityReader r;
  ASSERT_EQ(r.Read(std::string(kPour) + "%LPC*%\nD12*\nX30000Y30000D03*\nX70000Y70000D03*\n%LPD*%\n"), 1);
  const auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 3u);
  // The pour first, clockwise; its two holes counter-clockwise, each 1 x 1.
  EXPECT_NEAR(SignedLoopArea(drills[0]->m_seqVertex), -100, 1e-9);
  for (size_t k = 1; k < 3; ++k) {
    EXPECT_NEAR(SignedLoopArea(drills[k]->m_seqVertex), 1, 1e-9) << k;
    const DVVertexList& hole = drills[k]->m_seqVertex;
    EXPECT_TRUE(IsSamePoint(hole.First().pt, hole.Last().pt)) << k;
  }
  // Plain contours now: drawn without aperture, nothing left to build.
  for (const Handle(DVDrill)& d : drills) {
    EXPECT_EQ(d->m_nDCode, 0);
    EXPECT_EQ(d->m_bFlash, 0);
    EXPECT_EQ(d->m_pLayer, r.job.GetCurrentImage()->GetCurrentLayer().get());
  }
}

TEST(ClearPolarityTest, CentreLinesReadWithoutOutlineKeepTheirPiecesOutsideClearAreas) {
  PolarityReader r;
  // A track along y = 0, then a clear pad of diameter 2 on its middle and one beyond it.
  ASSERT_EQ(r.Read("D10*\nX0Y0D02*\nX100000Y0D01*\n%LPC*%\nD11*\nX50000Y0D03*\nX200000Y0D03*\n%LPD*%\n"), 1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 2u);
  std::vector<std::pair<double, double>> spans;
  for (const Handle(DVDrill)& d : drills) {
    ASSERT_EQ(d->m_seqVertex.Length(), 2);
    const double a = d->m_seqVertex.Point(1).x, b = d->m_seqVertex.Point(2).x;
    spans.emplace_back(std::min(a, b), std::max(a, b));
    EXPECT_NEAR(d->m_seqVertex.Point(1).y, 0, 1e-9);
  }
  std::sort(spans.begin(), spans.end());
  // The pad's circle is followed through chords within 1e-4.
  EXPECT_NEAR(spans[0].first, 0, 1e-9);
  EXPECT_NEAR(spans[0].second, 4, 2e-4);
  EXPECT_NEAR(spans[1].first, 6, 2e-4);
  EXPECT_NEAR(spans[1].second, 10, 1e-9);
}

TEST(ClearPolarityTest, PolarityBeforeALayerNameBelongsToTheNewLayer) {
  // BoardStation writes the polarity just before the name of the layer it is for.
  PolarityReader r;
  ASSERT_EQ(r.Read("%LNCOPPER*%\n" + std::string(kPour) + "%LPC*%%LNCLEARANCE*%\nD11*\nX50000Y50000D03*\n" +
                   "%LPD*%%LNPADS*%\nD12*\nX50000Y50000D03*\n"),
            1);
  auto layer = [&r](const char* name) -> const DVLayer& {
    for (const Handle(DVLayer)& l : r.job.GetCurrentImage()->m_seqLayers) {
      if (l->m_strName == name) return *l;
    }
    throw std::runtime_error(name);
  };
  EXPECT_EQ(layer("COPPER").m_nPolarity, 0);
  EXPECT_EQ(layer("CLEARANCE").m_nPolarity, 1);
  EXPECT_EQ(layer("PADS").m_nPolarity, 0);
  // The pour keeps its copper with the clearance cut from it; the clearance itself is
  // no contour; the pad drawn after it stays.
  EXPECT_EQ(layer("COPPER").m_seqDrill.Length(), 2);
  EXPECT_EQ(layer("CLEARANCE").m_seqDrill.Length(), 0);
  EXPECT_EQ(layer("PADS").m_seqDrill.Length(), 1);
  EXPECT_NEAR(r.Area(), 100 - kPi + 1, kAreaTolerance);
}

TEST(ClearPolarityTest, PolarityGoesOnIntoALayerNamedLater) {
  // A layer name on its own takes the polarity in force, as the image's state.
  PolarityReader r;
  ASSERT_EQ(r.Read(std::string(kPour) + "%LPC*%\nD11*\nX30000Y50000D03*\n%LNNEXT*%\nX70000Y50000D03*\n"), 1);
  const auto& layers = r.job.GetCurrentImage()->m_seqLayers;
  ASSERT_EQ(layers.Length(), 2);
  EXPECT_EQ(layers.Value(1)->m_nPolarity, 1);
  EXPECT_EQ(layers.Value(2)->m_strName, "NEXT");
  EXPECT_EQ(layers.Value(2)->m_nPolarity, 1);
  EXPECT_NEAR(r.Area(), 100 - 2 * kPi, kAreaTolerance);
}

TEST(ClearPolarityTest, ATrackDrawnOnAcrossAPolarityChangeIsTwoObjects) {
  // The draw after LPC starts a clear object of its own at the current point.
  PolarityReader r;
  ASSERT_EQ(r.Read(std::string(kPour) + "D13*\nX-40000Y50000D02*\nX-20000Y50000D01*\n%LPC*%\nX110000Y50000D01*\n", 1),
            1);
  // The dark stub beside the pour (2 x 1, its far end round, its near end cut back
  // by the clear track's round start), the pour in two halves.
  EXPECT_NEAR(r.Area(), 90 + 2, kAreaTolerance);
  EXPECT_EQ(r.Drills().size(), 3u);
}

}  // namespace
