#include "app/shell/job_block_split.h"

#include "app/editing/editor.h"
#include "app/editing/split_into_blocks.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/prompt_service.h"

int SplitJobIntoBlocks(TJobContext& context, std::string* notice) {
  TSplitContext split;
  split.pJob = &context.doc.m_jobData;
  split.pParams = &context.app.Params();
  split.pContourMaker = &context.app;
  split.pLayers = &context.app.LayerTable();
  split.hWindow = context.Window();
  split.pEditor = context.pEditor;
  split.notProcessing = [&context] { return !context.app.IsProcessing(); };
  // The whole split runs under the drawing lock, so the origin step calls the edit
  // engine itself rather than the locking origin command.
  split.setOrigin = [&context](int corner) {
    if (!context.pEditor) return;
    context.pEditor->SetOriginAtSelection(corner);
    if (context.BlockMode()) context.ResetLocatedMarks();
    context.Hooks().ShowWorkRange();
  };
  split.reorderBlocks = [&context] { context.doc.ApplyBlockOrder(1); };
  // A box runs a nested message loop: it is shown after the lock is released, so a
  // resize or paint of the view meanwhile does not wait on this thread.
  std::string refusal;
  split.tell = [&refusal](const std::string& text) { refusal = text; };
  int result = SPLIT_FAILED;
  {
    CJobLock lock(context);
    result = SplitIntoBlocks(split);
  }
  if (notice) {
    *notice = refusal;
  } else if (!refusal.empty()) {
    context.prompts.Message(refusal, IPromptService::IconWarning);
  }
  return result;
}

bool AutoSplitOpenedJob(TJobContext& context, std::string* notice) {
  if (notice) notice->clear();
  if (!context.app.Params().GlobalPara.Info.AutoSplitBlock.Get()) return false;
  if (!context.doc.m_bJobLoaded || context.BlockMode()) return false;
  return SplitJobIntoBlocks(context, notice) == SPLIT_DONE;
}
