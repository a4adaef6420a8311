#include "app/editing/manual_split.h"

#include <atomic>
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
  std::vector<std::vector<const DVDrill*>> Expected() const {
    std::vector<std::vector<const DVDrill*>> blocks;
    CSilent silent;
    for (const std::vector<Handle(DVDrill)>& contours : original) {
      std::vector<const DVDrill*>& out = blocks.emplace_back();
      for (int layer = 0; layer < kLayersInUse; ++layer) {
        std::vector<Handle(DVDrill)> group;
        for (const Handle(DVDrill)& d : contours)
          if (d->m_nLayerIndex == layer && d->m_seqVertex.Length() >= 2) group.push_back(d);
        if (group.size() > 2) CPathOptimization::Execute(silent, group);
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

TEST(ManualSplitTest, BlocksAreOrderedAsOneAtATimeWhateverTheThreadCount) {
  for (const int threads : {0, 1, 2, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    TBlockJob job;
    const std::vector<std::vector<const DVDrill*>> expected = job.Expected();
    ASSERT_GT(expected[3].size(), 1500u);
    CRecordingProgress progress;
    OrderBlockContours(job.job, kLayersInUse, &progress, Valid, threads);
    const std::vector<std::vector<const DVDrill*>> lists = job.Lists();
    ASSERT_EQ(lists.size(), expected.size());
    for (std::size_t b = 0; b < lists.size(); ++b) EXPECT_TRUE(lists[b] == expected[b]) << "block " << b + 1;
    EXPECT_EQ(progress.foreignCalls, 0) << "progress is reported on the calling thread";
    ASSERT_GE(progress.positions.size(), 2u);
    EXPECT_EQ(progress.positions.back(), std::make_pair(-1, 6)) << "the display ends";
    EXPECT_EQ(progress.positions[progress.positions.size() - 2], std::make_pair(6, 6)) << "every block counted";
  }
}

TEST(ManualSplitTest, AFailureLeavesEveryBlockEitherOrderedOrAsItWas) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    TBlockJob job;
    const auto before = job.Lists();
    const auto ordered = job.Expected();
    // The usable test fails in the fourth block, after three were handed out.
    const DVDrill* failing = job.original[3][10].get();
    auto usable = [failing](const DVDrill& d) {
      if (&d == failing) throw std::runtime_error("no answer for this contour");
      return Valid(d);
    };
    EXPECT_THROW(OrderBlockContours(job.job, kLayersInUse, nullptr, usable, threads), std::runtime_error);
    const auto after = job.Lists();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t b = 0; b < after.size(); ++b) {
      EXPECT_TRUE(after[b] == before[b] || after[b] == ordered[b]) << "block " << b + 1 << " is half ordered";
    }
    EXPECT_TRUE(after[3] == before[3]) << "the block that failed is as it was";
  }
}

// The orderer ends every block as OrderBlockContours does, whichever blocks are handed
// over before Finish and in whatever order, and reports only on the calling thread.
TEST(ManualSplitTest, BlocksHandedOverOneByOneEndAsOrderedAllAtOnce) {
  struct TCase {
    const char* name;
    int threads;
    std::vector<std::size_t> handed;  // the rest go at Finish
  };
  const TCase cases[] = {
      {"all in turn, one thread", 1, {0, 1, 2, 3, 4, 5}},
      {"all backwards, two threads", 2, {5, 4, 3, 2, 1, 0}},
      {"some, the rest at Finish", 2, {3, 0}},
      {"none", 3, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBlockJob job;
    const auto expected = job.Expected();
    CRecordingProgress progress;
    {
      CBlockContourOrderer orderer(kLayersInUse, Valid, c.threads);
      for (const std::size_t b : c.handed) orderer.Hand(*job.job.m_blockData.m_seqBlocks(static_cast<int>(b) + 1));
      orderer.Finish(job.job, &progress);
    }
    const auto lists = job.Lists();
    ASSERT_EQ(lists.size(), expected.size());
    for (std::size_t b = 0; b < lists.size(); ++b) EXPECT_TRUE(lists[b] == expected[b]) << "block " << b + 1;
    EXPECT_EQ(progress.foreignCalls, 0) << "progress is reported on the calling thread";
    ASSERT_GE(progress.positions.size(), 3u);
    EXPECT_EQ(progress.positions.front(), std::make_pair(0, 6));
    EXPECT_EQ(progress.positions[progress.positions.size() - 2], std::make_pair(6, 6)) << "every block counted";
    EXPECT_EQ(progress.positions.back(), std::make_pair(-1, 6)) << "the display ends";
  }
}

// Handing a block over leaves its grouping to the orderer: the caller goes on drawing
// the next blocks while the handed ones are grouped and ordered.
TEST(ManualSplitTest, HandingABlockOverRunsNoUsableTestOnTheCallingThread) {
  TBlockJob job;
  const auto expected = job.Expected();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> finishing{false};
  std::atomic<int> onCallerBeforeFinish{0};
  auto usable = [&](const DVDrill& d) {
    if (std::this_thread::get_id() == caller && !finishing) ++onCallerBeforeFinish;
    return Valid(d);
  };
  {
    CBlockContourOrderer orderer(kLayersInUse, usable, 2);
    for (int b = 1; b <= 6; ++b) orderer.Hand(*job.job.m_blockData.m_seqBlocks(b));
    finishing = true;
    orderer.Finish(job.job, nullptr);
  }
  EXPECT_EQ(onCallerBeforeFinish, 0);
  const auto lists = job.Lists();
  ASSERT_EQ(lists.size(), expected.size());
  for (std::size_t b = 0; b < lists.size(); ++b) EXPECT_TRUE(lists[b] == expected[b]) << "block " << b + 1;
}

// A failure of the usable test reaches Finish's caller; a caller that gives up leaves
// the orderer without Finish. Either way every block is ordered whole or left as it was.
TEST(ManualSplitTest, AnOrdererThatFailsOrIsLeftLeavesEveryBlockEitherOrderedOrAsItWas) {
  for (const bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "a failure reaches Finish" : "left without Finish");
    TBlockJob job;
    const auto before = job.Lists();
    const auto ordered = job.Expected();
    const DVDrill* failing = job.original[3][10].get();
    auto usable = [&](const DVDrill& d) {
      if (finish && &d == failing) throw std::runtime_error("no answer for this contour");
      return Valid(d);
    };
    {
      CBlockContourOrderer orderer(kLayersInUse, usable, 2);
      for (int b = 1; b <= 4; ++b) orderer.Hand(*job.job.m_blockData.m_seqBlocks(b));
      if (finish) {
        EXPECT_THROW(orderer.Finish(job.job, nullptr), std::runtime_error);
      }
    }
    const auto after = job.Lists();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t b = 0; b < after.size(); ++b) {
      EXPECT_TRUE(after[b] == before[b] || after[b] == ordered[b]) << "block " << b + 1 << " is half ordered";
    }
    EXPECT_TRUE(after[4] == before[4] && after[5] == before[5]) << "blocks never handed over are as they were";
    if (finish) {
      EXPECT_TRUE(after[3] == before[3]) << "the block that failed is as it was";
    }
  }
}

// A group whose first contour has no vertices is ordered without it and fails; the
// silent orderings on the workers leave it to the calling thread to show each failure
// as the ordering itself would, in group order, ending the job's bar without a
// finished text that would hide them.
TEST(ManualSplitTest, FailedGroupOrderingsReachTheCallersProgressInGroupOrder) {
  struct TGroup {
    int block, layer, contours;
    bool firstEmpty;
  };
  const std::vector<TGroup> groups = {{0, 0, 4, true}, {0, 1, 3, false}, {0, 2, 3, true}, {1, 1, 5, true}};
  const std::vector<int> failedSizes = {4, 3, 5};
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
  for (const bool orderer : {false, true}) {
    for (const int threads : {1, 3}) {
      for (const bool withEmpty : {true, false}) {
        SCOPED_TRACE(testing::Message() << (orderer ? "orderer, " : "all at once, ") << threads << " threads, "
                                        << (withEmpty ? "with" : "without") << " empty first contours");
        DVJobData job;
        makeJob(job, withEmpty);
        CRecordingProgress progress;
        if (orderer) {
          CBlockContourOrderer o(kLayersInUse, anyContour, threads);
          o.Hand(*job.m_blockData.m_seqBlocks(2));
          o.Finish(job, &progress);
        } else {
          OrderBlockContours(job, kLayersInUse, &progress, anyContour, threads);
        }
        EXPECT_EQ(progress.foreignCalls, 0);
        ASSERT_GE(progress.texts.size(), 2u);
        EXPECT_EQ(progress.texts.front(), PathOrderingText());
        EXPECT_EQ(progress.positions.front(), std::make_pair(0, 2)) << "one bar for the job, by blocks";
        std::size_t counted = 0;
        while (counted < progress.positions.size() && progress.positions[counted].first >= 0) ++counted;
        ASSERT_GT(counted, 1u);
        EXPECT_EQ(progress.positions[counted - 1], std::make_pair(2, 2)) << "every block counted";
        std::vector<std::string> endTexts(progress.texts.begin() + 1, progress.texts.end());
        std::vector<std::pair<int, int>> endPositions(progress.positions.begin() + static_cast<long>(counted),
                                                      progress.positions.end());
        if (withEmpty) {
          EXPECT_EQ(endTexts, std::vector<std::string>(failedSizes.size(), PathOrderingFailedText()));
          std::vector<std::pair<int, int>> ends;
          for (const int n : failedSizes) ends.emplace_back(-1, n);
          EXPECT_EQ(endPositions, ends);
        } else {
          EXPECT_EQ(endTexts, std::vector<std::string>{PathOrderedText()});
          EXPECT_EQ(endPositions, (std::vector<std::pair<int, int>>{{-1, 2}}));
        }
      }
    }
  }
}

}  // namespace
