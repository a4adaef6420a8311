/*
 * Drives the hatch and shape-fill exports as a caller would and checks what the hatch then holds.
 * A fill takes its boundary from the block's selection, so entities are selected before the hatch
 * is added; a hatch added with nothing selected gets its loops by hand, between a start and an end
 * call. A pattern comes as text, from a pattern file or as families added between its own start
 * and end. Results are read through properties and the export cursor, or from the engine object.
 * The error code is shared, so it is read before another export can change it.
 */
#include "engine/api/hatch_exports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <fstream>

#include "engine/api/block_api_test_fixture.h"
#include "engine/core/error_state.h"
#include "engine/entities/hatch.h"
#include "engine/entities/shape.h"

namespace {

class HatchExportsTest : public gx::test::BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    // Registered after the base set-up and before the test body, since the tests here create both
    // kinds of entity.
    RegisterShapeEntity();
    RegisterHatchEntity();
  }
  GXHANDLE Square(double x0, double y0, double x1, double y1) {
    return Pline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
  }
  static GxDbHatch* HatchOf(GXHANDLE h) { return As<GxDbHatch>(h); }
};

TEST_F(HatchExportsTest, BadHandlesAreRefusedWithTheirErrorCodes) {
  // The address of a plain int is readable and not null, yet holds no engine object, so a null
  // check alone would let it through.
  int notAnEntity = 0;
  EXPECT_EQ(gxBlockAddHatch(&notAnEntity, u"", u"0,0,0,0,1", 1, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxBlockAddHatchShape(nullptr, 1, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 1, 1);
  // A hatch export given another entity does nothing.
  EXPECT_EQ(gxHatchBoundStart(line), 0);
  EXPECT_EQ(gxHatchPatStart(line), 0);
  EXPECT_EQ(gxHatchGetEnt(line, 0), nullptr);
  EXPECT_EQ(gxHatchSetPattern(&notAnEntity, u"", u"SOLID", 1, 0), 0);

  GXHANDLE h = gxBlockAddHatch(Model(), u"", u"", 1, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  ASSERT_EQ(gxHatchBoundStart(h), 1);
  // The return value alone does not tell a refusal from a success here: a bad handle and a queued
  // line both give 0, and the error code, 1 against 0, separates them.
  EXPECT_EQ(gxHatchBoundEntity(h, &notAnEntity), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxHatchBoundEntity(h, line), 0);  // queued for the loop's end
  EXPECT_EQ(gxGetErrorCode(), 0);
}

TEST_F(HatchExportsTest, TheOperatorFillOverASelectedPolylineExportsItsLines) {
  GXHANDLE sq = Square(0, 0, 10, 5);
  ASSERT_EQ(gxBlockSelectEnt(Model(), sq, 1), 1);
  gx::test::gAddedEvents = 0;
  // A group of its own makes the last undo group hold the records of this one call and none from
  // adding the square.
  drawing->Undo().BeginGroup();
  // One family at angle 0 with spacing 0.01; scaled by 1 / 0.01 = 100, its lines lie 1 apart.
  GXHANDLE h = gxBlockAddHatch(Model(), u"", u"0,0,0,0,0.01", 1.0 / 0.01, 0);
  drawing->Undo().EndGroup();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  // Recorded as added, with no entity-added event.
  EXPECT_EQ(UndoKinds(drawing->Undo().GroupCount() - 1), std::vector<int>{kUndoAddEntity});
  EXPECT_EQ(gx::test::gAddedEvents, 0);
  EXPECT_EQ(gxPropGetInt(h, 5030), 124);
  EXPECT_EQ(gxPropGetBool(h, 5636), 1);

  const int count = gxExpEntity(h, 1);
  // Lines from the lower edge up, 1 apart; the one on the upper edge is not inside.
  ASSERT_EQ(count, 5);
  // gxExpGetPline moves to the next exported line and returns its vertex count, then
  // gxExpGetVertex steps through the two ends. Line i lies at y = 4 - i, so the first is at 4 and
  // the fifth at 0, on the lower edge.
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(gxExpGetPline(0), 2);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(gxExpGetVertex(&x1, &y1), 1);
    ASSERT_EQ(gxExpGetVertex(&x2, &y2), 1);
    EXPECT_EQ(y1, y2);
    EXPECT_NEAR(y1, 4.0 - i, 1e-9);  // swept from the top
    // The absolute value leaves open which end of a line comes first.
    EXPECT_NEAR(std::fabs(x2 - x1), 10.0, 1e-9);
  }
  // The host erases the hatch when it has the lines.
  EXPECT_EQ(gxEntErase(h, 1), 1);
}

// The operator fill over a circle far larger than its lines can cover: the hatch is
// made at once, swept from the top as far as a family's 200000 lines reach.
TEST_F(HatchExportsTest, TheFillOverAHugeCircleStopsAtTheLineCap) {
  GXHANDLE c = gxBlockAddCircle(Model(), 50, 50, 1e8, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(gxBlockSelectEnt(Model(), c, 1), 1);
  GXHANDLE h = gxBlockAddHatch(Model(), u"", u"0, 0,0, 0,1", 1, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  const std::vector<GxHatchDash>& dashes = HatchOf(h)->HatchDashes();
  ASSERT_GT(dashes.size(), 199000u);
  ASSERT_LE(dashes.size(), 200000u);
  double top = -1e300, low = 1e300;
  for (const GxHatchDash& d : dashes) {
    top = std::max(top, d.a.y);
    low = std::min(low, d.a.y);
  }
  // The circle's top is at 50 + 1e8. A first line within 2e5 of it and a total span under 200000
  // show that the sweep began at the top and ran down without gaps wider than the spacing allows.
  EXPECT_GT(top, 50 + 1e8 - 2e5);
  EXPECT_LT(top - low, 200000.0);
}

// The drawing the fuzzer found (a hatched circle whose radius byte became 2.1e10) loads
// through the interface, its hatch swept as far as the line cap.
TEST_F(HatchExportsTest, ADrawingWithAHatchedCircleOfRadius2e10Loads) {
  const std::filesystem::path seed =
      std::filesystem::path(API_TESTDATA) / "../../../testdata/database/fuzz_regressions/hatch_circle_radius_2e10";
  std::ifstream in(seed, std::ios::binary);
  ASSERT_TRUE(in) << seed;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1u);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("hatch_2e10_" + std::to_string(::getpid()) + ".vxl");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // gxDrwLoad opens it.
  std::ofstream(file, std::ios::binary) << bytes.substr(1);  // the fuzz target's option byte
  std::u16string path;
  for (char ch : file.string()) path.push_back(static_cast<char16_t>(ch));
  GXHANDLE d = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoad(d, path.c_str(), nullptr), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  std::filesystem::remove(file);
  std::size_t hatches = 0, dashes = 0;
  GXHANDLE ms = gxDrwGetFirstObject(d, 10);
  for (GXHANDLE e = gxBlockGetFirstEnt(ms); e; e = gxBlockGetNextEnt(ms, e)) {
    if (gxPropGetInt(e, 5030) != 124) continue;  // hatches only
    ++hatches;
    dashes = std::max(dashes, HatchOf(e)->HatchDashes().size());
  }
  EXPECT_GE(hatches, 1u);
  // The cap holds for one family, so a hatch with several may have more than 200000 lines; this
  // bound on the largest hatch is wide on purpose of that.
  EXPECT_LE(dashes, 200000u * 300);
  gxDeleteDrawing(d);
}

TEST_F(HatchExportsTest, BoundariesBuiltThroughTheInterface) {
  GXHANDLE h = gxBlockAddHatch(Model(), u"", u"45,0,0,0,1", 1, 0);
  ASSERT_EQ(gxHatchBoundStart(h), 1);
  EXPECT_EQ(gxHatchBoundPoint(h, 0, 0), 1);
  EXPECT_EQ(gxHatchBoundPoint(h, 0, 0), 0);
  EXPECT_EQ(gxHatchBoundPoint(h, 8, 0), 1);
  EXPECT_EQ(gxHatchBoundPoint(h, 8, 8), 1);
  // The 0 does not mean that the loop was lost: the three points are kept as loop 0, whose size
  // reads 3 below. The loop chained from queued lines returns 1 instead.
  EXPECT_EQ(gxHatchBoundEndLoop(h), 0);
  GXHANDLE a = gxBlockAddLine(Model(), 2, 2, 4, 2);
  GXHANDLE b = gxBlockAddLine(Model(), 4, 2, 4, 4);
  GXHANDLE c = gxBlockAddLine(Model(), 2, 2, 4, 4);  // reversed: chained all the same
  for (GXHANDLE e : {a, b, c}) EXPECT_EQ(gxHatchBoundEntity(h, e), 0);
  EXPECT_EQ(gxHatchBoundEndLoop(h), 1);
  EXPECT_EQ(gxHatchBoundEnd(h), 1);
  EXPECT_EQ(gxHatchGetLoopSize(h, 0), 3);
  EXPECT_EQ(gxHatchGetLoopSize(h, 1), 3);
  EXPECT_EQ(gxHatchGetLoopSize(h, 2), 0);
  EXPECT_EQ(gxHatchGetLoopSize(h, -1), 0);
  double x = -1, y = -1;
  // The index runs on through the loops: 3 + 3 points make 0 to 5 valid, 2 is the last point of
  // the first loop, and 6 is just past the end.
  ASSERT_EQ(gxHatchGetPoint(h, 2, &x, &y), 1);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(gxHatchGetPoint(h, 6, &x, &y), 0);
  EXPECT_EQ(gxPropGetInt(h, 5641), 2);
  EXPECT_EQ(gxPropGetBool(h, 5636), 0);
}

TEST_F(HatchExportsTest, PatternsBuiltFamilyByFamilyAndSetByText) {
  GXHANDLE h = gxBlockAddHatch(Model(), u"", u"", 1, 0);
  EXPECT_EQ(gxPropGetBool(h, 5637), 1);
  EXPECT_EQ(gxHatchPatLine(h, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);  // not started
  ASSERT_EQ(gxHatchPatStart(h), 1);
  // A dash count of 9 is refused, as only eight lengths follow it.
  EXPECT_EQ(gxHatchPatLine(h, 0, 0, 0, 0, 1, 9, 1, 1, 1, 1, 1, 1, 1, 1), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(gxHatchPatLine(h, 0.5, 0, 0, 0, 1, 2, 1, -1, 0, 0, 0, 0, 0, 0), 1);
  // The pattern is full at 100 families. The refused one leaves those before it in place, as the
  // count read after gxHatchPatEnd shows.
  EXPECT_EQ(gxHatchPatLine(h, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(gxHatchPatEnd(h), 1);
  EXPECT_EQ(gxPropGetBool(h, 5637), 0);
  EXPECT_EQ(gxPropGetInt(h, 5642), 100);

  // "SOLID" leaves scale and angle; text takes them and the update follows.
  ASSERT_EQ(gxHatchSetPattern(h, u"", u"solid", 3, 1), 1);
  EXPECT_EQ(gxPropGetBool(h, 5637), 1);
  EXPECT_EQ(gxPropGetFloat(h, 5633), 1.0);
  ASSERT_EQ(gxHatchSetPattern(h, u"", u"90,0,0,0,2", 3, -M_PI / 2), 1);
  EXPECT_EQ(gxPropGetFloat(h, 5633), 3.0);
  // The angle passed as -pi/2 reads back as the same direction counted positively, 3 * pi/2.
  EXPECT_NEAR(gxPropGetFloat(h, 5634), 3 * M_PI / 2, 1e-12);
  EXPECT_EQ(gxHatchSetPattern(h, u"/nonexistent/p.pat", u"ANSI31", 1, 0), 0);
  EXPECT_EQ(gxPropGetInt(h, 5642), 1);  // unchanged by the failed read
}

TEST_F(HatchExportsTest, BarePatternFileNamesComeFromTheLibraryFolder) {
  const auto folder = std::filesystem::temp_directory_path() / ("hatch-api-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "mine.pat") << "*GRID,test\n0, 0,0, 0,1\n90, 0,0, 0,1\n";
  // Static, because a lambda without captures can reach only variables that are not local to the
  // call.
  static std::u16string libraryFolder;
  libraryFolder = folder.u16string();
  RegisterHatchFolderProvider([] { return libraryFolder; });
  GXHANDLE h = gxBlockAddHatch(Model(), u"mine.pat", u"GRID", 1, 0);
  EXPECT_EQ(gxPropGetInt(h, 5642), 2);
  EXPECT_EQ(gxPropGetStr(h, 5631), std::u16string(u"GRID"));
  // A name the file lacks makes the new hatch solid.
  GXHANDLE none = gxBlockAddHatch(Model(), u"mine.pat", u"grid", 1, 0);
  // Names in a pattern file are matched by case, so "grid" misses "GRID", while the word "solid"
  // is taken in lower case above.
  EXPECT_EQ(gxPropGetBool(none, 5637), 1);
  RegisterHatchFolderProvider(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(HatchExportsTest, TheBoundaryCursorNeverOutlivesWhatItWalks) {
  GXHANDLE s1 = Square(0, 0, 4, 4);
  GXHANDLE s2 = Square(10, 0, 14, 4);
  gxBlockSelectEnt(Model(), s1, 1);
  gxBlockSelectEnt(Model(), s2, 1);
  GXHANDLE h = gxBlockAddHatch(Model(), u"", u"0,0,0,0,1", 1, 0);
  EXPECT_EQ(gxHatchGetEnt(h, 1), nullptr);  // no walk started
  EXPECT_EQ(gxHatchGetEnt(h, 0), s1);
  EXPECT_EQ(gxHatchGetEnt(h, 1), s2);
  EXPECT_EQ(gxHatchGetEnt(h, 1), nullptr);
  // Puts the walk back on s1 with s2 as its next step, so the erase removes just what the walk
  // would visit.
  EXPECT_EQ(gxHatchGetEnt(h, 0), s1);
  // The boundary erased: the hatch lets go and the walk ends.
  EXPECT_EQ(gxEntErase(s2, 1), 1);
  EXPECT_EQ(gxHatchGetEnt(h, 1), nullptr);
  EXPECT_EQ(gxPropGetBool(h, 5636), 0);
  // Losing one boundary entity ends the link to the others too: s1 still exists but is no longer
  // returned.
  EXPECT_EQ(gxHatchGetEnt(h, 0), nullptr);
}

TEST_F(HatchExportsTest, ShapeFillsTakeTheFirstSelectedShape) {
  GXHANDLE sq = Square(0, 0, 4, 2);
  EXPECT_EQ(gxBlockAddHatchShape(Model(), 0.5, 0), nullptr);  // nothing selected
  ASSERT_EQ(gxBlockBeginShape(Model()), 1);
  Square(0, 0, 4, 2);
  GXHANDLE shape = gxBlockAddShape(Model());
  ASSERT_NE(shape, nullptr);
  // The plain polyline is selected first, so the fill has to pass over it to reach the shape.
  gxBlockSelectEnt(Model(), sq, 1);
  gxBlockSelectEnt(Model(), shape, 1);
  GXHANDLE fill = gxBlockAddHatchShape(Model(), 0.5, 0);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(gxPropGetInt(fill, 5030), 160);
  EXPECT_EQ(As<GxDbShape>(fill)->PartCount(), 1);
  GXHANDLE lines = gxBlockAddHatchShape2(Model(), 0.5, 0, 1);
  ASSERT_NE(lines, nullptr);
  // At a step of 0.5 a shape 2 high takes 2 / 0.5 = 4 lines, here as four parts; the plain call
  // above gives a single part.
  EXPECT_EQ(As<GxDbShape>(lines)->PartCount(), 4);
  EXPECT_EQ(gxBlockAddHatchShape2(Model(), 0.5, 0, 0), nullptr);
}

}  // namespace
