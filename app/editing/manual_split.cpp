#include "app/editing/manual_split.h"

#include "app/editing/block_data_state.h"
#include "app/editing/editor.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cam/block_data.h"
#include "app/cam/cam_services.h"
#include "app/cam/contour_factory.h"
#include "app/cam/drill.h"
#include "app/cam/path_optimization.h"
#include "app/cam/progress_info.h"
#include "app/cam/worker_pool.h"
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

}  // namespace

// Named, not anonymous: the orderer's state, a class of the header's, holds them.
namespace block_order_internal {

// A block's contours to order: groups 0 to the last kept layer index, in that order.
struct TBlockGroups {
  DVBlock* pBlock = nullptr;
  std::vector<std::vector<Handle(DVDrill)>> groups;
  int filled = -1;  // list places taken by the groups; -1 until then
  std::vector<int> failedGroupSizes;  // groups whose ordering failed, in group order
};

}  // namespace block_order_internal

namespace {

using block_order_internal::TBlockGroups;

// The thread the usable test allows: the calling thread when it may ask the engine
// (OrderBlockContours), any thread for the orderer.
void GroupByLayer(TBlockGroups& block, int kept, const std::function<bool(const DVDrill&)>& usable) {
  block.groups.resize(static_cast<std::size_t>(kept));
  for (const Handle(GxEntity)& object : block.pBlock->m_seqDrill) {
    DVDrill* const drill = AsDrill(object);
    if (!drill || !usable(*drill)) continue;
    const int group = drill->m_nLayerIndex;
    if (group >= 0 && group < kept) block.groups[static_cast<std::size_t>(group)].emplace_back(drill);
  }
}

// Any thread: it reads the contours' end points, which nothing changes meanwhile, and
// touches only its own block's groups and list. A handle moved into a list place swaps
// with the one there, which the group keeps: no contour is freed here.
// Each group's ordering reports to `report`: silent on a worker, the caller's bar on the
// calling thread.
void OrderAndFill(TBlockGroups& block, IProgressInfo& report) {
  for (std::vector<Handle(DVDrill)>& group : block.groups) {
    const int size = static_cast<int>(group.size());
    if (size > 2 && !CPathOptimization::Execute(report, group)) block.failedGroupSizes.push_back(size);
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

// Calling thread, after the workers: the job's bar ends with the failures the silent
// orderings met, each as the ordering itself shows it, or with the finished text when
// none failed (a finished text after them would hide them from the operator).
void ReportOrderingEnd(IProgressInfo& report, const std::vector<const TBlockGroups*>& blocks, int count) {
  bool failed = false;
  for (const TBlockGroups* block : blocks) {
    for (const int size : block->failedGroupSizes) {
      report.ShowText(PathOrderingFailedText().c_str(), 0);
      report.ShowProgress(-1, size);
      failed = true;
    }
  }
  if (failed) return;
  report.ShowText(PathOrderedText().c_str(), 0);
  report.ShowProgress(-1, count);
}

// Calling thread: what was left out is no longer the block's. Dropping it may free a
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

void OrderBlockContours(DVJobData& job, int layerCount, IProgressInfo* progress,
                        const std::function<bool(const DVDrill&)>& usable, int threads) {
  const int kept = std::min(std::max(layerCount, 0), kLayerGroups);
  std::vector<TBlockGroups> blocks;
  std::size_t contours = 0;
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    blocks.emplace_back().pBlock = block.get();
    contours += static_cast<std::size_t>(block->m_seqDrill.Length());
  }
  if (threads <= 0) threads = WorkerThreadCount(blocks.size(), contours);

  CSilentProgress silent;
  IProgressInfo& report = progress ? *progress : silent;
  const int count = static_cast<int>(blocks.size());
  report.ShowText(PathOrderingText().c_str(), 0);
  report.ShowProgress(0, count);
  TWorkItems items;
  items.count = blocks.size();
  items.prepare = [&](std::size_t i) { GroupByLayer(blocks[i], kept, usable); };
  items.run = [&blocks](std::size_t i) {
    CSilentProgress quiet;
    OrderAndFill(blocks[i], quiet);
  };
  items.finished = [&report, count](std::size_t done) { report.ShowProgress(static_cast<int>(done), count); };
  // A block is either ordered whole or left as it was, also when another one failed.
  std::exception_ptr failure;
  try {
    RunOnWorkers(items, threads);
  } catch (...) {
    failure = std::current_exception();
  }
  for (TBlockGroups& block : blocks) CutOffRest(block);
  if (failure) std::rethrow_exception(failure);
  std::vector<const TBlockGroups*> ended;
  for (const TBlockGroups& block : blocks) ended.push_back(&block);
  ReportOrderingEnd(report, ended, count);
}

// The blocks handed over and the queue the orderer's threads (and Finish's caller)
// take them from.
class CBlockContourOrderer::CState {
 public:
  CState(int layerCount, std::function<bool(const DVDrill&)> usable)
      : m_kept(std::min(std::max(layerCount, 0), kLayerGroups)), m_usable(std::move(usable)) {}

  void Start(int threads) {
    for (int t = 0; t < std::max(threads, 1); ++t) {
      try {
        m_threads.emplace_back([this] { Work(); });
      } catch (...) {
        break;  // no more threads to be had: those started and Finish's caller do the work
      }
    }
  }

  // The caller gave up: each thread leaves once its block is done, and blocks ordered
  // are cut off.
  void Abandon() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_stopped = true;
    }
    m_changed.notify_all();
    JoinThreads();
    CutOffAll();
  }

  bool Finished() const { return m_finished; }

  void Hand(DVBlock& block) {
    if (m_byBlock.count(&block)) return;
    TBlockGroups& groups = *m_blocks.emplace_back(std::make_unique<TBlockGroups>());
    groups.pBlock = &block;
    m_byBlock.emplace(&block, &groups);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_stopped) return;
      m_queue.push_back(&groups);
    }
    m_changed.notify_one();
  }

  void Finish(DVJobData& job, IProgressInfo* progress) {
    std::vector<DVBlock*> jobBlocks;
    for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
      if (block) jobBlocks.push_back(block.get());
    }
    std::vector<DVBlock*> notHanded;
    for (DVBlock* block : jobBlocks) {
      if (!m_byBlock.count(block)) notHanded.push_back(block);
    }
    if (!notHanded.empty()) OrderHanded();
    for (DVBlock* block : notHanded) Hand(*block);
    CSilentProgress silent;
    IProgressInfo& report = progress ? *progress : silent;
    const int count = static_cast<int>(jobBlocks.size());
    report.ShowText(PathOrderingText().c_str(), 0);
    report.ShowProgress(0, count);
    OrderQueueAndReport(report, count);
    JoinThreads();
    m_finished = true;
    for (DVBlock* block : jobBlocks) CutOffRest(*m_byBlock[block]);
    CutOffAll();
    if (m_error) std::rethrow_exception(m_error);
    std::vector<const TBlockGroups*> ended;
    for (DVBlock* block : jobBlocks) ended.push_back(m_byBlock[block]);
    ReportOrderingEnd(report, ended, count);
  }

 private:
  // The orderer's threads: queued blocks until the queue is closed and empty, or the
  // work stopped.
  void Work() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_changed.wait(lock, [this] { return m_stopped || m_closed || !m_queue.empty(); });
      if (m_stopped || m_queue.empty()) return;
      OrderFirstQueued(lock);
    }
  }

  // Finish's caller, before it hands over the blocks not handed yet: the blocks handed
  // so far are ordered first (this thread helps), so that a failure in one of them
  // keeps the rest as they are, as it did when the grouping ran while handing over.
  void OrderHanded() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      if (m_stopped) return;
      if (!m_queue.empty()) {
        OrderFirstQueued(lock);
      } else if (m_ordering == 0) {
        return;
      } else {
        m_changed.wait(lock);
      }
    }
  }

  // Finish's caller: orders queued blocks as the threads do and reports each block
  // done, until none is queued or being ordered. A reporter that throws stops the work
  // like a failed block.
  void OrderQueueAndReport(IProgressInfo& report, int count) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_closed = true;
    m_changed.notify_all();
    std::size_t reported = 0;
    for (;;) {
      if (m_done != reported) {
        reported = m_done;
        lock.unlock();
        try {
          report.ShowProgress(static_cast<int>(reported), count);
        } catch (...) {
          Fail(std::current_exception());
        }
        lock.lock();
      } else if (!m_stopped && !m_queue.empty()) {
        OrderFirstQueued(lock);
      } else if (m_ordering == 0) {
        return;
      } else {
        m_changed.wait(lock);
      }
    }
  }

  // Under the lock, which it lets go while it orders.
  void OrderFirstQueued(std::unique_lock<std::mutex>& lock) {
    TBlockGroups& block = *m_queue.front();
    m_queue.pop_front();
    ++m_ordering;
    lock.unlock();
    std::exception_ptr error;
    try {
      // Grouped here rather than when handed over: the caller goes on drawing the next
      // blocks meanwhile.
      GroupByLayer(block, m_kept, m_usable);
      CSilentProgress quiet;
      OrderAndFill(block, quiet);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    --m_ordering;
    ++m_done;
    if (error) {
      if (!m_error) m_error = std::move(error);
      m_stopped = true;
    }
    m_changed.notify_all();
  }

  void Fail(std::exception_ptr error) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_error) m_error = std::move(error);
      m_stopped = true;
    }
    m_changed.notify_all();
  }

  void JoinThreads() {
    for (std::thread& thread : m_threads) {
      if (thread.joinable()) thread.join();
    }
  }

  // Blocks ordered are cut off; the rest stay as they were.
  void CutOffAll() {
    for (const std::unique_ptr<TBlockGroups>& block : m_blocks) CutOffRest(*block);
  }

  const int m_kept;
  const std::function<bool(const DVDrill&)> m_usable;
  // Calling thread only: the blocks handed over, in turn, and the same by block.
  std::vector<std::unique_ptr<TBlockGroups>> m_blocks;
  std::unordered_map<const DVBlock*, TBlockGroups*> m_byBlock;
  bool m_finished = false;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<TBlockGroups*> m_queue;  // under m_lock
  std::size_t m_ordering = 0;         // under m_lock: blocks taken and not yet done
  std::size_t m_done = 0;             // under m_lock
  bool m_closed = false;              // under m_lock: no block is handed over any more
  bool m_stopped = false;             // under m_lock: a failure, or the caller gave up
  std::exception_ptr m_error;         // under m_lock
  std::vector<std::thread> m_threads;
};

CBlockContourOrderer::CBlockContourOrderer(int layerCount, std::function<bool(const DVDrill&)> usable, int threads)
    : m_state(std::make_unique<CState>(layerCount, std::move(usable))) {
  m_state->Start(threads);
}

CBlockContourOrderer::~CBlockContourOrderer() {
  if (!m_state->Finished()) m_state->Abandon();
}

void CBlockContourOrderer::Hand(DVBlock& block) { m_state->Hand(block); }

void CBlockContourOrderer::Finish(DVJobData& job, IProgressInfo* progress) { m_state->Finish(job, progress); }
