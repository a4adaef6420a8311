/*
 * Checks how points are read from text files and how a point array entity loads, picks, saves and
 * restores them. The tests write small files into a temporary directory, then either read one
 * straight into a point list with ReadPointsFile or load it through the entity's LoadFile, and
 * compare coordinates, counts and extents. The entity type is registered before each test, since
 * the last one also rebuilds arrays from a saved drawing image. After each test the directory is
 * deleted and the reload hook is set to null.
 */
#include "engine/entities/point_array.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/progress.h"
#include "engine/entities/entity_test_support.h"

namespace {

// Keeps the second text given to Open and counts the Step calls, so a load's progress can be
// checked without a window. Lengths and positions are dropped.
class StepCounter : public GxProgress {
 public:
  void Open(std::u16string_view, std::u16string_view t, std::int64_t) override { text = t; }
  void SetPos(std::int64_t) override {}
  void Step() override { ++steps; }
  void Close() override {}
  std::u16string text;
  int steps = 0;
};

class PointArrayTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterPointArrayEntity();
    // The process id keeps test processes that run at the same time out of one another's files.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("ptarray_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // With an error code remove_all reports a failed delete through ec instead of throwing a
    // filesystem error, so the hook below is still reset.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    RegisterPointArrayReload(nullptr);
  }
  // Writes the text in binary mode, so a '\r' in a case reaches the reader unchanged, and returns
  // the path. The stream is a temporary: it is closed at the end of its statement, before anyone
  // reads the file. The path is widened byte by byte, which needs an ASCII path.
  std::u16string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    const std::string p = (dir_ / name).string();
    return std::u16string(p.begin(), p.end());
  }
  GxDbPtArray* NewArray() { return Add<GxDbPtArray>(); }

  std::filesystem::path dir_;
};

TEST_F(PointArrayTest, EachLineGivesItsFirstThreeNumbers) {
  struct Case {
    const char* line;
    bool point;
    double x, y, z;
  };
  // In the last row the 1 of "P1" is already the first number, so the point is (1, 4.5) with value
  // -6.25, and 0.125 is the unread fourth.
  const Case cases[] = {
      {"12.5 7 -3", true, 12.5, 7, -3},
      {"1e3 2 3", true, 1, 3, 2},  // the letter e separates numbers
      {"x=10;y=20;z=30", true, 10, 20, 30},
      {"10,20", false, 0, 0, 0},  // two numbers
      {"1/2/3/4", true, 1, 2, 3},  // a fourth number is ignored
      {"+5 +6 +7", true, 5, 6, 7},  // '+' separates as well
      {"P1: 4.5\t-6.25,  0.125\r", true, 1, 4.5, -6.25},
  };
  for (const Case& c : cases) {
    // The same file is written again for each case; opening it for output empties it, so only this
    // case's line is read.
    const std::u16string f = Write("one.txt", std::string(c.line) + "\n");
    CItemPointList pts;
    const GxPointsFileReport r = ReadPointsFile(f, pts);
    // This must stop the test on a mismatch, because First() is dereferenced below.
    ASSERT_EQ(r.points, c.point ? 1 : 0) << c.line;
    if (!c.point) continue;
    EXPECT_EQ(pts.First()->x, c.x) << c.line;
    EXPECT_EQ(pts.First()->y, c.y) << c.line;
    EXPECT_EQ(pts.First()->value, c.z) << c.line;
  }
}

// Each run of number characters is one number, read as strtod reads it: its
// longest leading number, 0 when it has none.
TEST_F(PointArrayTest, ARunIsReadAsStrtodReadsItAndOnlyShortLinesAreReported) {
  const std::u16string f = Write("mixed.txt",
                                 "x y z\n"              // header: no numbers, not reported
                                 "1 1 1\n"
                                 "2.0.1 2 2\n"          // 2.0
                                 "3 - 3\n"              // a lone minus is 0
                                 "2024-05-01 10 20\n"   // 2024
                                 "-.5 .- 7-\n"          // -0.5, 0, 7
                                 "4 4\n"                // short
                                 "5 5 5 1.2.3\n");      // the fourth number is not read
  CItemPointList pts;
  const GxPointsFileReport r = ReadPointsFile(f, pts);
  EXPECT_TRUE(r.opened);
  ASSERT_EQ(r.points, 6);
  const double want[][3] = {{1, 1, 1}, {2, 2, 2}, {3, 0, 3}, {2024, 10, 20}, {-0.5, 0, 7}, {5, 5, 5}};
  int i = 0;
  // The bound keeps i inside the table, and the check after the loop catches a list that ends
  // early.
  for (const CItemPoint* p = pts.First(); p && i < 6; p = p->NextPoint(), ++i) {
    EXPECT_EQ(p->x, want[i][0]) << i;
    EXPECT_EQ(p->y, want[i][1]) << i;
    EXPECT_EQ(p->value, want[i][2]) << i;
  }
  EXPECT_EQ(i, 6);
  EXPECT_EQ(r.skippedLines, 1);
  // Line numbers start at 1 and count the header too, though it is not reported: "4 4" is the
  // seventh line of the file.
  EXPECT_EQ(r.firstSkipped, (std::vector<std::int64_t>{7}));
  const std::u16string text = r.Describe(u"mixed.txt");
  EXPECT_NE(text.find(u"1 lines without a point (line 7)"), std::u16string::npos);

  CItemPointList none;
  // The suffix turns the path of a written file into one that does not exist.
  EXPECT_FALSE(ReadPointsFile(Write("x", "") + u"-missing", none).opened);
}

TEST_F(PointArrayTest, ALongLineContinuesAsANewLineAfter249Characters) {
  // 245 spaces and "1 2 " make 249 characters. That piece has two numbers and is skipped; the
  // rest, "3 4 5 6", gives the point that starts with 3.
  std::string line(245, ' ');
  line += "1 2 3 4 5 6\n";  // the first piece ends after "1 2 ", the rest is a line of its own
  CItemPointList pts;
  const GxPointsFileReport r = ReadPointsFile(Write("long.txt", line), pts);
  EXPECT_EQ(r.points, 1);
  EXPECT_EQ(r.skippedLines, 1);
  EXPECT_EQ(pts.First()->x, 3);
}

TEST_F(PointArrayTest, LoadingBuildsTheGridTheExtentsAndStepsTheProgress) {
  std::string text;
  // The column is i % 50 and the row i / 50, so the points fill a square from (0, 0) to (49, 49),
  // one unit apart. Line index 510 gives (10, 10), the point picked below.
  for (int i = 0; i < 2500; ++i) text += std::to_string(i % 50) + " " + std::to_string(i / 50) + " 1.5\n";
  const std::u16string f = Write("grid.txt", text);
  GxDbPtArray* a = NewArray();
  StepCounter box;
  ASSERT_TRUE(a->LoadFile(f, &box));
  EXPECT_EQ(box.steps, 2);
  EXPECT_EQ(box.text, u"Loading points array...");
  EXPECT_EQ(a->path, f);
  EXPECT_EQ(a->loaded, 1);
  EXPECT_TRUE(a->HasGrid());
  EXPECT_EQ(a->extents, (GxExtents{0, 0, 49, 49}));
  GxPropValue v;
  ASSERT_EQ(a->GetProp(5116, v), 1);
  EXPECT_EQ(v.i, 2500);

  // Picks: the window holding everything, and a crossing box around one point.
  EXPECT_TRUE(a->HitTest({-1, -1, 50, 50}, false, false));
  EXPECT_TRUE(a->HitTest({9.9, 9.9, 10.1, 10.1}, true, false));
  // This box lies between the points, so being inside the grid is not enough for a crossing hit.
  EXPECT_FALSE(a->HitTest({10.2, 10.2, 10.6, 10.6}, true, false));
  // The box that hit as a crossing fails as a window, which has to hold the whole array.
  EXPECT_FALSE(a->HitTest({9.9, 9.9, 10.1, 10.1}, false, false));

  // Loading another file that gives nothing keeps the stored path.
  EXPECT_FALSE(a->LoadFile(Write("empty.txt", "no numbers\n"), nullptr));
  EXPECT_EQ(a->path, f);
  EXPECT_EQ(a->loaded, 0);
  EXPECT_EQ(a->extents, (GxExtents{0, 0, 0, 0}));
}

TEST_F(PointArrayTest, PointsOnOneLineLoadWithoutAGridAndAreNotDrawn) {
  GxDbPtArray* a = NewArray();
  // All three points have y = 5, so they span no area. LoadFile returns false although the points
  // were read: its result alone does not tell whether the array holds points.
  EXPECT_FALSE(a->LoadFile(Write("row.txt", "0 5 1\n1 5 1\n2 5 1\n"), nullptr));
  EXPECT_EQ(a->loaded, 1);
  EXPECT_EQ(a->Points().pointCount, 3);
  EXPECT_FALSE(a->HasGrid());
  EXPECT_FALSE(a->GetPointArrayInfo().display);
  EXPECT_FALSE(a->HitTest({0.9, 4.9, 1.1, 5.1}, true, false));
  // A path longer than the drawing can store is not taken.
  EXPECT_FALSE(a->LoadFile(std::u16string(300, u'a'), nullptr));
}

TEST_F(PointArrayTest, ViewLimitsFromTextKeepTheTenthBelowTheHundredth) {
  GxDbPtArray* a = NewArray();
  EXPECT_TRUE(a->PropFromText(5120, u"3"));
  // The call returns true even when the value is ignored, so only the field shows whether it was
  // taken. With the 1/100 limit at 3, a 1/10 limit of 5 is refused; once that limit is 0 it no
  // longer restricts, and 5 is stored.
  EXPECT_TRUE(a->PropFromText(5119, u"5"));  // not below the 1/100 limit: ignored
  EXPECT_EQ(a->viewLimit10, 0);
  EXPECT_TRUE(a->PropFromText(5120, u"0"));
  EXPECT_TRUE(a->PropFromText(5119, u"5"));
  EXPECT_TRUE(a->PropFromText(5120, u"3"));  // not above the 1/10 limit: ignored
  EXPECT_EQ(a->viewLimit100, 0);
  EXPECT_EQ(a->viewLimit10, 5);
  EXPECT_TRUE(a->PropFromText(5118, u"-1"));
  EXPECT_EQ(a->textViewLimit, 0);
  EXPECT_FALSE(a->PropFromText(5116, u"1"));
  EXPECT_EQ(a->SetProp(5118, GxPropValue::Double(-2)), 0);
  EXPECT_EQ(a->SetProp(5118, GxPropValue::Double(2)), 1);
  a->path = u"C:\\data\\cloud.txt";
  std::u16string t;
  EXPECT_TRUE(a->PropToText(5113, t));
  // Only the part after the last backslash is shown, while path keeps the full text.
  EXPECT_EQ(t, u"cloud.txt");
  EXPECT_EQ(a->GetPropCount(), 9);
}

TEST_F(PointArrayTest, TheDrawingKeepsThePathAndReadsThePointsAgainAfterALoad) {
  const std::u16string f = Write("cloud.txt", "0 0 1\n10 0 2\n10 10 3\n0 10 4\n5 5 5\n");
  GxDbPtArray* a = NewArray();
  ASSERT_TRUE(a->LoadFile(f, nullptr));
  a->markStyle = -3;
  a->markSize = 2.5;
  a->PropFromText(5119, u"0.5");

  // Copies read nothing until their drawing is opened again.
  auto* copy = dynamic_cast<GxDbPtArray*>(a->CopyTo(model));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->loaded, 0);
  // The view limit of 0.5 set above is not copied, unlike the mark style.
  EXPECT_EQ(copy->viewLimit10, 0);
  EXPECT_EQ(copy->markStyle, -3);

  // The call without a buffer only returns the size needed; the second one fills the image.
  const std::int64_t n = d.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(n));
  ASSERT_EQ(d.SaveToMem(image.data(), n), n);
  GxDrawing e;
  ASSERT_TRUE(e.LoadFromMem(image.data(), image.size()));
  auto* back = dynamic_cast<GxDbPtArray*>(e.ModelSpace()->FirstEntity());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->path, f);
  EXPECT_EQ(back->markStyle, -3);
  // The limit also tells the original from its copy, which has 0 here.
  EXPECT_EQ(back->viewLimit10, 0.5);
  // Nothing here calls LoadFile on the new drawing: reading the image has already read the points
  // from the stored path.
  EXPECT_EQ(back->loaded, 1);
  EXPECT_EQ(back->Points().pointCount, 5);

  // With the file gone the array is there but empty.
  std::filesystem::remove(dir_ / "cloud.txt");
  GxDrawing gone;
  // The same image still loads without the file, so a missing points file does not fail the
  // drawing.
  ASSERT_TRUE(gone.LoadFromMem(image.data(), image.size()));
  auto* empty = dynamic_cast<GxDbPtArray*>(gone.ModelSpace()->FirstEntity());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->loaded, 0);
  EXPECT_EQ(empty->extents, (GxExtents{0, 0, 0, 0}));
  EXPECT_FALSE(empty->GetPointArrayInfo().display);
}

}  // namespace
