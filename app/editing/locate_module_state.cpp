/*
 * Snapshots a job's locate modules and its contours' module, colour and cut mark, and writes them
 * back. Of captures one state, KeepWhatChanged trims a before and after pair to the contours that
 * differ, and ApplyTo restores one state while checking colours against the other. Of leaves
 * pTable and heldTable empty for the caller to fill.
 */
#include "app/editing/locate_module_state.h"

#include <unordered_map>
#include <unordered_set>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"

TLocateModuleState TLocateModuleState::Of(DVJobData& job) {
  TLocateModuleState state;
  for (const shared_ptr_s<DVLocateModule>& module : job.m_blockData.m_seqLocateModules) {
    // The pointer keeps the module's identity and the copy its values, so ApplyTo can revert edits
    // made in place on the same object.
    if (module) state.m_modules.push_back({module, *module});
  }
  // Block, free and image contours alike: the commands give modules on whatever the
  // canvas shows.
  std::unordered_set<const DVDrill*> seen;
  // A contour may be reached by more than one walk, as a block's contour can stay in its image;
  // only the first visit is recorded.
  const auto keep = [&state, &seen](const Handle(DVDrill)& d) {
    if (!d.IsNull() && seen.insert(d.get()).second) state.m_contours.push_back({d, d->m_nLocateModule, d->m_nColor, d->m_bMarked});
  };
  ForEachBlockDrill(job, keep);
  ForEachFreeDrill(job, keep);
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) keep(Handle(DVDrill)::DownCast(object));
    }
  }
  return state;
}

void TLocateModuleState::ApplyTo(DVJobData& job, const TLocateModuleState& left) const {
  std::unordered_map<const DVDrill*, const TContour*> leftAs;
  leftAs.reserve(left.m_contours.size());
  for (const TContour& c : left.m_contours) leftAs.emplace(c.drill.get(), &c);
  NCollection_Sequence<shared_ptr_s<DVLocateModule>> modules;
  for (const TModule& m : m_modules) {
    *m.module = m.held;
    modules.Append(m.module);
  }
  job.m_blockData.m_seqLocateModules = modules;
  for (const TContour& c : m_contours) {
    c.drill->m_nLocateModule = c.nModule;
    // A mark to cut, a run or the module mode coloured it since: that colour stays.
    const auto it = leftAs.find(c.drill.get());
    // If the step left colour 3 and the contour now shows 5, it keeps 5. A contour `left` does not
    // hold gets its held colour.
    const bool recoloured = it != leftAs.end() && (c.drill->m_nColor != it->second->nColor ||
                                                   c.drill->m_bMarked != it->second->bMarked);
    if (!recoloured) c.drill->m_nColor = c.nColor;
    c.drill->ApplyEngineStyle();
  }
  if (pTable) *pTable = heldTable;
}

bool TLocateModuleState::KeepWhatChanged(TLocateModuleState& before, TLocateModuleState& after) {
  std::unordered_map<const DVDrill*, const TContour*> then;
  then.reserve(before.m_contours.size());
  for (const TContour& c : before.m_contours) then.emplace(c.drill.get(), &c);
  std::unordered_set<const DVDrill*> unchanged;
  for (const TContour& c : after.m_contours) {
    const auto it = then.find(c.drill.get());
    // The cut mark is not compared: a contour differing in that alone counts as unchanged.
    if (it != then.end() && it->second->nModule == c.nModule && it->second->nColor == c.nColor)
      unchanged.insert(c.drill.get());
  }
  const auto prune = [&unchanged](std::vector<TContour>& contours) {
    std::erase_if(contours, [&unchanged](const TContour& c) { return unchanged.count(c.drill.get()) != 0; });
  };
  prune(before.m_contours);
  prune(after.m_contours);
  bool sameModules = before.m_modules.size() == after.m_modules.size();
  // Modules are compared by position, so a reordered list is a change; unequal lengths skip the
  // loop, which keeps the indexing in range.
  for (std::size_t i = 0; sameModules && i < before.m_modules.size(); ++i) {
    const TModule& a = before.m_modules[i];
    const TModule& b = after.m_modules[i];
    sameModules = a.module.get() == b.module.get() && a.held.nNumber == b.held.nNumber && a.held.nColor == b.held.nColor;
  }
  return !sameModules || !before.m_contours.empty() || !after.m_contours.empty() ||
         before.heldTable != after.heldTable;
}
