#include "app/editing/manual_split.h"

#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/cam/block_data.h"
#include "app/cam/path_optimization.h"
#include "app/cam/progress_info.h"
#include "app/camfiles/job_data.h"

namespace {

constexpr int kLayersInUse = 3;

struct CRecordingProgress : IProgressInfo {
  std::vector<std::string> texts;
  std::vector<std::pair<int, int>> positions;
  int foreignCalls = 0;
  std::thread::id owner = std::this_thread::get_id();
  void ShowText(const char* text, int) override {
    if (std::this_thread::get_id() != owner) ++foreignCalls;
    texts.emplace_back(text);
  }
  void ShowProgress(int position, int maximum) override {
    if (std::this_thread::get_id() != owner) ++foreignCalls;
    positions.emplace_back(position, maximum);
  }
};

class CSilent : public IProgressInfo {
 public:
  void ShowText(const char*, int) override {}
  void ShowProgress(int, int) override {}
};

// Blocks of scattered short contours on layer indexes 0 to 3 (3 beyond the layers in
// use), some with a single vertex (not usable); one block is nearly empty, one empty.
struct TBlockJob {
  TBlockJob() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> place(0, 40), step(-1, 1);
    const int sizes[] = {900, 3, 0, 2500, 40, 1200};
    for (const int size : sizes) {
      shared_ptr_s<DVBlock> block(new DVBlock());
      std::vector<Handle(DVDrill)> contours;
      for (int k = 0; k < size; ++k) {
        Handle(DVDrill) d = new DVDrill();
        const TPoint2d p{place(rng), place(rng)};
        d->AddLineVertex(p);
        if (k % 17 != 5) d->AddLineVertex({p.x + step(rng), p.y + step(rng)});
        d->m_nLayerIndex = k % 4;
        block->m_seqDrill.Append(d);
        contours.push_back(d);
      }
      job.m_blockData.m_seqBlocks.Append(block);
      original.push_back(contours);
    }
  }

  // Each block as the sequential ordering leaves it: usable contours grouped by layer
  // index in layer order, each group of more than two in nearest-neighbour order.
  // `orderedSizes` (if given) gets the size of each group ordered, in turn.
  std::vector<std::vector<const DVDrill*>> Expected(std::vector<int>* orderedSizes = nullptr) const {
    std::vector<std::vector<const DVDrill*>> blocks;
    CSilent silent;
    for (const std::vector<Handle(DVDrill)>& contours : original) {
      std::vector<const DVDrill*>& out = blocks.emplace_back();
      for (int layer = 0; layer < kLayersInUse; ++layer) {
        std::vector<Handle(DVDrill)> group;
        for (const Handle(DVDrill)& d : contours)
          if (d->m_nLayerIndex == layer && d->m_seqVertex.Length() >= 2) group.push_back(d);
        if (group.size() > 2) {
          if (orderedSizes) orderedSizes->push_back(static_cast<int>(group.size()));
          CPathOptimization::Execute(silent, group);
        }
        for (const Handle(DVDrill)& d : group) out.push_back(d.get());
      }
    }
    return blocks;
  }

  std::vector<std::vector<const DVDrill*>> Lists() const {
    std::vector<std::vector<const DVDrill*>> blocks;
    for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
      std::vector<const DVDrill*>& out = blocks.emplace_back();
      for (const Handle(GxEntity)& e : block->m_seqDrill) out.push_back(Handle(DVDrill)::DownCast(e).get());
    }
    return blocks;
  }

  DVJobData job;
  std::vector<std::vector<Handle(DVDrill)>> original;
};

bool Valid(const DVDrill& d) { return d.m_seqVertex.Length() >= 2; }

// Each group's ordering shows its own bar, in block and layer order, on the calling
// thread: the operator sees the ordering go on and end.
TEST(ManualSplitTest, BlocksAreOrderedByLayerThenPathWithABarPerGroup) {
  TBlockJob job;
  std::vector<int> orderedSizes;
  const std::vector<std::vector<const DVDrill*>> expected = job.Expected(&orderedSizes);
  ASSERT_GT(expected[3].size(), 1500u);
  CRecordingProgress progress;
  OrderBlockContours(job.job, kLayersInUse, &progress, Valid);
  const std::vector<std::vector<const DVDrill*>> lists = job.Lists();
  ASSERT_EQ(lists.size(), expected.size());
  for (std::size_t b = 0; b < lists.size(); ++b) EXPECT_TRUE(lists[b] == expected[b]) << "block " << b + 1;
  EXPECT_EQ(progress.foreignCalls, 0) << "progress is reported on the calling thread";
  std::vector<std::string> texts;
  std::vector<std::pair<int, int>> starts, ends;
  for (const int n : orderedSizes) {
    texts.push_back(PathOrderingText());
    texts.push_back(PathOrderedText());
    starts.emplace_back(0, n);
    ends.emplace_back(-1, n);
  }
  EXPECT_EQ(progress.texts, texts);
  std::vector<std::pair<int, int>> shownStarts, shownEnds;
  for (const std::pair<int, int>& p : progress.positions) {
    if (p.first == 0) shownStarts.push_back(p);
    if (p.first < 0) shownEnds.push_back(p);
  }
  EXPECT_EQ(shownStarts, starts);
  EXPECT_EQ(shownEnds, ends) << "every group's bar ends";
}

TEST(ManualSplitTest, AFailureLeavesEveryBlockEitherOrderedOrAsItWas) {
  TBlockJob job;
  const auto before = job.Lists();
  const auto ordered = job.Expected();
  // The usable test fails in the fourth block, after three were ordered.
  const DVDrill* failing = job.original[3][10].get();
  auto usable = [failing](const DVDrill& d) {
    if (&d == failing) throw std::runtime_error("no answer for this contour");
    return Valid(d);
  };
  EXPECT_THROW(OrderBlockContours(job.job, kLayersInUse, nullptr, usable), std::runtime_error);
  const auto after = job.Lists();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t b = 0; b < after.size(); ++b) {
    EXPECT_TRUE(after[b] == before[b] || after[b] == ordered[b]) << "block " << b + 1 << " is half ordered";
  }
  EXPECT_TRUE(after[3] == before[3]) << "the block that failed is as it was";
  for (std::size_t b = 0; b < 3; ++b) EXPECT_TRUE(after[b] == ordered[b]) << "block " << b + 1 << " was ordered";
  EXPECT_TRUE(after[4] == before[4] && after[5] == before[5]) << "blocks after the failure are as they were";
}

// A group whose first contour has no vertices is ordered without it and fails; the
// operator sees each failure as the ordering shows it, in block and layer order, and no
// finished text in its place.
TEST(ManualSplitTest, FailedGroupOrderingsReachTheCallersProgressInGroupOrder) {
  struct TGroup {
    int block, layer, contours;
    bool firstEmpty;
  };
  // In block and layer order, as they are ordered.
  const std::vector<TGroup> groups = {{0, 0, 4, true}, {0, 1, 3, false}, {0, 2, 3, true}, {1, 1, 5, true}};
  auto makeJob = [&](DVJobData& job, bool withEmpty) {
    for (int b = 0; b < 2; ++b) job.m_blockData.m_seqBlocks.Append(shared_ptr_s<DVBlock>(new DVBlock()));
    for (const TGroup& g : groups) {
      for (int k = 0; k < g.contours; ++k) {
        Handle(DVDrill) d = new DVDrill();
        if (k > 0 || !g.firstEmpty || !withEmpty) {
          d->AddLineVertex({double(k), double(g.layer)});
          d->AddLineVertex({k + 0.5, double(g.layer)});
        }
        d->m_nLayerIndex = g.layer;
        job.m_blockData.m_seqBlocks(g.block + 1)->m_seqDrill.Append(d);
      }
    }
  };
  auto anyContour = [](const DVDrill&) { return true; };
  for (const bool withEmpty : {true, false}) {
    SCOPED_TRACE(withEmpty ? "with empty first contours" : "without empty first contours");
    DVJobData job;
    makeJob(job, withEmpty);
    CRecordingProgress progress;
    OrderBlockContours(job, kLayersInUse, &progress, anyContour);
    EXPECT_EQ(progress.foreignCalls, 0);
    std::vector<std::string> texts;
    std::vector<std::pair<int, int>> ends;
    for (const TGroup& g : groups) {
      texts.push_back(PathOrderingText());
      texts.push_back(withEmpty && g.firstEmpty ? PathOrderingFailedText() : PathOrderedText());
      ends.emplace_back(-1, g.contours);
    }
    EXPECT_EQ(progress.texts, texts);
    std::vector<std::pair<int, int>> shownEnds;
    for (const std::pair<int, int>& p : progress.positions) {
      if (p.first < 0) shownEnds.push_back(p);
    }
    EXPECT_EQ(shownEnds, ends) << "every group's bar ends, a failed one too";
  }
}

}  // namespace
