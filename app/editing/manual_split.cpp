#include "app/editing/manual_split.h"

#include "app/editing/block_data_state.h"
#include "app/editing/editor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/cam/block_data.h"
#include "app/cam/cam_services.h"
#include "app/cam/contour_factory.h"
#include "app/cam/drill.h"
#include "app/cam/path_optimization.h"
#include "app/cam/progress_info.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/res/resource.h"
#include "app/res/string_ids.h"
#include "app/res/string_table.h"
#include "engine/api/vextral64.h"

namespace {

constexpr int kMarkLayer = 7;
constexpr int kBorderLayerId = 20;
constexpr double kSameBlock = 0.001;
constexpr double kInside = 1e-6;
constexpr double kOverlap = 0.0005;

void Tell(TManualSplitContext& context, const char* text) {
  if (context.tell) context.tell(text);
}

Handle(DVDrill) NewDrill(TManualSplitContext& context) {
  Handle(DVDrill) drill = context.pContourMaker ? context.pContourMaker->CreateDrill(0, 0) : Handle(DVDrill)();
  return drill.IsNull() ? Handle(DVDrill)(new DVDrillDUZ()) : drill;
}

// The free list: the block data's own contours (borders and Mark copies among them).
DVLayer& FreeLayer(DVJobData& job) { return *job.m_blockData.m_hFreeLayer; }

void HoldInFreeList(DVJobData& job, const Handle(DVDrill)& drill) { AttachDrillToLayer(drill, FreeLayer(job)); }

// The border of a block: a closed rectangle of five straight vertices, clockwise from
// the top-left corner, on the block border layer.
void AddBorder(TManualSplitContext& context, const DVBlock& block) {
  Handle(DVDrill) border = NewDrill(context);
  border->SetLayer(kBorderLayerId);
  border->m_nColor = 256;
  const TBoundRect r = block.GetBoundRect();
  for (TPoint2d p : {TPoint2d{r.fMinX, r.fMaxY}, TPoint2d{r.fMaxX, r.fMaxY}, TPoint2d{r.fMaxX, r.fMinY},
                     TPoint2d{r.fMinX, r.fMinY}, TPoint2d{r.fMinX, r.fMaxY}}) {
    border->AddOutlineVertex(p, TArcData{});
  }
  HoldInFreeList(*context.pJob, border);
  context.pLayers->DrawDrill(*border, 0);
}

// The first border contour whose box centre is the block's centre.
Handle(DVDrill) FindBorder(DVJobData& job, const DVBlock& block) {
  for (const Handle(GxEntity)& object : FreeLayer(job).m_seqDrill) {
    Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
    if (d.IsNull() || d->m_nLayerId != kBorderLayerId) continue;
    const TBoundRect r = d->GetOutsideRect(0);
    if (std::fabs((r.fMinX + r.fMaxX) / 2 - block.m_fCenterX) <= kSameBlock &&
        std::fabs((r.fMinY + r.fMaxY) / 2 - block.m_fCenterY) <= kSameBlock)
      return d;
  }
  return Handle(DVDrill)();
}

// Usable Mark contours of the canvas go into the free list.
void CollectMarks(TManualSplitContext& context) {
  for (const Handle(DVDrill)& d : CanvasDrills(ShownBlock(context.hWindow), IsDrillUsable)) {
    if (d->m_nLayerId == kMarkLayer && d->m_pLayer != &FreeLayer(*context.pJob)) HoldInFreeList(*context.pJob, d);
  }
}

shared_ptr_s<DVBlock> NewBlock(DVJobData& job, double cx, double cy, double width, double height) {
  shared_ptr_s<DVBlock> block(new DVBlock());
  block->m_fCenterX = cx;
  block->m_fCenterY = cy;
  block->m_fWidth = width;
  block->m_fHeight = height;
  block->m_nRow = 1;
  block->m_nColumn = job.m_blockData.m_seqBlocks.Length() + 1;
  return block;
}

void JoinBlock(DVJobData& job, const Handle(DVDrill)& drill, DVBlock& block) {
  // A free contour moves into its block; an image contour stays in its image too, so
  // taking the block back loses nothing.
  if (drill->m_nOwnerKind == 1 && drill->m_pLayer == &FreeLayer(job)) RemoveDrillFromOwner(drill);
  AttachDrillToBlock(drill, block);
}

void Finish(TManualSplitContext& context) {
  DVJobData& job = *context.pJob;
  job.m_nBlockMode = 2;
  job.m_blockData.m_nColumns = job.m_blockData.m_seqBlocks.Length();
  job.m_blockData.m_nRows = job.m_blockData.m_seqBlocks.IsEmpty() ? 0 : 1;
  if (context.bPathOpt && context.nProcessLayerCount > 0) {
    OrderBlockContours(job, context.nProcessLayerCount, context.pProgress);
  }
  UnselectAndRedraw(context.hWindow, ShownBlock(context.hWindow), 1);
  if (context.pManualMode) *context.pManualMode = 1;
}

// A block's contours leave it (not back into any list) and its border goes.
void TakeBack(DVJobData& job, DVBlock& block) {
  for (const Handle(GxEntity)& object : DVContourList(block.m_seqDrill)) {
    Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
    if (d.IsNull() || d->m_nLayerId == kBorderLayerId) continue;
    d->m_pOwnerBlock = nullptr;
    d->m_pOwnerList = nullptr;
    d->m_nOwnerKind = d->m_pLayer ? 1 : 0;
  }
  if (Handle(DVDrill) border = FindBorder(job, block); !border.IsNull()) {
    border->EraseEngineEntity(1);
    RemoveDrillFromOwner(border);
  }
  block.m_seqDrill.Clear();
}

// Manual blocks start from image mode on empty block data: blocks left by an undone
// split go, and with them the redo that would bring them back.
void StartFromImageMode(TManualSplitContext& context) {
  DVJobData& job = *context.pJob;
  if (job.m_nBlockMode == 2) return;
  auto erase = [](const Handle(DVDrill)& d) { d->EraseEngineEntity(1); };
  ForEachBlockDrill(job, erase);
  ForEachFreeDrill(job, erase);
  job.m_blockData.Clear();
  if (context.pEditor) context.pEditor->ClearRedo();
}

}  // namespace

static int AddSelectionAsBlockUnrecorded(TManualSplitContext& context, const TManualSplitFields& fields) {
  if (!context.pJob || !context.pLayers || !context.pEditor) return 0;
  DVJobData& job = *context.pJob;
  GxEngineHandle shown = ShownBlock(context.hWindow);
  // Every refusal comes before the job changes: a refused block records nothing, so it
  // must leave nothing behind either.
  for (const Handle(DVDrill)& d : SelectedCanvasDrills(shown)) {
    if (IsDrillUsable(*d) && d->m_nLayerId != kBorderLayerId && d->m_pOwnerBlock) {
      Tell(context, res::LoadText(IDS_MANUAL_SPLIT_ALREADY_IN_BLOCK).c_str());
      return 0;
    }
  }
  TBoundRect r;
  if (!context.pEditor->GetSelectionRect(r)) return 0;
  if (context.nFlyCutType != 1 &&
      (r.fMaxX - r.fMinX > context.fDeviceMaxWidth || r.fMaxY - r.fMinY > context.fDeviceMaxHeight)) {
    Tell(context, res::LoadText(IDS_MANUAL_SPLIT_TOO_LARGE).c_str());
    return 0;
  }
  StartFromImageMode(context);
  if (job.m_blockData.m_seqBlocks.IsEmpty() && context.saveDrawing) context.saveDrawing();
  CollectMarks(context);
  const double margin = std::fabs(fields.fMargin);
  shared_ptr_s<DVBlock> block = NewBlock(job, (r.fMinX + r.fMaxX) / 2, (r.fMinY + r.fMaxY) / 2,
                                         r.fMaxX - r.fMinX + margin, r.fMaxY - r.fMinY + margin);
  AddBorder(context, *block);
  for (const Handle(DVDrill)& d : SelectedCanvasDrills(shown)) {
    if (!IsDrillUsable(*d) || d->m_nLayerId == kMarkLayer || d->m_nLayerId == kBorderLayerId) continue;
    JoinBlock(job, d, *block);
  }
  job.m_blockData.m_seqBlocks.Append(block);
  Finish(context);
  return 1;
}

static int OneKeySplitUnrecorded(TManualSplitContext& context, const TManualSplitFields& fields) {
  if (!context.pJob || !context.pLayers) return 0;
  DVJobData& job = *context.pJob;
  if (job.m_nBlockMode == 2) {
    Tell(context, "已经有分块不能进行一键分块");
    return 0;
  }
  StartFromImageMode(context);
  if (context.saveDrawing) context.saveDrawing();
  CollectMarks(context);
  const double margin = std::fabs(fields.fMargin);
  const double width = fields.fMaxWidth + margin;
  const double height = fields.fMaxHeight + margin;
  GxEngineHandle shown = ShownBlock(context.hWindow);
  for (int r = 1; r <= fields.nRows; ++r) {
    for (int c = 1; c <= fields.nColumns; ++c) {
      const int k = r % 2 == 1 ? c - 1 : fields.nColumns - c;
      shared_ptr_s<DVBlock> block =
          NewBlock(job, fields.fBaseX + k * fields.fStepX, fields.fBaseY + (r - 1) * fields.fStepY, width, height);
      AddBorder(context, *block);
      job.m_blockData.m_seqBlocks.Append(block);
      // A contour that straddles two blocks belongs to the one made first.
      const TBoundRect cell = block->GetBoundRect();
      for (const Handle(DVDrill)& d : CanvasDrills(shown, IsDrillUsable)) {
        if (d->m_nLayerId == kMarkLayer || d->m_nLayerId == kBorderLayerId || d->m_pOwnerBlock) continue;
        const TBoundRect b = d->GetOutsideRect(0);
        const bool inside = b.fMinX >= cell.fMinX - kInside && b.fMaxX <= cell.fMaxX + kInside &&
                            b.fMinY >= cell.fMinY - kInside && b.fMaxY <= cell.fMaxY + kInside;
        const double overlapX = std::min(b.fMaxX, cell.fMaxX) - std::max(b.fMinX, cell.fMinX);
        const double overlapY = std::min(b.fMaxY, cell.fMaxY) - std::max(b.fMinY, cell.fMinY);
        if (inside || (overlapX > kOverlap && overlapY > kOverlap)) JoinBlock(job, d, *block);
      }
    }
  }
  Finish(context);
  return 1;
}

static int UndoLastBlockUnrecorded(TManualSplitContext& context) {
  if (!context.pJob) return 0;
  DVJobData& job = *context.pJob;
  DVBlockData& data = job.m_blockData;
  if (data.m_seqBlocks.IsEmpty()) return 0;
  if (!context.pManualMode || *context.pManualMode == 0) {
    Tell(context, "只适用于手动分块模式");
    return 0;
  }
  TakeBack(job, *data.m_seqBlocks.Last());
  data.m_seqBlocks.Remove(data.m_seqBlocks.Length());
  data.m_nColumns = data.m_seqBlocks.Length();
  data.m_nRows = data.m_seqBlocks.IsEmpty() ? 0 : 1;
  if (data.m_seqBlocks.IsEmpty()) {
    *context.pManualMode = 0;
    // Undrawn split sources get their hidden entities before the job leaves block mode.
    if (context.pLayers) DrawUndrawnSources(job, *context.pLayers);
    job.m_nBlockMode = 1;
    data.m_seqLocateModules.Clear();
  }
  UnselectAndRedraw(context.hWindow, ShownBlock(context.hWindow), 1);
  return 1;
}

static int UndoAllBlocksUnrecorded(TManualSplitContext& context) {
  if (!context.pJob) return 0;
  DVJobData& job = *context.pJob;
  DVBlockData& data = job.m_blockData;
  if (data.m_seqBlocks.IsEmpty()) return 0;
  if (!context.pManualMode || *context.pManualMode == 0) {
    Tell(context, "只适用于手动分块模式");
    return 0;
  }
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
    if (block) TakeBack(job, *block);
  }
  data.m_seqBlocks.Clear();
  data.m_seqLocateModules.Clear();
  data.m_nColumns = data.m_nRows = 0;
  if (context.pLayers) DrawUndrawnSources(job, *context.pLayers);
  job.m_nBlockMode = 1;
  *context.pManualMode = 0;
  UnselectAndRedraw(context.hWindow, ShownBlock(context.hWindow), 1);
  return 1;
}

namespace {
// Each change of the manual blocks is one undo step of the job.
int RecordedBlockChange(TManualSplitContext& context, const std::function<int()>& change) {
  if (!context.pJob || !context.pEditor) return change();
  TBlockDataState before = TBlockDataState::Of(*context.pJob, context.pManualMode);
  const int changed = change();
  if (changed) context.pEditor->RecordBlockData(std::move(before), TBlockDataState::Of(*context.pJob, context.pManualMode));
  return changed;
}
}  // namespace

int AddSelectionAsBlock(TManualSplitContext& context, const TManualSplitFields& fields) {
  return RecordedBlockChange(context, [&] { return AddSelectionAsBlockUnrecorded(context, fields); });
}

int OneKeySplit(TManualSplitContext& context, const TManualSplitFields& fields) {
  return RecordedBlockChange(context, [&] { return OneKeySplitUnrecorded(context, fields); });
}

int UndoLastBlock(TManualSplitContext& context) {
  return RecordedBlockChange(context, [&] { return UndoLastBlockUnrecorded(context); });
}

int UndoAllBlocks(TManualSplitContext& context) {
  return RecordedBlockChange(context, [&] { return UndoAllBlocksUnrecorded(context); });
}

void FieldsFromSelection(TManualSplitFields& fields, const TBoundRect& r) {
  fields.fMaxWidth = r.fMaxX - r.fMinX;
  fields.fMaxHeight = r.fMaxY - r.fMinY;
  fields.fBaseX = (r.fMinX + r.fMaxX) / 2;
  fields.fBaseY = (r.fMinY + r.fMaxY) / 2;
}

void StepFromSelection(TManualSplitFields& fields, const TBoundRect& r) {
  fields.fStepX = (r.fMaxX - r.fMinX) - fields.fMaxWidth;
  fields.fStepY = (r.fMaxY - r.fMinY) - fields.fMaxHeight;
}

namespace {

// Layer indexes a block's contours are grouped by.
constexpr int kLayerGroups = 49;

class CSilentProgress : public IProgressInfo {
 public:
  void ShowText(const char*, int) override {}
  void ShowProgress(int, int) override {}
};

// A block's contours to order: groups 0 to the last kept layer index, in that order.
struct TBlockGroups {
  DVBlock* pBlock = nullptr;
  std::vector<std::vector<Handle(DVDrill)>> groups;
  int filled = -1;  // list places taken by the groups; -1 until then
};

// The usable test may ask the engine: this runs on the calling thread.
void GroupByLayer(TBlockGroups& block, int kept, const std::function<bool(const DVDrill&)>& usable) {
  block.groups.resize(static_cast<std::size_t>(kept));
  for (const Handle(GxEntity)& object : block.pBlock->m_seqDrill) {
    DVDrill* const drill = AsDrill(object);
    if (!drill || !usable(*drill)) continue;
    const int group = drill->m_nLayerIndex;
    if (group >= 0 && group < kept) block.groups[static_cast<std::size_t>(group)].emplace_back(drill);
  }
}

// A handle moved into a list place swaps with the one there, which the group keeps: no
// contour is freed here. Each group's ordering reports its own text and steps to
// `report`, a failed one among them.
void OrderAndFill(TBlockGroups& block, IProgressInfo& report) {
  for (std::vector<Handle(DVDrill)>& group : block.groups) {
    if (group.size() > 2) CPathOptimization::Execute(report, group);
  }
  // The list is the groups in layer order. The groups hold no more contours than the
  // list, so they fill its first places in order: no list item is freed and made again.
  DVContourList& list = block.pBlock->m_seqDrill;
  DVContourList::Iterator place(list);
  int filled = 0;
  for (std::vector<Handle(DVDrill)>& group : block.groups) {
    for (Handle(DVDrill)& drill : group) {
      if (place.More()) {
        place.ChangeValue() = std::move(drill);
        place.Next();
      } else {
        list.Append(drill);
      }
      ++filled;
    }
  }
  block.filled = filled;
}

// What was left out is no longer the block's. Dropping it may free a
// contour, whose end unregisters it from the program's registry.
void CutOffRest(TBlockGroups& block) {
  if (block.filled < 0) return;
  DVContourList& list = block.pBlock->m_seqDrill;
  if (block.filled < list.Length()) list.Remove(block.filled + 1, list.Length());
  block.groups.clear();
}

}  // namespace

void OrderBlockContours(DVJobData& job, int layerCount, IProgressInfo* progress) {
  OrderBlockContours(job, layerCount, progress, IsDrillUsable);
}

void OrderBlockContours(DVJobData& job, int layerCount, IProgressInfo* progress,
                        const std::function<bool(const DVDrill&)>& usable) {
  const int kept = std::min(std::max(layerCount, 0), kLayerGroups);
  std::vector<TBlockGroups> blocks;
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (block) blocks.emplace_back().pBlock = block.get();
  }
  CSilentProgress silent;
  IProgressInfo& report = progress ? *progress : silent;
  // A block is either ordered whole or left as it was, also when a later one failed.
  std::exception_ptr failure;
  try {
    for (TBlockGroups& block : blocks) {
      GroupByLayer(block, kept, usable);
      OrderAndFill(block, report);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  for (TBlockGroups& block : blocks) CutOffRest(block);
  if (failure) std::rethrow_exception(failure);
}
