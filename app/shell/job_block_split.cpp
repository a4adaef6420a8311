#include "app/shell/job_block_split.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/editing/manual_split.h"
#include "app/editing/regular_figure_split.h"
#include "app/editing/split_block_rules.h"
#include "app/editing/split_into_blocks.h"
#include "platform/core/paths.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/prompt_service.h"
#include "app/vision/mark_locator.h"

namespace {

TSplitContext MakeSplitContext(TJobContext& context) {
  TSplitContext split;
  split.pJob = &context.doc.m_jobData;
  split.pParams = &context.app.Params();
  split.pContourMaker = &context.app;
  split.pLayers = &context.app.LayerTable();
  split.hWindow = context.Window();
  split.pEditor = context.pEditor;
  // The blocks' path ordering reports on the view, as the manual split's does.
  split.pProgress = context.pProgress;
  split.notProcessing = [&context] { return !context.app.IsProcessing(); };
  return split;
}

}  // namespace

TBlockLimits SplitLimits(const CParaStore& params) {
  const auto& device = params.DevicePara.Info;
  TBlockLimits limits;
  limits.fMaxWidth = device.MaxBlockWidth.Get();
  limits.fMaxHeight = device.MaxBlockHeight.Get();
  limits.fMinWidth = device.MinBlockWidth.Get();
  limits.fMinHeight = device.MinBlockHeight.Get();
  return limits;
}

TSplitFields SettingsSplitFields(const CParaStore& params) {
  const auto& s = params.Settings.Info;
  TSplitFields f;
  f.fBlockWidth = s.BlockWidth.Get();
  f.fBlockHeight = s.BlockHeight.Get();
  f.fOverlap = s.BlockOverlap.Get();
  f.fTopMargin = s.TopMargin.Get();
  f.fBottomMargin = s.BottomMargin.Get();
  f.fLeftMargin = s.LeftMargin.Get();
  f.fRightMargin = s.RightMargin.Get();
  f.bCenterData = s.AdjustDataEnabled.Get();
  ComputeAllowances(f, SplitLimits(params));
  return f;
}

namespace {

// The block sort starts over from the blocks of a new split.
void KeepBlocks(CCorvaneDoc& doc) {
  doc.m_blockSnapshot = doc.m_jobData.m_blockData.m_seqBlocks;
  doc.m_bReadDone = 1;
}

}  // namespace

void KeepUnsplitDrawing(const std::filesystem::path& programDir) {
  // Written as DXF: the engine takes the format from the extension, and the kept
  // drawing's own name has none it writes.
  const std::filesystem::path written = programDir / "Verarirovo.tmp.dxf";
  const std::filesystem::path file = programDir / "Verarirovo.vod";
  std::error_code ec;
  if (CCadBridge::Instance().SaveDrawing(written.u16string()) == 1) {
    std::filesystem::rename(written, file, ec);
  } else {
    ec = std::make_error_code(std::errc::io_error);
  }
  if (ec) {
    std::filesystem::remove(written, ec);
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The unsplit drawing could not be kept as %s",
                                      file.string().c_str());
  }
}

int FreeSplitJob(TJobContext& context, const TFreeSplitRequest& request) {
  TSplitContext split = MakeSplitContext(context);
  std::string refusal;
  split.tell = [&refusal](const std::string& text) { refusal = text; };
  int result = SPLIT_FAILED;
  {
    CJobLock lock(context);
    result = FreeSplitIntoBlocks(split, request);
  }
  if (result == SPLIT_DONE) {
    context.doc.ReplaceExtension(".cvn");
    KeepBlocks(context.doc);
  }
  if (!refusal.empty()) context.prompts.Message(refusal, IPromptService::IconWarning);
  return result;
}

int SplitJobIntoBlocks(TJobContext& context, std::string* notice, bool sourcesUndrawn) {
  CParaStore& params = context.app.Params();
  auto& settings = params.Settings.Info;
  // Every split takes its sizes from the settings, the split button's fields put
  // there first: sizes beyond the scanner field are refused here for the automatic
  // split after an open as much as for the button.
  const TSplitFields fields = SettingsSplitFields(params);
  if (const int refusal = CheckSplitFields(fields, SplitLimits(params))) {
    const std::string text = SplitMessageText(refusal, SplitLimits(params));
    // The job stays unsplit: sources left undrawn for the split show.
    if (sourcesUndrawn) {
      CJobLock lock(context);
      DrawUndrawnSources(context.doc.m_jobData, context.app.LayerTable());
    }
    if (notice) {
      *notice = text;
    } else {
      context.prompts.Message(text, IPromptService::IconWarning);
    }
    return SPLIT_FAILED;
  }
  TSplitContext split = MakeSplitContext(context);
  split.bSourcesUndrawn = sourcesUndrawn;
  split.nProcessLayerCount = context.app.LayerTable().CountVisibleLayers();
  // A drawing job is checked against its unsplit drawing when the settings ask.
  split.bDataCheck =
      context.app.Params().Settings.Info.DataCompare.Get() != 0 && context.doc.m_nDocKind == DOCKIND_DRAWING;
  split.checkResult = [&context](int passed, GxCompareResult* result) { context.Hooks().TakeSplitCheck(passed, result); };
  // The whole split runs under the drawing lock, so the origin step calls the edit
  // engine itself rather than the locking origin command.
  split.setOrigin = [&context](int corner) {
    if (!context.pEditor) return;
    context.pEditor->SetOriginAtSelection(corner);
    if (context.BlockMode()) context.ResetLocatedMarks();
    context.Hooks().ShowWorkRange();
  };
  split.reorderBlocks = [&context] { context.doc.ApplyBlockOrder(1); };
  split.saveDrawing = [&context] { KeepUnsplitDrawing(context.app.ProgramDir()); };
  // A box runs a nested message loop: it is shown after the lock is released, so a
  // resize or paint of the view meanwhile does not wait on this thread.
  std::string refusal;
  split.tell = [&refusal](const std::string& text) { refusal = text; };
  // The marks found before belong to the unsplit job.
  if (context.pLocator) context.pLocator->RebuildMarkList();
  int result = SPLIT_FAILED;
  {
    CJobLock lock(context);
    result = SplitIntoBlocks(split);
  }
  if (result == SPLIT_DONE) {
    // The sizes the job was split with stay for the next split, and the split job is
    // saved as a job file, not over the drawing it came from.
    settings.LeftAndRightOffset = fields.fLeftRightAllowance;
    settings.TopAndBottomOffset = fields.fTopBottomAllowance;
    params.Settings.Save();
    context.doc.ReplaceExtension(".cvn");
    KeepBlocks(context.doc);
  }
  if (notice) {
    *notice = refusal;
  } else if (!refusal.empty()) {
    context.prompts.Message(refusal, IPromptService::IconWarning);
  }
  return result;
}

bool AutoSplitOpenedJob(TJobContext& context, std::string* notice, bool sourcesUndrawn) {
  if (notice) notice->clear();
  const bool split = context.app.Params().GlobalPara.Info.AutoSplitBlock.Get() && context.doc.m_bJobLoaded &&
                     !context.BlockMode() && SplitJobIntoBlocks(context, notice, sourcesUndrawn) == SPLIT_DONE;
  // The sources were left undrawn for a split that hides them: unsplit, they show.
  if (sourcesUndrawn && !context.BlockMode()) {
    CJobLock lock(context);
    DrawUndrawnSources(context.doc.m_jobData, context.app.LayerTable());
  }
  return split;
}

int UndoAutoSplit(TJobContext& context) {
  if (!context.BlockMode()) return 1;
  // Manual blocks made on an automatic split are taken back with every other edit
  // since it by the walk down to the split: only its undo erases the split's block
  // contours and shows the sources it hid.
  DVEditor* editor = context.pEditor;
  const bool splitRecorded =
      editor && std::any_of(editor->UndoStack().begin(), editor->UndoStack().end(),
                            [](const std::unique_ptr<DVEditorOP>& op) { return op->nType == EDIT_OP_BLOCK_SWITCH; });
  if (context.state.bManualSplit && !splitRecorded) {
    CJobLock lock(context);
    // Each change of the manual blocks is an edit record: they are undone, newest
    // first, and the split that follows drops them with the redo. Blocks an edit made
    // after them still holds are taken back the manual way.
    while (editor && context.BlockMode() && editor->CanUndo() &&
           editor->UndoStack().back()->nType == EDIT_OP_BLOCK_DATA) {
      editor->Undo();
    }
    if (context.BlockMode() && context.state.bManualSplit) {
      TManualSplitContext manual;
      manual.pJob = &context.doc.m_jobData;
      manual.pLayers = &context.app.LayerTable();
      manual.pEditor = context.pEditor;
      manual.hWindow = context.Window();
      manual.pManualMode = &context.state.bManualSplit;
      UndoAllBlocks(manual);
    }
    if (!context.BlockMode()) return 1;
  }
  if (context.pEditor) {
    CJobLock lock(context);
    UndoToLastSplit(*context.pEditor);
  }
  if (context.BlockMode()) {
    // The blocks came with the job file: the job is read again from the drawing the
    // split was made from, which travels with it as {job}.dxf.
    std::string dxf = context.doc.m_strCompanionDat;
    if (dxf.size() >= 3) dxf.replace(dxf.size() - 3, 3, "dxf");
    if (dxf.empty() || !std::filesystem::exists(platform::MapPath(dxf))) {
      const std::string text = SplitMessageText(SPLIT_MSG_RELOAD_MISSING);
      TJobContext::LogInfo(text);
      context.Notice(text, 1000);
      return 0;
    }
    context.doc.m_bModified = 0;
    context.state.bManualSplit = 0;
    return context.doc.OnOpenDocument(dxf) ? 1 : 0;
  }
  context.state.bManualSplit = 0;
  // The job is back as it was before the split, edits made before it included: what
  // was unsaved then is unsaved still, and closing or opening another job asks.
  context.Notice(SplitMessageText(SPLIT_MSG_UNDONE), 100);
  return 1;
}
