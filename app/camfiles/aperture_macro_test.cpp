/*
 * Writes small Gerber texts with aperture macros, reads them with CGerberFile and checks the flash
 * polygons that end up on each aperture of the current image. The evaluator is therefore tested
 * through the reader: definition, modifiers, expression values, unit conversion and outline
 * building all have to agree for a size to come out right. Loops are checked by vertex count, by
 * chosen points and by their bounding box, and refused or dropped input also by the logged text.
 * Only the token test calls its function directly, without a file.
 */
#include "app/camfiles/aperture_macro.h"

#include <gtest/gtest.h>

#include "app/cam/drill.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

// Reads a millimetre file with the given macro and apertures and returns the image.
Handle(DVImage) ReadMacros(const std::string& body, LogCapture& log, DVJobData& job, int expect = 1) {
  (void)log;
  CTestPrjSpec app;
  CGerberFile file(&app);
  // In millimetres the sizes in a macro text can be compared with the polygons as they stand; the
  // inch test writes its own header instead.
  std::string text = "%FSLAX24Y24*%\n%MOMM*%\n" + body + "M02*\n";
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER);
  EXPECT_EQ(file.Read(job, request), expect) << body;
  return job.GetCurrentImage();
}

// A circle loop has its vertices only at 45 degrees, about 0.707 of the diameter apart in x, so
// the diameter checks rely on the arcs being counted in the box.
TBoundRect Box(const TFlashPolygon& poly) {
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, poly);
  return box;
}

TEST(ApertureMacroTest, CircleDiameterComesFromEachAperture) {
  LogCapture log;
  DVJobData job;
  auto image = ReadMacros("%AMCIRC*1,1,$1,0,0*%\n%ADD10CIRC,0.5*%\n%ADD11CIRC,1.0*%\n", log, job);
  for (auto [number, d] : {std::pair{10, 0.5}, std::pair{11, 1.0}}) {
    const auto& polys = image->m_mapApertures.at(number)->seqFlashPolygons;
    ASSERT_EQ(polys.Length(), 1);
    TBoundRect box = Box(polys.Value(1));
    EXPECT_NEAR(box.fMaxX - box.fMinX, d, 1e-9) << number;
    // Upper left point, lower right point and the upper left again: two arcs and a closed loop.
    EXPECT_EQ(polys.Value(1).Length(), 3);
  }
}

TEST(ApertureMacroTest, CentreLineAndOutlinePrimitives) {
  LogCapture log;
  DVJobData job;
  auto image = ReadMacros(
      "%AMCL*21,1,1.0,0.2,0,0,90*%\n%AMOUT*4,1,4,0,0,1,0,1,1,0,1,0,0,0*%\n%ADD10CL*%\n%ADD11OUT*%\n", log, job);
  const auto& cl = image->m_mapApertures.at(10)->seqFlashPolygons;
  ASSERT_EQ(cl.Length(), 1);
  TBoundRect box = Box(cl.Value(1));
  // The 1.0 by 0.2 bar is turned by 90 degrees, so width and height change places.
  EXPECT_NEAR(box.fMaxX - box.fMinX, 0.2, 1e-9);
  EXPECT_NEAR(box.fMaxY - box.fMinY, 1.0, 1e-9);
  EXPECT_EQ(cl.Value(1).Length(), 5);
  const auto& out = image->m_mapApertures.at(11)->seqFlashPolygons;
  ASSERT_EQ(out.Length(), 1);
  ASSERT_EQ(out.Value(1).Length(), 5);
  EXPECT_TRUE(IsListClosed(out.Value(1)));
  // The loop is reversed to run clockwise, but the middle one of five points keeps its place:
  // (1,1) is third in either sense.
  EXPECT_NEAR(out.Value(1).Point(3).x, 1.0, 1e-12);
  EXPECT_NEAR(out.Value(1).Point(3).y, 1.0, 1e-12);
  // n = 4 segments take n + 1 = 5 points, the last repeating the first.
  EXPECT_FALSE(log.Has("[AMPRIMTYPE_OUTLINE]Vertexs too much,just ignoring it!"));
}

TEST(ApertureMacroTest, OutlineKeepsItsLastPointAndRunsClockwise) {
  // A triangle written counter-clockwise whose point n + 1 is not the first: the
  // outline keeps it and closes back to the first, clockwise like every flash.
  LogCapture log;
  DVJobData job;
  auto image = ReadMacros("%AMTRI*4,1,3,0,0,1,0,1,1,0,1,0*%\n%ADD10TRI*%\n", log, job);
  const auto& polys = image->m_mapApertures.at(10)->seqFlashPolygons;
  ASSERT_EQ(polys.Length(), 1);
  const DVVertexList& loop = polys.Value(1);
  // Eleven modifiers give (11 - 3) / 2 = 4 points, just the 3 + 1 that the count asks for; closing
  // the loop adds the fifth.
  ASSERT_EQ(loop.Length(), 5);
  EXPECT_TRUE(IsListClosed(loop));
  // The square (0,0) (1,0) (1,1) (0,1), clockwise from (0,0): through (0,1) first.
  const TPoint2d expected[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(loop.Point(k).x, expected[k - 1].x, 1e-12) << k;
    EXPECT_NEAR(loop.Point(k).y, expected[k - 1].y, 1e-12) << k;
  }
}

TEST(ApertureMacroTest, InvisibleAndRepeatedPrimitivesLeaveNoPolygon) {
  LogCapture log;
  DVJobData job;
  auto image = ReadMacros(
      "%AMMM*1,0,1.0,0,0*1,1,0.004,0,0*21,1,1,1,0,0,0*21,1,1,1,0,0,0*%\n%ADD10MM*%\n", log, job);
  EXPECT_EQ(image->m_mapApertures.at(10)->seqFlashPolygons.Length(), 1);
}

TEST(ApertureMacroTest, ExpressionsVariablesAndPolygonPrimitive) {
  LogCapture log;
  DVJobData job;
  // The octagon of a classic board exporter, and a variable definition.
  auto image = ReadMacros(
      "%AMOC8*\n5,1,8,0,0,1.08239X$1,22.5*%\n%AMVAR*$2=$1x2*1,1,$2,0,0*%\n%ADD10OC8,1.0*%\n%ADD11VAR,0.5*%\n", log,
      job);
  const auto& oct = image->m_mapApertures.at(10)->seqFlashPolygons;
  ASSERT_EQ(oct.Length(), 1);
  // Eight corners plus the first one again, which is computed from the same angle (k % n) and so
  // closes exactly.
  EXPECT_EQ(oct.Value(1).Length(), 9);
  // The modifier is the diameter across the corners, so each vertex lies at half of it from the
  // centre; the 22.5 degree turn does not change that.
  EXPECT_NEAR(std::hypot(oct.Value(1).Point(1).x, oct.Value(1).Point(1).y), 1.08239 / 2, 1e-9);
  const auto& var = image->m_mapApertures.at(11)->seqFlashPolygons;
  ASSERT_EQ(var.Length(), 1);
  TBoundRect box = Box(var.Value(1));
  // $1 is 0.5, so the definition makes $2 = 1.0, growing the variable list beyond the aperture's
  // single modifier.
  EXPECT_NEAR(box.fMaxX - box.fMinX, 1.0, 1e-9);
}

// The same text stands for a new value once a definition has changed its variable.
TEST(ApertureMacroTest, RepeatedTextFollowsARedefinedVariable) {
  LogCapture log;
  DVJobData job;
  auto image = ReadMacros("%AMREDEF*1,1,$1,0,0*$1=$1x3*1,1,$1,5,0*%\n%ADD10REDEF,0.5*%\n", log, job);
  const auto& polys = image->m_mapApertures.at(10)->seqFlashPolygons;
  // The first circle uses $1 = 0.5, the second 0.5 x 3 = 1.5. Remembered results must be dropped
  // at the definition, or both would be 0.5 wide.
  ASSERT_EQ(polys.Length(), 2);
  for (const auto& [k, d] : {std::pair{1, 0.5}, std::pair{2, 1.5}}) {
    const TBoundRect box = Box(polys.Value(k));
    EXPECT_NEAR(box.fMaxX - box.fMinX, d, 1e-9) << k;
  }
}

TEST(ApertureMacroTest, InchMacroLengthsAreConvertedOnce) {
  LogCapture log;
  DVJobData job;
  CTestPrjSpec app;
  CGerberFile file(&app);
  std::string text =
      "%FSLAX24Y24*%\n%MOIN*%\n%AMRT*21,1,$1,$2,0,0,$3*1,1,0.1,2,0*%\n%ADD10RT,1.0X0.5X90*%\nM02*\n";
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_GERBER);
  ASSERT_EQ(file.Read(job, request), 1);
  const auto& polys = job.GetCurrentImage()->m_mapApertures.at(10)->seqFlashPolygons;
  ASSERT_EQ(polys.Length(), 2);
  TBoundRect box = Box(polys.Value(1));
  // 1.0 x 0.5 inch turned by 90 degrees (the rotation stays degrees).
  EXPECT_NEAR(box.fMaxX - box.fMinX, 12.7, 1e-9);
  EXPECT_NEAR(box.fMaxY - box.fMinY, 25.4, 1e-9);
  box = Box(polys.Value(2));
  // Plain numbers are not touched by EvaluateMacro, so 0.1 and 2 must already have been converted
  // when the macro was read; a second conversion would show here.
  EXPECT_NEAR(box.fMaxX - box.fMinX, 2.54, 1e-9);
  EXPECT_NEAR((box.fMaxX + box.fMinX) / 2, 50.8, 1e-9);
}

TEST(ApertureMacroTest, AnOutlineVertexCountBeyondAnIntRefusesOnlyThatPrimitive) {
  // 2^31 - 1 overflowed the count of points (n + 1) in a signed int.
  for (const char* count : {"2147483647", "2147483648", "1e300"}) {
    // A fresh log for each count, so that a message from an earlier pass cannot satisfy the check.
    LogCapture log;
    DVJobData job;
    const std::string body = std::string("%AMBIG*1,1,0.5,3,3*4,1,") + count +
                             ",0,0,1,0,1,1,0,0*%\n%ADD10BIG*%\n%ADD11C,1*%\n";
    auto image = ReadMacros(body, log, job);
    const auto& big = image->m_mapApertures.at(10)->seqFlashPolygons;
    ASSERT_EQ(big.Length(), 1) << count << ": the circle of the macro stays";
    EXPECT_NEAR(Box(big.Value(1)).fMaxX - Box(big.Value(1)).fMinX, 0.5, 1e-9) << count;
    EXPECT_FALSE(image->m_mapApertures.at(11)->seqFlashPolygons.IsEmpty());
    // The message quotes the code and the first four modifiers, printed with %.17g: whole numbers
    // of this size keep all their digits, while 1e300 shows its nearest double.
    EXPECT_TRUE(log.Has("[AMPRIMTYPE_OUTLINE]Vertex count too large, the primitive is left out: macro BIG, "
                        "primitive 2 \"4,1," + std::string(count == std::string("1e300") ? "1.0000000000000001e+300"
                                                                                         : count) +
                            ",0,0,...\"",
                        CLogger::ERROR))
        << count;
  }
}

TEST(ApertureMacroTest, UnsupportedOrBrokenMacrosCostOnlyTheOutline) {
  LogCapture log;
  DVJobData job;
  // $3 has no value with one modifier, so evaluation fails and D11 gets no outline, yet the read
  // still returns 1 and D10 is unaffected.
  auto image = ReadMacros("%AMBAD*1,1,$3,0,0*%\n%ADD10C,1*%\n%ADD11BAD,1*%\n", log, job);
  EXPECT_FALSE(image->m_mapApertures.at(10)->seqFlashPolygons.IsEmpty());
  EXPECT_TRUE(image->m_mapApertures.at(11)->seqFlashPolygons.IsEmpty());
  EXPECT_TRUE(log.Has("Make AM aperture failed!", CLogger::ERROR));
  EXPECT_TRUE(log.Has("Need $3, but only 1 paras!"));
}

TEST(ApertureMacroTest, ExpressionTokenTest) {
  EXPECT_TRUE(IsMacroExpressionToken("$1+0.1"));
  EXPECT_TRUE(IsMacroExpressionToken("1.08239X$1"));
  EXPECT_FALSE(IsMacroExpressionToken("-0.1"));
  EXPECT_FALSE(IsMacroExpressionToken("(0.1)"));
  // Only the leading minus is skipped as a sign; the '$' after it still makes this an expression.
  EXPECT_TRUE(IsMacroExpressionToken("-$1"));
}

TEST(ApertureMacroTest, RedefinedMacroKeepsOnlyTheLastDefinition) {
  LogCapture log;
  DVJobData job;
  auto image = ReadMacros("%AMAA*1,1,1,0,0*%\n%AMAA*21,1,2,2,0,0,0*%\n%ADD10AA*%\n", log, job);
  // One item, not two: the second definition replaces the first instead of adding its primitives
  // to it.
  ASSERT_EQ(image->m_mapMacros.at("AA")->seqItems.size(), 1u);
  EXPECT_EQ(image->m_mapMacros.at("AA")->seqItems[0].nPrimType, AMPRIMTYPE_CENTERLINE);
  EXPECT_TRUE(log.Has("The AMAA definition occurred more than once,just the last one.", CLogger::INFO));
}

}  // namespace
