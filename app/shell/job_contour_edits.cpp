#include "app/shell/job_contour_edits.h"

#include <vector>

#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/executor/cutter.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"

namespace {

constexpr double kJoinTolerance = 0.02;
constexpr int kBlockModeRefusalMs = 1300;

bool RefusedInBlockMode(TJobContext& context, const char* simplified, const char* english,
                        const char* traditional) {
  if (!context.BlockMode()) return false;
  context.Notice(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional),
                 kBlockModeRefusalMs);
  return true;
}

// The vertex nearest to a point; the lower index wins a tie.
int NearestVertex(const DVVertexList& list, const TPoint2d& p) {
  int best = 1;
  double bestDistance = Distance(list.Point(1), p);
  for (int i = 2; i <= list.Length(); ++i) {
    const double d = Distance(list.Point(i), p);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

int BreakSelection(TJobContext& context) {
  if (RefusedInBlockMode(context, "分块模式下不能打断", "Block mode not break", "分块模式下不能打断")) return 0;
  if (!context.pEditor) return 0;
  CJobLock lock(context);
  // The broken contours are the job's now: closing or opening another asks to save.
  context.doc.m_bModified = 1;
  return context.pEditor->BreakIntoSegments();
}

int JoinSelection(TJobContext& context) {
  if (RefusedInBlockMode(context, "分块模式下不能组合", "Block mode not jion", "分块模式下不能组合")) return 0;
  if (!context.pEditor) return 0;
  CJobLock lock(context);
  // Join is one pass over the list, so its result follows the order the operator
  // picked the contours in: the selection's order, not the drawing's.
  std::vector<Handle(DVDrill)> drills;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(context.ShownBlock())) {
    if (IsDrillUsable(*drill)) drills.push_back(drill);
  }
  const int joins = context.pEditor->JoinContours(drills, kJoinTolerance);
  drills.clear();
  return joins;
}

int ReverseSelectedDrills(TJobContext& context) {
  CJobLock lock(context);
  std::vector<Handle(DVDrill)> drills;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(context.ShownBlock())) {
    if (IsDrillUsable(*drill) && context.pCutter) drills.push_back(drill);
  }
  // One undo step, so undo takes back the turn and not the edit before it.
  if (context.pEditor && !drills.empty()) context.pEditor->BackupContours(drills);
  int reversed = 0;
  for (const Handle(DVDrill)& drill : drills) {
    context.pCutter->ReverseDrill(*drill);
    // The canvas entity takes the new order too: a later canvas edit reads the
    // contour back from it.
    drill->EraseEngineEntity(1);
    context.app.LayerTable().DrawDrill(*drill, 0);
    ++reversed;
  }
  UnselectAndRedraw(context.Window(), context.ModelSpace());
  return reversed;
}

int StartAtNearestVertex(TJobContext& context) {
  CJobLock lock(context);
  const TPoint2d cursor{context.state.fLastX, context.state.fLastY};
  // A two-vertex contour is a circle (or a single segment); an open contour would
  // lose its first vertex and gain a closing segment, so only closed ones change.
  std::vector<Handle(DVDrill)> drills;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(context.ShownBlock())) {
    if (!IsDrillValid(*drill)) continue;
    if (drill->m_seqVertex.Length() == 2 || !IsListClosed(drill->m_seqVertex)) continue;
    drills.push_back(drill);
  }
  // One undo step, so undo takes back the new starts and not the edit before them.
  if (context.pEditor && !drills.empty()) context.pEditor->BackupContours(drills);
  int changed = 0;
  for (const Handle(DVDrill)& drill : drills) {
    const DVVertexList old = CopyVertexList(drill->m_seqVertex);
    const int n = old.Length();
    const int layerId = drill->m_nLayerId;
    const int k = NearestVertex(old, cursor);
    drill->m_seqVertex.Clear();
    // The new first vertex and the closing one both carry old vertex k's arc data:
    // the arc into k now closes the contour, and the start keeps it as a closed
    // contour's first vertex does.
    drill->AddOutlineVertex(old.Point(k), old.Arc(k));
    for (int i = k + 1; i <= n; ++i) drill->AddOutlineVertex(old.Point(i), old.Arc(i));
    for (int i = 2; i <= k - 1; ++i) drill->AddOutlineVertex(old.Point(i), old.Arc(i));
    drill->AddOutlineVertex(old.Point(k), old.Arc(k));
    drill->m_bRectValid = 0;
    drill->SetLayer(layerId);
    drill->m_nColor = ResetColour(*drill);
    drill->EraseEngineEntity(1);
    context.app.LayerTable().DrawDrill(*drill, 0);
    ++changed;
  }
  UnselectAndRedraw(context.Window(), context.ModelSpace());
  return changed;
}
