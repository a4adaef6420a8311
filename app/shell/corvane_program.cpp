#include "app/shell/custom_split_dialog.h"
#include "app/shell/data_compare_result_dialog.h"
#include "app/shell/data_optimize_dialog.h"
#include "app/shell/delete_locate_module_dialog.h"
#include "app/shell/free_split_dialog.h"
#include "app/shell/manual_block_sort_dialog.h"
#include "app/shell/manual_split_dialog.h"
#include "app/shell/select_block_dialog.h"
#include "app/shell/split_block_dialog.h"
#include "app/shell/corvane_program.h"
#include "app/shell/about_box.h"

#include "app/cam/worker_pool.h"
#include "app/devices/light_control.h"
#include "app/shell/core/heap_warmer.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/data_optimize_task.h"
#include "app/editing/layer_para_sets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <sys/resource.h>

#include "app/executor/cut_trace.h"
#include "app/factory/core/factory_records.h"
#include "app/factory/factory_services.h"
#include "app/factory/core/factory_records.h"
#include "app/factory/core/record_writers.h"
#include "app/factory/log_viewer_dialogs.h"
#include "app/editing/code_marks.h"
#include "app/factory/output_dialog.h"
#include "app/factory/cutting_done_dialog.h"
#include "app/factory/mes_parameter_dialog.h"
#include "app/factory/mcc_log_dialog.h"
#include "app/factory/operator_prompt.h"
#include "app/factory/sql_connect_dialog.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/varnel_binding.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/crash_handler.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/job_selection.h"
#include "app/shell/job_reel_prep.h"
#include "app/shell/view_process_host.h"
#include "app/shell/check_dialogs.h"
#include "app/process/dv_visitor.h"
#include "app/process/power_check.h"
#include "app/process/process_control.h"
#include "app/shell/status_monitor_links.h"
#include "app/shell/ui_timer_source.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/core/timer.h"
#include "app/shell/frame_event_hub.h"
#include "app/executor/cutter.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/shell/dialog_registry.h"
#include "app/process/settings_password.h"
#include "app/shell/idle_lock.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/dialog_registry.h"
#include "app/process/process_dialog.h"
#include "app/vision/locator_texts.h"
#include "app/shell/prompt_windows.h"
#include "app/res/view_commands.h"
#include "app/motion/vision_device.h"
#include "app/shell/app_button_menu.h"
#include "app/shell/main_frame.h"
#include "app/shell/prompt_service.h"
#include "app/shell/program_executor_host.h"
#include "app/shell/single_instance.h"
#include "app/shell/splash_screen.h"
#include "app/process/process_host.h"
#include "app/process/production_modes.h"
#include "app/process/robot_arm.h"
#include "app/shell/production_dialogs.h"
#include "app/shell/reel_line_install.h"
#include "app/vision/locator.h"
#include "app/shell/dialog_registry.h"
#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/lines/cap_para_dlg.h"
#include "app/editing/dialogs/value_dialogs.h"
#include "app/shell/editing_dialogs.h"
#include "app/shell/fly_page_link.h"
#include "app/shell/job_context.h"
#include "app/shell/geometry_tools.h"
#include "app/shell/frame_process_host.h"
#include "app/shell/settings_dialogs.h"
#include "app/settings/cutter_scanner_machine.h"
#include "app/devices/laser.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "platform/machine/machine.h"
#include "engine/api/vextral64.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace {
// The vision set-up windows without a resource name of their own.
constexpr int kGridCalibrationDialog = 3326;
constexpr int kSelectLocateModuleDialog = 656;
}  // namespace

namespace {
constexpr int kStartNoticeMs = 1500;
constexpr int kOpenNoticeMs = 1200;
// The view's timer posts a message this often, so the idle check runs with it.
constexpr int kIdleCheckMs = 200;
// The machine input of the safety door.
constexpr int kDoorInputBit = 6;
// Heap room each worker thread takes at start: about its share of a 10 MB board's
// contours. Address space only, until used. An open warms up to that much of it, about
// a worker's share of what the workers allocate for a file of that size.
constexpr std::size_t kWorkerHeapReserve = std::size_t{24} << 20;
// What an open of even a small file warms: little enough to keep, and most of a small
// board's share.
constexpr std::size_t kLeastWorkerWarm = std::size_t{1} << 20;

// Keyboard and mouse input anywhere in the program end the idle period.
class CIdleInputWatch : public QObject {
 public:
  CIdleInputWatch(CIdleAutoLock& idle, QObject* parent) : QObject(parent), m_idle(idle) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        m_idle.OnMessage(true);
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  CIdleAutoLock& m_idle;
};
// The application-wide keys: F1 starts processing as the panel's Start button does;
// F2, F3 and F5 to F9, and with Ctrl the list keys, go to the mark locator while Start
// is enabled. The list keys do nothing while processing runs (Start disabled).
class CApplicationKeys : public QObject {
 public:
  CApplicationKeys(CMainFrame& frame, IMarkLocator& locator, QObject* parent)
      : QObject(parent), m_frame(frame), m_locator(locator) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
      case Qt::Key_F1:
        if (StartEnabled()) m_frame.PanelCommand(kStartButton);
        return true;
      case Qt::Key_F2: case Qt::Key_F3: case Qt::Key_F5: case Qt::Key_F6: case Qt::Key_F7: case Qt::Key_F8:
      case Qt::Key_F9:
        if (StartEnabled()) m_locator.HandleHotKey(VirtualKey(key->key()), true, ctrl);
        return true;
      case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
        if (!StartEnabled()) return true;
        if (ctrl) {
          m_locator.HandleHotKey(VirtualKey(key->key()), true, true);
          return true;
        }
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr int kStartButton = 1940;

  bool StartEnabled() const {
    const auto* start = m_frame.findChild<QAbstractButton*>(QString::number(kStartButton));
    return start && start->isEnabled();
  }
  // The locator's keys are the machine's key codes.
  static int VirtualKey(int qtKey) {
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
      case Qt::Key_PageUp: return 0x21;
      case Qt::Key_PageDown: return 0x22;
      case Qt::Key_End: return 0x23;
      case Qt::Key_Home: return 0x24;
      default: return 0;
    }
  }

  CMainFrame& m_frame;
  IMarkLocator& m_locator;
};

// The executor whose devices a crash makes safe: set while the program's application
// object lives. The handler runs on the crashing thread and may not wait for anything.
std::atomic<DVCutter*> g_crashCutter{nullptr};

// Runs first when the program crashes, before anything is written: the scanner card
// stops its list and switches the laser output off, and an open motion controller is
// closed. No lock is taken: the thread holding one may be the one that crashed.
void MakeMachineSafeAfterCrash() {
  DVCutter* cutter = g_crashCutter.load();
  if (!cutter) return;
  if (XIScanner* scanner = cutter->Scanner()) {
    scanner->Stop();
    scanner->LaserOff();
  }
  if (XIMCC* mcc = cutter->Mcc(); mcc && mcc->IsOpened()) mcc->CloseIfOpen();
}

TCrashHandlerHooks CrashHooks(const std::filesystem::path& programDir, int language) {
  TCrashHandlerHooks hooks;
  hooks.programDir = programDir.string();
  hooks.versionText = "Corvane " + QCoreApplication::applicationVersion().toStdString();
  hooks.language = language;
  hooks.makeMachineSafe = &MakeMachineSafeAfterCrash;
  // The operator is told on standard error: no window may be opened from a crashed thread.
  hooks.showMessage = nullptr;
  return hooks;
}
}  // namespace

// The mark locator asks its questions through the program's prompts, reaches the
// panel through the frame, and follows the user level for the vision window.
void CCorvaneProgram::InstallLocatorHooks(CFactoryServices* factory) {
  CMarkLocator& locator = m_app->Locator();
  CMarkLocator::TPanelHooks& hooks = locator.Panel();
  IPromptService* prompts = m_prompts;
  hooks.ask = [prompts](const std::string& text, CMarkLocator::EIcon icon, CMarkLocator::EButtons buttons,
                        int timeoutMs, const std::string& caption) {
    IPromptService::TPrompt prompt;
    prompt.text = text;
    prompt.caption = caption;
    prompt.icon = icon == CMarkLocator::kIconWarning ? IPromptService::IconWarning
                  : icon == CMarkLocator::kIconError ? IPromptService::IconError
                  : icon == CMarkLocator::kIconQuestion ? IPromptService::IconQuestion
                  : icon == CMarkLocator::kIconNone     ? IPromptService::IconNone
                                                        : IPromptService::IconInformation;
    prompt.timeoutMs = timeoutMs;
    switch (buttons) {
      case CMarkLocator::kButtonsYesNo: {
        prompt.buttons = IPromptService::ButtonsYesNo;
        return prompts->Ask(prompt) == IPromptService::kYes ? CMarkLocator::kAnswerYes : CMarkLocator::kAnswerNo;
      }
      case CMarkLocator::kButtonsRetryCancel: {
        prompt.buttons = IPromptService::ButtonsRetryCancel;
        return prompts->Ask(prompt) == IPromptService::kRetry ? CMarkLocator::kAnswerRetry : CMarkLocator::kAnswerCancel;
      }
      case CMarkLocator::kButtonsAbortRetryIgnore: {
        prompt.buttons = IPromptService::ButtonsAbortRetryIgnore;
        switch (prompts->Ask(prompt)) {
          case IPromptService::kRetry: return CMarkLocator::kAnswerRetry;
          case IPromptService::kIgnore: return CMarkLocator::kAnswerIgnore;
          default: return CMarkLocator::kAnswerAbort;
        }
      }
      default:
        prompts->Ask(prompt);
        return CMarkLocator::kAnswerOk;
    }
  };
  hooks.hasActiveView = [this] { return m_view != nullptr; };
  hooks.onWindowThread = [frame = QPointer<CMainFrame>(m_frame.get())](const std::function<void()>& step) {
    if (!frame || QThread::currentThread() == frame->thread()) {
      step();
      return;
    }
    QMetaObject::invokeMethod(frame.data(), step, Qt::BlockingQueuedConnection);
  };
  // A platform's working range moved with its fit: the view draws it again.
  hooks.showWorkRange = [view = QPointer<CCorvaneView>(m_view)](int) {
    if (!view) return;
    QMetaObject::invokeMethod(view.data(), [view] {
      if (view) view->ShowWorkRange();
    }, Qt::QueuedConnection);
  };
  // The panel shows the locator's caption, check boxes and transform radio.
  if (CProcessDialog* panel = m_frame->Panel()) {
    QPointer<CProcessDialog> guarded(panel);
    hooks.updatePanel = [guarded, &locator] {
      const int stop = locator.m_bStopCaption, local = locator.m_bLocalLocateBox, mode = locator.m_nTransformMode;
      const int localEnabled = locator.m_bLocalLocateEnabled;
      if (!guarded) return;
      QMetaObject::invokeMethod(guarded.data(), [guarded, stop, local, localEnabled, mode] {
        if (!guarded) return;
        guarded->SetButtonText(1003, locator_text::Text(stop ? locator_text::kStopLocate : locator_text::kAutoLocate));
        guarded->SetChecked(1527, local != 0);
        if (QWidget* box = guarded->Control(1527)) box->setEnabled(localEnabled != 0);
        guarded->SetChecked(mode ? 1328 : 1326, true);
      }, Qt::QueuedConnection);
    };
  }
  hooks.hasRight310 = [factory] { return factory && factory->Records().Rights.HasRight(310); };
  // The repeat worker presses the panel's run buttons and switches the lamps; it runs
  // on its own thread, so the panel's part is queued to the window thread.
  if (CProcessControl* control = m_frame->Control()) {
    QPointer<CMainFrame> frame(m_frame.get());
    const auto onPanel = [frame](std::function<void(CProcessControl&)> step) {
      if (!frame) return;
      QMetaObject::invokeMethod(frame.data(), [frame, step] {
        if (frame && frame->Control()) step(*frame->Control());
      }, Qt::QueuedConnection);
    };
    hooks.pressPause = [onPanel] { onPanel([](CProcessControl& c) { c.OnBtnPause(); }); };
    hooks.pressStop = [onPanel] { onPanel([](CProcessControl& c) { c.OnBtnStop(); }); };
    hooks.processingStopped = [control] { return control->m_bStoppedByUser != 0; };
  }
  if (CProcessDialog* panel = m_frame->Panel()) {
    QPointer<CProcessDialog> guarded(panel);
    hooks.enableJogAndLocate = [guarded](bool on) {
      QMetaObject::invokeMethod(guarded.data(), [guarded, on] {
        if (!guarded) return;
        guarded->EnableJogControls(on);
        if (QWidget* locate = guarded->Control(1003)) locate->setEnabled(on);
      }, Qt::QueuedConnection);
    };
  }
  hooks.setOutputBit = [cutter = &m_app->Cutter()](int bit, bool on) {
    if (cutter->Mcc() && cutter->Factory()) cutter->Mcc()->Send(cutter->Factory()->GetOutputCmd(bit, on ? 1 : 0).c_str());
  };
  // The camera's light levels of a repeated run go to the executor's light controller.
  hooks.setLightChannel = [cutter = &m_app->Cutter()](int channel, int level) {
    if (CLightControl* light = cutter->LightControl()) light->SetChannel(channel, level);
  };
  // The one deformation window (232): a child of the panel, made by whichever of its
  // users needs it first. The locator's fits arrive on its worker: queued to the window.
  if (CProcessDialog* panel = m_frame->Panel()) {
    QPointer<CProcessDialog> guarded(panel);
    const auto window = [guarded]() -> ShowOffsetDialog* {
      if (!guarded) return nullptr;
      if (auto* made = guarded->findChild<ShowOffsetDialog*>(QStringLiteral("232"), Qt::FindDirectChildrenOnly))
        return made;
      auto* made = new ShowOffsetDialog(guarded.data());
      made->setWindowFlag(Qt::Window);
      return made;
    };
    hooks.showDeformation = [guarded, window](const TDeformation& d) {
      if (!guarded) return;
      QMetaObject::invokeMethod(guarded.data(), [window, d] {
        ShowOffsetDialog* shown = window();
        if (!shown) return;
        shown->translationX = d.offsetX;
        shown->translationY = d.offsetY;
        shown->ratioX = d.scaleX;
        shown->ratioY = d.scaleY;
        shown->rotation = d.angle;
        shown->UpdateDisplay();
      }, Qt::QueuedConnection);
    };
    hooks.openDeformationView = [window] {
      if (ShowOffsetDialog* shown = window()) {
        shown->show();
        shown->raise();
      }
    };
  }
  if (CFrameEventHub* hub = m_frame->Hub()) {
    hub->Hooks().rebuildMarkList = [this, &locator] {
      locator.RebuildMarkList();
      m_view->RedrawClearedJob();
    };
    hub->Hooks().processAllCleared = [this] {
      if (auto* layers = dynamic_cast<CLayerParaDlg*>(m_view->Dialogs().Find("CLayerParaDlg"))) layers->ShowProcessAll();
    };
  }
  if (CFrameUserLevel* level = m_frame->UserLevel()) {
    DVCutter* cutter = &m_app->Cutter();
    level->visionOperationMode = [cutter](int userLevel) {
      if (XIIR* vision = cutter->Vision()) vision->SetIROperationMode(userLevel);
    };
  }
}
namespace {
// The MES settings window works on the controller that serves the platforms, on the
// current platform's position and origin.
// The line database dialog works on the primary controller, platform by platform.
TSqlConnectServices SqlConnectServices(DVCutter& cutter) {
  TSqlConnectServices services;
  services.absolutePosition = [&cutter](int platform, double& x, double& y) {
    XIMCC* mcc = cutter.Mcc();
    if (!mcc) return false;
    double px = 0, py = 0, third = 0, fourth = 0, ox = 0, oy = 0;
    if (platform == 1) {
      mcc->GetPosition1(&px, &py, &third, &fourth);
      mcc->GetOrigin1(&ox, &oy);
    } else {
      mcc->GetPosition2(&px, &py, &third, &fourth);
      mcc->GetOrigin2(&ox, &oy);
    }
    x = ox + px;
    y = oy + py;
    return true;
  };
  services.moveToAbsolute = [&cutter](int platform, double x, double y) {
    XIMCC* mcc = cutter.Mcc();
    if (!mcc) return;
    double ox = 0, oy = 0;
    if (platform == 1) {
      mcc->GetOrigin1(&ox, &oy);
      mcc->MoveXY1(x - ox, y - oy);
    } else {
      mcc->GetOrigin2(&ox, &oy);
      mcc->MoveXY2(x - ox, y - oy);
    }
  };
  return services;
}

TMesDialogServices MesDialogServices(DVCutter& cutter) {
  TMesDialogServices services;
  services.absolutePosition = [&cutter](double& x, double& y) {
    XIMCC* mcc = cutter.ServingMcc();
    if (!mcc) return false;
    double px = 0, py = 0, third = 0, fourth = 0, ox = 0, oy = 0;
    if (cutter.CurrentPlatform() == 1) {
      mcc->GetPosition1(&px, &py, &third, &fourth);
      mcc->GetOrigin1(&ox, &oy);
    } else {
      mcc->GetPosition2(&px, &py, &third, &fourth);
      mcc->GetOrigin2(&ox, &oy);
    }
    x = ox + px;
    y = oy + py;
    return true;
  };
  services.moveToAbsolute = [&cutter](double x, double y) {
    XIMCC* mcc = cutter.ServingMcc();
    if (!mcc) return;
    double ox = 0, oy = 0;
    if (cutter.CurrentPlatform() == 1) {
      mcc->GetOrigin1(&ox, &oy);
      mcc->MoveXY1(x - ox, y - oy);
    } else {
      mcc->GetOrigin2(&ox, &oy);
      mcc->MoveXY2(x - ox, y - oy);
    }
  };
  // No endpoint here: the dialog reads the deployment's MES host from PrefDev.ini.
  return services;
}
}  // namespace

CCorvaneProgram::CCorvaneProgram(TStartOptions options)
    : m_options(std::move(options)), m_prompts(m_options.prompts ? m_options.prompts : &QtPromptService()) {}

CCorvaneProgram::~CCorvaneProgram() {
  if (m_bCrashHandlerInstalled) UninstallCrashHandler();
  if (m_app && g_crashCutter == &m_app->Cutter()) g_crashCutter = nullptr;
  InstallDeviceNotices(nullptr);
  UninstallSettingsDialogs(CDialogRegistry::Instance());
  UninstallEditingDialogs(CDialogRegistry::Instance());
  UninstallCheckDialogs(CDialogRegistry::Instance());
  UninstallGeometryDialogs(CDialogRegistry::Instance());
  for (int id : {IDD_AUTOFOCUS, kGridCalibrationDialog, IDD_ADD_TO_LOCATE_MODULE, kSelectLocateModuleDialog})
    CDialogRegistry::Instance().Unregister(id);
  InstallCameraWindow(nullptr);
  CDialogRegistry::Instance().Unregister(IDD_OUTPUT_DIALOG);
  CDialogRegistry::Instance().Unregister(mes_ids::kDialog);
  CDialogRegistry::Instance().Unregister(mcc_log_ids::kDialog);
  SetPromptParent(nullptr);
  m_splash.reset();
  if (m_qtTexts) QCoreApplication::removeTranslator(m_qtTexts.get());
  if (m_idleWatch) qApp->removeEventFilter(m_idleWatch);
  if (m_appKeys) qApp->removeEventFilter(m_appKeys);
  // The executor's threads outlive the frame and the view: they go back to asking
  // nobody before the windows go.
  if (m_executorHost) m_app->Cutter().SetHost(nullptr);
  // The frame owns the view, whose engine window goes before its widget, and the
  // idle timer and watch. The panel stops asking the view first.
  // The monitor reports to the frame and the view: it ends while both still exist.
  StopStatusMonitor();
  m_statusMonitor.reset();
  m_statusLinks.reset();
  if (m_timerSource) {
    CTimer::SetSource(nullptr);
    SetMessagePump(nullptr);
  }
  // The production lines' threads and the robot arm read the panel, which goes with
  // the frame: the view's windows go first (a line window stops its line and waits for
  // its threads), then the arm is stopped and waited for.
  if (m_view) m_view->Dialogs().DeleteAll();
  StopRobotArm();
  if (m_frame) m_frame->SetViewHost(nullptr);
  CDialogRegistry::Instance().Unregister(615);
  if (m_doc) m_doc->m_titleChanged = nullptr;
  m_frame.reset();
  m_viewHost.reset();
  m_executorHost.reset();
  m_idleLock.reset();
  m_view = nullptr;
  m_doc.reset();
  m_app.reset();
  m_lock.reset();
  m_timerSource.reset();
}

void CCorvaneProgram::StopRobotArm() {
  auto* modes = static_cast<CProductionModes*>(m_productionModes.get());
  CMachanicalArm* arm = modes ? modes->Arm() : nullptr;
  if (!arm || !arm->Runner().IsRunning()) return;
  arm->Runner().stopFlag = 1;
  // Its boxes are shown by the window thread: events run while it ends.
  QElapsedTimer waited;
  waited.start();
  while (!arm->Runner().WaitFinished(10) && waited.elapsed() < CThreadRunner::kDefaultStopWaitMs)
    QCoreApplication::processEvents();
}

bool CCorvaneProgram::Start() {
  const std::filesystem::path programDir = m_options.programDir.empty() ? platform::ProgramDir() : m_options.programDir;
  // The boxes shown before the parameters load speak the operator's language too.
  const int language = platform::profile::GetInt(programDir / "PrefSys.ini", "SYSTEM", "Language", 1);
  res::SetInterfaceLanguage(language);
  {
    // A notice that goes by itself: nothing to answer.
    IPromptService::TPrompt notice;
    notice.text = res::SelectLangText(language, "软件正在启动...", "The software is starting...", "軟體正在啟動...");
    notice.caption = res::SelectLangText(language, "提示", "Prompt", "提示");
    notice.icon = IPromptService::IconWarning;
    notice.buttons = IPromptService::ButtonsNone;
    notice.timeoutMs = kStartNoticeMs;
    m_prompts->Ask(notice);
  }

  InstallCrashHandler(CrashHooks(programDir, 0));
  m_bCrashHandlerInstalled = true;

  // One program per user: a second start says so and leaves before anything is touched.
  m_lock = std::make_unique<CSingleInstanceLock>();
  const auto taken =
      m_lock->Acquire(m_options.lockFile.empty() ? CSingleInstanceLock::DefaultFile() : m_options.lockFile);
  if (taken != CSingleInstanceLock::Acquired) {
    const int id = taken == CSingleInstanceLock::AlreadyRunning ? IDS_ALREADY_RUNNING : IDS_START_UNKNOWN_ERROR;
    m_prompts->Message(res::LoadText(id, language), IPromptService::IconInformation);
    return false;
  }

  // Program timers tick on this thread, and a wait that lets messages through
  // (WaitWithMessages) handles this thread's events, as a window thread's wait does.
  m_timerSource = std::make_unique<CUiTimerSource>(qApp);
  CTimer::SetSource(m_timerSource.get());
  SetMessagePump([] {
    if (QThread::currentThread() == qApp->thread()) QCoreApplication::processEvents();
  });

  // An open shares its work out over a few threads many times: they wait parked, each
  // with room in its heap for its share of a large board's contours (the heap settings
  // first, so that the room is kept).
  CHeapWarmer::TuneHeap();
  StartParkedWorkers(kWorkerHeapReserve);
  m_app = std::make_unique<CCorvaneApp>(m_options.programDir);
  g_crashCutter = &m_app->Cutter();
  m_app->CreateFolders();
  const int loaded = m_app->LoadParameters();
  // No job is open yet, so the program's own layer parameters hold.
  m_app->LoadLayerParameters();
  CParaStore& params = m_app->Params();
  res::SetInterfaceLanguage(params.Settings.Info.Language);
  // The menus and buttons Qt makes itself (a field's Undo, Cut, Copy, Paste) follow the
  // interface language too; English needs no translation.
  if (const int language = params.Settings.Info.Language; language == 1 || language == 2) {
    m_qtTexts = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (m_qtTexts->load(language == 1 ? "qtbase_zh_CN" : "qtbase_zh_TW", folder)) {
      QCoreApplication::installTranslator(m_qtTexts.get());
    } else {
      m_qtTexts.reset();
    }
  }
  // The crash texts follow the language setting, known only now.
  InstallCrashHandler(CrashHooks(programDir, params.Settings.Info.Language));
  if (!loaded) m_prompts->Message(params.LoadWarningText(), IPromptService::IconWarning);

  if (m_options.showSplash) {
    m_splash = std::make_unique<CSplashScreen>(m_app->ProgramDir());
    m_splash->show();
    // Painted first with the start's own text, then with the parameters' text.
    m_splash->SetText(QString::fromUtf8(
        res::SelectLangText(params.Settings.Info.Language, "正在初始化。。。", "Initializing...", "正在初始化。。。")));
    QCoreApplication::processEvents();
    m_splash->SetText(QString::fromStdString(res::LoadText(IDS_LOADING_PARAMETERS)));
    QCoreApplication::processEvents();
  }

  // The simulated machine takes its mechanics (travel, home switches) and the file of
  // what it marks from the program folder.
  const std::filesystem::path machine = m_app->ProgramDir() / "SimMachine.ini";
  std::string machineError;
  if (std::filesystem::exists(machine) &&
      !platform::machine::Machine::Instance().LoadDescription(machine, &machineError))
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", machineError.c_str());

  m_app->RegisterProcessLayers();
  m_app->InstallCamServices();
  InstallDeviceNotices(m_prompts);
  // The job editing dialogs the view opens by template.
  RegisterSplitBlockDialog();
  RegisterDataOptimizeDialog();
  RegisterFreeSplitDialog();
  RegisterManualSplitDialog();
  RegisterDeleteLocateModuleDialog();
  RegisterManualBlockSortDialog();
  RegisterCustomSplitDialog();
  RegisterSelectBlockDialog();
  // The DXF optimisation run's progress and its data-check picture.
  RegisterDataOptimisationWindows();

  // The document template's work: frame, document, view, then the view's first update.
  m_doc = std::make_unique<CCorvaneDoc>(*m_app, *m_prompts);
  m_frame = std::make_unique<CMainFrame>();
  SetPromptParent(m_frame.get());
  auto* factory = new CFactoryServices(*m_frame, params, m_options.programDir);  // owned by the frame
  // Nobody is logged in yet: the operator's rights hold until a login raises them.
  factory->Records().Rights.SetLevel(USER_OPERATOR);
  TFrameServices frameServices;
  frameServices.params = &params;
  frameServices.runState = &m_app->GetRunState();
  frameServices.prompts = m_prompts;
  frameServices.rights = &factory->Records().Rights;
  frameServices.pauseGate = &m_app->PauseEvent();
  frameServices.drawLock = &m_app->DrawingLock();
  frameServices.programDir = m_app->ProgramDir();
  frameServices.cutter = &m_app->Cutter();
  // One mark locator for the program: the view, the panel and the executor share it.
  frameServices.locator = &m_app->Locator();
  m_productionModes = std::make_unique<CProductionModes>();
  frameServices.modes = m_productionModes.get();
  frameServices.stopStatusMonitor = [this] { StopStatusMonitor(); };
  frameServices.applyLayerParameters = [this] { m_app->Cutter().SetCutParameters(m_app->LayerParaTable().m_layers); };
  // Read from the panel's own settings file, so a site changes it without a new build.
  frameServices.settingsPassword = LoadSettingsPassword(m_app->ProgramDir());
  frameServices.dispatch = [this](int id) {
    if (m_view) m_view->Dispatch(id);
  };
  frameServices.versionText = [this] { return ProgramVersionText(&m_app->Cutter(), m_prompts); };
  // Closing ends the drawing worker and leaves nothing for the framework to ask about.
  frameServices.quitDataOptimisation = [this] { m_app->DataOptimizeTask().Stop(); };
  frameServices.clearDocumentModified = [this] {
    if (m_doc) m_doc->m_bModified = 0;
  };
  frameServices.captureScreen = [this] {
    if (m_view) m_view->CaptureScreen();
  };
  frameServices.engineCommand = [this](int command) {
    if (GxEngineHandle window = m_app->LayerTable().Window()) gxWndExeCommand(window, command, 0);
  };
  // The operator's opens ask about a changed job first; the lines open theirs unasked.
  frameServices.openDocument = [this](const std::string& path) {
    if (m_doc && !m_doc->SaveModified()) return false;
    return OpenDocumentFile(path) == 1;
  };
  frameServices.saveModifiedJob = [this] { return !m_doc || m_doc->SaveModified() == 1; };
  frameServices.saveDocument = [this] { m_doc->OnSaveJob(); };
  frameServices.saveDocumentAs = [this] { m_doc->OnSaveJobAs(); };
  frameServices.documentPath = [this] { return m_doc->m_strPathName; };
  if (!m_frame->Create(frameServices)) {
    // The program ends: the operator is told so, in the interface language.
    m_prompts->Message(res::LoadText(IDS_START_UNKNOWN_ERROR), IPromptService::IconInformation);
    return false;
  }
  // Dialog 212: the view shows it while the camera window opens the first time.
  CDialogRegistry::Instance().Register(IDD_LOADING, [](QWidget* parent) { return new CLoadingDialog(parent); });
  // Dialog 236: the prompt that fades in and out after a screen capture.
  CDialogRegistry::Instance().Register(IDD_BITMAP_GRAB_PROMPT,
                                       [](QWidget* parent) { return new CBitmapGrapPrompt(parent); });
  m_view = new CCorvaneView(*m_app, *m_doc, m_frame.get(), m_prompts);
  m_view->SetRightsCheck([factory](int right) { return factory->Records().Rights.HasRight(right); });
  // The executor's dialogs opened by the view's commands (fly-cutting parameters, 1952).
  CDialogRegistry::Instance().Register(615, [this, factory](QWidget* parent) {
    // The two-dimensional page's exchange: the drawing through the document, the layer
    // parameters read again into the executor.
    TUnlockServices exchange;
    exchange.saveDrawing = [this](const std::string& path) { return m_doc->OnSaveDocument(path) != 0; };
    exchange.openDrawing = [this](const std::string& path) { return OpenDocumentFile(path) != 0; };
    exchange.reloadLayerParameters = [this] {
      m_app->LayerParaTable().Load();
      m_app->Cutter().SetCutParameters(m_app->LayerParaTable().m_layers);
    };
    exchange.applyLayerParameters = [this] { m_app->Cutter().SetCutParameters(m_app->LayerParaTable().m_layers); };
    // The trace and the ready data work on the drawing's selection; the import resets
    // the view and shows the read layer parameters in the layer window's 13 panes.
    exchange.traceDrills = [this](const std::function<bool()>& stopped) {
      CJobLock lock(m_view->JobContext());
      return FlyTraceDrills(m_app->LayerTable().ModelSpace(), stopped);
    };
    exchange.readyDrills = [this] { return FlyReadyDrills(m_view->JobContext()); };
    exchange.resetView = [this] { m_view->RedrawClearedJob(); };
    // The unlock buttons of both pages ask through the program's password prompt.
    exchange.askPassword = [] { return AskSettingsPassword(QApplication::activeWindow()); };
    exchange.refreshLayerPanes = [this] {
      if (auto* layers = dynamic_cast<CLayerParaDlg*>(m_view->Dialogs().Find("CLayerParaDlg")))
        layers->RefreshPagesFromTable();
    };
    return CreateFlyCutParameterDlg(parent, m_app->Params(), m_app->Cutter().Mcc(),
                                    [factory](int right) { return factory->Records().Rights.HasRight(right); },
                                    &m_app->Cutter(), exchange);
  });
  // The view's hidden output dialog (the logger's sink stays the frame's output pane).
  CDialogRegistry::Instance().Register(IDD_OUTPUT_DIALOG, [store = &params](QWidget* parent) -> QWidget* {
    return new COutputDialog(&store->Settings, parent);
  });
  // The MES settings window (630), opened by the automated line's run dialog.
  CDialogRegistry::Instance().Register(mes_ids::kDialog, [this](QWidget* parent) -> QWidget* {
    return new CMesParameterDlg(m_app->Params().DevicePara, MesDialogServices(m_app->Cutter()), DefaultPrompt(),
                                parent);
  });
  // The line database's connection window (3334), opened by the line dialog's database button.
  CDialogRegistry::Instance().Register(sql_connect_ids::kDialog, [this](QWidget* parent) -> QWidget* {
    return new CSqlConnectDlg(m_app->Params().DpaPara, SqlConnectServices(m_app->Cutter()), DefaultPrompt(), parent);
  });
  // The debug-log window (525) on the primary controller.
  CDialogRegistry::Instance().Register(mcc_log_ids::kDialog, [this](QWidget* parent) -> QWidget* {
    DVCutter& cutter = m_app->Cutter();
    TMccLogLink link;
    link.query = [&cutter](const std::string& command) {
      XIMCC* mcc = cutter.Mcc();
      if (!mcc) return std::string();
      char reply[255] = {};
      mcc->Query(reply, sizeof reply, command.c_str());
      reply[sizeof reply - 1] = 0;
      return std::string(reply);
    };
    link.send = [&cutter](const std::string& command) {
      if (XIMCC* mcc = cutter.Mcc()) mcc->Send(command.c_str());
    };
    link.isOpen = [&cutter] {
      XIMCC* mcc = cutter.Mcc();
      return mcc && mcc->IsOpened();
    };
    // The controller's files come through its own library, only while it is loaded.
    link.fileUpload = [](int fileId, const std::string& path) {
      if (!IsVarnelLoaded() || !Varnel().mcc_file_upload) return -1;
      return Varnel().mcc_file_upload(1, path.c_str(), fileId, 0, 0);
    };
    // The check box switches the programme log that machine execution reads at each job;
    // it is not saved from here.
    CControlPara& control = m_app->Params().ControlPara;
    link.cncWriteFile = [&control] { return control.Info.CNCWriteFile.Get(); };
    link.setCncWriteFile = [&control](int on) { control.Info.CNCWriteFile = on; };
    TSettingsArchiveLink archive;
    archive.programDir = m_app->ProgramDir();
    // After an import the program ends through its normal close, once the click is over:
    // the machine and its files are closed in order. What the program holds of the
    // imported settings is read again first, so the saves of that close write the
    // imported values instead of the ones they replaced.
    archive.closeProgram = [this] {
      CParaStore& params = m_app->Params();
      params.Settings.Load();
      params.DevicePara.Load();
      params.GlobalPara.Load();
      params.FlyCutPara.Load();
      // The frame stores its language choice at close; it is the imported one now.
      if (CFrameUserLevel* level = m_frame->UserLevel()) level->TakeStoredLanguage();
      // The operator agreed to the restart already; the exit question is not asked again.
      QTimer::singleShot(0, m_frame.get(), [this] {
        m_frame->m_bExitWithoutAsking = 1;
        m_frame->close();
      });
    };
    return new CMccLogDlg(link, DefaultPrompt(), m_app->Params().Settings.Info.Language.Get(), parent, archive);
  });
  // The production-run windows (array run) and their ways in from the panel and hub.
  {
    TProductionDialogContext production;
    production.app = m_app.get();
    production.doc = m_doc.get();
    production.view = m_view;
    production.frame = m_frame.get();
    production.modes = static_cast<CProductionModes*>(m_productionModes.get());
    production.prompts = m_prompts;
    production.settingsPassword = frameServices.settingsPassword;
    production.openDocument = [this](const std::string& path) { OpenDocumentFile(path); };
    production.curtainBypass = [this](bool on) {
      if (m_executorHost) m_executorHost->m_bCurtainBypass = on ? 1 : 0;
    };
    InstallProductionDialogs(CDialogRegistry::Instance(), production);
    // The reel line: its manager behind the panel and its windows 418, 425 and 650.
    InstallReelLine(CDialogRegistry::Instance(), production, &factory->Records().CapLog,
                    [factory](int right) { return factory->Records().Rights.HasRight(right); });
  }
  m_view->SetOpenDocument([this](const std::string& path) { OpenDocumentFile(path); });
  m_view->SetPanelCommand([this](int button) { return m_frame->PanelCommand(button); });
  m_frame->setCentralWidget(m_view);
  InstallSettingsDialogs(CDialogRegistry::Instance(), params, m_app->Cutter(), *m_prompts, m_app->ProgramDir(),
                         &m_view->DevicePages(), [this] { m_view->ShowWorkRange(); },
                         [this](int axis) { return m_frame->Control() && m_frame->Control()->TakeMotorAlarm(axis); },
                         // The sharpness search's plate thickness goes into the panel's field.
                         [this](double mm) {
                           if (CProcessControl* control = m_frame->Control()) control->OnThicknessEdited(mm);
                           if (CProcessDialog* panel = m_frame->Panel()) panel->ShowBoardThickness(mm);
                         });
  {
    editing::TEditingServices editingServices =
        ProgramEditingServices(*m_app, *m_doc, *m_view, *m_prompts, [factory](int right) {
          return factory->Records().Rights.HasRight(right);
        });
    // The layer window's first tab; a save shows the two shared switches on the panel.
    editingServices.makeGlobalPage = GlobalPageFactory(
        ProgramSettingsServices(params, m_app->Cutter(), *m_prompts, m_app->ProgramDir()), editingServices,
        [this] {
          CProcessDialog* panel = m_frame ? m_frame->Panel() : nullptr;
          if (!panel) return;
          const TGlobalParaInfo& g = m_app->Params().GlobalPara.Info;
          panel->SetChecked(1869, g.NoAllProcess.Get() != 0);
          panel->SetChecked(1526, g.NoAutoLocAsRepeatCut.Get() != 0);
        });
    InstallEditingDialogs(CDialogRegistry::Instance(), editingServices);
    InstallCheckDialogs(CDialogRegistry::Instance(),
                        ProgramSettingsServices(params, m_app->Cutter(), *m_prompts, m_app->ProgramDir()),
                        [factory](int right) { return factory->Records().Rights.HasRight(right); },
                        m_app->ProgramDir());
    InstallCutTest(CDialogRegistry::Instance(),
                   ProgramSettingsServices(params, m_app->Cutter(), *m_prompts, m_app->ProgramDir()), *m_frame,
                   static_cast<CProductionModes*>(m_productionModes.get()));
  }
  // The layer window's set controls are off while a job runs.
  if (CProcessDialog* panel = m_frame->Panel()) {
    panel->enableLayerSetControls = [view = QPointer<CCorvaneView>(m_view)](bool enable) {
      if (!view) return;
      if (auto* layers = dynamic_cast<CLayerParaDlg*>(view->Dialogs().Find("CLayerParaDlg")))
        layers->EnableSetControls(enable);
    };
    panel->enableReelControls = [view = QPointer<CCorvaneView>(m_view)](bool enable) {
      if (!view) return;
      if (auto* reel = dynamic_cast<CCapParaDlg*>(view->Dialogs().Find("CCapParaDlg"))) reel->LockForRun(enable);
    };
  }
  // A power compensation that found its power keeps it in every process layer: the
  // layer window shows it and saves the table (on the window thread).
  if (CProcessControl* control = m_frame->Control()) {
    InstallPowerCheckReaders(control->PowerCheck(), m_app->Cutter());
    control->PowerCheck().onCompensated = [view = QPointer<CCorvaneView>(m_view), app = m_app.get()](int percent,
                                                                                                     int which) {
      if (!view) return;
      QMetaObject::invokeMethod(view.data(), [view, app, percent, which] {
        if (!view) return;
        if (auto* layers = dynamic_cast<CLayerParaDlg*>(view->Dialogs().Find("CLayerParaDlg")))
          layers->SetAllLayerPower(percent, which);
        else
          editing::CLayerParaSets::SetAllLayerPower(app->LayerParaTable(), percent, which);
      }, Qt::QueuedConnection);
    };
  }
  m_doc->m_afterJobRead = [this] { m_view->OnJobFileRead(); };
  m_doc->m_afterCompanionRead = [this] { LoadReelCompanionSettings(m_view->JobContext()); };
  m_doc->m_beforeJobSave = [this] {
    auto* layers = dynamic_cast<CLayerParaDlg*>(m_view->Dialogs().Find("CLayerParaDlg"));
    if (layers) layers->CommitPages();
    return layers != nullptr;
  };
  m_doc->m_afterJobSwitchesReset = [this] {
    const bool off = m_app->Params().GlobalPara.Info.NoAutoLocAsRepeatCut.Get() != 0;
    if (CProcessDialog* panel = m_frame ? m_frame->Panel() : nullptr) panel->SetChecked(1526, off);
    if (auto* layers = dynamic_cast<CLayerParaDlg*>(m_view->Dialogs().Find("CLayerParaDlg"))) layers->ShowNoAutoLocate();
  };
  m_doc->m_reelSectionTable = [this] { return m_view->JobContext().state.reelSections; };
  // The vision set-up windows the view's commands open.
  {
    TVisionDialogContext vision;
    vision.services = ProgramSettingsServices(params, m_app->Cutter(), *m_prompts, m_app->ProgramDir());
    vision.programDir = m_app->ProgramDir();
    vision.locator = &m_app->Locator();
    vision.job = &m_doc->m_jobData;
    vision.window = [app = m_app.get()] { return app->LayerTable().Window(); };
    // The AOI labels go through the code marks' text builder and land on the Mark layer.
    vision.textMarkInputs = [](const std::string& text, double x, double y) {
      if (TCodeMarkLinks* links = ProgramCodeMarkLinks()) {
        links->codeText = text;
        links->textX = x;
        links->textY = y;
        // Only what this label's request makes is collected.
        links->textMarks.clear();
      }
    };
    vision.madeTextMarks = [] {
      TCodeMarkLinks* links = ProgramCodeMarkLinks();
      return links ? links->textMarks : std::vector<Handle(DVDrill)>{};
    };
    vision.toMarkLayer = [](const std::vector<Handle(DVDrill)>& drills) {
      if (TCodeMarkLinks* links = ProgramCodeMarkLinks()) PlaceOnMarkLayer(*links, drills);
    };
    vision.beginModuleStep = [this] { return BeginLocateModuleStep(m_view->JobContext()); };
    const std::pair<int, QWidget* (*)(const TVisionDialogContext&, QWidget*)> windows[] = {
        {IDD_AUTOFOCUS, &CreateAutoFocusDialog},
        {kGridCalibrationDialog, &CreateGridCalibrationDialog},
        {IDD_ADD_TO_LOCATE_MODULE, &CreateAddToLocateModuleDialog},
        {kSelectLocateModuleDialog, &CreateSelectLocatorModuleDialog}};
    for (const auto& [id, create] : windows)
      CDialogRegistry::Instance().Register(id, [vision, create = create](QWidget* parent) { return create(vision, parent); });
    // The camera's pictures appear in a window of the frame.
    InstallCameraWindow(m_frame.get());
    // The AOI window: the panel's button 1377 on a machine with an AOI station, made
    // once as the panel's child and shown again later.
    if (CFrameProcessHost* host = m_frame->ProcessHost()) {
      host->openAoiDialog = [this, vision, dialog = QPointer<QWidget>()]() mutable {
        const auto& dev = m_app->Params().DevicePara.Info;
        if (dev.HighAndLowPowerMirror || !dev.HaveAoiCheck) return false;
        if (!dialog) dialog = CreateAoiDialog(vision, m_frame->Panel());
        dialog->setWindowFlag(Qt::Window);
        dialog->show();
        dialog->raise();
        return true;
      };
    }
  }
  m_viewHost = std::make_unique<CViewProcessHost>(*m_view);
  m_viewHost->SetOpenJob([this](const std::string& path) { OpenDocumentFile(path); });
  // A cut begins its row of the production log; the executor completes and stores it.
  m_viewHost->SetProductionRecordStart([factory](const std::string& name, const std::string& count,
                                                 const std::string& size, const std::string& area) {
    CCapLogWriter& log = factory->Records().CapLog;
    log.Begin(name, count, size);
    log.Update([&area](TCapLogFields& fields) { fields.area = area; });
  });
  // A job that ended normally shows its name and cutting time when the settings ask
  // for it; the operator may correct the time shown before a print or a photograph.
  m_viewHost->SetFinishTip([this](const std::string& name, const std::string& elapsed) {
    CParaStore& store = m_app->Params();
    CCuttingDoneTipsDialog notice(name, elapsed, store.Settings.Info.Language,
                                  store.GlobalPara.Info.FacilitatePrintingOnCutFinished != 0, m_frame.get());
    notice.exec();
  });
  m_frame->SetViewHost(m_viewHost.get());
  InstallLocatorHooks(factory);
  // The data-optimisation worker's done message ends in the view's follow-up.
  m_frame->Hub()->Hooks().optimizeDone = [this] { m_view->RefreshAfterOptimisation(); };
  // The job geometry windows, the code window and the code marks of WM_MAKE_CODE_MARKS.
  {
    TCodeMarkHooks code;
    code.logRow = [factory](const std::string& time, const std::string& code) {
      CQRLogWriter& log = factory->Records().QRLog;
      log.SetTime(time);
      log.SetCode(code);
      return log.Insert();
    };
    // The viewer is made on the first Log and then only shown again, so its range and
    // list stay as the operator left them; it goes with the code window, its parent.
    code.showLog = [this, factory, viewer = std::make_shared<QPointer<CQRLogDialog>>()](QWidget* parent) {
      if (!*viewer)
        *viewer = new CQRLogDialog(m_app->Params().Settings.Info.Language.Get(), factory->Records().QRLog, parent);
      (*viewer)->show();
      (*viewer)->raise();
      (*viewer)->activateWindow();
    };
    code.panelCommand = [this](int button) { return m_frame->PanelCommand(button); };
    code.control = [this] { return m_frame->Control(); };
    InstallGeometryDialogs(CDialogRegistry::Instance(), *m_app, *m_doc, *m_view, *m_prompts, std::move(code));
    m_frame->Hub()->Hooks().makeCodeMarks = [](int kind) {
      if (TCodeMarkLinks* links = ProgramCodeMarkLinks()) MakeCodeMarksByKind(*links, kind);
    };
  }
  // A converted drawing's display ends in that message, sent to the frame.
  m_view->SetOptimizeDone([] { SendToWindow(MessageWindow::MainFrame, WM_OPTIMIZE_DONE); });
  // A drawing tool left by the pointer (to the ribbon, another window) ends on the
  // view's timer: its command goes and draw mode with it.
  m_view->SetDrawingCommandFlag([] { return CCadBridge::Instance().InDrawMode(); },
                                [] { CCadBridge::Instance().EndDrawMode(); });
  // The executor's questions, alarms and reports reach the windows from now on.
  m_executorHost = std::make_unique<CProgramExecutorHost>(*m_frame, *m_view, m_app->LayerTable(), *m_prompts,
                                                          m_app->Locator(), m_app->DrawingLock(),
                                                          &factory->Records().CapLog);
  m_app->Cutter().SetHost(m_executorHost.get());
  m_executorHost->m_liftArmCylinder = [modes = static_cast<CProductionModes*>(m_productionModes.get())] {
    CMachanicalArm* arm = modes ? modes->Arm() : nullptr;
    return arm ? arm->LiftCylinder() : 0;
  };
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    m_frame->setGeometry(0, 0, std::max(640, area.width() - 80), std::max(480, area.height() - 50));
  }
  std::string title = params.ControlPara.Info.Title.Get();
  if (title.empty()) title = m_frame->windowTitle().toStdString();
  // The caption names the open document before the program, as the operator reads
  // which board is loaded: "board.gbr - Corvane".
  m_doc->m_titleChanged = [frame = m_frame.get(), title](const std::string& document) {
    frame->setWindowTitle(QString::fromStdString(document.empty() ? title : document + " - " + title));
  };
  m_frame->setWindowTitle(QString::fromStdString(title));
  m_frame->setAcceptDrops(true);
  m_frame->m_openDroppedFile = [this](const std::string& path) {
    if (m_doc->SaveModified()) OpenDocumentFile(path);
  };
  m_frame->show();
  m_doc->OnNewDocument();
  m_view->OnInitialUpdate();
  // Drawing files load on their own worker from now on.
  m_app->DataOptimizeTask().SetLanguage(params.Settings.Info.Language);
  m_app->DataOptimizeTask().Start();
  m_statusLinks = std::make_unique<CStatusMonitorLinks>(*m_view, m_frame->Control(), m_app->GetRunState(),
                                                        m_app->Cutter().Locator());
  m_statusMonitor = std::make_unique<DVVisitor>(m_app->Cutter(), params, *m_statusLinks, m_frame->Control()->Timing());
  StartStatusMonitor();
  m_splash.reset();

  if (!params.DevicePara.Info.HaveAxisZ) params.GlobalPara.Info.NoUseAxisZ = 1;
  // The level the settings were left at reaches the panel and the vision window; the
  // operator's level replaces it once the devices are up.
  if (CFrameUserLevel* levels = m_frame->UserLevel()) levels->ApplyUserLevel(levels->OperationMode());
  // A laser with crystal spots is checked now: an exhausted spot is offered a change,
  // one close to its end warned about (the two-laser machines have no such laser).
  const int hardware = params.DeviceFactoryPara.HardwareNumber.Get();
  if (hardware != 26 && hardware != 36) {
    XILaser* laser = m_app->Cutter().Laser();
    if (laser && std::strcmp(laser->GetName(), "LASER_SP_PULSEO355") == 0)
      SendToWindow(MessageWindow::MainFrame, WM_LASER_STATUS);
  }
  StartIdleLock();
  auto* keys = new CApplicationKeys(*m_frame, m_app->Locator(), m_frame.get());
  qApp->installEventFilter(keys);
  m_appKeys = keys;
  LogStartupFacts();
  TellPanelCutInPart();
  // Machines calibrated by the program's own compensation give the scanner card its
  // correction grid at every start.
  settings::UploadCorrectionAtStart(params, m_app->Cutter(), m_app->ProgramDir().string(),
                                    [this](const std::string& text) {
                                      m_prompts->Message(text, IPromptService::IconWarning);
                                    });
  // Every start opens at the operator's level, whatever an earlier login left in the
  // settings; only a login raises it.
  params.Settings.Info.OperationMode = kLevelOperator;
  if (CFrameUserLevel* levels = m_frame->UserLevel()) levels->ApplyUserLevel(kLevelOperator);
  // With "log in before the software opens" set, the operator logs in now.
  if (params.GlobalPara.Info.LoginFront) {
    if (CFrameUserLevel* levels = m_frame->UserLevel()) levels->LoginAtStart();
  }
  // The operator is asked to home an unhomed machine once the window runs.
  const bool homed = m_frame->Hub()->AreAxesHomed();
  if (!homed) {
    PostToWindow(MessageWindow::MainFrame, WM_AXES_NOT_HOMED);
  } else if (!params.GlobalPara.Info.LoginFront) {
    m_prompts->Message(res::LoadText(IDS_SOFTWARE_OPEN_DONE), IPromptService::IconWarning, kOpenNoticeMs,
                       res::LoadText(IDS_PROMPT_CAPTION));
  }
  ReadControllerVersion();
  if (m_options.showMaximized) m_frame->showMaximized();
  // The button poll sees only changes of the door: one already open is reported now.
  const TGlobalParaInfo& global = params.GlobalPara.Info;
  const int axisMode = params.DevicePara.Info.AxisCtrlMode;
  if (global.SafetyDoorCheck && (axisMode == 0 || axisMode == 1)) {
    const bool bit = m_app->Cutter().ReadIOBit(kDoorInputBit, true);
    if (global.SafetyDoorReverse ? !bit : bit)
      PostToWindow(MessageWindow::MainFrame, WM_DOOR_OPEN_PAUSE, 0, CFrameEventHub::kDoorOpenAtStart);
  }
  return true;
}

void CCorvaneProgram::StartIdleLock() {
  CParaStore& params = m_app->Params();
  m_idleLock = std::make_unique<CIdleAutoLock>(
      [&params] { return params.GlobalPara.Info.TimeOutChangeOperater.Get(); },
      [this] {
        // Back to the operator level; only a login raises it again.
        if (CFrameUserLevel* levels = m_frame->UserLevel()) {
          levels->IdleAutoLock();
        } else {
          m_app->Params().Settings.Info.OperationMode = 3;
        }
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "Idle time-out: operator level");
      });
  auto* watch = new CIdleInputWatch(*m_idleLock, m_frame.get());
  qApp->installEventFilter(watch);
  m_idleWatch = watch;
  auto* tick = new QTimer(m_frame.get());
  QObject::connect(tick, &QTimer::timeout, [this] { m_idleLock->OnMessage(false); });
  tick->start(kIdleCheckMs);
}

// The controller's version answer: its firmware date chooses firmware-dependent
// behaviour (the mark locator's check for falsely triggered limit switches), its serial
// text and feature bit are shown by the fly-cutting window.
void CCorvaneProgram::ReadControllerVersion() {
  m_app->m_nControllerFirmware = 0;
  m_app->m_nControllerFeature = 0;
  m_app->m_strControllerSerial = "1";
  XIMCC* mcc = m_app->Cutter().Mcc();
  if (mcc && mcc->IsOpened()) {
    char reply[128] = {};
    if (mcc->Query(reply, sizeof reply, "VER")) {
      reply[sizeof reply - 1] = 0;
      ParseControllerVersion(reply, m_app->m_nControllerFirmware, m_app->m_nControllerFeature,
                             m_app->m_strControllerSerial);
    }
  }
  m_app->Locator().m_nMccFirmwareDate = m_app->m_nControllerFirmware;
}

// A trace of a job left by the last run: the program ended while a panel was under the
// laser, and the operator learns which one was cut only in part. Told once.
void CCorvaneProgram::TellPanelCutInPart() {
  const std::filesystem::path dir = m_app->Params().Dir();
  const std::optional<TCutTrace> trace = cut_trace::Find(dir);
  if (!trace) return;
  const int language = m_app->Params().Settings.Info.Language;
  const std::string job = trace->job.empty() ? "?" : trace->job;
  const std::string text = platform::FormatC(
      res::SelectLangText(language,
                          "上次运行在切割途中结束：%s 于 %s 开始切割，没有切完。这块板只切了一部分，请检查。",
                          "The last run ended during a cut: %s, started at %s, was not finished. That panel was "
                          "cut only in part; please check it.",
                          "上次執行在切割途中結束：%s 於 %s 開始切割，沒有切完。這塊板只切了一部分，請檢查。"),
      job.c_str(), trace->startedAt.c_str());
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
  m_prompts->Message(text, IPromptService::IconWarning);
  if (!cut_trace::End(dir))
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The cut trace %s could not be removed",
                                      cut_trace::File(dir).string().c_str());
}

void CCorvaneProgram::LogStartupFacts() {
  CLogger* logger = CLogger::GetInstance();
  const std::string dir = m_app->ProgramDir().string();
  logger->WriteLine(CLogger::INFO, "App path:%s", dir.c_str());
  for (unsigned char c : dir) {
    if (c >= 0x80) {
      logger->WriteLine(CLogger::WARNING, "%s", res::LoadText(IDS_CHINESE_PROGRAM_DIR).c_str());
      break;
    }
  }
  logger->WriteLine(CLogger::INFO, "Ver:%s", ProgramVersionText(&m_app->Cutter(), m_prompts).c_str());
}

int CCorvaneProgram::OpenDocumentFile(const std::string& path) {
  if (!m_doc) return 0;
  StopStatusMonitor();
  // An open of a large board makes hundreds of megabytes of contours and entities: their
  // fresh pages are cleared on another core while the open runs, and the workers clear
  // those of their own shares while the file is read, before they are lent work.
  CHeapWarmer warmer;
  std::error_code sizeError;
  const std::uintmax_t fileBytes = std::filesystem::file_size(platform::MapPath(path), sizeError);
  if (!sizeError) WarmWorkerHeaps(std::clamp<std::uintmax_t>(fileBytes * 3 / 2, kLeastWorkerWarm, kWorkerHeapReserve));
  const int opened = m_doc->OnOpenDocument(path);
  if (opened == 1 && m_frame && m_frame->AppMenu()) m_frame->AppMenu()->NoteOpened(path);
  // A drawing handed to the loading worker is shown when it was converted.
  if (m_view && m_doc->m_strPendingDrawing.empty()) m_view->OnInitialUpdate();
  StartStatusMonitor();
  return opened;
}

void CCorvaneProgram::StartStatusMonitor() {
  // Without initialised devices there is no machine to watch: no status texts of zeros.
  if (!m_statusMonitor || !m_app->Cutter().IsInitialised()) return;
  if (!m_statusMonitor->Start())
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The cutting status monitor did not start");
}

void CCorvaneProgram::StopStatusMonitor() {
  if (m_statusMonitor) m_statusMonitor->Stop();
}

namespace {

// Times an opened document to the first paint of the view after it, prints the times
// on standard error and ends the program (--quit-after-paint).
class CFirstPaintTimer : public QObject {
 public:
  using Clock = std::chrono::steady_clock;
  CFirstPaintTimer(CCorvaneProgram& program, Clock::time_point processStart, Clock::time_point openStart,
                   Clock::time_point openEnd)
      : m_program(program), m_processStart(processStart), m_openStart(openStart), m_openEnd(openEnd) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_bDone && event->type() == QEvent::Paint && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      QWidget* view = &m_program.View();
      if (widget == view || view->isAncestorOf(widget)) {
        m_bDone = true;
        // Let this paint happen first, then report and leave.
        QTimer::singleShot(0, qApp, [this] { Report(Clock::now()); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Report(Clock::time_point painted) {
    auto ms = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    // The process's peak resident memory so far: what the open needed of fresh memory
    // shows against a peer's whole run.
    rusage usage{};
    const long peakKb = getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
    std::fprintf(stderr, "corvane-timing start_ms=%.1f open_ms=%.1f first_paint_ms=%.1f peak_rss_mb=%.1f\n",
                 ms(m_processStart, m_openStart), ms(m_openStart, m_openEnd), ms(m_openStart, painted),
                 static_cast<double>(peakKb) / 1024.0);
    std::fflush(stderr);
    m_program.Frame().m_bExitWithoutAsking = 1;
    QApplication::quit();
  }

  CCorvaneProgram& m_program;
  Clock::time_point m_processStart, m_openStart, m_openEnd;
  bool m_bDone = false;
};

// An operator opens a board on an idle machine: while the axes home, job commands are
// refused. A timed open waits for that as well; opened during the start-up homing, the
// split would leave out what it does on an idle machine (the selection and the move of
// the origin to the job's corner), and the time would be of an open nobody makes.
void WaitUntilMachineIdle(CCorvaneProgram& program) {
  constexpr auto kLongest = std::chrono::minutes(5);
  const auto until = std::chrono::steady_clock::now() + kLongest;
  // The start-up questions (home the axes?) are posted: answered first, so a homing
  // they start is waited for too.
  QCoreApplication::processEvents();
  QTimer poll;
  poll.start(20);
  while (program.App().IsProcessing() && std::chrono::steady_clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

int RunCorvane(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  // --quit-after MS: start, show the window and leave again after MS milliseconds,
  // without the quit question (the start-up check).
  // --answer-defaults (or CORVANE_ANSWER_DEFAULTS=1): every box is answered at once as
  // the operator's confirmation would (CDefaultAnswers), for runs nobody watches.
  // --quit-after-paint: open the file once the machine is idle (after a start-up homing),
  // and leave after the view's first paint after the open, printing the times on
  // standard error (the open timing of scripts/bench-open).
  // Any other argument is a file to open; it only ever reaches the document's open,
  // never a shell or another program.
  int quitAfter = -1;
  bool answerDefaults = EnvironmentFlag("CORVANE_ANSWER_DEFAULTS");
  bool quitAfterPaint = false;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
      quitAfter = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--answer-defaults") == 0) {
      answerDefaults = true;
    } else if (std::strcmp(argv[i], "--quit-after-paint") == 0) {
      quitAfterPaint = true;
    } else if (file.empty()) {
      file = argv[i];
    }
  }

  // The production database is opened first: a missing file is told.
  InstallDatabaseMissingBox();
  CDefaultAnswers defaults;
  TStartOptions options;
  if (answerDefaults) options.prompts = &defaults;
  CCorvaneProgram program(options);
  if (!program.Start()) return 0;
  std::unique_ptr<CFirstPaintTimer> paintTimer;
  if (!file.empty() && quitAfterPaint) WaitUntilMachineIdle(program);
  if (!file.empty()) {
    const auto openStart = std::chrono::steady_clock::now();
    program.OpenDocumentFile(file);
    if (quitAfterPaint) {
      paintTimer = std::make_unique<CFirstPaintTimer>(program, processStart, openStart, std::chrono::steady_clock::now());
      qApp->installEventFilter(paintTimer.get());
      program.View().update();
    }
  }
  if (quitAfter >= 0) {
    QTimer::singleShot(quitAfter, qApp, [&program] {
      program.Frame().m_bExitWithoutAsking = 1;
      QApplication::quit();
    });
  }
  const int result = QApplication::exec();
  if (paintTimer) qApp->removeEventFilter(paintTimer.get());
  return result;
}
