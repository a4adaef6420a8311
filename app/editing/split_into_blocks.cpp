#include "app/editing/split_into_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include <NCollection_IncAllocator.hxx>

#include "app/cam/cam_services.h"
#include "app/cam/contour_factory.h"
#include "app/cam/drill.h"
#include "app/cam/split_block.h"
#include "app/camfiles/job_data.h"
#include "app/editing/block_order.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/editing/manual_split.h"
#include "app/editing/split_block_rules.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

constexpr int kWholeBeyondFieldColour = 220;
// Tolerances of the grid split: the chord of flattened arcs and the span within
// which points and edges count as one.
constexpr double kSplitChordTolerance = 5e-4;
constexpr double kSplitSpanTolerance = 0.001;
// Process layer ids of Layer1 and Layer12.
constexpr int kFirstSplitLayer = 8;
constexpr int kLastSplitLayer = 19;

void Tell(TSplitContext& context, int textId) {
  const std::string text = res::LoadText(textId);
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
  if (context.tell) context.tell(text);
}

// The table's texts carry one "%d"; they are filled here rather than used as formats.
std::string FillNumber(std::string text, int value) {
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

// A contour the split has just drawn: drawn shown, so usable when it has an entity.
bool IsDrawnJustNow(const DVDrill& drill) { return drill.m_hEntity && IsDrillValid(drill); }

void HideEntity(const DVDrill& drill) {
  if (drill.m_hEntity) gxPropPutBool(drill.m_hEntity, GXP_ENT_HIDDEN, 1);
}

void ShowEntity(const DVDrill& drill) {
  if (drill.m_hEntity) gxPropPutBool(drill.m_hEntity, GXP_ENT_HIDDEN, 0);
}

// Walks a list in place: the visitors here draw, hide and collect contours but never
// move one out of its list.
template <class Visit>
void EachDrillOf(const DVContourList& list, Visit&& visit) {
  for (const Handle(GxEntity)& object : list) {
    if (DVDrill* drill = AsDrill(object)) visit(*drill);
  }
}

template <class Visit>
void EachImageDrill(const DVJobData& job, Visit&& visit) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) EachDrillOf(layer->m_seqDrill, visit);
  }
}

// Block contours DrawBlockJob leaves to its caller, in block order.
struct TLeftContours {
  std::vector<DVDrill*> drills;
};

// The contours of the blocks and the free layer that have no engine entity yet are
// drawn, with the colour of their mark state, as the view's redisplay does; block
// contours of the given colour are left to the caller, in `left` when given.
void DrawBlockJob(DVJobData& job, IAppLayerTable& layers, int leftColour, TLeftContours* left = nullptr) {
  // Drawn together: the table works out the shapes of those to come while it draws.
  std::vector<DVDrill*> toDraw;
  auto draw = [&toDraw](DVDrill& drill) {
    if (drill.m_hEntity) return;
    drill.m_nColor = ResetColour(drill);
    toDraw.push_back(&drill);
  };
  if (!job.m_blockData.m_hFreeLayer.IsNull()) EachDrillOf(job.m_blockData.m_hFreeLayer->m_seqDrill, draw);
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    EachDrillOf(block->m_seqDrill, [&](DVDrill& drill) {
      if (drill.m_nColor != leftColour) {
        draw(drill);
      } else if (left) {
        left->drills.push_back(&drill);
      }
    });
  }
  layers.DrawDrills(toDraw);
}

// The effective block size: in fly cutting one side is the fly distance and the other
// may be reduced by the material's expansion.
void EffectiveBlockSize(CParaStore& params, double& width, double& height) {
  width = params.Settings.Info.BlockWidth.Get();
  height = params.Settings.Info.BlockHeight.Get();
  if (!params.FlyCutPara.Info.UseOnTheFly.Get()) return;
  const bool reduce = params.CoilAutoProc.Info.ReduceEpand.Get() != 0;
  if (params.FlyCutPara.Info.BlockMoveOrderXOrYPrior.Get() == 0) {
    height = params.FlyCutPara.Info.FlyDist.Get();
    if (reduce) width -= std::fabs(params.CoilAutoProc.Info.ReduceExpandX.Get() * 1000) + 0.001;
  } else {
    width = params.FlyCutPara.Info.FlyDist.Get();
    if (reduce) height -= std::fabs(params.CoilAutoProc.Info.ReduceExpandY.Get() * 1000) + 0.001;
  }
}

// The split drawn in the canvas against the unsplit copy, at the check's pixel size.
void CheckSplitAgainst(TSplitContext& context, GxEngineHandle unsplit, GxEngineHandle shown) {
  CLogger& log = *CLogger::GetInstance();
  log.WriteLine(CLogger::INFO, "%s", SplitMessageText(SPLIT_MSG_CHECKING_DATA).c_str());
  GxCompareResult* result = nullptr;
  const int passed = gxBlockCompare(unsplit, shown, &result, 0.04) != 0 ? 1 : 0;
  if (!passed) {
    const char16_t* error = gxGetErrorStr();
    const std::string text = error ? platform::Utf16ToUtf8Lossy(error) : std::string();
    if (!text.empty()) log.WriteLine(CLogger::INFO, "%s", text.c_str());
  }
  // The result record is named by its handle, the value the compare window is given.
  log.WriteLine(CLogger::INFO, "%s    Datahandle：%llu", passed ? "Result:OK" : "Result:NG",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(result)));
  if (context.checkResult) {
    context.checkResult(passed, result);
  } else {
    gxBlockCompareResultRelease(result);
  }
}

// A source of the split: usable, or, when the sources were left undrawn, valid and
// either undrawn or shown.
bool IsUsableSource(const DVDrill& drill, bool sourcesUndrawn) {
  if (sourcesUndrawn && !drill.m_hEntity) return IsDrillValid(drill);
  return IsDrillUsable(drill);
}

bool ImageHasSplittableContours(const DVJobData& job, bool sourcesUndrawn) {
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
        if (!drill.IsNull() && drill->m_nLayerId >= kFirstSplitLayer && drill->m_nLayerId <= kLastSplitLayer &&
            IsUsableSource(*drill, sourcesUndrawn))
          return true;
      }
    }
  }
  return false;
}

}  // namespace

int HasSplittableContours(GxEngineHandle window) {
  // The canvas entities lead to their contours through the link id in their XData
  // text, resolved in the registry of live contours: a stale or foreign text finds none.
  return AnyCanvasDrill(ShownBlock(window), [](const DVDrill& d) {
    return d.m_nLayerId >= kFirstSplitLayer && d.m_nLayerId <= kLastSplitLayer && IsDrillUsable(d);
  }) ? 1 : 0;
}

int UndoToLastSplit(DVEditor& editor) {
  // Without a split in the history the walk would take back every edit and find none:
  // nothing is undone then.
  const auto& stack = editor.UndoStack();
  if (std::none_of(stack.begin(), stack.end(),
                   [](const std::unique_ptr<DVEditorOP>& op) { return op->nType == EDIT_OP_BLOCK_SWITCH; }))
    return 0;
  editor.m_nBlockSwitchFlag = 0;
  while (editor.Undo() == 1) {
    if (editor.m_nBlockSwitchFlag) {
      editor.m_nBlockSwitchFlag = 0;
      return 1;
    }
  }
  return 0;
}

int CornerOfDataZeroPos(int dataZeroPos) {
  switch (dataZeroPos) {
    case 1: return ORIGIN_TOP_LEFT;
    case 2: return ORIGIN_TOP_RIGHT;
    case 3: return ORIGIN_CENTRE;
    case 4: return ORIGIN_BOTTOM_LEFT;
    case 5: return ORIGIN_BOTTOM_RIGHT;
    default: return -1;
  }
}

namespace {

// The save writes every source contour, drawing the undrawn ones for it; those leave
// the canvas again after it, as drawing them all is what the deferral saves.
void SaveDrawingLeavingSourcesUndrawn(DVJobData& job, const std::function<void()>& save, bool undrawn) {
  struct TUndrawn {
    Handle(DVDrill) drill;
    GxEngineHandle prev;
  };
  std::vector<TUndrawn> sources;
  if (undrawn) {
    ForEachJobDrill(job, [&sources](const Handle(DVDrill)& drill) {
      if (!drill->m_hEntity) sources.push_back({drill, drill->m_hPrevEntity});
    });
  }
  save();
  for (const TUndrawn& source : sources) {
    if (!source.drill->m_hEntity) continue;
    source.drill->EraseEngineEntity(1);
    source.drill->m_hEntity = nullptr;
    source.drill->m_hPrevEntity = source.prev;
  }
}

}  // namespace

int SplitIntoBlocks(TSplitContext& context) {
  if (!context.pJob || !context.pParams) return SPLIT_FAILED;
  DVJobData& job = *context.pJob;
  CParaStore& params = *context.pParams;
  IAppLayerTable& layers = context.pLayers ? *context.pLayers : CamServices::Layers();
  GxEngineHandle window = context.hWindow;
  auto notProcessing = [&context] { return !context.notProcessing || context.notProcessing(); };
  // A split job is split again from its source contours: the edit engine takes the
  // last split back first.
  if (job.m_nBlockMode == 2 && context.pEditor) UndoToLastSplit(*context.pEditor);
  // A block job with no split to take back (blocks read with the job file) stays as
  // it is: splitting its hidden source contours would lose its blocks.
  if (job.m_nBlockMode == 2) return SPLIT_DONE;
  const int corner = CornerOfDataZeroPos(params.GlobalPara.Info.DataZeroPos.Get());
  // The corner move and the data check read the sources from the canvas: undrawn ones
  // are drawn for them first, as an open without the deferral would have.
  bool undrawn = context.bSourcesUndrawn;
  if (undrawn && (corner >= 0 || context.bDataCheck)) {
    DrawUndrawnSources(job, layers);
    undrawn = false;
  }
  // Only contours of the process layers Layer1 to Layer12 make blocks; a job without
  // any (an empty job, a job of marks only) is told so before anything moves. Undrawn
  // sources are not on the canvas: the job data answers for them.
  const bool splittable = window && !undrawn ? HasSplittableContours(window) != 0
                                             : ImageHasSplittableContours(job, undrawn);
  // Every way out that leaves the job unsplit shows its sources: undrawn ones are drawn.
  auto drawUndrawn = [&] {
    if (undrawn) DrawUndrawnSources(job, layers);
  };
  if (!splittable) {
    drawUndrawn();
    Tell(context, IDS_JOB_NO_SPLIT_CONTOURS);
    return SPLIT_NOTHING_TO_SPLIT;
  }
  // The unsplit drawing stays on disk: a split job saved as a job file takes it along,
  // so that it can be split again or taken back after it is opened again.
  if (context.saveDrawing) SaveDrawingLeavingSourcesUndrawn(job, context.saveDrawing, undrawn);

  // The origin goes to the configured corner of the whole job first. The selection of
  // every contour serves that move and the unsplit copy of the data check; the split
  // clears it on every way out. Without either, nothing reads it, and a board's
  // selection twice over cost a seventh of its open.
  if (notProcessing() && (corner >= 0 || context.bDataCheck)) SelectAllDrawnDrills(window);
  if (corner >= 0) {
    if (context.setOrigin) {
      context.setOrigin(corner);
    } else if (context.pEditor) {
      context.pEditor->SetOriginAtSelection(corner);
    }
    if (notProcessing()) SelectAllDrawnDrills(window);
  }

  DVBlockData& data = job.m_blockData;
  data.Clear();

  const auto& fields = params.Settings.Info;
  const double maxHeightLimit = params.DevicePara.Info.MaxBlockHeight.Get();
  const double topBottom = (maxHeightLimit - fields.BlockHeight.Get() - 2 * fields.BlockOverlap.Get()) * 0.5;
  const bool smart = fields.AutoSplitBlock.Get() != 0 &&
                     CheckSmartSplit(job, params, topBottom, fields.BlockHeight.Get(), fields.BlockOverlap.Get(),
                                     undrawn);
  // The unsplit drawing, kept to check the split against; it goes on every way out.
  GxEngineHandle checkDrawing = context.bDataCheck && window ? gxPropGetHandle(window, GXP_WND_DRAWING) : nullptr;
  GxEngineHandle unsplit = checkDrawing ? gxDrwAddBlockCopy(checkDrawing, u"Block", ShownBlock(window)) : nullptr;
  if (unsplit) gxBlockUpdate(unsplit, 1, nullptr);
  struct TDropCopy {
    GxEngineHandle drawing, block;
    ~TDropCopy() {
      if (block) gxDrwDeleteObject(drawing, block);
    }
  } dropCopy{checkDrawing, unsplit};

  // Mark contours never go into a block: a copy of each stays in the block data's own
  // list. Every source contour is hidden; the blocks get new contours.
  std::vector<Handle(DVDrill)> hiddenSources;
  // At its size at once: a list of handles that grows copies them (their move may
  // throw), a count touched each, a cache miss each on a board's contours.
  std::size_t sources = 0;
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers) sources += static_cast<std::size_t>(layer->m_seqDrill.Length());
  hiddenSources.reserve(sources);
  // The list of a board's contours takes its items from one growing pool, dropped as a
  // whole with the list: an item each from the heap and back cost more than the walk.
  // Only this thread touches the list (the splitter reads it into its own).
  TSplitDrills toSplit(new NCollection_IncAllocator());
  int count = 0;
  // One walk: Mark contours are copied into the free layer, the others listed for the
  // splitter. The hidden Mark sources come first among the hidden sources, as when they
  // had a walk of their own (a walk of a board's contours is a cache miss each).
  std::vector<Handle(DVDrill)> hiddenMarks;
  EachImageDrill(job, [&](DVDrill& drill) {
    if (!IsUsableSource(drill, undrawn)) return;
    if (drill.m_nLayerId == SPLIT_MARK_LAYER) {
      Handle(DVDrill) copy = context.pContourMaker ? context.pContourMaker->CreateDrill2(0, 0) : Handle(DVDrill)();
      if (copy.IsNull()) copy = new DVDrillDUZ();
      copy->SetLayer(SPLIT_MARK_LAYER);
      for (const DVPolyVertex& v : drill.m_seqVertex) copy->AddOutlineVertex(v.pt, v.arc);
      copy->m_bMarked = drill.m_bMarked;
      AttachDrillToLayer(copy, *data.m_hFreeLayer);
      HideEntity(drill);
      hiddenMarks.emplace_back(&drill);
      return;
    }
    hiddenSources.emplace_back(&drill);
    toSplit.Append(hiddenSources.back());
    HideEntity(drill);
    ++count;
  });
  // Moved within the room reserved: no count is touched.
  hiddenSources.insert(hiddenSources.begin(), std::make_move_iterator(hiddenMarks.begin()),
                       std::make_move_iterator(hiddenMarks.end()));

  // With nothing to split no grid is laid: the job stays as it was.
  if (count == 0) {
    data.Clear();
    for (const Handle(DVDrill)& drill : hiddenSources) ShowEntity(*drill);
    drawUndrawn();
    UnselectAndRedraw(window, ShownBlock(window));
    Tell(context, IDS_JOB_NOTHING_TO_SPLIT);
    return SPLIT_NOTHING_TO_SPLIT;
  }

  CFPCSplitBlock splitter;
  EffectiveBlockSize(params, splitter.m_fBlockWidth, splitter.m_fBlockHeight);
  const auto& s = params.Settings.Info;
  splitter.m_fOverlap = s.BlockOverlap.Get();
  splitter.m_fTopMargin = s.TopMargin.Get();
  splitter.m_fBottomMargin = s.BottomMargin.Get();
  splitter.m_fLeftMargin = s.LeftMargin.Get();
  splitter.m_fRightMargin = s.RightMargin.Get();
  splitter.m_nCenter = s.AdjustDataEnabled.Get();
  splitter.m_nAvoidSplice = s.AvoidSpliceEnabled.Get();
  const double maxWidth = params.DevicePara.Info.MaxBlockWidth.Get();
  const double maxHeight = params.DevicePara.Info.MaxBlockHeight.Get();
  splitter.m_fTBOffset = (maxHeight - s.BlockHeight.Get() - 2 * splitter.m_fOverlap) * 0.5;
  splitter.m_fLROffset = (maxWidth - s.BlockWidth.Get() - 2 * splitter.m_fOverlap) * 0.5;
  splitter.m_pPrjSpec = context.pContourMaker;
  splitter.m_nBreakOverlap = s.BreakDuplicateSegmentBeforeSplit.Get();
  // The command waits for the split on its own thread.
  splitter.m_nThreads = 1;

  const int split = smart ? splitter.SplitAuto(data, toSplit, kSplitChordTolerance, kSplitSpanTolerance)
                          : splitter.SplitByGrid(data, toSplit, kSplitChordTolerance, kSplitSpanTolerance);
  toSplit.Clear();
  if (!split) {
    data.Clear();
    // The job stays as it was: its contours are shown again.
    for (const Handle(DVDrill)& drill : hiddenSources) ShowEntity(*drill);
    drawUndrawn();
    UnselectAndRedraw(window, ShownBlock(window));
    Tell(context, IDS_JOB_SPLIT_FAILED);
    return SPLIT_FAILED;
  }
  // The sources stay hidden from the walk above: the splitter makes new contours and
  // leaves the engine entities alone, so a second hide would put the same value again.
  // One undo step takes the whole split back: the blocks go, the sources show again.
  if (context.pEditor) context.pEditor->RecordBlockSwitch(std::move(hiddenSources));

  // Every block contour is drawn below, shown: one with an entity is usable without
  // asking the engine whether it is erased or hidden, two calls per contour of a board.
  // The blocks are ordered once drawn, here, each ordering reporting on the view's bar.
  const bool orderPaths = s.PathOpt.Get() && context.nProcessLayerCount > 0;

  // Contours kept whole beyond their block's field keep their warning colour through
  // the redisplay, which resets colours: they are drawn after the others, in that
  // colour. (Drawing them with the others and then again, as the redisplay and a
  // repaint would, ends in the same entities in the same order, at twice the cost.)
  // They are most of a board's contours, and come in block order: once the others are
  // drawn, a block is drawn whole with the last of its own.
  TLeftContours wholeBeyondField;
  DrawBlockJob(job, layers, kWholeBeyondFieldColour, &wholeBeyondField);
  for (DVDrill* drill : wholeBeyondField.drills) {
    drill->EraseEngineEntity(1);
    drill->m_nColor = kWholeBeyondFieldColour;
  }
  layers.DrawDrills(wholeBeyondField.drills, nullptr);

  job.m_nBlockMode = 2;
  if (!smart && context.reorderBlocks) context.reorderBlocks();
  CLogger::GetInstance()->WriteLine(
      CLogger::INFO, "%s", FillNumber(res::LoadText(IDS_JOB_BLOCK_COUNT), data.m_seqBlocks.Length()).c_str());
  if (orderPaths) OrderBlockContours(job, context.nProcessLayerCount, context.pProgress, IsDrawnJustNow);
  UnselectAndRedraw(window, ShownBlock(window), 1);
  if (unsplit) CheckSplitAgainst(context, unsplit, ShownBlock(window));
  return SPLIT_DONE;
}

int CheckSmartSplit(DVJobData& job, const CParaStore& params, double topBottomAllowance, double blockHeight,
                    double overlap, bool sourcesUndrawn) {
  CLogger& log = *CLogger::GetInstance();
  if (params.FlyCutPara.Info.UseOnTheFly.Get()) {
    log.WriteLine(CLogger::INFO, "%s", SplitMessageText(SPLIT_MSG_NO_SMART_IN_FLY).c_str());
    return 0;
  }
  // The same limit serves the width and the height.
  const double limit = 2 * topBottomAllowance + blockHeight + 2 * overlap;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
        if (drill.IsNull() || drill->m_nLayerId == SPLIT_MARK_LAYER || !IsUsableSource(*drill, sourcesUndrawn)) {
          continue;
        }
        const TBoundRect r = drill->GetOutsideRect(0);
        if (r.fMaxX - r.fMinX > limit || r.fMaxY - r.fMinY > limit) {
          log.WriteLine(CLogger::INFO, "%s", SplitMessageText(SPLIT_MSG_NO_SMART_TOO_LARGE).c_str());
          return 0;
        }
      }
    }
  }
  return 1;
}

namespace {

constexpr int kLargeContourColour = 7;

bool LargerThan(DVDrill& drill, double width, double height) {
  const TBoundRect r = drill.GetOutsideRect(0);
  return r.fMaxX - r.fMinX > width || r.fMaxY - r.fMinY > height;
}

void TellText(TSplitContext& context, const std::string& text) {
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
  if (context.tell) context.tell(text);
}

}  // namespace

int FreeSplitIntoBlocks(TSplitContext& context, const TFreeSplitRequest& request) {
  if (!context.pJob || !context.pParams) return SPLIT_FAILED;
  DVJobData& job = *context.pJob;
  CParaStore& params = *context.pParams;
  IAppLayerTable& layers = context.pLayers ? *context.pLayers : CamServices::Layers();
  GxEngineHandle window = context.hWindow;
  GxEngineHandle block = ShownBlock(window);
  if (!HasSplittableContours(window)) {
    Tell(context, IDS_JOB_NO_SPLIT_CONTOURS);
    return SPLIT_NOTHING_TO_SPLIT;
  }
  if (job.m_nBlockMode == 2) {
    TellText(context, SplitMessageText(SPLIT_MSG_IN_BLOCK_MODE));
    return SPLIT_FAILED;
  }
  DVBlockData& data = job.m_blockData;
  data.Clear();
  TBlockLimits limits;
  limits.fMaxWidth = params.DevicePara.Info.MaxBlockWidth.Get();
  limits.fMaxHeight = params.DevicePara.Info.MaxBlockHeight.Get();
  if (limits.fMaxWidth < request.fBlockWidth || limits.fMaxHeight < request.fBlockHeight) {
    TellText(context, SplitMessageText(SPLIT_MSG_SIZE_TOO_BIG, limits));
    return SPLIT_FAILED;
  }
  if (!layers.FindLayer(SPLIT_MARK_LAYER)) return SPLIT_FAILED;
  // A contour wider or higher than the block cannot be cut whole in one field.
  for (const Handle(DVDrill)& drill : CanvasDrills(block, IsDrillUsable)) {
    if (drill->m_nLayerId < kFirstSplitLayer || drill->m_nLayerId > kLastSplitLayer) continue;
    if (LargerThan(*drill, request.fBlockWidth, request.fBlockHeight)) {
      TellText(context, SplitMessageText(SPLIT_MSG_CONTOUR_TOO_BIG));
      return SPLIT_FAILED;
    }
  }
  std::vector<Handle(DVDrill)> hiddenSources;
  for (const Handle(DVDrill)& drill : CanvasDrills(block, IsDrillUsable)) {
    if (drill->m_nLayerId != SPLIT_MARK_LAYER) continue;
    Handle(DVDrill) copy = context.pContourMaker ? context.pContourMaker->CreateDrill(0, 0) : Handle(DVDrill)();
    if (copy.IsNull()) copy = new DVDrillDUZ();
    copy->SetLayer(SPLIT_MARK_LAYER);
    for (const DVPolyVertex& v : drill->m_seqVertex) copy->AddOutlineVertex(v.pt, v.arc);
    AttachDrillToLayer(copy, *data.m_hFreeLayer);
    hiddenSources.push_back(drill);
  }
  TSplitDrills toSplit;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
    if (!IsDrillUsable(*drill) || drill->m_nLayerId == SPLIT_MARK_LAYER) continue;
    if (LargerThan(*drill, request.fBlockWidth, request.fBlockHeight)) {
      // Off the process layers such a contour only shows where the split stopped.
      drill->m_nColor = kLargeContourColour;
      drill->EraseEngineEntity(1);
      layers.DrawDrill(*drill, 0);
      data.Clear();
      UnselectAndRedraw(window, block);
      return SPLIT_FAILED;
    }
    toSplit.Append(drill);
    hiddenSources.push_back(drill);
  }
  if (toSplit.IsEmpty()) {
    data.Clear();
    Tell(context, IDS_JOB_NOTHING_TO_SPLIT);
    return SPLIT_NOTHING_TO_SPLIT;
  }
  CFPCSplitBlock splitter;
  splitter.m_fBlockWidth = request.fBlockWidth;
  splitter.m_fBlockHeight = request.fBlockHeight;
  splitter.m_pPrjSpec = context.pContourMaker;
  if (!splitter.SplitOneBlockPerDrill(data, toSplit)) {
    data.Clear();
    Tell(context, IDS_JOB_SPLIT_FAILED);
    return SPLIT_FAILED;
  }
  if (context.pEditor) context.pEditor->RecordBlockSwitch(hiddenSources);
  for (const Handle(DVDrill)& drill : hiddenSources) HideEntity(*drill);

  SortBlocksByPosition(data.m_seqBlocks);
  if (data.m_seqBlocks.Length() == request.nRows * request.nColumns) {
    params.Settings.Info.CutOrder = request.nCutOrder;
    params.Settings.Save();
    ApplyCutOrderToGrid(data.m_seqBlocks, request.nRows, request.nColumns, request.nCutOrder);
    data.m_nRows = request.nRows;
    data.m_nColumns = request.nColumns;
  }
  MergeSameCentreBlocks(data.m_seqBlocks);
  DrawBlockJob(job, layers, -1);
  job.m_nBlockMode = 2;
  UnselectAndRedraw(window, block, 1);
  return SPLIT_DONE;
}

namespace {

// Whole blocks over a span: a fraction above 1e-6 makes one more.
int BlocksOver(double span, double size) {
  if (!(size > 0)) return 0;
  const double n = span / size;
  const double whole = std::trunc(n);
  return static_cast<int>(n - whole > 1e-6 ? whole + 1 : whole);
}

}  // namespace

void PreSplitLines(double minX, double minY, double maxX, double maxY, double blockWidth, double blockHeight,
                   std::vector<double>& xLines, std::vector<double>& yLines) {
  xLines.clear();
  yLines.clear();
  const int columns = BlocksOver(maxX - minX, blockWidth);
  const int rows = BlocksOver(maxY - minY, blockHeight);
  xLines.push_back(minX - 0.5);
  for (int i = 1; i <= columns; ++i) xLines.push_back(minX - 0.5 + (i == columns ? columns * blockWidth + 1 : i * blockWidth));
  yLines.push_back(minY - 0.5);
  for (int i = 1; i <= rows; ++i) yLines.push_back(minY - 0.5 + (i == rows ? rows * blockHeight + 1 : i * blockHeight));
}

int CustomSplitIntoBlocks(TSplitContext& context, const std::vector<double>& xLines,
                          const std::vector<double>& yLines, double overlap, TSplitAllowances* allowances) {
  if (!context.pJob || !context.pParams) return SPLIT_FAILED;
  DVJobData& job = *context.pJob;
  CParaStore& params = *context.pParams;
  IAppLayerTable& layers = context.pLayers ? *context.pLayers : CamServices::Layers();
  GxEngineHandle window = context.hWindow;
  GxEngineHandle block = ShownBlock(window);
  if (!HasSplittableContours(window)) {
    Tell(context, IDS_JOB_NO_SPLIT_CONTOURS);
    return SPLIT_NOTHING_TO_SPLIT;
  }
  if (job.m_nBlockMode == 2) {
    TellText(context, SplitMessageText(SPLIT_MSG_IN_BLOCK_MODE));
    return SPLIT_FAILED;
  }
  if (!context.notProcessing || context.notProcessing()) SelectAllDrawnDrills(window);
  DVBlockData& data = job.m_blockData;
  data.Clear();
  if (xLines.size() < 2 || yLines.size() < 2) {
    TellText(context, "分块边界数据不符合条件");
    return SPLIT_FAILED;
  }
  auto widestGap = [](const std::vector<double>& v) {
    double gap = -1e300;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) gap = std::max(gap, v[i + 1] - v[i]);
    return gap;
  };
  const double lr = params.DevicePara.Info.MaxBlockWidth.Get() - overlap - widestGap(xLines);
  const double tb = params.DevicePara.Info.MaxBlockHeight.Get() - overlap - widestGap(yLines);
  if (lr < 0 || tb < 0) {
    TellText(context, "分块余量不能小于0，不能分块");
    return SPLIT_FAILED;
  }
  if (allowances) *allowances = {lr, tb};
  CFPCSplitBlock splitter;
  splitter.m_fBlockWidth = params.Settings.Info.BlockWidth.Get();
  splitter.m_fBlockHeight = params.Settings.Info.BlockHeight.Get();
  splitter.m_fOverlap = overlap;
  splitter.m_nAvoidSplice = params.Settings.Info.AvoidSpliceEnabled.Get();
  splitter.m_fTBOffset = tb;
  splitter.m_fLROffset = lr;
  splitter.m_pPrjSpec = context.pContourMaker;
  std::vector<Handle(DVDrill)> hiddenSources;
  for (const Handle(DVDrill)& drill : CanvasDrills(block, IsDrillUsable)) {
    if (drill->m_nLayerId != SPLIT_MARK_LAYER) continue;
    Handle(DVDrill) copy = context.pContourMaker ? context.pContourMaker->CreateDrill(0, 0) : Handle(DVDrill)();
    if (copy.IsNull()) copy = new DVDrillDUZ();
    copy->SetLayer(SPLIT_MARK_LAYER);
    for (const DVPolyVertex& v : drill->m_seqVertex) copy->AddOutlineVertex(v.pt, v.arc);
    AttachDrillToLayer(copy, *data.m_hFreeLayer);
    HideEntity(*drill);
    hiddenSources.push_back(drill);
  }
  TSplitDrills toSplit;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
    if (!IsDrillUsable(*drill)) continue;
    toSplit.Append(drill);
    hiddenSources.push_back(drill);
  }
  if (toSplit.IsEmpty() ||
      !splitter.SplitByLines(data, toSplit, xLines, yLines, kSplitChordTolerance, kSplitSpanTolerance)) {
    data.Clear();
    // A failed split shows its sources again.
    for (const Handle(DVDrill)& drill : hiddenSources) ShowEntity(*drill);
    UnselectAndRedraw(window, block);
    Tell(context, toSplit.IsEmpty() ? IDS_JOB_NOTHING_TO_SPLIT : IDS_JOB_SPLIT_FAILED);
    return toSplit.IsEmpty() ? SPLIT_NOTHING_TO_SPLIT : SPLIT_FAILED;
  }
  for (const Handle(DVDrill)& drill : hiddenSources) HideEntity(*drill);
  if (context.pEditor) context.pEditor->RecordBlockSwitch(hiddenSources);
  // Contours kept whole beyond their block's field keep the splitter's colour.
  TLeftContours wholeBeyondField;
  DrawBlockJob(job, layers, kWholeBeyondFieldColour, &wholeBeyondField);
  for (DVDrill* drill : wholeBeyondField.drills) {
    drill->EraseEngineEntity(1);
    drill->m_nColor = kWholeBeyondFieldColour;
  }
  layers.DrawDrills(wholeBeyondField.drills);
  job.m_nBlockMode = 2;
  if (context.reorderBlocks) context.reorderBlocks();
  CLogger::GetInstance()->WriteLine(
      CLogger::INFO, "%s", FillNumber(res::LoadText(IDS_JOB_BLOCK_COUNT), data.m_seqBlocks.Length()).c_str());
  // Each block's contours in cutting order, layer group by layer group.
  if (params.Settings.Info.PathOpt.Get() && context.nProcessLayerCount > 0)
    OrderBlockContours(job, context.nProcessLayerCount, context.pProgress);
  UnselectAndRedraw(window, block, 1);
  return SPLIT_DONE;
}
