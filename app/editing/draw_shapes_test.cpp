/*
 * Checks the drawn contours on a test bench that supplies a job, an editor, a selection and a
 * message log. Each test calls the drawing functions through the bench's tools, then looks at the
 * returned contours and at what the job holds. Several start from a job that is already filled, to
 * show whether it is replaced or extended.
 */
#include "app/editing/draw_shapes.h"

#include <gtest/gtest.h>

#include "app/editing/job_tools_test_support.h"
#include "app/editing/language_scope_test_support.h"

namespace {

using tools_test::Points;
using tools_test::TInterfaceLanguageScope;
using tools_test::TToolBench;

// Counts over all images and layers, so a contour left behind anywhere in the job would show up.
int JobContourCount(DVJobData& job) {
  int n = 0;
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers) n += layer->m_seqDrill.Length();
  return n;
}

TEST(DrawShapes, CircleIsTwoVerticesWithAClockwiseArcOnLayer1) {
  TToolBench bench;
  // An earlier contour that the new job has to displace; the count of 1 further down proves it.
  bench.Add({{0, 0}, {1, 1}});
  TDrawFields f;
  f.radius = 2.5;
  const auto drills = DrawShapeJob(bench.tools, DRAW_CIRCLE, f);
  ASSERT_EQ(drills.size(), 1u);
  const DVVertexList& v = drills[0]->m_seqVertex;
  ASSERT_EQ(v.Length(), 2);
  // Point and Arc count from 1, so index 2 is the closing arc vertex.
  EXPECT_EQ(v.Point(1).x, 2.5);
  EXPECT_EQ(v.Point(2).x, 2.5);
  EXPECT_EQ(v.Point(2).y, 0);
  EXPECT_EQ(v.Arc(1).nSense, SENSE_LINE);
  EXPECT_EQ(v.Arc(2).nSense, SENSE_CW);
  EXPECT_EQ(v.Arc(2).fCx, 0);
  EXPECT_EQ(drills[0]->m_nLayerId, 8);
  EXPECT_EQ(bench.job.m_seqImages.Length(), 1);
  EXPECT_EQ(bench.job.m_seqImages.First()->m_seqLayers.Length(), 1);
  EXPECT_EQ(JobContourCount(bench.job), 1) << "the job before is gone";
  EXPECT_EQ(bench.job.m_nBlockMode, 1);
}

TEST(DrawShapes, RectAndLineVertices) {
  TToolBench bench;
  TDrawFields f;
  f.width = 4;
  f.height = 2;
  f.length = 6;
  const std::vector<TPoint2d> rect = Points(*DrawShapeJob(bench.tools, DRAW_RECT, f)[0]);
  const std::vector<TPoint2d> want = {{-2, 1}, {2, 1}, {2, -1}, {-2, -1}, {-2, 1}};
  ASSERT_EQ(rect.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rect[i].x, want[i].x) << i;
    EXPECT_EQ(rect[i].y, want[i].y) << i;
  }
  const std::vector<TPoint2d> line = Points(*DrawShapeJob(bench.tools, DRAW_LINE, f)[0]);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0].x, -3);
  EXPECT_EQ(line[1].x, 3);
  // Two shapes were drawn on the same bench, and the second job replaced the first.
  EXPECT_EQ(JobContourCount(bench.job), 1);
}

TEST(DrawShapes, LineArrayRunsRowByRow) {
  TToolBench bench;
  TDrawFields f;
  f.shape = DRAW_LINE;
  f.length = 2;
  f.countX = 3;
  f.countY = 2;
  f.stepX = 10;
  f.stepY = 5;
  const auto drills = DrawArrayJob(bench.tools, f);
  const std::vector<TPoint2d> centres = {{0, 0}, {10, 0}, {20, 0}, {0, 5}, {10, 5}, {20, 5}};
  ASSERT_EQ(drills.size(), centres.size());
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const std::vector<TPoint2d> p = Points(*drills[i]);
    // The midpoint of each line is its cell offset, because the base line is centred on the
    // origin.
    EXPECT_DOUBLE_EQ((p[0].x + p[1].x) / 2, centres[i].x) << i;
    EXPECT_DOUBLE_EQ(p[0].y, centres[i].y) << i;
    EXPECT_EQ(drills[i]->m_nLayerId, 8);
  }
  EXPECT_EQ(JobContourCount(bench.job), 6);
}

TEST(DrawShapes, CountBelowOneEmptiesTheJobAndSaysSo) {
  const std::pair<int, const char*> languages[] = {
      {1, "阵列数量小于1"}, {2, "陣列數量小於1"}, {3, "Array counts below 1"}};
  for (const auto& [language, text] : languages) {
    const TInterfaceLanguageScope scope(language);
    // Either count below 1 is enough, and a negative one is treated like 0.
    for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{0, 3}, {3, 0}, {-1, 2}}) {
      // A new bench for each pair, so that the message found in the log comes from this very call.
      TToolBench bench;
      bench.Add({{0, 0}, {1, 1}});
      TDrawFields f;
      f.countX = cx;
      f.countY = cy;
      EXPECT_TRUE(DrawArrayJob(bench.tools, f).empty());
      EXPECT_EQ(JobContourCount(bench.job), 0) << cx << "x" << cy;
      EXPECT_TRUE(bench.Logged(text)) << language;
    }
  }
}

TEST(DrawShapes, SelectionArraySkipsTheFirstCellAndIsOneUndoStep) {
  TToolBench bench;
  Handle(DVDrill) a = bench.Add({{0, 0}, {1, 0}}, 9);
  bench.selected = {a};
  TDrawFields f;
  // The default counts are 1 by 1, which leaves no cell to copy into.
  EXPECT_TRUE(CopySelectionInArray(bench.tools, f).empty()) << "1 x 1 is only the source's cell";
  f.countX = 2;
  f.countY = 2;
  f.stepX = 3;
  f.stepY = 4;
  const auto copies = CopySelectionInArray(bench.tools, f);
  ASSERT_EQ(copies.size(), 3u);
  // The cells are (0,0), (3,0), (0,4) and (3,4); the first is skipped, so the third copy belongs
  // to (3,4).
  EXPECT_EQ(Points(*copies[2])[0].x, 3);
  EXPECT_EQ(Points(*copies[2])[0].y, 4);
  // The copy keeps layer 9 of its source, where a newly drawn shape would get 8.
  EXPECT_EQ(copies[0]->m_nLayerId, 9);
  EXPECT_EQ(JobContourCount(bench.job), 4);
  // A single undo takes all three copies away and leaves the source.
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_EQ(JobContourCount(bench.job), 1);
}

TEST(DrawShapes, CameraPixelsMapAboutTheImageCentre) {
  const TCameraScale scale{1280, 960, 200};
  const struct {
    // The second case is 200 pixels right of and above the centre, which at 200 pixels per
    // millimetre is (1, 1); the third mirrors it.
    double px, py, x, y;
  } cases[] = {{640, 480, 0, 0}, {840, 280, 1, 1}, {440, 680, -1, -1}};
  for (const auto& c : cases) {
    const TPoint2d p = CameraPixelToJob(c.px, c.py, scale);
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_DOUBLE_EQ(p.y, c.y);
  }
}

TEST(DrawShapes, CameraOutlineIsClosedAndBoundedByItsBuffer) {
  const TInterfaceLanguageScope simplified(1);
  TToolBench bench;
  const TCameraScale scale{1280, 960, 200};
  // Points start at the image centre; the changes below turn the first four into the unit square
  // (0,0), (1,0), (1,1), (0,1).
  std::vector<double> xs(kCameraOutlinePoints, 640), ys(kCameraOutlinePoints, 480);
  xs[1] = 840;
  xs[2] = 840;
  ys[2] = 280;
  xs[3] = 640;
  ys[3] = 280;
  // The count 4.9 is cut to 4, so the points after the square are left out.
  const std::vector<TPoint2d> four = CameraOutline(xs.data(), ys.data(), 4.9, scale, bench.tools);
  Handle(DVDrill) d = DrawOutlineJob(bench.tools, four);
  ASSERT_FALSE(d.IsNull());
  EXPECT_EQ(d->m_seqVertex.Length(), 5);
  EXPECT_EQ(d->IsClosed(), 1);
  // A count within the buffers gives no warning.
  EXPECT_TRUE(bench.log.empty());
  // A count beyond the buffers is cut to them, never read past (ASan would see it).
  const std::vector<TPoint2d> many = CameraOutline(xs.data(), ys.data(), 250, scale, bench.tools);
  EXPECT_EQ(many.size(), static_cast<std::size_t>(kCameraOutlinePoints));
  EXPECT_TRUE(bench.Logged("相机轮廓有250个点"));
  // A count of 0 yields no points, and drawing no points yields a null contour.
  EXPECT_TRUE(CameraOutline(xs.data(), ys.data(), 0, scale, bench.tools).empty());
  EXPECT_TRUE(DrawOutlineJob(bench.tools, {}).IsNull());
}

}  // namespace
