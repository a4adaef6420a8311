/*
 * Takes a snapshot of a job's block data and writes it back for undo and redo. A change is
 * bracketed by two calls of Of, KeepWhatChanged trims the pair, and ApplyTo then restores one
 * state, using the other to know what has to be taken away. Contours, blocks and modules are held
 * by handle or shared pointer and so outlive their removal from the job. Layers, owner lists and
 * the manual mode flag are plain pointers and must still exist when a state is applied.
 */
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
    // The cast gives null for an entry that is not a contour, and such entries are left out of the
    // snapshot.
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
  // The position counts empty entries too, so it is the module's true place in the list, from 0.
  // The module's values are copied beside its pointer because later edits change the live object.
  int at = 0;
  for (const shared_ptr_s<DVLocateModule>& module : data.m_seqLocateModules) {
    if (module) state.m_modules.push_back({module, *module, at});
    ++at;
  }
  auto keep = [&state](const std::vector<Handle(DVDrill)>& drills) {
    for (const Handle(DVDrill)& d : drills) {
      state.m_owners.push_back({d, d->m_pLayer, d->m_pOwnerBlock, d->m_pOwnerList, d->m_nOwnerKind, d->m_nPolarity});
    }
  };
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) keep(DrillsOf(layer->m_seqDrill));
  }
  // The free and block lists must have been read before this point. A contour found in more than
  // one list is recorded twice with equal values, which does no harm.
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
    // A contour known only to the other state has no owner recorded here, so it is just detached
    // from its block. Contours in neither owner list are not touched.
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
  // Clearing comes before refilling: a block in both states would otherwise end up empty, while
  // one only in the other state must lose its contours.
  for (const auto& [block, drills] : other.m_blocks) block->m_seqDrill.Clear();
  for (const auto& [block, drills] : m_blocks) RefillList(block->m_seqDrill, drills);
  if (!data.m_hFreeLayer.IsNull()) RefillList(data.m_hFreeLayer->m_seqDrill, m_free);
  // Only the modules the change took away or gave are taken out and put back: those
  // given or deleted since (those commands make no step) stay as they are.
  if (!m_modules.empty() || !other.m_modules.empty()) {
    std::unordered_set<const DVLocateModule*> out;
    for (const TModule& m : other.m_modules) out.insert(m.module.get());
    for (const TModule& m : m_modules) out.insert(m.module.get());
    NCollection_Sequence<shared_ptr_s<DVLocateModule>> kept;
    for (const shared_ptr_s<DVLocateModule>& module : data.m_seqLocateModules) {
      if (!out.count(module.get())) kept.Append(module);
    }
    for (const TModule& m : m_modules) {
      *m.module = m.held;
      // Modules go in by ascending position, so each finds the earlier ones already in place. The
      // sequence counts from 1, hence the added 1: position 0 goes before item 1. A position past
      // the end, possible when the list has since become shorter, appends.
      if (m.nAt >= kept.Length()) {
        kept.Append(m.module);
      } else {
        kept.InsertBefore(m.nAt + 1, m.module);
      }
    }
    data.m_seqLocateModules = kept;
  }
  std::unordered_set<const DVDrill*> free;
  for (const Handle(DVDrill)& drill : m_free) free.insert(drill.get());
  for (const Handle(DVDrill)& drill : other.m_free) {
    // Only free contours missing from this state are erased; those in both go straight to the call
    // below that shows them.
    if (!free.count(drill.get())) drill->EraseEngineEntity(1);
  }
  for (const Handle(DVDrill)& drill : m_free) drill->EraseEngineEntity(0);
  job.m_nBlockMode = m_nBlockMode;
  if (m_pManualMode) *m_pManualMode = m_nManualMode;
}

void TBlockDataState::KeepWhatChanged(TBlockDataState& before, TBlockDataState& after) {
  // A module both states hold as it was stays out of both; one the change took away,
  // gave or changed stays in the state that has it.
  const auto held = [](const std::vector<TModule>& modules, const TModule& m) {
    return std::any_of(modules.begin(), modules.end(), [&m](const TModule& o) {
      return o.module.get() == m.module.get() && o.held.nNumber == m.held.nNumber && o.held.nColor == m.held.nColor;
    });
  };
  // Both differences are worked out before either list is replaced, since each is tested against
  // the other's full list. A module whose colour changed lands in both, with its old values in one
  // and the new in the other.
  std::vector<TModule> taken, given;
  for (const TModule& m : before.m_modules) {
    if (!held(after.m_modules, m)) taken.push_back(m);
  }
  for (const TModule& m : after.m_modules) {
    if (!held(before.m_modules, m)) given.push_back(m);
  }
  before.m_modules = std::move(taken);
  after.m_modules = std::move(given);

  // The map points into after.m_owners, so it may be used only until that vector is pruned.
  std::unordered_map<const DVDrill*, const TOwner*> now;
  now.reserve(after.m_owners.size());
  for (const TOwner& o : after.m_owners) now.emplace(o.drill.get(), &o);
  std::unordered_set<const DVDrill*> unchanged;
  for (const TOwner& o : before.m_owners) {
    const auto it = now.find(o.drill.get());
    if (it != now.end() && it->second->Same(o)) unchanged.insert(o.drill.get());
  }
  // A contour is dropped from both states or from neither, so one that changed owner keeps its old
  // and its new record.
  auto prune = [&unchanged](std::vector<TOwner>& owners) {
    owners.erase(std::remove_if(owners.begin(), owners.end(),
                                [&unchanged](const TOwner& o) { return unchanged.count(o.drill.get()) != 0; }),
                 owners.end());
  };
  prune(before.m_owners);
  prune(after.m_owners);
}
