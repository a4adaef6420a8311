// The job's mark sets: global marks and locate modules collected from the Mark layer of
// the drawing and from the marks stored with the job, and written back to that list.
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/cam/projection.h"
#include "app/shell/core/logger.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "app/vision/mark_drawing.h"

using locator_text::Format;
using locator_text::Text;

namespace {

// A stored mark and a contour centre within this distance (mm, per axis) are the same mark.
constexpr double kStoredMarkMatch = 0.001;
constexpr double kStoredMarkSelect = 0.02;
// Also limits the rows of all module sets together in AppendModuleCandidates, not just the marks
// of one set.
constexpr int kLastRow = kMaxMarksPerSet - 1;

// The taken flag is set as soon as a contour enters a set, which keeps a repeated Add from listing
// the same contour twice.
bool IsCandidate(const TMarkCandidate& c) { return !c.taken && c.shown; }

// Orders contours by nearest neighbour, starting from the first.
std::vector<TMarkCandidate> NearestNeighbourOrder(std::vector<TMarkCandidate> in) {
  // Greedy: each step takes the contour closest to the last one placed, so x positions 0, 10, 3
  // come out as 0, 3, 10. The route depends on the first element and need not be the shortest
  // overall. At equal distance the earlier contour wins.
  std::vector<TMarkCandidate> out;
  if (in.empty()) return out;
  out.push_back(in.front());
  in.erase(in.begin());
  while (!in.empty()) {
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t i = 0; i < in.size(); ++i) {
      const double d = std::hypot(in[i].x - out.back().x, in[i].y - out.back().y);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    out.push_back(in[best]);
    in.erase(in.begin() + static_cast<std::ptrdiff_t>(best));
  }
  return out;
}

}  // namespace

// The tolerance is a square box, not a circle, and the first contour inside it wins even if a
// later one is closer. 0 stands for no contour; AddModuleSetFromStored keeps it as an entry, so
// that the drill list still has one id per row.
int64_t CMarkLocator::DrillNear(double x, double y, double tolerance) const {
  if (!m_pDrawing) return 0;
  for (const TMarkCandidate& c : m_pDrawing->MarkLayerDrills())
    if (std::fabs(c.x - x) <= tolerance && std::fabs(c.y - y) <= tolerance) return c.id;
  return 0;
}

// A new group starts whenever the module number changes, so a module's stored marks must be
// adjacent: numbers 2, 2, 3, 2 give three groups, two of them for module 2. A single mark with
// number 1 anywhere discards the groups collected so far.
void CMarkLocator::RebuildLocateModules() {
  m_LocateModules.clear();
  if (!m_pCompanion) return;
  for (const TMark& mark : m_pCompanion->Marks.Get()) {
    if (mark.n == 1) {
      // A job that stores global marks takes its modules from the drawing.
      m_LocateModules.clear();
      return;
    }
    if (m_LocateModules.empty() || m_LocateModules.back().module != mark.n) m_LocateModules.push_back({mark.n, {}});
    m_LocateModules.back().marks.push_back(mark);
  }
}

// The row counter belongs to the caller and runs on across modules. With a dual head each mark is
// entered twice, once per head, so three marks starting at row 0 take rows 0 to 5 and the next
// module starts at 6. Once the set is full the remaining marks are dropped.
void CMarkLocator::AddModuleSetFromStored(const TLocateModuleMarks& module, int& row) {
  const bool dual = IsDualHead();
  auto set = std::make_unique<TMarkData>();
  set->Reset();
  set->m_nModuleNum = module.module;
  set->SetState(kMarkStateNotLocated);
  for (const TMark& mark : module.marks) {
    if (!set->AppendMark(mark.x, mark.y, row++)) break;
    set->SetModel(set->m_nMarkCount - 1, mark.m);
    m_MarkDrills.push_back(DrillNear(mark.x, mark.y, kStoredMarkMatch));
    if (dual && set->AppendMark(mark.x, mark.y, row++)) {
      set->SetModel(set->m_nMarkCount - 1, mark.m);
      set->SetState2(kMarkStateNotLocated);
      m_MarkDrills.push_back(m_MarkDrills.back());
    }
  }
  // The projection has to be added together with the set, because ModuleTable pairs the two by
  // index.
  m_ModuleMarks.push_back(*set);
  m_ModuleProj.push_back(NewProjection());
  if (dual) m_ModuleProj2.push_back(NewProjection());
}

// Sources are tried in order: stored modules first, then the contours selected in the drawing, and
// the whole Mark layer only if nothing was selected and the list is empty. Whatever the source,
// the result is shown in the list and then written back to the job, and the number of marks
// written is returned.
int CMarkLocator::BuildMarkList(int rebuild) {
  if (rebuild == 0 && m_list.Count() == 0) {
    m_GlobalMarks1.Reset();
    m_dLastDevX = m_dLastDevY = 0;
  }
  LoadSettings();
  if (rebuild == 1) RebuildLocateModules();
  // Module sets taken from the drawing by an earlier Add stay listed and located: a
  // rebuild that finds no stored modules must not hide them.
  m_bLocalLocateBox = m_LocateModules.empty() && m_ModuleMarks.empty() ? 0 : 1;
  if (!m_LocateModules.empty()) {
    int row = 0;
    for (const TLocateModuleMarks& module : m_LocateModules) {
      bool listed = false;
      for (const TMarkData& set : m_ModuleMarks) listed = listed || set.m_nModuleNum == module.module;
      if (!listed) AddModuleSetFromStored(module, row);
    }
  } else {
    // Global marks sit ahead of the modules in the list, so modules already there must move down
    // by the number of rows added: after three new global rows, a module mark in row 0 belongs in
    // row 3.
    auto shiftModuleRows = [this](int by) {
      for (TMarkData& set : m_ModuleMarks)
        for (int i = 0; i < set.m_nMarkCount; ++i) set.m_nMarkRow[i] += by;
    };
    const int added = AddSelectedGlobalMarks();
    if (added > 0) {
      shiftModuleRows(added);
    } else if (m_list.Count() == 0) {
      // The shift must come before the new modules are added. Those take their rows from the size
      // of m_MarkDrills, which already counts the global marks, and would otherwise be moved a
      // second time.
      shiftModuleRows(AddGlobalMarksFromDrawing());
      AddModuleMarksFromDrawing();
    }
  }
  // Freshly collected marks do not carry the model names stored with the job, so these are copied
  // back by position, global marks first and modules after. It has to happen before StoreJobMarks
  // below, which replaces the stored list.
  if (rebuild == 1 && m_pCompanion) {
    const std::vector<TMark> stored = m_pCompanion->Marks.Get();
    size_t next = 0;
    if (stored.size() >= static_cast<size_t>(GlobalCount())) {
      for (int j = 0; j < GlobalCount(); ++j) m_GlobalMarks1.SetModel(j, stored[next++].m);
    }
    for (TMarkData& set : m_ModuleMarks)
      for (int i = 0; i < set.m_nMarkCount && next < stored.size(); ++i) set.SetModel(i, stored[next++].m);
  }
  RefreshMarkListCtrl();
  const int stored = StoreJobMarks();
  LocatorLog(CLogger::INFO, Format(Text(locator_text::kMarksAdded).c_str(), stored));
  if (m_pDrawing) m_pDrawing->ClearSelectionAndRedraw();
  return stored;
}

// Module numbers of 1 and below are accepted here, while AddGlobalMarksFromDrawing takes exactly
// 1. The return value counts rows, not contours: two contours give 4 with a dual head, and
// BuildMarkList shifts the module rows by that number.
int CMarkLocator::AddSelectedGlobalMarks() {
  if (!m_pDrawing) return 0;
  const bool dual = IsDualHead();
  int added = 0;
  for (const TMarkCandidate& c : m_pDrawing->SelectedMarkLayerDrills()) {
    if (!IsCandidate(c) || !c.valid || c.module > 1) continue;
    // A dual head needs two free places per contour, so a pair is never split by the limit; the
    // first contour that does not fit ends the loop.
    if (m_GlobalMarks1.m_nMarkCount + (dual ? 2 : 1) > kMaxMarksPerSet) {
      Ask(Format(Text(locator_text::kModuleFull).c_str(), m_GlobalMarks1.m_nModuleNum, kMaxMarksPerSet), kIconWarning,
          kButtonsOk);
      break;
    }
    const int index = m_GlobalMarks1.m_nMarkCount;
    m_GlobalMarks1.AppendMark(c.x, c.y, index);
    m_GlobalMarks1.m_nModuleNum = 1;
    m_GlobalMarks1.SetState(kMarkStateNotLocated);
    // The ids of global marks go in ahead of those of the modules, to match the list's rows. The
    // index is limited to the list's size because inserting past the end would be undefined.
    const auto at = m_MarkDrills.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(m_MarkDrills.size()));
    m_MarkDrills.insert(at, c.id);
    ++added;
    if (dual) {
      m_GlobalMarks1.AppendMark(c.x, c.y, index + 1);
      m_GlobalMarks1.m_nModuleNum2 = 2;
      m_GlobalMarks1.SetState2(kMarkStateNotLocated);
      m_MarkDrills.insert(m_MarkDrills.begin() + index + 1, c.id);
      ++added;
    }
    m_pDrawing->SetTaken(c.id, true);
  }
  // The second global set starts as a full copy, so both begin with the same design positions,
  // models and states.
  m_GlobalMarks2 = m_GlobalMarks1;
  return added;
}

int CMarkLocator::AddGlobalMarksFromDrawing() {
  if (!m_pDrawing) return 0;
  int added = 0;
  for (const TMarkCandidate& c : m_pDrawing->MarkLayerDrills()) {
    if (!IsCandidate(c) || c.module != 1) continue;
    if (m_GlobalMarks1.m_nMarkCount >= kMaxMarksPerSet) {
      Ask(Format(Text(locator_text::kModuleFull).c_str(), m_GlobalMarks1.m_nModuleNum, kMaxMarksPerSet), kIconWarning,
          kButtonsOk);
      break;
    }
    const int index = m_GlobalMarks1.m_nMarkCount;
    m_GlobalMarks1.AppendMark(c.x, c.y, index);
    m_GlobalMarks1.m_nModuleNum = 1;
    m_GlobalMarks1.SetState(kMarkStateNotLocated);
    const auto at = m_MarkDrills.begin() + std::min<std::ptrdiff_t>(index, static_cast<std::ptrdiff_t>(m_MarkDrills.size()));
    m_MarkDrills.insert(at, c.id);
    m_pDrawing->SetTaken(c.id, true);
    ++added;
  }
  m_GlobalMarks2 = m_GlobalMarks1;
  return added;
}

// Works in two steps: contours are first gathered by ascending module number, so that each
// module's marks are adjacent, and then appended to their sets. An onlyModule of 0 takes all
// modules. Numbers above kMaxMarksPerSet are ignored, as is 1, which stands for global marks.
int CMarkLocator::AppendModuleCandidates(const std::vector<TMarkCandidate>& all, int onlyModule) {
  int largest = 0;
  for (const TMarkCandidate& c : all)
    if (IsCandidate(c) && c.module > largest && c.module <= kMaxMarksPerSet) largest = c.module;
  std::vector<TMarkCandidate> work;
  for (int m = 2; m <= largest; ++m) {
    if (onlyModule != 0 && m != onlyModule) continue;
    std::vector<TMarkCandidate> module;
    for (const TMarkCandidate& c : all)
      if (IsCandidate(c) && c.module == m) module.push_back(c);
    // One or two marks keep the drawing's order; sorting starts from the first and could not
    // change it.
    if (module.size() > 2) module = NearestNeighbourOrder(std::move(module));
    work.insert(work.end(), module.begin(), module.end());
  }
  // With every row in use this returns before anything has been changed.
  if (m_MarkDrills.size() > static_cast<size_t>(kLastRow)) return 0;
  const bool dual = IsDualHead();
  const std::vector<TMark> stored = m_pCompanion ? m_pCompanion->Marks.Get() : std::vector<TMark>{};
  int row = static_cast<int>(m_MarkDrills.size());
  int added = 0;
  for (const TMarkCandidate& c : work) {
    // The set is looked up again for each contour, because push_back on m_ModuleMarks may move the
    // vector's storage and leave an older pointer dangling.
    TMarkData* set = nullptr;
    for (TMarkData& s : m_ModuleMarks)
      if (s.m_nModuleNum == c.module) set = &s;
    // A full module ends the whole run, so modules with higher numbers are not added either.
    if (set && set->m_nMarkCount + (dual ? 2 : 1) > kMaxMarksPerSet) {
      Ask(Format(Text(locator_text::kModuleFull).c_str(), c.module, kMaxMarksPerSet), kIconWarning, kButtonsOk);
      break;
    }
    if (!set) {
      auto fresh = std::make_unique<TMarkData>();
      fresh->Reset();
      fresh->m_nModuleNum = c.module;
      fresh->SetState(kMarkStateNotLocated);
      m_ModuleMarks.push_back(*fresh);
      m_ModuleProj.push_back(NewProjection());
      if (dual) m_ModuleProj2.push_back(NewProjection());
      set = &m_ModuleMarks.back();
    }
    set->AppendMark(c.x, c.y, row);
    if (static_cast<size_t>(added) < stored.size()) set->SetModel(set->m_nMarkCount - 1, stored[static_cast<size_t>(added)].m);
    m_MarkDrills.push_back(c.id);
    if (dual) {
      set->AppendMark(c.x, c.y, row + 1);
      // The second head's entry copies the model of the entry just before it, so both heads look
      // for the same mark.
      set->SetModel(set->m_nMarkCount - 1, set->Model(set->m_nMarkCount - 2));
      set->SetState2(kMarkStateNotLocated);
      m_MarkDrills.push_back(c.id);
    }
    if (m_pDrawing) m_pDrawing->SetTaken(c.id, true);
    ++added;
    row += dual ? 2 : 1;
    if (row > kLastRow) break;
  }
  if (added > 0) {
    m_bLocalLocateBox = 1;
    UpdatePanel();
    // On this machine type every module gets a second projection even without a dual head. The
    // list is built anew, so fits held in the old second projections are lost.
    if (MachineType() == 1) {
      m_ModuleProj2.clear();
      for (size_t i = 0; i < m_ModuleMarks.size(); ++i) m_ModuleProj2.push_back(NewProjection());
    }
  }
  return added;
}

int CMarkLocator::AddModuleMarksFromDrawing() {
  if (!m_pDrawing) return 0;
  return AppendModuleCandidates(m_pDrawing->MarkLayerDrills(), 0);
}

int CMarkLocator::AddOneModuleFromDrawing(int module) {
  // Module 1 means global marks, and 0 would be read by AppendModuleCandidates as all modules, so
  // both are turned away here.
  if (!m_pDrawing || module <= 1) return 0;
  const int added = AppendModuleCandidates(m_pDrawing->MarkLayerDrills(), module);
  RefreshMarkListCtrl();
  StoreJobMarks();
  LocatorLog(CLogger::INFO, Format(Text(locator_text::kMarksAdded).c_str(), GlobalCount()));
  m_pDrawing->ClearSelectionAndRedraw();
  return added;
}

// Adds a single module from the stored groups rather than from the drawing. A module already
// listed gives 0 and changes nothing. Otherwise the result is the number of entries in its set,
// which counts each mark twice with a dual head.
int CMarkLocator::AddModuleMarks(int module) {
  for (const TMarkData& set : m_ModuleMarks)
    if (set.m_nModuleNum == module) return 0;
  for (const TLocateModuleMarks& entry : m_LocateModules) {
    if (entry.module != module) continue;
    int row = 0;
    AddModuleSetFromStored(entry, row);
    RefreshMarkListCtrl();
    const int stored = StoreJobMarks();
    LocatorLog(CLogger::INFO, Format(Text(locator_text::kMarksAdded).c_str(), stored));
    if (m_pDrawing) m_pDrawing->ClearSelectionAndRedraw();
    return m_ModuleMarks.back().m_nMarkCount;
  }
  return 0;
}

// Contours already taken do not count, so the answer turns false once the drawing's modules have
// all been added.
bool CMarkLocator::HasModuleMarks() const {
  if (!m_pDrawing) return false;
  for (const TMarkCandidate& c : m_pDrawing->MarkLayerDrills())
    if (IsCandidate(c) && c.module > 1 && c.module <= kMaxMarksPerSet) return true;
  return false;
}

void CMarkLocator::SelectStoredMarks() {
  if (HasModuleMarks()) {
    BuildMarkList(1);
    return;
  }
  // Only selects: BuildMarkList then picks the selected contours up through
  // AddSelectedGlobalMarks, so the selection has to be made first.
  if (m_pDrawing && m_pCompanion)
    for (const TMark& mark : m_pCompanion->Marks.Get()) m_pDrawing->SelectNear(mark.x, mark.y, kStoredMarkSelect);
  BuildMarkList(1);
  if (Settings().useMarkPointBindMode) {
    // A stored model name that has no file (its case aside) falls back to the default
    // model.
    for (int i = 0; i < GlobalCount(); ++i) {
      const std::string path = VisionModelPath(m_GlobalMarks1.Model(i));
      if (path.empty() || !std::filesystem::exists(path)) m_GlobalMarks1.SetModel(i, kDefaultVisionModel);
    }
    RefreshMarkListCtrl();
  }
}

// Replaces the job's whole list. Global marks are written first and with number 1, which
// RebuildLocateModules later recognises. With a dual head every second module entry is skipped, so
// six entries are stored as three marks.
int CMarkLocator::StoreJobMarks() {
  std::vector<TMark> marks;
  const bool dual = IsDualHead();
  for (int i = 0; i < GlobalCount(); ++i)
    marks.push_back({m_GlobalMarks1.DesignX(i), m_GlobalMarks1.DesignY(i), m_GlobalMarks1.Model(i), 1});
  for (const TMarkData& set : m_ModuleMarks)
    for (int i = 0; i < set.m_nMarkCount; i += dual ? 2 : 1)
      marks.push_back({set.DesignX(i), set.DesignY(i), set.Model(i), set.m_nModuleNum});
  if (m_pCompanion) m_pCompanion->Marks.Set(marks);
  return static_cast<int>(marks.size());
}

// The position is 1-based, and one out of range is ignored. Only the stored group goes; a set
// already built from it stays in m_ModuleMarks.
void CMarkLocator::RemoveLocateModuleAt(int position) {
  if (position < 1 || position > static_cast<int>(m_LocateModules.size())) return;
  m_LocateModules.erase(m_LocateModules.begin() + (position - 1));
}

int CMarkLocator::SelectSectionMarks(double sectionLength) {
  RebuildMarkList();
  if (!m_pDrawing) return 1;
  m_pDrawing->ClearSelectionAndRedraw();
  const bool negative = Settings().dataZeroPos == 5;
  std::vector<TMark> stored = m_pCompanion ? m_pCompanion->Marks.Get() : std::vector<TMark>{};
  for (const TMarkCandidate& c : m_pDrawing->MarkLayerDrills()) {
    if (!c.valid || !c.shown) continue;
    // Both ends are exclusive: for a length of 300, x = 299.9 is inside but 0 and 300 are not.
    // With dataZeroPos 5 the section lies on the negative side, from -300 to 0.
    const bool inside = negative ? (-sectionLength < c.x && c.x < 0) : (0 < c.x && c.x < sectionLength);
    if (!inside || !m_pDrawing->SelectNear(c.x, c.y, 0)) continue;
    stored.push_back(TMark{});
  }
  if (m_pCompanion) m_pCompanion->Marks = stored;
  SelectStoredMarks();
  return 1;
}

void CMarkLocator::ShiftMarks(double dx, double dy) {
  ShiftMarkPositions(dx, dy);
  // The reel's sections also move the kept copy of the global marks.
  for (int i = 0; i < m_GlobalMarksCopy1.m_nMarkCount && i < kMaxMarksPerSet; ++i) {
    m_GlobalMarksCopy1.m_Marks[i][0] += dx;
    m_GlobalMarksCopy1.m_Marks[i][1] += dy;
  }
  RefreshMarkListCtrl();
}

// Global marks come first, then the first module set that has any marks; empty sets are passed
// over. The design position is given, not the measured one, and point is left untouched when false
// is returned.
bool CMarkLocator::FirstMarkPosition(TPoint2d& point) const {
  const TMarkData* set = GlobalCount() > 0 ? &m_GlobalMarks1 : nullptr;
  for (const TMarkData& module : m_ModuleMarks)
    if (!set && module.m_nMarkCount > 0) set = &module;
  if (!set) return false;
  point = {set->DesignX(0), set->DesignY(0)};
  return true;
}
