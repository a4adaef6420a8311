#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/path_optimization.h"
#include "app/cam/progress_info.h"
#include "app/res/string_table.h"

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
  EXPECT_EQ(progress.texts.front(), PathOrderingText());
  EXPECT_EQ(progress.texts.back(), PathOrderedText());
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
  EXPECT_EQ(progress.texts.back(), res::SelectLangText(res::InterfaceLanguage(), "路径优化失败[1]",
                                                       "Path optimization failed[1]", "路徑最佳化失敗[1]"));
  EXPECT_EQ(progress.positions.back(), std::make_pair(-1, 3));
}

// The ordering's progress texts speak the interface language.
TEST(PathOptimizationTest, TheProgressTextsSpeakTheInterfaceLanguage) {
  const int kept = res::InterfaceLanguage();
  const struct {
    int language;
    std::vector<std::string> done;
    std::string failed;
  } cases[] = {
      {0, {"Path optimization[Nearest]: ", "Path optimization finished"}, "Path optimization failed[1]"},
      {1, {"进行路径优化[Nearest]：", "路径优化完成"}, "路径优化失败[1]"},
      {2, {"進行路徑最佳化[Nearest]：", "路徑最佳化完成"}, "路徑最佳化失敗[1]"},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    NCollection_Sequence<Handle(DVDrill)> drills;
    drills.Append(Path(1, {{0, 0}, {1, 0}}));
    CRecordingProgress done;
    ASSERT_TRUE(CPathOptimization::Execute(done, drills));
    EXPECT_EQ(done.texts, c.done) << c.language;
    drills.Append(Path(2, {}));
    drills.Exchange(1, 2);
    CRecordingProgress failed;
    CLogCapture log;
    EXPECT_FALSE(CPathOptimization::Execute(failed, drills));
    ASSERT_FALSE(failed.texts.empty());
    EXPECT_EQ(failed.texts.back(), c.failed) << c.language;
  }
  res::SetInterfaceLanguage(kept);
}

}  // namespace

namespace {

// The order a scan of the whole remaining list gives, step by step: the oracle the
// indexed search must match exactly, ties included.
std::vector<int> ScannedOrder(const std::vector<std::pair<TPoint2d, TPoint2d>>& paths) {
  std::vector<int> left;
  for (int i = 1; i < static_cast<int>(paths.size()); ++i) left.push_back(i);
  std::vector<int> order{0};
  TPoint2d at = paths[0].second;
  while (!left.empty()) {
    double best = std::numeric_limits<double>::max();
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
      const double d = Distance(at, paths[static_cast<std::size_t>(left[i])].first);
      if (d < best) best = d, chosen = i;
    }
    order.push_back(left[chosen]);
    at = paths[static_cast<std::size_t>(left[chosen])].second;
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(chosen));
  }
  return order;
}

TEST(PathOptimizationTest, MatchesTheFullScanOnLargeSets) {
  struct Case {
    const char* name;
    int count;
    std::function<TPoint2d(std::mt19937&)> point;
  };
  const std::vector<Case> cases = {
      // Whole millimetres on a small board: many starts at equal distances.
      {"ties on a lattice", 3000,
       [](std::mt19937& r) { return TPoint2d{double(r() % 40), double(r() % 40)}; }},
      {"spread board", 4000,
       [](std::mt19937& r) {
         std::uniform_real_distribution<double> u(-500.0, 700.0);
         return TPoint2d{u(r), u(r)};
       }},
      // Two far clusters and a thin line: cells mostly empty, long searches.
      {"clusters and a line", 3000,
       [](std::mt19937& r) {
         std::uniform_real_distribution<double> u(0.0, 1.0);
         switch (r() % 3) {
           case 0: return TPoint2d{u(r), u(r)};
           case 1: return TPoint2d{1e5 + u(r), -1e5 + u(r)};
           default: return TPoint2d{u(r) * 1e4, 3.0};
         }
       }},
      {"one point", 500, [](std::mt19937&) { return TPoint2d{2.5, -7.0}; }},
      // A long strip a micrometre high: the grid is one row of its widest.
      {"thin strip", 3000,
       [](std::mt19937& r) {
         std::uniform_real_distribution<double> u(0.0, 1.0);
         return TPoint2d{u(r) * 1e4, u(r) * 1e-3};
       }},
  };
  for (const Case& c : cases) {
    std::mt19937 random(12345);
    std::vector<std::pair<TPoint2d, TPoint2d>> paths;
    NCollection_Sequence<Handle(DVDrill)> drills;
    for (int i = 0; i < c.count; ++i) {
      const TPoint2d a = c.point(random), b = c.point(random);
      paths.emplace_back(a, b);
      drills.Append(Path(i, {{a.x, a.y}, {b.x, b.y}}));
    }
    // The block ordering hands its contours over in a vector: the same order.
    std::vector<Handle(DVDrill)> held(drills.begin(), drills.end());
    CRecordingProgress progress;
    ASSERT_TRUE(CPathOptimization::Execute(progress, drills)) << c.name;
    const std::vector<int> scanned = ScannedOrder(paths);
    EXPECT_EQ(Tags(drills), scanned) << c.name;
    CRecordingProgress heldProgress;
    ASSERT_TRUE(CPathOptimization::Execute(heldProgress, held)) << c.name;
    std::vector<int> heldTags;
    for (const Handle(DVDrill)& d : held) heldTags.push_back(d->m_nColor);
    EXPECT_EQ(heldTags, scanned) << c.name;
    EXPECT_EQ(heldProgress.positions, progress.positions) << c.name;
  }
}

// Starts beyond the search grid's range (a point of 1e200) go through the plain scan;
// one that no distance can be taken to (infinite) is left before the ordered ones.
TEST(PathOptimizationTest, FarAndUnreachableStartsKeepTheScanOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  auto run = [](auto& drills) {
    CRecordingProgress progress;
    EXPECT_TRUE(CPathOptimization::Execute(progress, drills));
  };
  std::vector<Handle(DVDrill)> held = {Path(1, {{0, 0}, {1, 0}}), Path(2, {{inf, 0}, {inf, 1}}),
                                       Path(3, {{1e200, 0}, {1e200, 1}}), Path(4, {{2, 0}, {3, 0}})};
  NCollection_Sequence<Handle(DVDrill)> listed;
  for (const Handle(DVDrill)& d : held) listed.Append(d);
  run(held);
  run(listed);
  std::vector<int> heldTags;
  for (const Handle(DVDrill)& d : held) heldTags.push_back(d->m_nColor);
  EXPECT_EQ(heldTags, (std::vector<int>{2, 1, 4, 3}));
  EXPECT_EQ(Tags(listed), heldTags);
}

}  // namespace
