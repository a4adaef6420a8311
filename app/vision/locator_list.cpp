// The process panel's mark list (control 1034): filled from the mark sets, reset in its
// four scopes, marks deleted, the pass's result reported, vision models loaded by row.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <filesystem>
#include <vector>

#include "app/cam/projection.h"
#include "app/vision/camera_stage.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "app/vision/mark_drawing.h"

using locator_text::Format;
using locator_text::Text;

namespace {

constexpr int kColumnModule = 3;
constexpr int kColumnModel = 4;
constexpr int kNoPermissionNoticeMs = 1000;
// These three ids must match the literal case values in MarkListCommand, or the menu entries do
// nothing.
constexpr int kCommandDeleteMark = 32946;
constexpr int kCommandViewDeformation = 32947;
constexpr int kCommandResetResults = 1967;

std::string Position(double x, double y) { return Format("(%.3f,%.3f)", x, y); }

bool EqualsNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts keep bytes above 0x7F from reaching tolower as negative values, which is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char l, char r) {
           return std::tolower(static_cast<unsigned char>(l)) == std::tolower(static_cast<unsigned char>(r));
         });
}

// A model name names a file inside VisionData: no separators, no parent steps, no
// control characters.
bool IsSafeModelName(const std::string& name) {
  // Two dots are refused anywhere in the name, so "a..b" is turned down as well.
  if (name == "." || name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
  return true;
}

// The model file of a name in a VisionData folder. Model names travel with jobs from
// machines whose file names ignore case, so a file that differs only in case is the
// model's; an exact spelling wins.
std::string FindModelFile(const std::string& folder, const std::string& name) {
  const std::string exact = folder + "/" + name + ".ini";
  std::error_code error;
  if (std::filesystem::is_regular_file(exact, error)) return exact;
  std::vector<std::string> matches;
  // With the error code overload a missing folder yields an empty range instead of an exception,
  // and the function returns an empty string.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error) || !EqualsNoCase(entry.path().extension().string(), ".ini")) continue;
    if (EqualsNoCase(entry.path().stem().string(), name)) matches.push_back(entry.path().string());
  }
  if (matches.empty()) return {};
  // Directory order is unspecified. Sorting makes the same file win each time when several differ
  // only in case.
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

}  // namespace

// Rebuilds every row from the mark sets. With the local-location box ticked it also renumbers the
// module marks' rows and reorders m_MarkDrills, so it is more than a redraw.
void CMarkLocator::RefreshMarkListCtrl() {
  const TLocatorSettings s = Settings();
  const int remembered = std::max(m_list.Selected(), 0);
  std::vector<CMarkListModel::TRow> rows;
  const bool dual = IsDualHead();
  for (int i = 0; i < GlobalCount(); ++i) {
    // Same split as in HeadSet: with two heads, rows 0, 2, 4 show head 1's tag and rows 1, 3, 5
    // head 2's.
    const bool secondHead = dual && (i % 2) == 1;
    rows.push_back({Format("%d", i + 1), Position(m_GlobalMarks1.DesignX(i), m_GlobalMarks1.DesignY(i)),
                    Position(m_GlobalMarks1.MeasuredX(i), m_GlobalMarks1.MeasuredY(i)),
                    secondHead ? Format("%d %s", m_GlobalMarks1.m_nModuleNum2, m_GlobalMarks1.m_szState2)
                               : Format("%d %s", m_GlobalMarks1.m_nModuleNum, m_GlobalMarks1.m_szState),
                    s.useMarkPointBindMode ? m_GlobalMarks1.Model(i) : std::string()});
  }
  if (m_bLocalLocateBox) {
    // Module marks take the rows right after the global ones, in module order; their
    // drills move along so that m_MarkDrills stays aligned with the rows.
    int running = GlobalCount();
    for (TMarkData& set : m_ModuleMarks) {
      for (int i = 0; i < set.m_nMarkCount; ++i) {
        const int stored = set.m_nMarkRow[i];
        if (stored > running && static_cast<size_t>(stored) < m_MarkDrills.size() &&
            static_cast<size_t>(running) <= m_MarkDrills.size()) {
          // Moves one drill forward. With drills A B C D E, running 2 and stored 4, E is taken out
          // and put back at 2, giving A B E C D. Since stored lies behind running, the erase does
          // not shift the insert position.
          const int64_t drill = m_MarkDrills[static_cast<size_t>(stored)];
          m_MarkDrills.erase(m_MarkDrills.begin() + stored);
          m_MarkDrills.insert(m_MarkDrills.begin() + running, drill);
        }
        set.m_nMarkRow[i] = running++;
      }
    }
    for (const TMarkData& set : m_ModuleMarks)
      for (int i = 0; i < set.m_nMarkCount; ++i)
        rows.push_back({Format("%d", set.m_nMarkRow[i] + 1), Position(set.DesignX(i), set.DesignY(i)),
                        Position(set.MeasuredX(i), set.MeasuredY(i)), Format("%d %s", set.m_nModuleNum, set.m_szState),
                        set.Model(i)});
  }
  m_list.Replace(std::move(rows), remembered);
}

// Empties the list, the sets, the module transforms and the drill ids; no row is filled in again
// here.
void CMarkLocator::RebuildMarkList() {
  LocatorLog(CLogger::INFO, Text(locator_text::kResetDataList));
  m_list.Clear();
  m_GlobalMarks1.Reset();
  m_GlobalMarksCopy1.Reset();
  m_GlobalMarks2.Reset();
  m_ModuleMarks.clear();
  m_MarkDrills.clear();
  m_ModuleProj.clear();
  m_ModuleProj2.clear();
  // Runs after the sets are emptied, so the job stores the empty state and not the old marks.
  StoreJobMarks();
  m_dLastDevX = m_dLastDevY = 0;
  m_bGlobalLocated1 = m_bGlobalLocated2 = m_bLocalLocated1 = m_bLocalLocated2 = 0;
  m_bGlobalRecogResult = m_bLocalRecogResult = 0;
  m_nTransformMode = 0;
  UpdatePanel();
  // The drill ids were cleared above, so the marks to release are found through the drawing's own
  // taken flags.
  if (m_pDrawing)
    for (const TMarkCandidate& c : m_pDrawing->MarkLayerDrills())
      if (c.taken) m_pDrawing->SetTaken(c.id, false);
}

// Copies the drills' current coordinates from the drawing into the sets. False means that a drill
// was missing and the list has been cleared; sets handled before that point already hold their new
// positions. Without a drawing there is nothing to compare, and the result is true.
bool CMarkLocator::RefreshDesignPositions() {
  if (!m_pDrawing) return true;
  std::map<int64_t, TMarkCandidate> drills;
  for (const TMarkCandidate& c : m_pDrawing->MarkLayerDrills()) drills[c.id] = c;
  size_t position = 0;
  auto refresh = [&](TMarkData& set, int i) {
    // m_MarkDrills runs parallel to the rows, global marks first and then module marks, so one
    // counter serves both loops. A position beyond its end counts as a missing drill.
    const auto it = position < m_MarkDrills.size() ? drills.find(m_MarkDrills[position]) : drills.end();
    ++position;
    if (it == drills.end()) return false;
    set.m_Marks[i][0] = it->second.x;
    set.m_Marks[i][1] = it->second.y;
    // A measurement taken for the earlier design position no longer applies, so it goes together
    // with the located state.
    set.SetMeasured(i, 0, 0);
    set.SetState(kMarkStateNotLocated);
    return true;
  };
  for (int i = 0; i < GlobalCount(); ++i) {
    if (!refresh(m_GlobalMarks1, i)) {
      m_list.Clear();
      return false;
    }
  }
  // Module sets are refreshed only when the mode word is set; their drills are not looked up
  // otherwise.
  if (m_nModeWord == 0) return true;
  for (TMarkData& set : m_ModuleMarks)
    for (int i = 0; i < set.m_nMarkCount; ++i)
      if (!refresh(set, i)) {
        m_list.Clear();
        return false;
      }
  return true;
}

// Drops the location but keeps the marks, and takes their design positions afresh from the
// drawing, which the two resets below do not do.
void CMarkLocator::ResetLocateResults() {
  m_dLastDevX = m_dLastDevY = 0;
  m_bGlobalLocated1 = m_bGlobalLocated2 = m_bLocalLocated1 = m_bLocalLocated2 = 0;
  m_nTransformMode = 0;
  UpdatePanel();
  // A drill gone from the drawing empties the list; it is not refilled from stale sets.
  if (RefreshDesignPositions()) RefreshMarkListCtrl();
}

// Keeps marks and design positions and clears what was measured, along with the deviations, the
// located flags and the transform mode.
void CMarkLocator::ResetRecognitionResults() {
  LocatorLog(CLogger::INFO, Text(locator_text::kResetDataList));
  for (TMarkData* set : {&m_GlobalMarks1, &m_GlobalMarksCopy1, &m_GlobalMarks2}) {
    set->m_dScaleDev[0] = set->m_dScaleDev[1] = 0;
    // The global sets are cleared over the whole table, beyond the marks in use, so no old
    // measurement is left in a row that a later mark may take.
    for (int i = 0; i < kMaxMarksPerSet; ++i) set->SetMeasured(i, 0, 0);
    set->SetState(kMarkStateNotLocated);
  }
  for (TMarkData& set : m_ModuleMarks) {
    set.m_dScaleDev[0] = set.m_dScaleDev[1] = 0;
    for (int i = 0; i < set.m_nMarkCount; ++i) set.SetMeasured(i, 0, 0);
    set.SetState(kMarkStateNotLocated);
  }
  m_dLastDevX = m_dLastDevY = 0;
  m_bGlobalLocated1 = m_bGlobalLocated2 = m_bLocalLocated1 = m_bLocalLocated2 = 0;
  m_bGlobalRecogResult = m_bLocalRecogResult = 0;
  m_nTransformMode = 0;
  UpdatePanel();
  RefreshMarkListCtrl();
}

// Clears measurements and recognition flags only. The located flags, the last deviations and the
// transform mode stay as they are, unlike in ResetRecognitionResults.
void CMarkLocator::ClearMeasuredResults() {
  for (TMarkData* set : {&m_GlobalMarks1, &m_GlobalMarksCopy1, &m_GlobalMarks2}) {
    set->m_dScaleDev[0] = set->m_dScaleDev[1] = 0;
    for (int i = 0; i < kMaxMarksPerSet; ++i) set->SetMeasured(i, 0, 0);
    set->SetState(kMarkStateNotLocated);
  }
  // This is the set whose flags GetFirstUnrecognisedRow and AllRecognised read.
  for (int i = 0; i < kMaxMarksPerSet; ++i) m_GlobalMarks1.m_bRecognised[i] = 0;
  for (TMarkData& set : m_ModuleMarks) {
    set.m_dScaleDev[0] = set.m_dScaleDev[1] = 0;
    for (int i = 0; i < set.m_nMarkCount; ++i) {
      set.SetMeasured(i, 0, 0);
      set.m_bRecognised[i] = 0;
    }
  }
  RefreshMarkListCtrl();
}

// When there are global marks only they are looked at; module marks count only in a job without
// them.
int CMarkLocator::GetFirstUnrecognisedRow() const {
  if (GlobalCount() > 0) {
    int n = 0;
    while (n < kMaxMarksPerSet && m_GlobalMarks1.m_bRecognised[n] == 1) ++n;
    // The scan follows the flags and not the mark count: with four marks recognised and the fifth
    // flag 0 the result is 4, one past the last row.
    return n;
  }
  int before = 0;
  for (const TMarkData& set : m_ModuleMarks)
    for (int i = 0; i < set.m_nMarkCount; ++i) {
      if (!set.m_bRecognised[i]) return before;
      ++before;
    }
  // With every module mark recognised this is the last row: two modules of 3 marks give 5. Without
  // any marks it is -1.
  return before - 1;
}

// Gives the drill back to the drawing and closes the gap in m_MarkDrills, so later entries move up
// by one. An id of 0 has no drill to release, but its entry is still removed.
void CMarkLocator::ReleaseDrill(int position) {
  if (position < 0 || static_cast<size_t>(position) >= m_MarkDrills.size()) return;
  const int64_t id = m_MarkDrills[static_cast<size_t>(position)];
  if (id != 0 && m_pDrawing) m_pDrawing->SetTaken(id, false);
  m_MarkDrills.erase(m_MarkDrills.begin() + position);
}

void CMarkLocator::DeleteSelectedMark() {
  const int row = m_list.Selected();
  if (row >= 0) {
    LocatorLog(CLogger::INFO, "Delete selected mark");
    // Tag and position have to be read before DeleteRow, after which the same index means the next
    // mark.
    const int module = ModuleNumberOfText(m_list.Text(row, kColumnModule));
    const bool wasLast = row == m_list.Count() - 1;
    m_list.DeleteRow(row);
    // Rows behind the deleted one move up and get new numbers, and the selection stays on the mark
    // that took its place. Deleting the last row selects the new last one.
    if (!wasLast) {
      for (int r = row; r < m_list.Count(); ++r) m_list.SetText(r, 0, Format("%d", r + 1));
      m_list.Select(row);
    } else if (row != 0) {
      m_list.Select(m_list.Count() - 1);
    }
    // Global rows come first, so in this branch the list row is also the mark's index in
    // m_GlobalMarks1.
    if (module < 2) {
      ReleaseDrill(row);
      // Platform 2's set (the second camera's measurements) is not this list's.
      m_GlobalMarks1.RemoveMark(row);
    } else {
      for (size_t k = 0; k < m_ModuleMarks.size(); ++k) {
        TMarkData& set = m_ModuleMarks[k];
        if (set.m_nModuleNum != module) continue;
        for (int i = 0; i < set.m_nMarkCount; ++i) {
          if (set.m_nMarkRow[i] != row) continue;
          ReleaseDrill(row);
          set.RemoveMark(i);
          break;
        }
        // A module that lost its last mark goes together with the transform at the same index;
        // otherwise every later module would be paired with its neighbour's fit.
        if (set.m_nMarkCount == 0) {
          m_ModuleMarks.erase(m_ModuleMarks.begin() + static_cast<std::ptrdiff_t>(k));
          if (k < m_ModuleProj.size()) m_ModuleProj.erase(m_ModuleProj.begin() + static_cast<std::ptrdiff_t>(k));
          if (MachineType() == 1 && k < m_ModuleProj2.size())
            m_ModuleProj2.erase(m_ModuleProj2.begin() + static_cast<std::ptrdiff_t>(k));
          // With no module left, local location is switched off and the panel is told.
          if (m_ModuleMarks.empty()) {
            m_bLocalLocateBox = 0;
            UpdatePanel();
          }
        }
        // The erase may have invalidated the set reference and shifted the indices, so the loop
        // must not go on.
        break;
      }
    }
    // The stored rows follow the list: after row 5 is deleted, a mark on row 6 moves to 5. This
    // keeps them aligned with m_MarkDrills, where ReleaseDrill closed the same gap.
    for (TMarkData& set : m_ModuleMarks)
      for (int i = 0; i < set.m_nMarkCount; ++i)
        if (set.m_nMarkRow[i] > row) --set.m_nMarkRow[i];
  }
  StoreJobMarks();
  if (m_pDrawing) m_pDrawing->ClearSelectionAndRedraw();
}

void CMarkLocator::OnDeleteCommand() {
  // Without the callback deletion is allowed; only an explicit no is refused.
  if (m_panel.hasRight310 && !m_panel.hasRight310()) {
    Ask(Text(locator_text::kNoPermission), kIconInformation, kButtonsOk, kNoPermissionNoticeMs);
    return;
  }
  DeleteSelectedMark();
}

void CMarkLocator::OnLocalLocateCheck() {
  RefreshMarkListCtrl();
  // Rows count from 0, so GlobalCount() is the first module mark: with 4 global marks it is row 4.
  // The refresh has to come first, as it adds those rows.
  if (m_bLocalLocateBox && m_bGlobalLocated1) m_list.Select(GlobalCount());
}

TMarkListMenu CMarkLocator::OnMarkListRightClick(int row) const {
  TMarkListMenu menu;
  // A click outside the rows gives a menu without entries.
  if (row < 0 || row >= m_list.Count()) return menu;
  const std::string tag = m_list.Text(row, kColumnModule);
  // The fourth character is the tag's letter behind a one-digit module number.
  const bool unlocated = tag.size() > 3 && tag[3] == 'N';
  menu.items = {{kCommandDeleteMark, Text(locator_text::kMenuDelete), m_bLocating == 0},
                {kCommandViewDeformation, Text(locator_text::kMenuViewDeformation), !unlocated},
                {kCommandResetResults, Text(locator_text::kMenuResetResults), true}};
  return menu;
}

// Ends a recognition pass. The reason decides: 0 is success, 1 a failed recognition, 2 an abort by
// the user.
void CMarkLocator::OnMarkRecogResult(int /*result*/, int reason) {
  // The start of the pass disabled the local-location box; a job that locates by its
  // modules gets it back.
  if (m_nModeWord != 0) m_bLocalLocateEnabled = 1;
  if (m_bGlobalLocateBox) m_nTransformMode = 0;
  if (m_nModeWord != 0 || m_bGlobalLocateBox) UpdatePanel();
  m_nStartRow = 0;
  // A repeat pass gets its outcome through the flags and shows no message, so nothing waits for an
  // operator. The outcome is stored before the pending flag drops.
  if (m_bRepeatLocatePending) {
    m_bRepeatLocateSucceeded = reason == 0 ? 1 : 0;
    m_bRepeatLocatePending = 0;
    return;
  }
  if (reason == 0) {
    m_bRepeatLocateSucceeded = 1;
  } else if (reason == 1) {
    Ask(Text(locator_text::kRecognitionFailed), kIconInformation, kButtonsOk);
    if (!m_panel.hasActiveView || m_panel.hasActiveView()) PostVision(1007, 0);
  } else if (reason == 2) {
    Ask(Text(locator_text::kAbortedByUser), kIconInformation, kButtonsOk);
  }
}

// Returns a pointer to the x, y pair inside the set, valid only until m_ModuleMarks or its marks
// change. moduleIndex counts from 1 and is also written when the module exists but the row is not
// in it; for an unknown module it stays as it was.
double* CMarkLocator::FindModuleMark(int module, int row, int& moduleIndex) {
  for (size_t k = 0; k < m_ModuleMarks.size(); ++k) {
    TMarkData& set = m_ModuleMarks[k];
    if (set.m_nModuleNum != module) continue;
    moduleIndex = static_cast<int>(k) + 1;
    for (int i = 0; i < set.m_nMarkCount; ++i)
      if (set.m_nMarkRow[i] == row) return set.m_Marks[i];
    return nullptr;
  }
  return nullptr;
}

bool CMarkLocator::FindModuleMark(int module, int row, TPoint2d& point) const {
  int index = 0;
  // The cast only reuses the search above; nothing is written through the pointer, and the point
  // is handed out as a copy.
  const double* mark = const_cast<CMarkLocator*>(this)->FindModuleMark(module, row, index);
  if (!mark) return false;
  point = {mark[0], mark[1]};
  return true;
}

// An unknown module or row changes nothing and is not reported.
void CMarkLocator::SetModuleMarkRecognised(int module, int row) {
  for (TMarkData& set : m_ModuleMarks) {
    if (set.m_nModuleNum != module) continue;
    for (int i = 0; i < set.m_nMarkCount; ++i)
      if (set.m_nMarkRow[i] == row) {
        set.m_bRecognised[i] = 1;
        return;
      }
    return;
  }
}

// An empty result means the name was refused, not that the file is missing.
std::string CMarkLocator::VisionModelPath(const std::string& name) const {
  std::string dir = m_strProgramDir;
  if (dir.empty()) AppendExeDir(dir);
  if (name.empty() || name == kDefaultVisionModel || EqualsNoCase(name, "Default")) return dir + "/HexSightPara.ini";
  if (!IsSafeModelName(name)) return {};
  const std::string found = FindModelFile(dir + "/VisionData", name);
  // Without a matching file the path is still built from the name as given, so callers must not
  // take a path as proof that the file exists.
  return found.empty() ? dir + "/VisionData/" + name + ".ini" : found;
}

// A result of 1 means that the path was accepted and remembered; it does not tell whether the
// stage could load the model.
int CMarkLocator::LoadVisionModelForRow(int row) {
  if (m_list.Count() == 0) return 0;
  std::string name = m_list.Text(row, kColumnModel);
  const TLocatorSettings s = Settings();
  if (s.highAndLowPowerMirror && s.rightCcdId == s.usingCcdId && (s.locatorMode == 1 || s.locatorMode == 2)) {
    // The low camera has its own models, chosen in the mirror settings.
    LocatorLog(CLogger::INFO, "Low locator");
    // Four low-camera models cover all rows: row 2 takes entry 2, and row 7 takes entry 3, the
    // last.
    name = s.lowCameraModels[std::clamp(row, 0, 3)];
  }
  const std::string path = VisionModelPath(name);
  if (path.empty()) {
    LocatorLog(CLogger::ERROR, "Vision model name refused: " + name);
    return 0;
  }
  m_strVisionModel = path;
  if (m_pStage) m_pStage->LoadModel(path);
  LocatorLog(CLogger::INFO, "Model：" + path);
  return 1;
}

std::vector<std::string> CMarkLocator::VisionModelNames() const {
  std::string dir = m_strProgramDir;
  if (dir.empty()) AppendExeDir(dir);
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/VisionData", error)) {
    if (!entry.is_regular_file(error) || entry.path().extension() != ".ini") continue;
    found.push_back(entry.path().stem().string());
  }
  std::sort(found.begin(), found.end());
  // Inserted after the sort, so the default model leads the list whatever the other names are.
  found.insert(found.begin(), kDefaultVisionModel);
  return found;
}

bool CMarkLocator::SetRowVisionModel(int row, const std::string& name) {
  if (name.empty() || row < 0 || row >= m_list.Count()) return false;
  // Checked before anything is changed, so a refused name leaves the list, the set and the job as
  // they were.
  if (VisionModelPath(name).empty()) {
    LocatorLog(CLogger::ERROR, "Vision model name refused: " + name);
    return false;
  }
  m_list.SetText(row, kColumnModel, name);
  if (row < GlobalCount()) {
    m_GlobalMarks1.SetModel(row, name);
  } else {
    // The tag names the module, and the stored row then finds the mark within that set.
    const int module = ModuleNumberOfText(m_list.Text(row, 3));
    for (TMarkData& set : m_ModuleMarks) {
      if (set.m_nModuleNum != module) continue;
      for (int i = 0; i < set.m_nMarkCount; ++i)
        if (set.m_nMarkRow[i] == row) set.SetModel(i, name);
      break;
    }
  }
  // The set must hold the new name before the job is stored. The load that follows reads the name
  // back from the list column written above.
  StoreJobMarks();
  LoadVisionModelForRow(row);
  return true;
}
