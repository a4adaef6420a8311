/*
 * Checks what clearing the marks and resetting the job leave behind. The first test swaps in a
 * fake engine that records erasures; the second compares the job before and after a reset.
 */
#include "app/camfiles/job_data.h"

#include <gtest/gtest.h>

#include <set>

#include "app/cam/cam_services.h"
#include "app/cam/drill.h"

namespace {

// An engine whose entities 2 and 3 read hidden and erased; erasures are recorded.
class FakeEngine : public CNullEngineLink {
 public:
  int PropGetBool(GxEngineHandle object, int prop) override {
    if (prop == GXP_ENT_HIDDEN) return object == Entity(2);
    if (prop == GXP_ENT_ERASED) return object == Entity(3);
    return 0;
  }
  int EntErase(GxEngineHandle entity, int flag) override {
    if (flag == 1) erased.insert(entity);
    return 1;
  }
  // Made-up addresses that are compared and never followed. They must not be null, since a mark
  // with a null entity is skipped.
  static GxEngineHandle Entity(int n) { return reinterpret_cast<GxEngineHandle>(static_cast<intptr_t>(0x1000 * n)); }
  std::set<GxEngineHandle> erased;
};

TEST(JobDataTest, ClearMarkersErasesOnlyShownEntities) {
  FakeEngine engine;
  CamServices::SetEngine(&engine);
  {
    DVJobData job;
    for (int n = 1; n <= 4; ++n) {
      Handle(DVMarker) mark = new DVMarker(n, n);
      // Mark 4 stays without an entity, so the clearing has to pass it over too.
      if (n <= 3) mark->m_hEntity = FakeEngine::Entity(n);
      job.AddMarker(mark);
    }
    job.ClearMarkers();
    EXPECT_TRUE(job.m_seqMarkers.IsEmpty());
  }
  // The inner scope has destroyed the job by now, and the engine pointer is dropped before the
  // local fake goes.
  CamServices::SetEngine(nullptr);
  EXPECT_EQ(engine.erased, std::set<GxEngineHandle>{FakeEngine::Entity(1)});
}

TEST(JobDataTest, ResetKeepsMarksModeAndCounters) {
  DVJobData job;
  job.AddMarker(new DVMarker());
  job.m_nBlockMode = 2;
  job.AddImage();
  // Holding the old marker keeps its address in use, so the new one cannot match it by chance.
  Handle(DVMarker) before = job.m_hDefaultMarker;
  job.m_blockData.m_fBlockWidth = 7;
  job.m_blockData.m_seqLocateModules.Append(shared_ptr_s<DVLocateModule>(new DVLocateModule{2, 3}));
  job.Reset();
  EXPECT_EQ(job.m_seqMarkers.Length(), 1);
  EXPECT_EQ(job.m_nBlockMode, 2);
  EXPECT_TRUE(job.m_hCurrentImage.IsNull());
  EXPECT_NE(job.m_hDefaultMarker.get(), before.get());
  EXPECT_TRUE(job.m_blockData.m_seqLocateModules.IsEmpty());
  EXPECT_EQ(job.m_blockData.m_fBlockWidth, 7);  // the grid stays
}

}  // namespace
