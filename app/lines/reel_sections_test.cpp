/*
 * Pins the section arithmetic with small hand-checked numbers: counts, locate points and their
 * order, the table made from markers, size texts and offsets. Most cases use a coil width of 200
 * and a section length of 60, so expected values can be worked out in the head. The last test
 * changes the interface language and restores it.
 */
#include <gtest/gtest.h>

#include "app/lines/reel_sections.h"
#include "app/res/string_table.h"

namespace {

using namespace reel_sections;

// 250 / 60 is 4.17 and gives 4, whichever axis is longer. 700 / 60 gives 11, one more than can
// run, and 50 / 60 gives 0, which is not usable either.
TEST(ReelSections, TheCountComesFromTheLongerExtent) {
  EXPECT_EQ(SectionCount(250, 80, 60), 4);
  EXPECT_TRUE(IsUsableSectionCount(SectionCount(250, 80, 60)));
  EXPECT_EQ(SectionCount(80, 250, 60), 4);
  EXPECT_EQ(SectionCount(700, 80, 60), 11);
  EXPECT_FALSE(IsUsableSectionCount(11)) << "the section table holds 11 lengths";
  EXPECT_FALSE(IsUsableSectionCount(SectionCount(50, 40, 60)));
  EXPECT_EQ(SectionCount(250, 80, 0), 0);
}

TEST(ReelSections, BoundariesAndTheirLocatePoints) {
  TLocateLayout two;
  two.coilWidth = 200;
  two.offsetUp = 5;
  two.offsetDown = 5;
  // Boundaries of a 250 long drawing cut at 60: 60, 120, 180, 240.
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(LocatePoints(two, 100, 60, i + 8)[0].x, 60.0 * (i + 1));
  // The upper point lies at 200 + 5 across, the lower at -5 and one spacing further along, 60 +
  // 100.
  EXPECT_EQ(LocatePoints(two, 100, 60, 8), (std::vector<TReelPoint>{{60, 205}, {160, -5}}));
  // DataZeroPos 5 reverses the sections: spacing and length negated.
  EXPECT_EQ(LocatePoints(two, -100, -60, 8), (std::vector<TReelPoint>{{-60, 205}, {-160, -5}}));
  TLocateLayout three = two;
  three.markCountType = 1;
  EXPECT_EQ(LocatePoints(three, 100, 60, 8), (std::vector<TReelPoint>{{60, 205}, {60, -5}, {160, 205}}));
  TLocateLayout four = two;
  four.markCountType = 2;
  // Boundary 9 lies at 2 × 60 = 120. Order matters in the comparison: the four points run round
  // the rectangle.
  EXPECT_EQ(LocatePoints(four, 100, 60, 9),
            (std::vector<TReelPoint>{{120, 205}, {120, -5}, {220, -5}, {220, 205}}));
  TLocateLayout along = three;
  along.lengthAways = true;
  // Feeding along y swaps the axes, and the upper offset now goes to the left edge.
  EXPECT_EQ(LocatePoints(along, 100, 60, 8), (std::vector<TReelPoint>{{-5, 60}, {205, 60}, {-5, 160}}));
  EXPECT_EQ(FillLayer(8), 19);
  EXPECT_EQ(FillLayer(9), 9);
}

TEST(ReelSections, MarkersGiveTheSectionTable) {
  std::vector<double> table;
  std::string why;
  // The centres come unsorted on purpose; the table must follow their order along the feed.
  ASSERT_TRUE(TableFromMarkers({250, 100}, 0, 400, &table, &why));
  EXPECT_EQ(table, (std::vector<double>{100, 150, 150}));
  EXPECT_EQ(SectionCountOfTable(table), 2);
  ASSERT_TRUE(TableFromMarkers({}, 0, 400, &table, &why));
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(SectionCountOfTable(table), 0) << "no marker means no sections, never a negative count";
  // A recognisable value that shows whether the refused call below writes to the table.
  table = {7};
  EXPECT_FALSE(TableFromMarkers(std::vector<double>(11, 5.0), 0, 400, &table, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(table, (std::vector<double>{7})) << "a refused marker set leaves the table";
  // Ten markers are the most allowed. Equal centres are not merged: the table becomes 5, nine
  // zeros and 395.
  ASSERT_TRUE(TableFromMarkers(std::vector<double>(10, 5.0), 0, 400, &table, &why));
  EXPECT_EQ(table.size(), 11u);
}

TEST(ReelSections, SizesCentringAndOffsets) {
  struct Case {
    int axisMode;
    bool lengthAways;
    std::string size;
    double along;
  } cases[] = {{2, false, "100.000*40.000", 100}, {2, true, "100.000*40.000", 100},
               {3, false, "100.000*40.000", 100}, {3, true, "40.000*100.000", 40}};
  for (const Case& c : cases) {
    std::string size;
    double along = 0;
    ASSERT_TRUE(SizeText(100, 40, c.axisMode, c.lengthAways, &size, &along));
    EXPECT_EQ(size, c.size);
    EXPECT_DOUBLE_EQ(along, c.along);
  }
  EXPECT_FALSE(SizeText(100, 40, 1, false, nullptr, nullptr));
  EXPECT_DOUBLE_EQ(CentringOffset(200, 150), 25);
  EXPECT_DOUBLE_EQ(SectionOffset(3, 0, 60, {}), 180);
  // The first two entries, 100 + 150; SectionLen1 plays no part when the type is 1.
  EXPECT_DOUBLE_EQ(SectionOffset(2, 1, 60, {100, 150, 150}), 250);
  EXPECT_DOUBLE_EQ(SectionOffset(0, 1, 60, {100, 150, 150}), 0);
}

// The refusal of too many markers speaks the interface language.
TEST(ReelSections, TooManyMarkersAreRefusedInTheInterfaceLanguage) {
  // Kept so the tests that run later see the language they started with.
  const int kept = res::InterfaceLanguage();
  const std::pair<int, const char*> cases[] = {{0, "11 section markers found; at most 10 fit the section table"},
                                               {1, "找到11个分段标记，分段表最多容纳10个"},
                                               {2, "找到11個分段標記，分段表最多容納10個"}};
  for (const auto& [language, text] : cases) {
    res::SetInterfaceLanguage(language);
    std::vector<double> table;
    std::string why;
    EXPECT_FALSE(TableFromMarkers(std::vector<double>(11, 5.0), 0, 400, &table, &why));
    EXPECT_EQ(why, text) << language;
  }
  res::SetInterfaceLanguage(kept);
}

}  // namespace
