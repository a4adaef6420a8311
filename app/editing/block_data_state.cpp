#include "app/editing/block_data_state.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/camfiles/job_data.h"

namespace {

std::vector<Handle(DVDrill)> DrillsOf(const DVContourList& list) {
  std::vector<Handle(DVDrill)> out;
  out.reserve(static_cast<std::size_t>(list.Length()));
  for (const Handle(GxEntity)& object : list) {
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
    if (!drill.IsNull()) out.push_back(drill);
  }
  return out;
}

void RefillList(DVContourList& list, const std::vector<Handle(DVDrill)>& drills) {
  list.Clear();
  for (const Handle(DVDrill)& drill : drills) list.Append(drill);
}

}  // namespace

TBlockDataState TBlockDataState::Of(DVJobData& job, int* manualMode) {
  TBlockDataState state;
  state.m_nBlockMode = job.m_nBlockMode;
  DVBlockData& data = job.m_blockData;
  state.m_grid = TBlockGridState::Of(data);
  if (!data.m_hFreeLayer.IsNull()) state.m_free = DrillsOf(data.m_hFreeLayer->m_seqDrill);
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
    if (block) state.m_blocks.emplace_back(block, DrillsOf(block->m_seqDrill));
  }
  for (const shared_ptr_s<DVLocateModule>& module : data.m_seqLocateModules) {
    if (module) state.m_modules.emplace_back(module, *module);
  }
  auto keep = [&state](const std::vector<Handle(DVDrill)>& drills) {
    for (const Handle(DVDrill)& d : drills) {
      state.m_owners.push_back({d, d->m_pLayer, d->m_pOwnerBlock, d->m_pOwnerList, d->m_nOwnerKind, d->m_nPolarity});
    }
  };
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) keep(DrillsOf(layer->m_seqDrill));
  }
  keep(state.m_free);
  for (const auto& [block, drills] : state.m_blocks) keep(drills);
  state.m_pManualMode = manualMode;
  state.m_nManualMode = manualMode ? *manualMode : 0;
  return state;
}

void TBlockDataState::ApplyTo(DVJobData& job, const TBlockDataState& other) const {
  DVBlockData& data = job.m_blockData;
  // The other state's own contours go first: a contour in both keeps what this one says.
  std::unordered_set<const DVDrill*> mine;
  mine.reserve(m_owners.size());
  for (const TOwner& o : m_owners) mine.insert(o.drill.get());
  for (const TOwner& o : other.m_owners) {
    if (!mine.count(o.drill.get())) {
      o.drill->m_pOwnerBlock = nullptr;
      o.drill->m_pOwnerList = nullptr;
    }
  }
  for (const TOwner& o : m_owners) {
    o.drill->m_pLayer = o.pLayer;
    o.drill->m_pOwnerBlock = o.pOwnerBlock;
    o.drill->m_pOwnerList = o.pOwnerList;
    o.drill->m_nOwnerKind = o.nOwnerKind;
    o.drill->m_nPolarity = o.nPolarity;
  }
  m_grid.ApplyTo(data);
  for (const auto& [block, drills] : other.m_blocks) block->m_seqDrill.Clear();
  for (const auto& [block, drills] : m_blocks) RefillList(block->m_seqDrill, drills);
  if (!data.m_hFreeLayer.IsNull()) RefillList(data.m_hFreeLayer->m_seqDrill, m_free);
  if (m_bModules) {
    data.m_seqLocateModules.Clear();
    for (const auto& [module, held] : m_modules) {
      *module = held;
      data.m_seqLocateModules.Append(module);
    }
  }
  std::unordered_set<const DVDrill*> free;
  for (const Handle(DVDrill)& drill : m_free) free.insert(drill.get());
  for (const Handle(DVDrill)& drill : other.m_free) {
    if (!free.count(drill.get())) drill->EraseEngineEntity(1);
  }
  for (const Handle(DVDrill)& drill : m_free) drill->EraseEngineEntity(0);
  job.m_nBlockMode = m_nBlockMode;
  if (m_pManualMode) *m_pManualMode = m_nManualMode;
}

void TBlockDataState::KeepWhatChanged(TBlockDataState& before, TBlockDataState& after) {
  const auto sameModules = [](const TBlockDataState& a, const TBlockDataState& b) {
    if (a.m_modules.size() != b.m_modules.size()) return false;
    for (std::size_t i = 0; i < a.m_modules.size(); ++i) {
      const auto& [module, held] = a.m_modules[i];
      const auto& [otherModule, otherHeld] = b.m_modules[i];
      if (module.get() != otherModule.get() || held.nNumber != otherHeld.nNumber || held.nColor != otherHeld.nColor)
        return false;
    }
    return true;
  };
  if (before.m_bModules && after.m_bModules && sameModules(before, after)) {
    before.m_modules.clear();
    after.m_modules.clear();
    before.m_bModules = after.m_bModules = false;
  }

  std::unordered_map<const DVDrill*, const TOwner*> now;
  now.reserve(after.m_owners.size());
  for (const TOwner& o : after.m_owners) now.emplace(o.drill.get(), &o);
  std::unordered_set<const DVDrill*> unchanged;
  for (const TOwner& o : before.m_owners) {
    const auto it = now.find(o.drill.get());
    if (it != now.end() && it->second->Same(o)) unchanged.insert(o.drill.get());
  }
  auto prune = [&unchanged](std::vector<TOwner>& owners) {
    owners.erase(std::remove_if(owners.begin(), owners.end(),
                                [&unchanged](const TOwner& o) { return unchanged.count(o.drill.get()) != 0; }),
                 owners.end());
  };
  prune(before.m_owners);
  prune(after.m_owners);
}
