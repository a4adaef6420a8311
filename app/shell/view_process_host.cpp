/*
 * Answers the process cycle's questions about the open job and carries out its changes on the
 * canvas. Queries read the job document directly on the calling thread. Calls that change the
 * selection, redraw or open a job, and the work range query, pass through OnViewThread, which runs
 * them on the view's thread and keeps a worker waiting for the result. The cut-marking calls hand
 * over to free functions that work on the same job context. A caller that waits must not hold a
 * lock which the view's thread needs to finish.
 */
#include "app/shell/view_process_host.h"

#include "app/lines/cap_para_dlg.h"

#include <QMetaObject>
#include <QThread>
#include <filesystem>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/job_context.h"
#include "app/shell/job_cut_marking.h"
#include "app/shell/job_selection.h"
#include "engine/api/vextral64.h"

CViewProcessHost::CViewProcessHost(CCorvaneView& view) : m_view(view) {}

TJobContext& CViewProcessHost::Job() { return m_view.JobContext(); }

// A blocking queued call from the view's own thread would wait for itself for ever, so that case
// calls directly. For a worker the wait is also what makes capturing by reference sound: call and
// answer live until the lambda has run. If the call cannot be delivered, the answer stays 0.
int CViewProcessHost::OnViewThread(const std::function<int()>& call) {
  if (QThread::currentThread() == m_view.thread()) return call();
  int answer = 0;
  QMetaObject::invokeMethod(
      &m_view, [&] { answer = call(); }, Qt::BlockingQueuedConnection);
  return answer;
}

// A job counts as present when it was loaded or when some block holds a contour, so contours put
// into blocks without loading a job are enough. Null blocks are passed over.
bool CViewProcessHost::HasJobData() {
  if (Job().doc.m_bJobLoaded) return true;
  for (const shared_ptr_s<DVBlock>& block : Job().doc.m_jobData.m_blockData.m_seqBlocks) {
    if (block && block->m_seqDrill.Length() > 0) return true;
  }
  return false;
}

bool CViewProcessHost::VisionWindowExists() { return Job().pLocator != nullptr; }

void CViewProcessHost::SendVisionCommand(int code) { m_view.PostVisionCommand(static_cast<uint64_t>(code), 0); }

bool CViewProcessHost::IsBlockMode() { return Job().BlockMode(); }

double CViewProcessHost::TotalCutLength() { return m_view.TotalCutLength(); }

// Without the reel window nothing changes, not even the setting. The value is stored first because
// the window then reads its switches from the shared settings.
void CViewProcessHost::SetReelAutoSplit(int value) {
  auto* reel = dynamic_cast<CCapParaDlg*>(m_view.Dialogs().Find("CCapParaDlg"));
  if (!reel) return;
  Job().app.Params().GlobalPara.Info.AutoSplitBlock = value;
  reel->TakeSharedSwitches();
}

bool CViewProcessHost::IsScanProgram() { return Job().doc.m_nDocKind == DOCKIND_LDS; }

std::vector<TScanProgBlock> CViewProcessHost::ScanProgramBlocks() { return Job().doc.m_scanProgram.processing; }

// Copies the list but not the blocks: the caller shares them with the document. Null entries are
// passed on, so the caller has to check each one.
std::vector<shared_ptr_s<DVBlock>> CViewProcessHost::JobBlocks() {
  std::vector<shared_ptr_s<DVBlock>> blocks;
  for (const shared_ptr_s<DVBlock>& block : Job().doc.m_jobData.m_blockData.m_seqBlocks) blocks.push_back(block);
  return blocks;
}

std::vector<int> CViewProcessHost::JobLocateModules() {
  std::vector<int> modules;
  for (const shared_ptr_s<DVLocateModule>& module : Job().doc.m_jobData.m_blockData.m_seqLocateModules)
    if (module) modules.push_back(module->nNumber);
  return modules;
}

// A contour without an entity counts as erased: nothing on the canvas shows it.
bool CViewProcessHost::IsEntityErased(const DVDrill& drill) {
  return !drill.m_hEntity || gxPropGetBool(drill.m_hEntity, GXP_ENT_ERASED);
}

bool CViewProcessHost::IsEntityHidden(const DVDrill& drill) {
  return drill.m_hEntity && gxPropGetBool(drill.m_hEntity, GXP_ENT_HIDDEN);
}

bool CViewProcessHost::HasDrawing() { return Job().Window() != nullptr && Job().ModelSpace() != nullptr; }

std::string CViewProcessHost::DocumentName() {
  return std::filesystem::path(Job().doc.m_strPathName).filename().string();
}

// Joins the outlines of the valid drills in all blocks. When none has an extent the answer is
// false and box keeps what the caller had in it.
bool CViewProcessHost::JobBounds(TBoundRect& box) {
  TBoundRect all;
  bool any = false;
  for (const shared_ptr_s<DVBlock>& block : Job().doc.m_jobData.m_blockData.m_seqBlocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& object : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (drill.IsNull() || !IsDrillValid(*drill)) continue;
      const TBoundRect r = drill->GetOutsideRect(0);
      if (r.IsEmpty()) continue;
      all.Widen(r.fMinX, r.fMinY);
      all.Widen(r.fMaxX, r.fMaxY);
      any = true;
    }
  }
  if (any) box = all;
  return any;
}

bool CViewProcessHost::WorkRange(int platform, TBoundRect& box) {
  return OnViewThread([&] { return m_view.WorkRangeRect(platform, box) ? 1 : 0; }) != 0;
}

int CViewProcessHost::SelectAllForCut() {
  return OnViewThread([this] { return MarkAllForCut(Job()); });
}

int CViewProcessHost::SelectCutFromSelection() {
  // The leading :: is needed: inside the class the plain name finds this method, which takes no
  // argument, and hides the free function.
  return OnViewThread([this] { return ::SelectCutFromSelection(Job()); });
}

int CViewProcessHost::MarkNoneForCut() {
  return OnViewThread([this] { return ::MarkNoneForCut(Job()); });
}

int CViewProcessHost::MarkSelectionForCut() {
  return OnViewThread([this] { return ::MarkSelectionForCut(Job()); });
}

int CViewProcessHost::UnmarkSelectionForCut() {
  return OnViewThread([this] { return ::UnmarkSelection(Job()); });
}

void CViewProcessHost::SelectCutDrills() {
  OnViewThread([this] { return ::SelectCutDrills(Job()); });
}

void CViewProcessHost::RedrawAfterZero() {
  OnViewThread([this] {
    // The lock is taken inside the call, on the thread that draws. Taken by a waiting worker
    // instead, it would keep this code from going on while the worker waits for it.
    CJobLock lock(Job());
    Job().Hooks().ShowWorkRange();
    // The selection made before the zero no longer stands where it was drawn.
    UnselectAndRedraw(Job().Window(), Job().ModelSpace());
    return 0;
  });
}

void CViewProcessHost::RedrawAfterMarkReset() {
  OnViewThread([this] {
    CJobLock lock(Job());
    UnselectAndRedraw(Job().Window(), Job().ModelSpace());
    return 0;
  });
}

void CViewProcessHost::OpenJobFile(const std::string& path) {
  if (!m_openJob) return;
  // The path can be captured by reference because OnViewThread does not return before the lambda
  // has ended.
  OnViewThread([this, &path] {
    // The platform's own job replaces the open one unasked, also while a layer file
    // waits to be adopted.
    Job().doc.m_bLayerFilePending = 0;
    Job().doc.m_bModified = 0;
    m_openJob(path);
    return 0;
  });
}
