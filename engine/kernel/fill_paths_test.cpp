#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/database/paint_buf.h"
#include "engine/kernel/hatch_lines.h"
#include "shared/geometry/ge_context.h"

namespace {

struct Span {
  double y;
  double fromX;
  double toX;
};

// The horizontal links of a path, in walking order.
std::vector<Span> Spans(const std::vector<FillLink*>& path) {
  std::vector<Span> spans;
  for (const FillLink* l : path)
    if (l->second && std::fabs(l->first->y - l->second->y) < 1e-9) spans.push_back({l->first->y, l->first->x, l->second->x});
  return spans;
}

class FillPathsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
  void AddBox(double x0, double y0, double x1, double y1, bool clockwise = false) {
    std::vector<CGePoint> pts{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (clockwise) std::reverse(pts.begin(), pts.end());
    buf.AddRun(pts.data(), 4, kRunClosed);
  }
  GxPaintBuf buf{10000, 100};
  FillWork work;
};

TEST_F(FillPathsTest, ARectangleIsSweptByOnePathOfSpans) {
  AddBox(0.05, 0.05, 1.05, 0.55);
  work.spacing = 0.1;
  ASSERT_TRUE(work.TraceFillPaths(buf));
  ASSERT_EQ(work.paths.size(), 1u);
  const std::vector<Span> spans = Spans(work.paths[0]);
  ASSERT_EQ(spans.size(), 5u);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_NEAR(spans[i].y, 0.1 * static_cast<double>(i + 1), 1e-9) << i;
    // Joined alternately at the right and the left side.
    const bool rightward = i % 2 == 0;
    EXPECT_NEAR(spans[i].fromX, rightward ? 0.05 : 1.05, 1e-9) << i;
    EXPECT_NEAR(spans[i].toX, rightward ? 1.05 : 0.05, 1e-9) << i;
  }
  // The path starts with the lowest span and ends with the highest one.
  EXPECT_EQ(work.paths[0].front()->first->y, spans.front().y);
  EXPECT_NEAR(work.paths[0].back()->second->y, 0.5, 1e-9);
  // Consecutive links meet: one path without lifting.
  for (std::size_t i = 1; i < work.paths[0].size(); ++i)
    EXPECT_EQ(work.paths[0][i - 1]->second, work.paths[0][i]->first) << i;
}

TEST_F(FillPathsTest, TheOutlineDirectionDoesNotMatter) {
  AddBox(0.05, 0.05, 1.05, 0.55, true);
  work.spacing = 0.1;
  ASSERT_TRUE(work.TraceFillPaths(buf));
  ASSERT_EQ(work.paths.size(), 1u);
  EXPECT_EQ(Spans(work.paths[0]).size(), 5u);
}

TEST_F(FillPathsTest, VerticesOnAScanLineAreMovedOffIt) {
  struct Case {
    double spacing;
    double y;
    double moved;
  };
  const Case cases[] = {
      {0.1, 0.2, 0.2 - 0.0003},  // on a line above 0: down by at most 0.0003
      {0.1, -0.2, -0.2 + 0.0003},  // below 0: up
      {0.002, 0.004, 0.004 - 0.0002},  // a tenth of the spacing when that is less
      {0.1, 0.1999, 0.1999 - 0.0003},  // just below a scan line: down
      {0.1, 0.25, 0.25},  // between scan lines: stays
      // Rounding noise about line 0 moves every such corner the same way.
      {0.1, 1.2e-16, 1.2e-16 + 0.0003},
      {0.1, -1.2e-16, -1.2e-16 + 0.0003},
  };
  for (const Case& c : cases) {
    work.spacing = c.spacing;
    FillNode n;
    n.y = c.y;
    work.NudgeOffScanline(n);
    EXPECT_NEAR(n.y, c.moved, 1e-12) << c.spacing << " " << c.y;
  }
}

TEST_F(FillPathsTest, ARingNeedsSeveralPaths) {
  AddBox(0, 0.05, 3, 3.05);
  AddBox(1, 1.05, 2, 2.05, true);
  work.spacing = 0.1;
  ASSERT_TRUE(work.TraceFillPaths(buf));
  std::size_t spans = 0, nonEmpty = 0;
  for (const auto& path : work.paths) {
    spans += Spans(path).size();
    if (!path.empty()) ++nonEmpty;
  }
  EXPECT_GT(nonEmpty, 1u);
  // Every scan line is covered: 30 full-width spans and 10 lines split by the hole.
  EXPECT_EQ(spans, 30u + 10u);
}

TEST_F(FillPathsTest, OpenRunsAndTooFineSpacingsGiveNoPaths) {
  const CGePoint open[3] = {{0, 0}, {1, 0}, {1, 1}};
  buf.AddRun(open, 3, 0);
  work.spacing = 0.1;
  ASSERT_TRUE(work.TraceFillPaths(buf));
  EXPECT_TRUE(work.paths.empty());
  AddBox(0, 0, 1, 1);
  for (double s : {0.0, -1.0, 0.0009}) {
    work.spacing = s;
    EXPECT_FALSE(work.TraceFillPaths(buf)) << s;
    EXPECT_TRUE(work.paths.empty());
  }
  work.Free();
  EXPECT_TRUE(work.nodes.empty());
  EXPECT_TRUE(work.links.empty());
}

}  // namespace
