#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/path_optimization.h"
#include "app/cam/progress_info.h"

namespace {

struct CRecordingProgress : IProgressInfo {
  std::vector<std::string> texts;
  std::vector<std::pair<int, int>> positions;
  void ShowText(const char* text, int) override { texts.emplace_back(text); }
  void ShowProgress(int position, int maximum) override { positions.emplace_back(position, maximum); }
};

// A contour through the points, told apart by its colour.
Handle(DVDrill) Path(int tag, std::initializer_list<TV> points) {
  Handle(DVDrill) d = new DVDrill();
  d->m_seqVertex = MakeList(points);
  d->m_nColor = tag;
  return d;
}

std::vector<int> Tags(const NCollection_Sequence<Handle(DVDrill)>& drills) {
  std::vector<int> tags;
  for (const Handle(DVDrill)& d : drills) tags.push_back(d->m_nColor);
  return tags;
}

TEST(PathOptimizationTest, NearestStartFollowsEachEnd) {
  NCollection_Sequence<Handle(DVDrill)> drills;
  drills.Append(Path(1, {{0, 0}, {10, 0}}));
  drills.Append(Path(2, {{50, 0}, {60, 0}}));
  drills.Append(Path(3, {{10, 1}, {30, 1}}));              // starts next to 1's end
  drills.Append(Path(4, {{31, 1}, {32, 1}, {31, 1}}));     // closed-ish: hands on its start
  drills.Append(Path(5, {{12, 0}, {12, 5}}));
  CRecordingProgress progress;
  ASSERT_TRUE(CPathOptimization::Execute(progress, drills));
  EXPECT_EQ(Tags(drills), (std::vector<int>{1, 3, 4, 2, 5}));
  ASSERT_FALSE(progress.texts.empty());
  EXPECT_EQ(progress.texts.front(), "进行路径优化[Nearest]：");
  EXPECT_EQ(progress.texts.back(), "Path optimization finished");
  EXPECT_EQ(progress.positions.front(), std::make_pair(0, 5));
  EXPECT_EQ(progress.positions.back(), std::make_pair(-1, 5));
}

TEST(PathOptimizationTest, ChainsAndTiesKeepSequenceOrder) {
  NCollection_Sequence<Handle(DVDrill)> drills;
  drills.Append(Path(1, {{0, 0}, {5, 0}}));
  drills.Append(Path(2, {{5, 3}, {9, 9}}));   // 3 away
  drills.Append(Path(3, {{5, -3}, {0, 9}}));  // 3 away too, later in the sequence
  drills.Append(Path(4, {{9, 9}, {20, 20}}));  // continues 2's end exactly
  CRecordingProgress progress;
  ASSERT_TRUE(CPathOptimization::Execute(progress, drills));
  EXPECT_EQ(Tags(drills), (std::vector<int>{1, 2, 4, 3}));
}

TEST(PathOptimizationTest, EmptyContoursDropOut) {
  NCollection_Sequence<Handle(DVDrill)> drills;
  drills.Append(Path(1, {{0, 0}, {1, 0}}));
  drills.Append(Path(2, {}));
  drills.Append(Path(3, {{2, 0}, {3, 0}}));
  CRecordingProgress progress;
  ASSERT_TRUE(CPathOptimization::Execute(progress, drills));
  EXPECT_EQ(Tags(drills), (std::vector<int>{1, 3}));
}

TEST(PathOptimizationTest, EmptyFirstContourFailsAndIsLeftOut) {
  CLogCapture log;
  NCollection_Sequence<Handle(DVDrill)> drills;
  drills.Append(Path(1, {}));
  drills.Append(Path(2, {{5, 0}, {6, 0}}));
  drills.Append(Path(3, {{0, 0}, {1, 0}}));
  CRecordingProgress progress;
  EXPECT_FALSE(CPathOptimization::Execute(progress, drills));
  EXPECT_EQ(Tags(drills), (std::vector<int>{2, 3}));
  EXPECT_TRUE(log.Contains("[CPathOptimization::Execute]invalid drill found at first,no vertexs!"));
  EXPECT_EQ(progress.texts.back(), "路径优化失败[1]");
  EXPECT_EQ(progress.positions.back(), std::make_pair(-1, 3));
}

}  // namespace
