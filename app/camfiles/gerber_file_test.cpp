#include "app/camfiles/gerber_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/cam/one_cpu_scope.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

struct GerberTestReader {
  CTestPrjSpec app;
  DVJobData job;
  LogCapture log;
  int Read(std::string text, int kind = CAMFILE_GERBER) {
    CGerberFile file(&app);
    TCamFileRequest request = ArchiveRequest(text, kind, "test.gbr");
    return file.Read(job, request);
  }
  // Reads the header and returns the converted X of "X<digits>Y0D02*" via a flash.
  std::vector<Handle(DVDrill)> Drills() const { return AllDrills(job); }
};

// A zero-size aperture draw keeps its vertices as the outline.
std::string Draw(const std::string& header, const std::string& from, const std::string& to) {
  return header + "%ADD10C,0*%\nD10*\n" + from + "D02*\n" + to + "D01*\nM02*\n";
}

TEST(GerberCoordinateTest, FormatAndUnitTable) {
  struct Case {
    const char* header;
    const char* target;
    double x;
  } cases[] = {
      {"%FSLAX24Y24*%\n%MOIN*%\n", "X12345Y0", 31.3563},
      {"%FSLAX24Y24*%\n%MOMM*%\n", "X12345Y0", 1.2345},
      {"%FSTAX24Y24*%\n%MOIN*%\n", "X123Y0", 312.42},
      {"%FSTAX24Y24*%\n%MOIN*%\n", "X12Y0", 304.8},
      {"%FSTAX24Y24*%\n%MOMM*%\n", "X-123Y0", -12.3},
      {"%FSDAX24Y24*%\n%MOMM*%\n", "X7Y0", 7},
      {"", "X100Y0", 2540},                                 // no FS, no MO: inch, plain numbers
      {"%FSLAX24Y24*%\n%MOMM*%\n", "X1.5Y0", 1.5},          // a fraction is taken as it stands
      {"%FSLAX24Y24*%\n%MOMM*%\n", "X10000.0Y0", 1.0},      // integral with a point: formatted
      {"%FSLAX24Y24*%\n%MOMM*%\n%OFA1*%\n", "X10000Y0", 2.0},
      {"%FSLAX24Y24*%\n%OFA1*%\n%MOMM*%\n", "X10000Y0", 2.0},  // MO after OF: the same
      {"%FSLAX24Y24*%\n%MOMM*%\n%SFA2B1*%\n", "X10000Y0", 2.0},
      {"%FSLAX24Y24*%\n%MOMM*%\n%MIA1B1*%\n", "X10000Y0", -1.0},
      {"%FSLAX24Y24*%%MOMM*%\n", "X10000Y0", 1.0},  // two blocks on one line: both read
  };
  for (const auto& c : cases) {
    GerberTestReader r;
    ASSERT_EQ(r.Read(Draw(c.header, "X0Y0", c.target)), 1) << c.header << c.target;
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u) << c.header << c.target;
    ASSERT_EQ(drills[0]->m_seqVertex.Length(), 2);
    EXPECT_NEAR(drills[0]->m_seqVertex.Point(2).x, c.x, 1e-9) << c.header << c.target;
  }
}

// Every decimal count a format can give, the powers beyond any table included, scales a
// coordinate exactly as dividing by pow(10, n) does: the same double, to the bit.
TEST(GerberCoordinateTest, DecimalScalingMatchesPowerOfTenToTheBit) {
  struct Case {
    std::string format;  // the X and Y part of FS
    char zeros;
    std::string digits;
    int n;  // the value is digits / 10^n (n < 0: times 10^-n)
  };
  std::vector<Case> cases;
  for (int d = 0; d <= 9; ++d) cases.push_back({"X2" + std::to_string(d) + "Y2" + std::to_string(d), 'L', "123456789", d});
  cases.push_back({"X2ZY2Z", 'L', "987654321", 'Z' - '0'});                   // a letter reads as 42 places
  cases.push_back({"X16Y16", 'T', "1234567890123456789012345", 24});       // 25 digits, one integer digit
  cases.push_back({"X96Y96", 'T', "5", -8});                                  // fewer digits than integer places
  cases.push_back({"X76Y76", 'T', "31415926535", 4});
  for (const Case& c : cases) {
    GerberTestReader r;
    const std::string header = std::string("%FS") + c.zeros + "A" + c.format + "*%\n%MOMM*%\n";
    // The start is given with a point, so it is taken as it stands, apart from the tiny ends.
    ASSERT_EQ(r.Read(Draw(header, "X0Y1.5", "X" + c.digits + "Y0")), 1) << c.format << " " << c.digits;
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u) << c.format;
    ASSERT_EQ(drills[0]->m_seqVertex.Length(), 2) << c.format;
    const double v = std::strtod(c.digits.c_str(), nullptr);
    const double expected = c.n >= 0 ? v / std::pow(10.0, c.n) : v * std::pow(10.0, -c.n);
    EXPECT_EQ(drills[0]->m_seqVertex.Point(2).x, expected) << c.format << " " << c.digits;
  }
}

// A coordinate number is read up to the first character that cannot continue it (a
// D code's letter among them) and from 25 characters at most.
TEST(GerberCoordinateTest, NumberEndsAtItsLastCharacterOrAfter25) {
  struct Case {
    const char* text;
    double value;
    size_t end;
  } cases[] = {
      {"123D01*", 123, 3},
      {"-12.5D02*", -12.5, 5},
      {"+7d03*", 7, 2},
      {"1e5D01*", 1e5, 3},
      {"1eD01*", 1, 1},
      {"1.5e-2Y3D01*", 0.015, 6},
      {"D01*", 0, 0},
      {"", 0, 0},
      {"12345678901234567890123456789D01*", 1234567890123456789012345.0, 25},
      {"-0000000000000000000000001D01*", -0.0, 25},
  };
  for (const auto& c : cases) {
    size_t end = 99;
    const double v = CGerberFile::ParseNumberNoD(c.text, end);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

TEST(GerberCoordinateTest, MirrorNegatesYAndKeepsArcSense) {
  GerberTestReader r;
  ASSERT_EQ(r.Read("%FSLAX24Y24*%\n%MOMM*%\n%MIA1B1*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\nG02X20000Y0I10000J0D01*\nM02*\n"),
            1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  const auto& v = drills[0]->m_seqVertex.Value(2);
  EXPECT_NEAR(v.pt.x, -2.0, 1e-9);
  EXPECT_NEAR(v.arc.fCx, -1.0, 1e-9);
  EXPECT_EQ(v.arc.nSense, SENSE_CW);  // swapped twice
}

TEST(GerberParameterTest, FormatStatementAndMirrorState) {
  struct Case {
    const char* text;
    char zero, notation;
    int xInt, xDec, mirrorA, mirrorB;
    const char* warning;
  } cases[] = {
      {"%FSLAX25Y25*%\n", 'L', 'A', 2, 5, 0, 0, nullptr},
      {"%FSTIX36Y36*%\n", 'T', 'I', 3, 6, 0, 0, nullptr},
      {"%FSTZX24Y24*%\n", 'T', 'A', 2, 4, 0, 0, "no coordinate notation para detected!"},
      {"%FSQAX24Y24*%\n", 'L', 'A', 2, 4, 0, 0, "no zero omitting para detected!"},
      {"%FSLAN2G2X24Y24Q9*%\n", 'L', 'A', 2, 4, 0, 0, "invalid format statement:[9],just ignore it!"},
      {"%MIA1B0*%\n%MIA0B0*%\n", 'L', 'A', 0, 0, 1, 0, nullptr},
      {"%MIa0b1*%\n", 'L', 'A', 0, 0, 0, 1, nullptr},
  };
  for (const auto& c : cases) {
    LogCapture log;
    CTestPrjSpec app;
    DVJobData job;
    CGerberFile file(&app);
    std::string text = std::string(c.text) + "M02*\n";
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER);
    ASSERT_EQ(file.Read(job, request), 1) << c.text;
    EXPECT_EQ(file.m_cZeroOmit, c.zero) << c.text;
    EXPECT_EQ(file.m_cNotation, c.notation) << c.text;
    EXPECT_EQ(file.m_nXInt, c.xInt) << c.text;
    EXPECT_EQ(file.m_nXDec, c.xDec) << c.text;
    EXPECT_EQ(file.m_bMirrorA, c.mirrorA) << c.text;
    EXPECT_EQ(file.m_bMirrorB, c.mirrorB) << c.text;
    if (c.warning) {
      EXPECT_TRUE(log.Has(c.warning, CLogger::WARNING)) << c.text;
    }
  }
}

TEST(GerberParameterTest, ApertureModifiersAreConvertedToMillimetres) {
  GerberTestReader r;
  ASSERT_EQ(r.Read("%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.5*%\n%ADD11R,0.5X0.2*%\nM02*\n"), 1);
  auto image = r.job.GetCurrentImage();
  ASSERT_EQ(image->m_mapApertures.size(), 2u);
  EXPECT_NEAR(image->m_mapApertures.at(10)->Modifier(1), 12.7, 1e-9);
  EXPECT_NEAR(image->m_mapApertures.at(11)->Modifier(1), 12.7, 1e-9);
  EXPECT_NEAR(image->m_mapApertures.at(11)->Modifier(2), 5.08, 1e-9);
}

TEST(GerberParameterTest, FatalParametersFailTheRead) {
  const char* bad[] = {
      "%FSLAX24Y24*%\n%ADD3C,0.1*%\nM02*\n",     // D code below 4
      "%FSLAX24Y24*%\n%ADD10RECT,0.5X0.3*%\nM02*\n",  // undefined macro
      "%FSLAX24Y24%\nM02*\n",                    // FS without '*'
      "%MIC1*%\nM02*\n",                         // incomplete mirror
      "%AMC*1,1,0.5,0,0,0,0*%\nM02*\n",          // circle with a sixth modifier
      "%ADD10*%\nM02*\n",                        // no aperture kind
  };
  for (const char* text : bad) {
    GerberTestReader r;
    EXPECT_EQ(r.Read(text), 0) << text;
  }
  GerberTestReader r;
  EXPECT_EQ(r.Read("%AMC*1,1,0.5,0,0,0,0*%\nM02*\n"), 0);
  EXPECT_TRUE(r.log.Has("AM modifers number is not enough!nPrim=[1]", CLogger::ERROR));
}

TEST(GerberParameterTest, WarningsSubstituteDefaults) {
  GerberTestReader r;
  ASSERT_EQ(r.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD5C,0.1*%\n%KO*%\n%TF.FileFunction,Copper*%\n%IPPOS*%\n%LPC*%\nM02*\n"),
            1);
  EXPECT_TRUE(r.log.Has("The D code [5] less than 10!", CLogger::WARNING));
  EXPECT_TRUE(r.log.Has("No support for [KO]", CLogger::WARNING));
  EXPECT_EQ(r.job.GetCurrentImage()->GetCurrentLayer()->m_nPolarity, 1);
}

TEST(GerberParameterTest, HolesThatAreNotRoundAreSaidToBeReadAsRound) {
  struct Case {
    const char* aperture;
    bool warned;
  };
  const Case cases[] = {
      {"C,1.0X0.3X0.2", true},  {"C,1.0X0.3", false},         {"C,1.0", false},
      {"R,1.0X0.8X0.3X0.2", true}, {"R,1.0X0.8X0.3", false},   {"O,1.0X0.8X0.3X0.2", true},
      {"P,1.0X6X0X0.3X0.2", true}, {"P,1.0X6X0X0.3", false},
  };
  for (const Case& c : cases) {
    GerberTestReader r;
    ASSERT_EQ(r.Read(std::string("%FSLAX24Y24*%\n%MOMM*%\n%ADD10") + c.aperture + "*%\nD10*\nX0Y0D03*\nM02*\n"), 1)
        << c.aperture;
    EXPECT_EQ(r.log.Has("Line 3: aperture D10 has a hole that is not round", CLogger::WARNING), c.warned)
        << c.aperture;
  }
}

TEST(GerberParameterTest, AttributesAreSaidOnceWithTheirCount) {
  GerberTestReader r;
  std::string text = "%FSLAX46Y46*%\n%MOMM*%\n%TF.FileFunction,Copper,L1,Top*%\n%TA.AperFunction,SMDPad*%\n"
                     "%ADD10C,0.5*%\n%TD*%\n";
  for (int k = 0; k < 300; ++k) text += "%TO.N,Net" + std::to_string(k) + "*%\nD10*\nX" + std::to_string(k) + "000Y0D03*\n";
  ASSERT_EQ(r.Read(text + "M02*\n"), 1);
  int said = 0;
  for (const auto& [line, level] : r.log.lines) {
    EXPECT_EQ(line.find("No support for [T"), std::string::npos) << line;
    if (line.find("attributes") != std::string::npos) ++said;
  }
  EXPECT_EQ(said, 1);
  EXPECT_TRUE(r.log.Has("303 attributes (%TF, %TA, %TO, %TD; the first at line 3) are not read", CLogger::WARNING));
}

TEST(GerberParameterTest, ImageAndLayerNamesAreKeptTo49Characters) {
  GerberTestReader r;
  std::string name(60, 'n');
  ASSERT_EQ(r.Read("%IN" + name + "*%\n%LNTop*%\n%LN" + name + "*%\nM02*\n"), 1);
  auto image = r.job.GetCurrentImage();
  EXPECT_EQ(image->m_strName, std::string(49, 'n'));
  // The LN line's own record made Layer1 before LN added its layer.
  ASSERT_EQ(image->m_seqLayers.Length(), 3);
  EXPECT_EQ(image->m_seqLayers.Value(2)->m_strName, "Top");
  EXPECT_EQ(image->m_seqLayers.Value(3)->m_strName, std::string(49, 'n'));
  EXPECT_EQ(r.app.m_selected, (std::vector<std::string>{"Top", std::string(49, 'n')}));
}

TEST(GerberParameterTest, MergingReusesEqualAperturesAndRenumbersOthers) {
  GerberTestReader r;
  // The second image part redefines D10 equal to D10, then D10 differently.
  std::string text =
      "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11C,0.7*%\n%ADD10C,0.5*%\n%ADD10C,0.6*%\n"
      "D10*\nX0Y0D03*\nM02*\n";
  CGerberFile file(&r.app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER);
  request.bMergeApertures = 1;
  ASSERT_EQ(file.Read(r.job, request), 1);
  auto image = r.job.GetCurrentImage();
  ASSERT_EQ(image->m_mapApertures.size(), 3u);
  EXPECT_NEAR(image->m_mapApertures.at(12)->Modifier(1), 0.6, 1e-12);
  EXPECT_EQ(file.m_mapDCode.at(10), 12);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0]->m_nDCode, 12);
}

TEST(GerberReaderTest, CommentBlockKeepsTheRestOfItsLine) {
  GerberTestReader r;
  ASSERT_EQ(r.Read("%FSLAX24Y24*%%MOMM*%\n%ADD10C,0.5*%\nD10*\nG04 pad 100% here*X10000Y10000D03*\nM02*\n"), 1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0]->m_bFlash, 1);
  EXPECT_NEAR(drills[0]->m_seqCenterLine.First().pt.x, 1.0, 1e-12);
}

TEST(GerberReaderTest, FlashesAreApertureOutlinesAtTheFlashPoint) {
  GerberTestReader r;
  ASSERT_EQ(r.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,2*%\n%ADD11R,2X1*%\nD10*\nX10000Y0D03*\nD11*\nX0Y0D03*\nM02*\n"), 1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 2u);
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, drills[0]->m_seqVertex);
  EXPECT_NEAR(box.fMinX, 0.0, 1e-9);
  EXPECT_NEAR(box.fMaxX, 2.0, 1e-9);
  EXPECT_NEAR(box.fMaxY, 1.0, 1e-9);
  DVDrill::CalcOutsideRect(box, drills[1]->m_seqVertex);
  EXPECT_NEAR(box.fMinX, -1.0, 1e-9);
  EXPECT_NEAR(box.fMaxY, 0.5, 1e-9);
  EXPECT_TRUE(drills[1]->IsClosed());
}

TEST(GerberReaderTest, ModalRulesOfDrawsMovesAndApertures) {
  GerberTestReader r;
  // Two blocks on one line, a move with nothing after it, an N block, a D11 in G02 mode.
  ASSERT_EQ(r.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0*%\n%ADD11C,0*%\nD10*\n"
                   "X0Y0D02*X10000Y0D01*\n"
                   "N10*\n"
                   "G02X20000Y10000I0J10000D01*\n"
                   "D11*\nX20000Y20000D01*\n"
                   "X50000Y50000D02*\n"
                   "M02*\nX0Y0D01*\n"),
            1);
  auto drills = r.Drills();
  // The lone move is dropped, nothing after M02 is read, and selecting D11 ended the
  // first contour: the draw after it is a contour of its own.
  ASSERT_EQ(drills.size(), 2u);
  const auto& list = drills[0]->m_seqVertex;
  ASSERT_EQ(list.Length(), 3);
  EXPECT_EQ(list.Arc(3).nSense, SENSE_CW);
  // D11 selected in G02 mode: the next draw is straight, from the current point.
  const auto& next = drills[1]->m_seqVertex;
  ASSERT_EQ(next.Length(), 2);
  EXPECT_TRUE(IsSamePoint(next.Point(1), {2, 1}));
  EXPECT_TRUE(IsSamePoint(next.Point(2), {2, 2}));
  EXPECT_EQ(next.Arc(2).nSense, SENSE_LINE);
  EXPECT_TRUE(r.log.Has("M code found,exit parsing progress:M02", CLogger::TEST));
}

TEST(GerberReaderTest, BlockTraceOnlyWhenTheLogTakesTestLines) {
  // Each block is traced between banners at the lowest level. When nothing takes that
  // level, the read asks the log once rather than once per block (a board has millions
  // of blocks), and the warnings still come through.
  struct PaneCapture : LogCapture {
    mutable int asked = 0;
    bool TakesLevel(int level) const override {
      ++asked;
      return level >= 1;
    }
  };
  struct Case {
    bool pane;
    int draws;
  } cases[] = {{false, 1}, {true, 1}, {true, 40}};
  int askedForOneDraw = -1;
  for (const Case& c : cases) {
    auto* pane = c.pane ? new PaneCapture : nullptr;
    std::unique_ptr<LogCapture> log(pane ? pane : new LogCapture);
    CTestPrjSpec app;
    DVJobData job;
    CGerberFile file(&app);
    std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%KO*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\n";
    for (int i = 1; i <= c.draws; ++i) text += "X" + std::to_string(i * 10000) + "Y0D01*\n";
    text += "M02*\n";
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "test.gbr");
    ASSERT_EQ(file.Read(job, request), 1);
    EXPECT_EQ(log->Has("======================BEGIN"), !c.pane);
    EXPECT_EQ(log->Has("Line 7:[X10000Y0D01*]", CLogger::TEST), !c.pane);
    EXPECT_EQ(log->Has("====================END"), !c.pane);
    EXPECT_TRUE(log->Has("No support for [KO]", CLogger::WARNING)) << c.draws;
    EXPECT_EQ(AllDrills(job).size(), 1u);
    if (pane && c.draws == 1) askedForOneDraw = pane->asked;
    if (pane && c.draws > 1) { EXPECT_EQ(pane->asked, askedForOneDraw); }
  }
}

TEST(GerberReaderTest, GbxLinearDrawCarriesNoAperture) {
  for (int kind : {CAMFILE_GERBER, CAMFILE_GERBERX}) {
    GerberTestReader r;
    std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nG01X0Y0D02*\nX10000Y0D01*\nM02*\n";
    CGerberFile file(&r.app);
    TCamFileRequest request = ArchiveRequest(text, kind);
    request.bPathOutline = 0;
    ASSERT_EQ(file.Read(r.job, request), 1);
    auto drills = r.Drills();
    ASSERT_EQ(drills.size(), 1u);
    EXPECT_EQ(drills[0]->m_pAperture == nullptr, kind == CAMFILE_GERBERX) << kind;
  }
}

TEST(GerberReaderTest, FlashInCircularModeDoesNotFailTheFollowingDraw) {
  GerberTestReader r;
  ASSERT_EQ(r.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D02*\nG03X20000Y0I10000J0D01*\n"
                   "X30000Y0D03*\nX40000Y0D01*\nM02*\n"),
            1);
  EXPECT_EQ(r.Drills().size(), 3u);
}

TEST(GerberReaderTest, ModeOnlyArcBlockSetsCircularMode) {
  GerberTestReader r;
  ASSERT_EQ(r.Read("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\nG02*\nX20000Y0I10000J0D01*\nM02*\n"), 1);
  auto drills = r.Drills();
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_EQ(drills[0]->m_seqVertex.Last().arc.nSense, SENSE_CW);
}

TEST(GerberReaderTest, FatalCommandErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"%FSLAX24Y24*%\nX0Y0D01*\nM02*\n", "Invalid current G code"},
      {"%FSLAX24Y24*%\n%ADD10C,1*%\nD10*\nG01X0Y0D03*\nG01X0Y0D", "Gerber file ends inside a data block"},
  };
  for (const auto& c : cases) {
    GerberTestReader r;
    EXPECT_EQ(r.Read(c.text), 0) << c.text;
    EXPECT_TRUE(r.log.Has(c.message)) << c.text;
  }
}

TEST(GerberReaderTest, TruncatedOrGarbageFilesFailWithAClearMessage) {
  const char* bad[] = {
      "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D02*\nX100",  // cut inside a block
      "%FSLAX24Y24*%\n%AMOC8*\n5,1,8,0,0,1.08239X$1,22.5*\n",           // cut inside a macro
      "\x01\x02garbage without blocks\nmore",
      "",
  };
  for (const char* text : bad) {
    GerberTestReader r;
    EXPECT_EQ(r.Read(text), 0) << text;
    EXPECT_TRUE(r.log.Has("Gerber file ends inside a data block") || r.log.Has("No Gerber data found")) << text;
  }
}

// A board of every kind of contour whose outline adds drills (closed tracks, obround
// tracks, flashes of several polygons) among plain ones, large enough to be finished on
// several threads.
std::string MixedOutlineBoard(int repeats) {
  std::string text =
      "%FSLAX24Y24*%\n%MOMM*%\n%AMTWO*1,1,0.5,0,0*1,1,0.5,2,0*%\n"
      "%ADD10C,0.2*%\n%ADD11R,0.3X0.2*%\n%ADD12O,0.4X0.2*%\n%ADD13TWO*%\n%ADD14C,0.6*%\n";
  auto at = [](double x, double y, const char* d) {
    return "X" + std::to_string(static_cast<long>(std::lround(x * 10000))) + "Y" +
           std::to_string(static_cast<long>(std::lround(y * 10000))) + d + "*\n";
  };
  for (int i = 0; i < repeats; ++i) {
    const double x = (i % 40) * 5.0, y = (i / 40) * 5.0;
    text += "D10*\n" + at(x, y, "D02") + at(x + 1, y, "D01") + at(x + 1, y + 1, "D01") + at(x, y + 1, "D01") +
            at(x, y, "D01");                                                       // closed round track
    text += at(x, y + 2, "D02") + at(x + 0.5, y + 2, "D01") + at(x + 1, y + 2, "D01") +
            at(x + 1, y + 2, "D01") + at(x + 1, y + 3, "D01");                     // collinear, repeated
    text += "D11*\n" + at(x + 2, y, "D02") + at(x + 3, y, "D01") + at(x + 3, y + 1, "D01") +
            at(x + 2, y, "D01");                                                   // closed rect track
    text += at(x + 2, y + 2, "D02") + at(x + 3, y + 3, "D01");                     // open rect track
    text += "D12*\n" + at(x + 4, y, "D02") + at(x + 4, y + 1, "D01") + at(x + 4.5, y + 1, "D01");
    text += "D13*\n" + at(x, y + 4, "D03");                                        // two polygons
    text += "D14*\n" + at(x + 3, y + 4, "D03");
    text += "D10*\n" + at(x + 4.8, y + 2.5, "D02") + at(x + 4.8, y + 2.5, "D01");  // no length: a dot
    text += "D10*\n" + at(x + 4, y + 4, "D02") + "G75*\nG03*\n" + at(x + 4.5, y + 4.5, "I5000J0D01") +
            "G01*\n";                                                              // arc track
  }
  return text + "M02*\n";
}

struct TReadDrill {
  std::uint64_t link = 0;
  int dcode = 0;
  int flash = 0;
  std::vector<DVPolyVertex> outline, centre;
};

std::vector<TReadDrill> ReadOutlined(const std::string& board) {
  GerberTestReader r;
  std::string text = board;
  CGerberFile file(&r.app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "test.gbr");
  request.bPathOutline = 1;
  EXPECT_EQ(file.Read(r.job, request), 1);
  std::vector<TReadDrill> out;
  for (const Handle(DVDrill)& d : r.Drills()) {
    TReadDrill k;
    // Link ids count on from one read to the next: compared from the first one.
    k.link = d->LinkId();
    k.dcode = d->m_nDCode;
    k.flash = d->m_bFlash;
    k.outline.assign(d->m_seqVertex.begin(), d->m_seqVertex.end());
    k.centre.assign(d->m_seqCenterLine.begin(), d->m_seqCenterLine.end());
    out.push_back(std::move(k));
  }
  if (!out.empty()) {
    const std::uint64_t first = out.front().link;
    for (TReadDrill& k : out) k.link -= first;
  }
  return out;
}

TEST(GerberReaderTest, OutlinesFinishedOnSeveralThreadsComeOutAsFromOne) {
  const std::string board = MixedOutlineBoard(600);
  if (!COneCpuScope::SeveralCpus()) GTEST_SKIP() << "one CPU: nothing runs in parallel";
  std::vector<TReadDrill> serial;
  {
    // Pinned to one CPU the read finishes its contours on the calling thread alone.
    COneCpuScope one;
    ASSERT_TRUE(one.Pinned());
    serial = ReadOutlined(board);
  }
  const std::vector<TReadDrill> parallel = ReadOutlined(board);

  // 9 contours a repeat (the draw of no length a dot); the closed tracks and the
  // two-polygon flash add drills behind them.
  ASSERT_EQ(serial.size(), 12u * 600u);
  ASSERT_EQ(parallel.size(), serial.size());
  for (std::size_t i = 0; i < serial.size(); ++i) {
    SCOPED_TRACE(i);
    // The drills outlines add come behind the contours read, in their order: link ids
    // rise along the layer. A contour left without an outline is gone.
    if (i > 0) { EXPECT_GT(serial[i].link, serial[i - 1].link); }
    EXPECT_GE(serial[i].outline.size(), 2u);
    EXPECT_EQ(parallel[i].link, serial[i].link);
    EXPECT_EQ(parallel[i].dcode, serial[i].dcode);
    EXPECT_EQ(parallel[i].flash, serial[i].flash);
    ASSERT_EQ(parallel[i].outline, serial[i].outline);
    ASSERT_EQ(parallel[i].centre, serial[i].centre);
  }
}

TEST(GerberReaderTest, MissingFileFailsAndLeavesTheJob) {
  CTestPrjSpec app;
  DVJobData job;
  CGerberFile file(&app);
  TCamFileRequest request;
  request.strFileName = "/no/such/file.gbr";
  request.nFileKind = CAMFILE_GERBER;
  EXPECT_EQ(file.Read(job, request), 0);
  EXPECT_TRUE(job.m_seqImages.IsEmpty());
}

}  // namespace

namespace {

TEST(GerberReaderTest, DrawsOfNoLengthAreDotsOfTheirAperture) {
  // Protel marks pin 1 so: a draw that ends where it starts leaves the aperture's shape.
  struct Case {
    const char* what;
    const char* body;
    int dots;     // contours that are flashes of the aperture at (1, 2)
    int others;   // other contours
  } cases[] = {
      {"round, after a move", "D10*\nX10000Y20000D02*\nX10000Y20000D01*\n", 1, 0},
      {"rectangular, after a move", "D11*\nX10000Y20000D02*\nX10000Y20000D01*\n", 1, 0},
      {"round, from the current point", "D10*\nX10000Y20000D02*\nD01*\n", 1, 0},
      {"arc of no radius", "D10*\nX10000Y20000D02*\nG02X10000Y20000I0J0D01*\nG01*\n", 1, 0},
      {"a move alone leaves nothing", "D10*\nX10000Y20000D02*\n", 0, 0},
      {"a track that goes on is a track", "D10*\nX10000Y20000D02*\nX10000Y20000D01*\nX30000Y20000D01*\n", 0, 1},
      {"a zero-size aperture has no dot", "D12*\nX10000Y20000D02*\nX10000Y20000D01*\n", 0, 0},
  };
  for (const Case& c : cases) {
    for (int outline = 0; outline <= 1; ++outline) {
      GerberTestReader r;
      std::string text = std::string("%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,0.6X0.4*%\n%ADD12C,0*%\n") +
                         c.body + "M02*\n";
      CGerberFile file(&r.app);
      TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER, "test.gbr");
      request.bPathOutline = outline;
      ASSERT_EQ(file.Read(r.job, request), 1) << c.what;
      int dots = 0, others = 0;
      for (const Handle(DVDrill)& d : r.Drills()) {
        if (!d->m_bFlash) {
          ++others;
          continue;
        }
        ++dots;
        ASSERT_EQ(d->m_seqCenterLine.Length(), 1) << c.what;
        EXPECT_NEAR(d->m_seqCenterLine.Point(1).x, 1, 1e-12) << c.what;
        EXPECT_NEAR(d->m_seqCenterLine.Point(1).y, 2, 1e-12) << c.what;
        // The aperture's flash outline at the point.
        TBoundRect box;
        DVDrill::CalcOutsideRect(box, d->m_seqVertex);
        const double w = d->m_pAperture->nType == ATYPE_RECT ? 0.6 : 0.5;
        const double h = d->m_pAperture->nType == ATYPE_RECT ? 0.4 : 0.5;
        EXPECT_NEAR(box.fMaxX - box.fMinX, w, 1e-9) << c.what;
        EXPECT_NEAR(box.fMaxY - box.fMinY, h, 1e-9) << c.what;
        EXPECT_NEAR((box.fMaxX + box.fMinX) / 2, 1, 1e-9) << c.what;
      }
      EXPECT_EQ(dots, c.dots) << c.what << " outline " << outline;
      EXPECT_EQ(others, c.others) << c.what << " outline " << outline;
    }
  }
}

}  // namespace
