// A Gerber board through the whole preparation: read, aligned to two marks, split on a
// grid with overlap, paths ordered, saved as a job file and read back.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/cam/path_optimization.h"
#include "app/cam/progress_info.h"
#include "app/cam/projection.h"
#include "app/cam/split_block.h"
#include "app/camfiles/cam_file.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::LogCapture;
using camfiles_test::TestData;

namespace {

struct CSilentProgress : IProgressInfo {
  void ShowText(const char*, int) override {}
  void ShowProgress(int, int) override {}
};

// Moves a contour in place. Arc centres go through the same transform as the vertices, or the ends
// would no longer lie on the circle around the centre. The arc sense is left alone, which holds
// for a turn and a shift but would not for a mirror.
void TransformDrill(const CProjection& proj, DVDrill& drill) {
  drill.m_seqVertex.ChangeEach([&proj](DVPolyVertex& v) {
    proj.Transform(v.pt.x, v.pt.y, v.pt.x, v.pt.y);
    if (v.IsArc()) proj.Transform(v.arc.fCx, v.arc.fCy, v.arc.fCx, v.arc.fCy);
  });
  // The outside rectangle was asked for before the move, so the flag is cleared to keep the old
  // extent from being used again.
  drill.m_bRectValid = 0;
}

// Distance to the segment, not to the endless line through it: the foot of the perpendicular is
// clamped to the ends. For p (5,4), a (0,0), b (2,0), t is 10/4 = 2.5, clamped to 1, and the
// distance from (2,0) is 5.
double PointSegmentDistance(const TPoint2d& p, const TPoint2d& a, const TPoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A segment of no length has t 0, which avoids dividing by zero and measures to `a`.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::max(0.0, std::min(1.0, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The points of one flattened contour; the box lets the coverage check pass over paths far from
// the point it tests.
struct TChordPath {
  int layer;
  std::vector<TPoint2d> points;
  TBoundRect box;
};

// Contours as the chords the grid split cuts (arcs flattened with its chord tolerance).
std::vector<TChordPath> ChordPaths(CFPCSplitBlock& split, const TDrillVector& drills) {
  // The tolerance has to be the 5e-4 given to SplitByGrid: other chords would leave the cut ones
  // by more than the 1e-6 allowed below.
  TDrillVector flat;
  split.FlattenArcs(drills, flat, 5e-4);
  std::vector<TChordPath> paths;
  for (const Handle(DVDrill)& d : flat) {
    TChordPath p{d->m_nLayerId, {}, {}};
    for (const DVPolyVertex& v : d->m_seqVertex) {
      p.points.push_back(v.pt);
      p.box.Widen(v.pt.x, v.pt.y);
    }
    paths.push_back(std::move(p));
  }
  return paths;
}

TEST(SplitJobRoundTripTest, GerberBoardAlignedSplitOrderedSavedAndReadBack) {
  LogCapture log;
  CTestPrjSpec app;
  CCAMFile cam(&app);

  // 1. Read the board.
  DVJobData job;
  TCamFileRequest gerber;
  gerber.strFileName = TestData("gerber/kicad_style_top.gbr");
  gerber.nFileKind = CAMFILE_GERBER;
  ASSERT_EQ(cam.Read(job, gerber), 1);
  std::vector<Handle(DVDrill)> board = AllDrills(job);
  ASSERT_GE(board.size(), 7u);

  // 2. Align it to two marks measured turned by 0.3° and shifted by (5, -3).
  TBoundRect extent;
  for (const Handle(DVDrill)& d : board) {
    const TBoundRect r = d->GetOutsideRect(1);
    extent.Widen(r.fMinX, r.fMinY);
    extent.Widen(r.fMaxX, r.fMaxY);
  }
  // The marks lie 2 outside opposite corners of the board, so they are at least 4 apart in x and
  // in y whatever its shape.
  const TPoint2d marks[2] = {{extent.fMinX - 2, extent.fMinY - 2}, {extent.fMaxX + 2, extent.fMaxY + 2}};
  const double turn = 0.3 * kPi / 180;
  TPoint2d measured[2];
  for (int i = 0; i < 2; ++i) {
    // A turn about the origin followed by the shift, without any scaling, so the angle found must
    // be `turn` itself.
    measured[i] = {marks[i].x * std::cos(turn) - marks[i].y * std::sin(turn) + 5,
                   marks[i].x * std::sin(turn) + marks[i].y * std::cos(turn) - 3};
  }
  CProjection proj;
  proj.m_nCalLocatorMode = 0;
  ASSERT_EQ(proj.Prepare(2, marks, measured, 0.002), 0);
  EXPECT_NEAR(proj.m_fAngle, turn, 1e-12);
  // The contours change through their handles, so `sources` further down holds the aligned shapes,
  // not the ones read.
  for (const Handle(DVDrill)& d : board) TransformDrill(proj, *d);
  Handle(DVDrill) fiducial = app.CreateDrill(CAMFILE_GERBER, 0);
  // Layer 7 sets this contour apart from the board's: the block loop below checks that no contour
  // on that layer lands in a block.
  fiducial->SetLayer(7);
  for (const TPoint2d& p : {TPoint2d{0, 0}, TPoint2d{0.5, 0}, TPoint2d{0.5, 0.5}, TPoint2d{0, 0}})
    fiducial->AddOutlineVertex({measured[0].x + p.x, measured[0].y + p.y}, {});

  // 3. Split on a grid with overlap.
  TSplitDrills drills;
  for (const Handle(DVDrill)& d : board) drills.Append(d);
  drills.Append(fiducial);
  CFPCSplitBlock split;
  split.m_pPrjSpec = &app;
  split.m_fBlockWidth = 8;
  split.m_fBlockHeight = 8;
  split.m_fOverlap = 0.3;
  DVJobData prepared;
  DVBlockData& blocks = prepared.m_blockData;
  ASSERT_EQ(split.SplitByGrid(blocks, drills, 5e-4, 0.001), 1);
  // With a single block there would be no cut to test.
  ASSERT_GT(blocks.m_seqBlocks.Length(), 1);
  blocks.m_seqLocateModules.Append(shared_ptr_s<DVLocateModule>(new DVLocateModule{1, 3}));

  // Nothing of the board is lost: every chord of every contour lies on a block's contour
  // of the same layer.
  TDrillVector sources(board.begin(), board.end());
  TDrillVector placed;
  int pieces = 0;
  for (const shared_ptr_s<DVBlock>& b : blocks.m_seqBlocks) {
    for (const Handle(GxEntity)& e : b->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      ASSERT_FALSE(d.IsNull());
      EXPECT_NE(d->m_nLayerId, 7);
      EXPECT_GE(d->m_seqVertex.Length(), 2);
      placed.push_back(d);
      // An open contour is taken as a piece left by a cut at a block's edge.
      pieces += d->IsClosed() ? 0 : 1;
    }
  }
  EXPECT_GT(pieces, 0) << "the grid should break some contours";
  const std::vector<TChordPath> original = ChordPaths(split, sources);
  const std::vector<TChordPath> cut = ChordPaths(split, placed);
  for (const TChordPath& o : original) {
    for (std::size_t i = 1; i < o.points.size(); ++i) {
      // Nine points on each chord, both ends included, so a gap in the middle is found as well as
      // a missing end.
      for (int k = 0; k <= 8; ++k) {
        const TPoint2d a = o.points[i - 1], b = o.points[i];
        const TPoint2d p{a.x + (b.x - a.x) * k / 8, a.y + (b.y - a.y) * k / 8};
        // Stays this large when no path on the layer comes near the point, which fails the
        // assertion below.
        double best = 1e300;
        for (const TChordPath& c : cut) {
          // The box is widened by 1e-3, far more than the 1e-6 asserted, so a path passed over
          // here could not have covered the point.
          if (c.layer != o.layer || p.x < c.box.fMinX - 1e-3 || p.x > c.box.fMaxX + 1e-3 || p.y < c.box.fMinY - 1e-3 ||
              p.y > c.box.fMaxY + 1e-3) {
            continue;
          }
          // One segment within 1e-6 is enough, so the search stops there.
          for (std::size_t j = 1; j < c.points.size() && best > 1e-6; ++j) {
            best = std::min(best, PointSegmentDistance(p, c.points[j - 1], c.points[j]));
          }
        }
        ASSERT_LE(best, 1e-6) << "uncovered point " << p.x << "," << p.y;
      }
    }
  }

  // 4. Order the paths of each block.
  CSilentProgress progress;
  for (const shared_ptr_s<DVBlock>& b : blocks.m_seqBlocks) {
    // With two contours or fewer the block keeps the order the split gave it.
    if (b->m_seqDrill.Length() <= 2) continue;
    NCollection_Sequence<Handle(DVDrill)> order;
    // The block holds its contours as GxEntity handles and the ordering takes DVDrill handles,
    // hence the copy into a second sequence.
    for (const Handle(GxEntity)& e : b->m_seqDrill) order.Append(Handle(DVDrill)::DownCast(e));
    ASSERT_TRUE(CPathOptimization::Execute(progress, order));
    // The handles in `order` keep the contours alive through this. Without the clearing, each
    // contour would be in the block twice once attached again.
    b->m_seqDrill.Clear();
    for (const Handle(DVDrill)& d : order) AttachDrillToBlock(d, *b);
  }

  // 5. Save as a job file, 6. read it back.
  const std::filesystem::path file =
      std::filesystem::path(::testing::TempDir()) / ("split_roundtrip_" + std::to_string(::getpid()) + ".cvn");
  TCamFileRequest save;
  save.strFileName = file.string();
  save.nFileKind = CAMFILE_JOB;
  ASSERT_EQ(cam.Write(prepared, save), 1);
  DVJobData reread;
  ASSERT_EQ(cam.Read(reread, save), 1);
  // Removed before the comparisons, so a check that fails below leaves no file behind.
  std::filesystem::remove(file);

  const DVBlockData& back = reread.m_blockData;
  EXPECT_EQ(reread.m_nBlockMode, 2);
  EXPECT_EQ(back.m_nColumns, blocks.m_nColumns);
  EXPECT_EQ(back.m_nRows, blocks.m_nRows);
  EXPECT_DOUBLE_EQ(back.m_fBlockWidth, 8);
  ASSERT_EQ(back.m_seqLocateModules.Length(), 1);
  EXPECT_EQ(back.m_hFreeLayer->m_seqDrill.Length(), blocks.m_hFreeLayer->m_seqDrill.Length());
  ASSERT_EQ(back.m_seqBlocks.Length(), blocks.m_seqBlocks.Length());
  // NCollection_Sequence counts from 1 to Length() inclusive.
  for (int i = 1; i <= back.m_seqBlocks.Length(); ++i) {
    const DVBlock& a = *blocks.m_seqBlocks.Value(i);
    const DVBlock& b = *back.m_seqBlocks.Value(i);
    // Rounding to four decimals moves a value by at most 5e-5: 1.23456 written as 1.2346 is 4e-5
    // off.
    EXPECT_NEAR(b.m_fCenterX, a.m_fCenterX, 5e-5);
    EXPECT_NEAR(b.m_fCenterY, a.m_fCenterY, 5e-5);
    EXPECT_EQ(b.m_nRow, a.m_nRow);
    EXPECT_EQ(b.m_nColumn, a.m_nColumn);
    // Asserted rather than expected, because the loop below indexes both blocks up to the length
    // of `a`.
    ASSERT_EQ(b.m_seqDrill.Length(), a.m_seqDrill.Length()) << "block " << i;
    for (int k = 1; k <= a.m_seqDrill.Length(); ++k) {
      const Handle(DVDrill) x = Handle(DVDrill)::DownCast(a.m_seqDrill.Value(k));
      const Handle(DVDrill) y = Handle(DVDrill)::DownCast(b.m_seqDrill.Value(k));
      EXPECT_EQ(y->m_nLayerId, x->m_nLayerId);
      ASSERT_EQ(y->m_seqVertex.Length(), x->m_seqVertex.Length()) << "block " << i << " contour " << k;
      // Same contours in the same order: every vertex where it was, to the file's 4 decimals.
      for (int v = 1; v <= x->m_seqVertex.Length(); ++v) {
        EXPECT_NEAR(y->m_seqVertex.Point(v).x, x->m_seqVertex.Point(v).x, 6e-5);
        EXPECT_NEAR(y->m_seqVertex.Point(v).y, x->m_seqVertex.Point(v).y, 6e-5);
        // Compared for straight vertices too, so a line read back as an arc is found.
        EXPECT_EQ(y->m_seqVertex.Arc(v).nSense, x->m_seqVertex.Arc(v).nSense);
      }
    }
  }
}

}  // namespace
