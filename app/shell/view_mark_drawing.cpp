#include "app/shell/view_mark_drawing.h"

#include "app/camfiles/job_data.h"
#include "app/cam/drill.h"

namespace {

constexpr int kMarkLayer = 7;
constexpr int kTakenColour = 6;
constexpr int kByLayerColour = 256;

template <class F>
void ForEachMarkDrill(DVJobData& job, F&& f) {
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& entity : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
      if (!drill.IsNull() && drill->m_nLayerId == kMarkLayer) f(*drill);
    }
  }
}

}  // namespace

std::vector<TMarkCandidate> CViewMarkDrawing::MarkLayerDrills() {
  std::vector<TMarkCandidate> out;
  ForEachMarkDrill(m_job, [&out](DVDrill& drill) {
    TMarkCandidate c;
    c.id = static_cast<int64_t>(drill.LinkId());
    const TBoundRect box = drill.GetOutsideRect(0);
    c.x = (box.fMinX + box.fMaxX) / 2;
    c.y = (box.fMinY + box.fMaxY) / 2;
    // Contours that carry no locate module are global marks.
    c.module = drill.m_nLocateModule < 1 ? 1 : drill.m_nLocateModule;
    c.taken = drill.m_bMarked != 0;
    c.shown = drill.LinkId() != 0;
    c.valid = drill.m_seqVertex.Length() >= 2;
    if (c.id != 0) out.push_back(c);
  });
  return out;
}

void CViewMarkDrawing::SetTaken(int64_t id, bool taken) {
  ForEachMarkDrill(m_job, [&](DVDrill& drill) {
    if (static_cast<int64_t>(drill.LinkId()) != id) return;
    drill.m_bMarked = taken ? 1 : 0;
    drill.m_nColor = taken ? kTakenColour : kByLayerColour;
    drill.ApplyEngineStyle();
  });
}
