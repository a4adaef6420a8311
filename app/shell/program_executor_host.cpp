/*
 * Passes what worker threads ask for on to the windows, the document and the engine. Widget
 * changes are queued to the window's thread, so a worker gets control back before the window has
 * changed, while a question returns the operator's answer directly. Marking finished drills,
 * counting them and searching for module drills run on the calling thread with m_drawLock held.
 * The frame, view, layer table, prompts, locator, lock and log are borrowed, so they must outlive
 * this object and the updates it has queued.
 */
#include "app/shell/program_executor_host.h"

#include "app/shell/dialog_registry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QThread>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/code_marks.h"
#include "app/factory/core/cap_log_writer.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/process_host.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/job_context.h"
#include "app/shell/job_cut_marking.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/prompt_service.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/geometry_tools.h"
#include "app/vision/locator.h"
#include "app/vision/mark_locator.h"
#include "engine/api/vextral64.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

// Widgets are found by object name, which is this number in decimal: 1038 is looked up as "1038".
constexpr int kHomeButton = 1038;
constexpr int kProcessTimeLabel = 1850;

// Runs a window update on the user-interface thread: at once when already there, else
// queued (the worker does not wait for it).
template <class F>
void OnUiThread(QObject& window, F&& update) {
  if (QThread::currentThread() == window.thread()) {
    update();
  } else {
    // The update runs after the caller has returned, so it must capture texts and numbers by
    // value, not refer to the caller's locals. With the window as context object, Qt drops a call
    // still queued when the window is destroyed.
    QMetaObject::invokeMethod(&window, std::forward<F>(update), Qt::QueuedConnection);
  }
}

// Holds the drawing lock for one scope, so that early returns and exceptions release it too.
// Copying is deleted because a second copy would release the same lock twice.
class CDrawLockScope {
 public:
  explicit CDrawLockScope(platform::Semaphore& lock) : m_lock(lock) { m_lock.Wait(); }
  ~CDrawLockScope() { m_lock.Release(); }
  CDrawLockScope(const CDrawLockScope&) = delete;
  CDrawLockScope& operator=(const CDrawLockScope&) = delete;

 private:
  platform::Semaphore& m_lock;
};

}  // namespace

CProgramExecutorHost::CProgramExecutorHost(CMainFrame& frame, CCorvaneView& view, CAppLayerTable& layers,
                                           IPromptService& prompts, IMarkLocator& locator,
                                           platform::Semaphore& drawLock, CCapLogWriter* capLog)
    : m_frame(frame),
      m_view(view),
      m_layers(layers),
      m_prompts(prompts),
      m_locator(locator),
      m_drawLock(drawLock),
      m_capLog(capLog) {}

// Stops at the first of the four modes found running. Without a process control nothing can be
// cycling, so the answer is false.
bool CProgramExecutorHost::IsAutomaticCycle() {
  CProcessControl* control = m_frame.Control();
  if (!control) return false;
  IProductionModes& modes = control->Modes();
  for (const auto mode : {IProductionModes::AutoLine, IProductionModes::AutoLine2, IProductionModes::DualPlatform,
                          IProductionModes::ArrayRun})
    if (modes.IsRunning(mode)) return true;
  return false;
}

int CProgramExecutorHost::LiftRobotArmCylinder() { return m_liftArmCylinder ? m_liftArmCylinder() : 0; }

void CProgramExecutorHost::SetHomeButtonText(const std::string& text) {
  CMainFrame* frame = &m_frame;
  OnUiThread(m_frame, [frame, text] {
    if (auto* button = frame->findChild<QAbstractButton*>(QString::number(kHomeButton)))
      button->setText(QString::fromStdString(text));
  });
}

void CProgramExecutorHost::UnloadPlatform() {
  CMainFrame* frame = &m_frame;
  OnUiThread(m_frame, [frame] {
    // The control is fetched when the update runs, not when it is queued, so the null check holds
    // for the moment of use.
    if (CProcessControl* control = frame->Control()) control->OnBtnUnload();
  });
}

int CProgramExecutorHost::MarkListCount() { return m_locator.MarkCount(); }

void CProgramExecutorHost::PauseProcess() {
  CMainFrame* frame = &m_frame;
  OnUiThread(m_frame, [frame] {
    if (CProcessControl* control = frame->Control()) control->OnBtnPause();
  });
}

// From a worker thread this only posts the request; on return the stop handler may not have run
// yet.
void CProgramExecutorHost::StopProcess() {
  CMainFrame* frame = &m_frame;
  OnUiThread(m_frame, [frame] {
    if (CProcessControl* control = frame->Control()) control->OnBtnStop();
  });
}

bool CProgramExecutorHost::AskYesNo(const std::string& text, const std::string& caption) {
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.caption = caption;
  prompt.icon = IPromptService::IconWarning;
  prompt.buttons = IPromptService::ButtonsYesNo;
  // Every answer other than kYes counts as no.
  return m_prompts.Ask(prompt) == IPromptService::kYes;
}

void CProgramExecutorHost::ShowAlarm(const std::string& heading, const std::string& text) {
  // The texts are passed as arguments, not as the format, so a percent sign in them is printed as
  // it stands.
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s %s", heading.c_str(), text.c_str());
  m_prompts.ShowAlarm(heading, text);
}

// The settings pages on show follow the executor's head and platform (on the UI thread).
void CProgramExecutorHost::ScanHeadSelected(int) {
  CCorvaneView* view = &m_view;
  OnUiThread(m_frame, [view] { view->DevicePages().HeadSelected(); });
}

void CProgramExecutorHost::PlatformSelected(int, double codeX, double codeY) {
  CCorvaneView* view = &m_view;
  // Only the lock's address is captured. The lock is taken when the update runs, so it is not held
  // while the update waits in the queue.
  platform::Semaphore* drawLock = &m_drawLock;
  OnUiThread(m_frame, [view, drawLock, codeX, codeY] {
    view->DevicePages().PlatformSelected();
    // The code dialog on show takes the new platform's code position.
    QWidget* code = view->Dialogs().Find("CCodeParaDlg");
    // A dialog that was not found gives a null cast result, which ends the test before isVisible
    // is reached.
    if (auto* shown = dynamic_cast<ICodePositionView*>(code); shown && code->isVisible())
      shown->ShowCodePosition(codeX, codeY);
    // The canvas shows the working range of the platform now in use.
    CDrawLockScope lock(*drawLock);
    view->ShowWorkRange();
  });
}

// Works on the calling thread and keeps the lock from the first drill to the redraw. With
// layerCode 2 and drills on layers 2, 2 and 5, the first two are unmarked and recoloured, the
// third is left alone, and the window is redrawn once.
void CProgramExecutorHost::LayerDrillsFinished(const DVBlock& block, int layerCode) {
  CDrawLockScope lock(m_drawLock);
  bool changed = false;
  for (const Handle(GxEntity)& entity : block.m_seqDrill) {
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
    // DownCast gives a null handle for an entity that is not a drill, so the block may hold other
    // kinds.
    if (drill.IsNull() || drill->m_nLayerId != layerCode) continue;
    // Cut: no longer to be processed, shown in the cut colour, which the next cycle
    // (a repeat, the next block of a run) finds and marks again.
    drill->m_bMarked = 0;
    drill->m_nColor = COLOUR_CUT;
    // Called after both fields are set, so that it works from the new values.
    drill->ApplyEngineStyle();
    changed = true;
  }
  // When no drill matched, the selection and the display stay untouched.
  if (!changed) return;
  if (GxEngineHandle model = m_layers.ModelSpace()) {
    gxBlockUnselect(model);
    gxBlockUpdate(model, 0, nullptr);
  }
  if (GxEngineHandle window = m_layers.Window()) gxWndRedraw(window);
}

void CProgramExecutorHost::ShowProcessTime(const std::string& text) {
  CMainFrame* frame = &m_frame;
  OnUiThread(m_frame, [frame, text] {
    if (auto* label = frame->findChild<QLabel*>(QString::number(kProcessTimeLabel)))
      label->setText(QString::fromStdString(text));
  });
}

void CProgramExecutorHost::ShowLaserTemperature(bool alarm, double value) {
  CMainFrame* frame = &m_frame;
  OnUiThread(m_frame, [frame, value, alarm] {
    // The panel takes the value first and the alarm second, the reverse of this method. Bool and
    // double convert to each other silently, so a swapped pair would still compile.
    if (CProcessDialog* panel = frame->Panel()) panel->ShowLaserTemperature(value, alarm);
  });
}

// The vector is the caller's own: adding or dropping entries does not change the document's
// sequence. Null entries are passed on, so the caller has to check for them.
std::vector<shared_ptr_s<DVBlock>> CProgramExecutorHost::DocumentBlocks() {
  std::vector<shared_ptr_s<DVBlock>> blocks;
  for (const shared_ptr_s<DVBlock>& block : m_view.JobContext().doc.m_jobData.m_blockData.m_seqBlocks)
    blocks.push_back(block);
  return blocks;
}

bool CProgramExecutorHost::CollectLayerDrills(int layerId, std::vector<Handle(DVDrill)>& list) {
  // The collecting function requires these two outputs, but they are not used here. The result is
  // true even for a layer without drills, so callers judge by the list.
  int count = 0, flag = 0;
  ::CollectLayerDrills(m_view.JobContext(), layerId, list, count, flag);
  return true;
}

bool CProgramExecutorHost::CountDrillsPerLayer(std::array<int, 13>& counts) {
  CDrawLockScope lock(m_drawLock);
  m_view.CountDrillsPerLayer(counts);
  return true;
}

void CProgramExecutorHost::InsertProductionRecord(const std::string& power, const std::string& frequency,
                                                  const std::string& markSpeed, const std::string& passes) {
  if (!m_capLog) return;
  // The fields must be set before Insert, which takes no arguments and works from what the log
  // already holds. Fields not named here keep their earlier values.
  m_capLog->Update([&](TCapLogFields& fields) {
    fields.power = power;
    fields.freq = frequency;
    fields.speed = markSpeed;
    fields.cutCount = passes;
  });
  // A failed insert is only logged as a warning; the caller is not told.
  if (!m_capLog->Insert())
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The production record of %s was not stored",
                                      m_capLog->Fields().fileName.c_str());
}

// The flag belongs to the concrete CMarkLocator, hence the cast; with another kind of locator the
// answer is false.
bool CProgramExecutorHost::IsPerModuleLocation() {
  const auto* locator = dynamic_cast<const CMarkLocator*>(&m_locator);
  return locator && locator->m_bLocalLocateBox != 0;
}

bool CProgramExecutorHost::DocumentHasModuleDrills() {
  CDrawLockScope lock(m_drawLock);
  for (const shared_ptr_s<DVBlock>& block : m_view.JobContext().doc.m_jobData.m_blockData.m_seqBlocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& entity : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
      // Numbers 0 and 1 do not count as a local module. Drills numbered 0, 1 and 3 give true at
      // the third, while 0 and 1 alone give false.
      if (!drill.IsNull() && drill->m_nLocateModule > 1) return true;
    }
  }
  return false;
}

int CProgramExecutorHost::CurrentRollSection() {
  CFrameEventHub* hub = m_frame.Hub();
  return hub && hub->Hooks().reelSection ? hub->Hooks().reelSection() : 0;
}

// The pointers returned are not owning; the handles in the links' lists are what keep the contours
// alive. Use them before those lists are changed. Without links the result is empty.
std::vector<DVDrill*> CProgramExecutorHost::CodeMarkContours(bool texts) {
  // The job thread asks right after its synchronous make message: the frame made these
  // contours and waits on nothing else meanwhile.
  std::vector<DVDrill*> contours;
  TCodeMarkLinks* links = ProgramCodeMarkLinks();
  if (!links) return contours;
  for (const Handle(DVDrill)& drill : texts ? links->textMarks : links->codeMarks)
    if (!drill.IsNull()) contours.push_back(drill.get());
  return contours;
}

// Always queued, even when called on the window's own thread, unlike the updates sent through
// OnUiThread. The update captures this object, which must still exist when it runs.
void CProgramExecutorHost::ClearCodeStatus() {
  // Asked from the job thread: the window is touched on its own thread.
  QMetaObject::invokeMethod(
      &m_frame,
      [this] {
        QWidget* code = m_view.Dialogs().Find("CCodeParaDlg");
        // A missing dialog or a missing field leaves nothing to clear and is passed over.
        if (auto* text = code ? code->findChild<QLineEdit*>("1722") : nullptr) text->clear();
      },
      Qt::QueuedConnection);
}

// Converts the four vertices to the bridge's type, lets it work out the corner, and converts the
// result back. Each vertex keeps its point together with its arc value.
std::vector<TSmoothPathVertex> CProgramExecutorHost::SmoothCornerPath(const TSmoothPathVertex& a1,
                                                                      const TSmoothPathVertex& a2,
                                                                      const TSmoothPathVertex& b1,
                                                                      const TSmoothPathVertex& b2, double radius) {
  const DVVertexList list = CCadBridge::SmoothCorner(DVPolyVertex(a1.point, a1.arc), DVPolyVertex(a2.point, a2.arc),
                                                     DVPolyVertex(b1.point, b1.arc), DVPolyVertex(b2.point, b2.arc),
                                                     radius);
  std::vector<TSmoothPathVertex> path;
  path.reserve(static_cast<size_t>(list.Length()));
  // The bridge's list counts from 1 and the vector from 0: with a length of 3, items 1 to 3 land
  // at 0 to 2. An empty list gives an empty path.
  for (int i = 1; i <= list.Length(); ++i) path.push_back({list.Point(i), list.Arc(i)});
  return path;
}
