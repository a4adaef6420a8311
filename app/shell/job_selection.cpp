/*
 * Runs the canvas selection commands by pairing two sources: the engine block shown in the window,
 * which holds what is selected, and the document's job data, which holds each contour's layer,
 * colour, mark and module. A command collects contours through CanvasDrills or walks the job with
 * ForEachBlockDrill and ForEachFreeDrill, changes their fields and then brings the engine entity
 * into line. CJobLock is held while the drawing changes. Undo needs a fixed order: layer changes
 * are backed up before they happen, while module changes are recorded from a state taken before
 * and one taken after.
 */
#include "app/shell/job_selection.h"

#include <cmath>
#include <vector>

#include "app/cam/arc.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/vision/locator.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"

namespace {

// Ids passed to the view's SetCommandText hook, so that the two toggles can rename their own
// buttons.
constexpr int kModuleModeCommand = 1821;
constexpr int kHideCommand = 1978;
// Two contours are alike when box area and length agree within this.
constexpr double kSimilarTolerance = 0.01;
// The circle constant as the length formula has always used it.
constexpr double kLengthPi = 3.1415926535898;

// Mark contours pass this filter, so a command that has to spare them tests JOB_MARK_LAYER itself.
bool UsableNotBorder(const DVDrill& d) { return IsDrillUsable(d) && d.m_nLayerId != JOB_BORDER_LAYER; }

// The module colour of a module number: the first module of the document's list with
// that number, 0 when the list has none.
int ModuleColour(const DVBlockData& data, int module) {
  for (const shared_ptr_s<DVLocateModule>& m : data.m_seqLocateModules) {
    if (m && m->nNumber == module) return m->nColor;
  }
  return 0;
}

// The contour still belongs to an image while the job is split: it is a hidden
// source of the split, not a contour of the blocks.
bool IsSplitSource(const TJobContext& context, const DVDrill& drill) {
  if (!context.BlockMode() || drill.m_nOwnerKind == 0) return false;
  // Free contours of a block job sit in a layer too, so having an owner is not enough to be a
  // split source; the free layer is the exception. With no free layer, each owned contour counts
  // as a source.
  const Handle(DVLayer)& free = context.doc.m_jobData.m_blockData.m_hFreeLayer;
  return free.IsNull() || drill.m_pLayer != free.get();
}

// Area and length must both agree with the same chosen contour, and the difference must stay
// strictly below the tolerance. An area of 4 with length 8 does not match 9 with 12. An empty list
// matches nothing.
bool MatchesAnyMeasure(const TDrillMeasure& m, const std::vector<TDrillMeasure>& chosen) {
  for (const TDrillMeasure& c : chosen) {
    if (std::fabs(m.area - c.area) < kSimilarTolerance && std::fabs(m.length - c.length) < kSimilarTolerance) {
      return true;
    }
  }
  return false;
}

}  // namespace

int SelectAllDrills(TJobContext& context) {
  CJobLock lock(context);
  return SelectAllDrawnDrills(context.Window());
}

void ReverseSelection(TJobContext& context) {
  GxEngineHandle window = context.Window();
  // Without a canvas there is nothing to invert, so it returns before taking the lock.
  if (!window) return;
  CJobLock lock(context);
  GxEngineHandle block = context.ShownBlock();
  for (const Handle(DVDrill)& drill : CanvasDrills(block, UsableNotBorder)) {
    // Each entity is flipped from its own present state, so the order of the walk does not matter.
    gxBlockSelectEnt(block, drill->m_hEntity, IsDrillSelected(*drill) ? 0 : 1);
  }
  gxWndRedraw(window);
}

int SelectCutDrills(TJobContext& context) {
  CJobLock lock(context);
  int marked = 0;
  for (const Handle(DVDrill)& drill : CanvasDrills(context.ShownBlock(), UsableNotBorder)) {
    // A contour already marked is passed over even if it shows the cut colour; it keeps that
    // colour and is not counted.
    if (drill->m_nLayerId == JOB_MARK_LAYER || drill->m_bMarked) continue;
    if (drill->m_nColor != COLOUR_CUT) continue;
    drill->m_bMarked = 1;
    drill->m_nColor = COLOUR_TO_CUT;
    drill->ApplyEngineStyle();
    ++marked;
  }
  UnselectAndRedraw(context.Window(), context.ModelSpace());
  return marked;
}

int SelectNotCut(TJobContext& context) {
  CJobLock lock(context);
  if (!context.doc.m_bJobLoaded) return 0;
  int marked = 0;
  ForEachBlockDrill(context.doc.m_jobData, [&marked](const Handle(DVDrill)& drill) {
    // A hidden contour only loses its mark. Its colour stays and no style is applied, so a cut
    // contour that is hidden still carries the cut colour afterwards.
    if (!IsDrillVisible(*drill)) {
      drill->m_bMarked = 0;
      return;
    }
    // The colour is the only record of the cut state read here, so it is taken before the lines
    // below overwrite it. Once a cut contour has the layer colour, SelectCutDrills no longer finds
    // it.
    const bool cut = drill->m_nColor == COLOUR_CUT;
    drill->m_bMarked = cut ? 0 : 1;
    marked += cut ? 0 : 1;
    drill->m_nColor = cut ? COLOUR_BY_LAYER : COLOUR_TO_CUT;
    drill->ApplyEngineStyle();
  });
  UnselectAndRedraw(context.Window(), context.ModelSpace());
  return marked;
}

int SelectCurrentLayerEntities(TJobContext& context) {
  CJobLock lock(context);
  CAppLayerTable& table = context.app.LayerTable();
  const TAppLayer* layer = table.LayerAt(context.state.nCurrentLayerPosition);
  // A position without a table record selects nothing and gives 0.
  const int count = layer ? table.SelectLayerEntities(layer->nId) : 0;
  if (GxEngineHandle window = context.Window()) {
    gxWndRedraw(window);
    gxWndRedraw(window);
  }
  return count;
}

// The position is the index into the layer table, with the Mark layer at 0. Ids 1769 to 1778 run
// in step with it, so 1773 gives 5; 1860 and 1780 lie outside that run and are mapped one by one.
int LayerPositionOfCommand(int commandId) {
  if (commandId == 1768) return 0;
  if (commandId >= 1769 && commandId <= 1778) return commandId - 1768;
  if (commandId == 1860) return 11;
  if (commandId == 1780) return 12;
  return -1;
}

bool MoveSelectionToLayerCommand(TJobContext& context, int commandId) {
  const int position = LayerPositionOfCommand(commandId);
  if (position < 0) return false;
  TJobContext::LogInfo(position == 0 ? res::LoadText(IDS_JOB_TO_MARK_LAYER)
                                     : FillNumber(res::LoadText(IDS_JOB_TO_LAYER_N), position));
  SelectCurrentLayer(context, position);
  // True means that the id was a layer command. It is also returned when the table has no record
  // at that position and SelectCurrentLayer changed nothing.
  return true;
}

void SelectCurrentLayer(TJobContext& context, int position) {
  const TAppLayer* layer = context.app.LayerTable().LayerAt(position);
  // An unknown position returns before the state is written, so the current layer and the
  // selection stay as they were.
  if (!layer) return;
  CJobLock lock(context);
  context.state.nCurrentLayerPosition = position;
  context.Hooks().CurrentLayerChanged(position);
  // The contours it moves are one undo step, so undo takes back this layer change and
  // not the edit before it. Contours already as the change leaves them record nothing.
  if (context.pEditor) {
    // The backup must hold the contours as they are before SetSelectionLayer below, so the ones
    // about to change are worked out in advance here. The tests have to agree with what the
    // document then does, or undo would miss a contour or record an idle one.
    std::vector<Handle(DVDrill)> moving;
    for (const Handle(DVDrill)& drill : SelectedCanvasDrills(context.ShownBlock())) {
      if (!IsDrillVisible(*drill)) continue;
      // A block's Mark contour stays where it is (the document leaves it alone).
      if (drill->m_nLayerId == JOB_MARK_LAYER && context.BlockMode() && drill->m_pOwnerBlock) continue;
      // The colour the contour will have after the move. An unmarked contour already on the target
      // layer but still in the cut colour therefore counts as changing, because it goes back to
      // the layer colour.
      const int colour = drill->m_bMarked ? COLOUR_TO_CUT : COLOUR_BY_LAYER;
      // A Mark contour the change hands to the free layer changes its list alone.
      if (drill->m_nLayerId != layer->nId || drill->m_nColor != colour || context.doc.TakesIntoFreeLayer(*drill))
        moving.push_back(drill);
    }
    if (!moving.empty()) context.pEditor->BackupContours(moving);
  }
  // The selection tells the document which contours to move, so it is cleared only after this
  // call.
  context.doc.SetSelectionLayer(layer->nId);
  UnselectAndRedraw(context.Window(), context.ModelSpace(), 1);
}

void ToggleLocateModuleMode(TJobContext& context) {
  if (!context.BlockMode()) {
    context.Notice(res::SelectLangText(res::InterfaceLanguage(), "不是局部定位模式，此操作无效",
                                       "Not in local locate (block) mode: the command does nothing",
                                       "不是區域性定位模式，此操作無效"),
                   1500);
    return;
  }
  int& mode = context.state.bLocateModuleMode;
  mode = mode ? 0 : 1;
  // The flag has already flipped, so the text offers the way back: with the mode now on, the
  // button reads "exit".
  context.Hooks().SetCommandText(kModuleModeCommand,
                                 res::LoadText(mode ? IDS_JOB_EXIT_MODULE_MODE : IDS_JOB_ENTER_MODULE_MODE));
  CJobLock lock(context);
  const DVBlockData& data = context.doc.m_jobData.m_blockData;
  // With the mode on, a contour with a module number takes that module's colour, Mark contours
  // included; without one it turns to COLOUR_NO_MODULE unless it is a Mark contour. With the mode
  // off, ResetColour works the colour out anew, so no earlier colours need to be stored.
  auto recolour = [&data, mode](const Handle(DVDrill)& drill) {
    if (mode && drill->m_nLocateModule != 0) {
      drill->m_nColor = ModuleColour(data, drill->m_nLocateModule);
    } else if (mode) {
      if (drill->m_nLayerId != JOB_MARK_LAYER) drill->m_nColor = COLOUR_NO_MODULE;
    } else {
      drill->m_nColor = ResetColour(*drill);
    }
    drill->ApplyEngineStyle();
  };
  ForEachFreeDrill(context.doc.m_jobData, recolour);
  ForEachBlockDrill(context.doc.m_jobData, recolour);
  UnselectAndRedraw(context.Window(), context.ModelSpace());
}

TLocateModuleState LocateModuleStateOf(TJobContext& context) {
  TLocateModuleState state = TLocateModuleState::Of(context.doc.m_jobData);
  // The locator's module table follows the job's modules, so it comes back with them.
  state.pTable = context.pLocator ? context.pLocator->LocateModules() : nullptr;
  // The table is copied as well as pointed to, because the commands edit the live list in place
  // and the pointer alone would show the edited entries.
  if (state.pTable) state.heldTable = *state.pTable;
  return state;
}

// The state after the command is read here, at the moment of the call, so call it once all changes
// are made. Without an editor nothing is recorded.
void RecordLocateModuleStep(TJobContext& context, TLocateModuleState before) {
  if (context.pEditor) context.pEditor->RecordLocateModules(std::move(before), LocateModuleStateOf(context));
}

std::shared_ptr<void> BeginLocateModuleStep(TJobContext& context) {
  auto before = std::make_shared<TLocateModuleState>(LocateModuleStateOf(context));
  // A shared_ptr runs its deleter even when the pointer it holds is null, and that is what records
  // the step. The token therefore tests as false although it is live. It refers to the context by
  // reference, so the last copy must go before the context does.
  return std::shared_ptr<void>(nullptr, [&context, before](void*) { RecordLocateModuleStep(context, std::move(*before)); });
}

void RemoveFromLocateModule(TJobContext& context, bool record) {
  // Checked ahead of the mode, so the notice about an empty selection appears outside
  // locate-module mode too.
  if (SelectionCount(context.ShownBlock()) == 0) {
    context.Notice(res::LoadText(IDS_JOB_NO_SELECTION), 1000);
    return;
  }
  if (!context.state.bLocateModuleMode) return;
  // Taken before the first contour changes, since this is the state undo returns to. The inner
  // scope then releases the lock before the step is recorded and the dialog refreshed.
  TLocateModuleState before = LocateModuleStateOf(context);
  {
    CJobLock lock(context);
    GxEngineHandle block = context.ShownBlock();
    for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
      if (!IsDrillUsable(*drill) || drill->m_nLocateModule == 0) continue;
      drill->m_nLocateModule = 0;
      if (drill->m_nLayerId != JOB_MARK_LAYER) drill->m_nColor = COLOUR_NO_MODULE;
      // The entity is erased and drawn anew from the contour's changed fields, rather than
      // restyled in place as in the mode toggle.
      drill->EraseEngineEntity(1);
      context.app.LayerTable().DrawDrill(*drill, 0);
    }
    UnselectAndRedraw(context.Window(), context.ModelSpace());

    // A module left without a drawn contour (Mark contours aside) goes, with its entry
    // of the program-wide list at the same position.
    NCollection_Sequence<shared_ptr_s<DVLocateModule>>& modules = context.doc.m_jobData.m_blockData.m_seqLocateModules;
    CLocateModuleList* list = context.pLocator ? context.pLocator->LocateModules() : nullptr;
    const std::vector<Handle(DVDrill)> drawn = CanvasDrills(context.ShownBlock(), [](const DVDrill& d) {
      return IsDrillUsable(d) && d.m_nLayerId != JOB_MARK_LAYER;
    });
    // The index moves on only when a module is kept, because Remove shifts the later ones down.
    // With modules 2, 3 and 4 and nothing left in 2, position 1 is removed and module 3 is then
    // looked at as position 1.
    for (int i = 1; i <= modules.Length();) {
      const int number = modules.Value(i) ? modules.Value(i)->nNumber : 0;
      bool used = false;
      for (const Handle(DVDrill)& d : drawn) used = used || d->m_nLocateModule == number;
      if (used) {
        ++i;
        continue;
      }
      modules.Remove(i);
      // The sequence counts from 1 and the list from 0, hence i - 1. The length test covers a list
      // that is shorter than the job's sequence.
      if (list && static_cast<std::size_t>(i) <= list->size()) list->erase(list->begin() + (i - 1));
    }
  }
  if (record) RecordLocateModuleStep(context, std::move(before));
  context.Hooks().RefreshModuleDialog();
}

void ToggleHideSelection(TJobContext& context) {
  CJobLock lock(context);
  int& hideNext = context.state.bHideNext;
  GxEngineHandle block = context.ShownBlock();
  if (hideNext) {
    // The text names what the next press will do, so hiding sets "show". The flag flips at the end
    // whether or not any contour was selected.
    context.Hooks().SetCommandText(kHideCommand, res::LoadText(IDS_JOB_SHOW));
    for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
      if (IsDrillUsable(*drill)) gxPropPutBool(drill->m_hEntity, GXP_ENT_HIDDEN, 1);
    }
  } else {
    context.Hooks().SetCommandText(kHideCommand, res::LoadText(IDS_JOB_HIDE));
    // This walk takes no filter and checks only IsDrillValid, since the hidden contours are the
    // very ones to bring back.
    for (const Handle(DVDrill)& drill : CanvasDrills(block)) {
      // The unsplit contours of a block job stay hidden: showing them would draw the
      // job twice.
      if (!IsDrillValid(*drill) || IsSplitSource(context, *drill)) continue;
      gxPropPutBool(drill->m_hEntity, GXP_ENT_HIDDEN, 0);
    }
  }
  hideNext = hideNext ? 0 : 1;
  UnselectAndRedraw(context.Window(), context.ModelSpace());
}

TDrillMeasure GetDrillLengthAndArea(DVDrill& drill) {
  TDrillMeasure m;
  const DVVertexList& list = drill.m_seqVertex;
  const int n = list.Length();
  // A vertex carries the data of the segment that ends at it, so the walk starts at the second
  // one. Fewer than two vertices give a length of 0.
  for (int i = 2; i <= n; ++i) {
    const DVPolyVertex& prev = list.Value(i - 1);
    const DVPolyVertex& v = list.Value(i);
    if (!v.IsArc()) {
      m.length += Distance(prev.pt, v.pt);
      continue;
    }
    const CArc arc(prev.pt, v.pt, v.arc);
    double sweep = arc.GetSweep() * 180.0 / kLengthPi;
    // A full circle is stored as two vertices at the same point, which yields a sweep of 0. It is
    // read as 360 degrees, so a radius of 1 gives 2 * pi. In a longer contour a zero sweep adds
    // nothing.
    if (sweep == 0.0 && n == 2) sweep = 360.0;
    m.length += std::fabs(arc.m_fRadius * sweep * kLengthPi / 180.0);
  }
  const TBoundRect r = drill.GetOutsideRect(0);
  // This is the area of the bounding box, not the enclosed area; an empty box leaves it at 0.
  if (!r.IsEmpty()) m.area = (r.fMaxX - r.fMinX) * (r.fMaxY - r.fMinY);
  return m;
}

int SelectSimilarDrills(TJobContext& context) {
  GxEngineHandle block = context.ShownBlock();
  // All selected contours are measured before any is added, so a newly matched contour never
  // becomes a pattern for further matches.
  std::vector<TDrillMeasure> chosen;
  for (const Handle(DVDrill)& drill : CanvasDrills(block, UsableNotBorder)) {
    if (IsDrillSelected(*drill)) chosen.push_back(GetDrillLengthAndArea(*drill));
  }
  CJobLock lock(context);
  int matched = 0;
  auto tryDrill = [&](const Handle(DVDrill)& drill) {
    // The block and free walks below come without the canvas filter, so borders and contours that
    // have no entity are turned away here.
    if (drill->m_nLayerId == JOB_BORDER_LAYER || !drill->m_hEntity) return;
    if (!MatchesAnyMeasure(GetDrillLengthAndArea(*drill), chosen)) return;
    gxBlockSelectEnt(block, drill->m_hEntity, 1);
    // The selected contours match themselves and are counted as well.
    ++matched;
  };
  if (context.BlockMode()) {
    ForEachBlockDrill(context.doc.m_jobData, tryDrill);
    ForEachFreeDrill(context.doc.m_jobData, tryDrill);
  } else {
    for (const Handle(DVDrill)& drill : CanvasDrills(block, UsableNotBorder)) tryDrill(drill);
  }
  if (GxEngineHandle window = context.Window()) gxWndRedraw(window);
  return matched;
}
