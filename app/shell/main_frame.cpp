/*
 * Builds the main window in one Create call and joins its parts through callbacks: ribbon, drawing
 * toolbar, status bar, process panel, event hub, arrow-key jog and user level. Commands from
 * ribbon, toolbar and quick access bar meet in OnCommand, which runs the frame's own ids and hands
 * the rest to the dispatch service. Posted messages pass through two queued ports emptied on the
 * frame's thread, one ending in HandleMessage and the hub, the other in the process controller.
 * These parts share the service record m_s, so Create must succeed before commands run. Closing
 * stops running work first and shuts the devices afterwards.
 */
#include "app/shell/main_frame.h"

#include "app/process/housekeeping.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/executor/cutter.h"
#include "app/executor/fly_scan_2d.h"
#include "app/factory/login_dialog.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/progress_dialog.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/app_button_menu.h"
#include "app/shell/core/desktop_shortcut.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/about_box.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_key_jog.h"
#include "app/shell/frame_machine.h"
#include "app/shell/frame_panes.h"
#include "app/shell/frame_process_host.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/ribbon_quick_access.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/prompt_service.h"
#include "app/settings/laser_spot_check.h"
#include "app/settings/settings_services.h"
#include "app/shell/settings_dialogs.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"

namespace {
// The program folder's own settings of the operator interface (recent files, style).
constexpr const char* kProfileFile = "Corvane.ini";
// Command numbers of the engine, handed unchanged to the engineCommand service. They are separate
// from the ribbon's ids, which go through OnCommand.
constexpr int kEngineZoomExtents = 403;
constexpr int kEnginePanThird = 408;
constexpr int kEngineCancel = 1003;
// Closing waits for a stopping run at most this many 20 ms steps (about 5 s).
constexpr int kCloseWaitSteps = 251;

// Takes the first URL that names a local file and skips web links before it. An empty result
// covers no data, no URLs and no local file alike, and both drop handlers read it as nothing to
// open. Of several files dropped together, just the first is used.
QString FirstLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

// Maps the four arrows to jog keys; nullopt means another key. The event filter also uses the
// JogKey value as its index into m_arrowsDown, so a new JogKey needs room in that array.
std::optional<JogKey> ArrowOf(int key) {
  switch (key) {
    case Qt::Key_Left: return JogKey::Left;
    case Qt::Key_Up: return JogKey::Up;
    case Qt::Key_Right: return JogKey::Right;
    case Qt::Key_Down: return JogKey::Down;
    default: return std::nullopt;
  }
}

// The keys' actions on the machine, the canvas and the panel.
class CFrameJogTarget : public IKeyJogTarget {
 public:
  // The cutter is borrowed, not owned, and must outlive this target. Either callback may be empty;
  // its actions then do nothing.
  CFrameJogTarget(DVCutter* cutter, std::function<void(int)> engine, std::function<void(int)> panel)
      : m_pCutter(cutter), m_engine(std::move(engine)), m_panel(std::move(panel)) {}
  void CancelEngineCommand() override {
    if (m_engine) m_engine(kEngineCancel);
  }
  void ZoomExtents() override {
    if (m_engine) m_engine(kEngineZoomExtents);
  }
  // The controller is asked for at each call instead of being kept, so a jog without a cutter or a
  // controller does nothing.
  void JogMotor(int motor, int direction) override {
    if (XIMCC* mcc = m_pCutter ? m_pCutter->Mcc() : nullptr) mcc->JogAxis(motor, direction);
  }
  void StopJog(int motor, int waitMs) override {
    if (XIMCC* mcc = m_pCutter ? m_pCutter->Mcc() : nullptr) mcc->StopJog(motor, waitMs);
  }
  void PanelCommand(int id) override {
    if (m_panel) m_panel(id);
  }

 private:
  DVCutter* m_pCutter;
  std::function<void(int)> m_engine;
  std::function<void(int)> m_panel;
};

// Starts from the widget style's standard palette, so roles not set here keep their usual colours.
// Style 154, for example, gives window and buttons (212, 234, 232) and a highlight of (0, 128,
// 128); style 152 sets its text and base colours as well, being dark. An unlisted id returns the
// standard palette unchanged.
QPalette StylePalette(int style) {
  QPalette palette = QApplication::style()->standardPalette();
  const auto accent = [&palette](QColor window, QColor highlight) {
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, highlight);
  };
  switch (style) {
    case 151: accent(QColor(214, 227, 242), QColor(51, 102, 204)); break;
    case 152: {
      palette.setColor(QPalette::Window, QColor(53, 53, 53));
      palette.setColor(QPalette::WindowText, Qt::white);
      palette.setColor(QPalette::Base, QColor(35, 35, 35));
      palette.setColor(QPalette::Text, Qt::white);
      palette.setColor(QPalette::Button, QColor(53, 53, 53));
      palette.setColor(QPalette::ButtonText, Qt::white);
      palette.setColor(QPalette::Highlight, QColor(90, 90, 90));
      // The colours above are set for every state: a disabled control must still look
      // disabled on the dark ground, its text dimmed and its face flatter.
      const QColor dimmed(118, 118, 118);
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
      palette.setColor(QPalette::Disabled, QPalette::Button, QColor(44, 44, 44));
      palette.setColor(QPalette::Disabled, QPalette::Base, QColor(44, 44, 44));
      palette.setColor(QPalette::Disabled, QPalette::Light, QColor(53, 53, 53));
      break;
    }
    case 153: accent(QColor(225, 226, 230), QColor(120, 130, 145)); break;
    case 154: accent(QColor(212, 234, 232), QColor(0, 128, 128)); break;
    case 155: accent(QColor(233, 238, 245), QColor(51, 153, 255)); break;
    default: break;
  }
  return palette;
}
}  // namespace

// Sets just name, title and size. The parts need the services and wait for Create; until that has
// succeeded, closeEvent lets the window go without a question or a shutdown.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainFrame");
  setWindowTitle("Corvane");
  resize(1280, 800);
}

// Takes the links between the parts down before the parts themselves. Each step is guarded or
// harmless when empty, so a frame whose Create failed or never ran can be destroyed too.
CMainFrame::~CMainFrame() {
  // The filter sits on the application and would still be called for key events while the members
  // it uses are being destroyed.
  qApp->removeEventFilter(this);
  // No worker may reach the frame or the panel once they are going.
  if (m_framePort) {
    SetMessageWindow(MessageWindow::MainFrame, nullptr);
    m_framePort->Close();
  }
  if (m_panelPort) {
    SetMessageWindow(MessageWindow::ProcessPanel, nullptr);
    m_panelPort->Close();
  }
  // The host holds plain pointers to the controller and the hub, so they are cleared before both
  // are deleted below.
  if (m_host) m_host->Attach(nullptr, nullptr);
  // The pane is a child widget and lives until the base class deletes it, after the frame's
  // members have gone. A refresh in between would reach the controller and the host through the
  // frame.
  if (m_pMainPane) m_pMainPane->onRefresh = nullptr;
  // The controller was built with the cutter's address, so the frame's own cutter goes after it.
  // When the cutter came with the services, m_ownCutter is empty and its reset does nothing.
  m_control.reset();
  m_hub.reset();
  m_ownCutter.reset();
}

// Needs parameters, run state and prompts, and works once: a missing one or a second call returns
// false before anything is changed. The order counts. BuildPanel makes the host and the controller
// that the hub is joined to, the user level needs the ribbon, and the style needs ribbon, status
// bar and pane in place.
bool CMainFrame::Create(const TFrameServices& services) {
  if (m_bCreated || !services.params || !services.runState || !services.prompts) return false;
  m_s = services;
  CParaStore& params = *m_s.params;
  // Without a cutter among the services the frame makes and owns one. Either way m_s.cutter is set
  // from here on, and the parts built below use that pointer.
  if (!m_s.cutter) {
    m_ownCutter = std::make_unique<DVCutter>(params);
    m_s.cutter = m_ownCutter.get();
  }
  const int language = params.Settings.Info.Language.Get();

  BuildRibbon();
  BuildDrawingToolBar();

  const auto& dev = params.DevicePara.Info;
  m_pStatusBar = new CFrameStatusBar(language, dev.DoubleAdgMode.Get() || dev.DoubleCutContourNewWindow.Get(), this);
  setStatusBar(m_pStatusBar);

  BuildPanel();

  // Hub, keys and user level.
  m_machine = std::make_unique<CCutterFrameMachine>(m_s.cutter);
  m_hub = std::make_unique<CFrameEventHub>(params, *m_s.runState, *m_machine, *m_host, *m_s.prompts);
  // The hub was given the host by reference, and now the host gets the hub and the controller, so
  // they refer to each other. The destructor undoes this with Attach(nullptr, nullptr).
  m_host->Attach(m_control.get(), m_hub.get());
  TFrameHubHooks& hooks = m_hub->Hooks();
  hooks.zoomExtents = [this] { EngineCommand(kEngineZoomExtents); };
  // m_userLevel is made further down. The hook captures the frame and reads the member when it
  // runs, and the ports that bring in messages are installed last.
  hooks.operatorMode = [this](int64_t l) { m_userLevel->OnOperatorModeMessage(l); };
  // The crystal spot check of the spot-capable laser, with the settings windows' boxes.
  hooks.laserSpotCheck = [this] {
    if (!m_s.cutter) return;
    const settings::TSettingsServices services =
        ProgramSettingsServices(*m_s.params, *m_s.cutter, *m_s.prompts, m_s.programDir);
    // The laser pointer comes from a temporary that lasts until the end of this statement, so it
    // serves this one call and must not be kept.
    settings::RunLaserSpotCheck(settings::SpotLaserOf(m_s.cutter->Laser()).get(), services);
  };
  // Looks through the program's top-level windows for visible boxes by caption and class; inherits
  // also accepts classes derived from QMessageBox. Closing a box that runs in exec lets the code
  // waiting for it go on.
  hooks.closeAlarmBoxes = [this] {
    // The alarm boxes carry the caption "Corvane"; the frame's own title is kept apart.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != this && top->isVisible() && top->windowTitle() == "Corvane" && top->inherits("QMessageBox"))
        top->close();
  };

  m_jogTarget = std::make_unique<CFrameJogTarget>(
      m_s.cutter, [this](int command) { EngineCommand(command); },
      [this](int id) { m_host->OnPanelCommand(id, false); });
  // The key handler takes the jog target by reference, so the target is made first.
  m_keys = std::make_unique<CFrameKeyJog>(params, *m_s.runState, *m_jogTarget);
  m_keys->continuousJog = [this] { return m_pPanel->ContinuousJog(); };
  m_keys->currentPlatform = [this] { return m_s.cutter ? m_s.cutter->CurrentPlatform() : 1; };
  // Reads the state the event filter keeps, so what the handler sees depends on when the filter
  // updates it around KeyDown and KeyUp.
  m_keys->isKeyDown = [this](JogKey key) { return m_arrowsDown[static_cast<int>(key)]; };
  // Filtering at the application catches the arrows whichever widget of the program has the focus,
  // not just those sent to the frame.
  qApp->installEventFilter(this);

  // The recent files and the visual style belong to the program folder they were used
  // with: programs on other folders keep their own.
  std::filesystem::path profile = m_s.profile;
  // A profile named in the services wins. Otherwise Corvane.ini is taken from the given program
  // folder, or from the platform's program folder when none is given: /opt/cut as programDir leads
  // to /opt/cut/Corvane.ini.
  if (profile.empty()) profile = (m_s.programDir.empty() ? platform::ProgramDir() : m_s.programDir) / kProfileFile;
  m_userLevel = std::make_unique<CFrameUserLevel>(params, *m_s.runState, *m_pRibbon, *m_s.prompts, profile);
  m_userLevel->panelSetRunState = [this](bool running) { m_pPanel->SetRunState(running); };
  m_userLevel->SetRights(m_s.rights);
  m_userLevel->applyStyle = [this](int style) { ApplyVisualStyle(style); };
  m_userLevel->login = m_s.login;
  // A login service replaces the dialog. The dialog's nullopt means the operator cancelled, which
  // stays distinct from any level it could return.
  if (!m_userLevel->login) {
    m_userLevel->login = [this](int level) -> std::optional<int> {
      CCutRecPswDlg dialog(level, m_s.params->Settings.Info.Language.Get(), &m_s.params->GlobalPara, this);
      if (dialog.exec() != QDialog::Accepted) return std::nullopt;
      return dialog.Level();
    };
  }
  // Set after BuildRibbon has already switched to the operator category, so that first switch is
  // not reported to the user level.
  m_pRibbon->onCategoryChanged = [this] {
    if (m_userLevel) m_userLevel->OnCategoryChanged();
  };
  ApplyVisualStyle(m_userLevel->CurrentStyle());
  ShowChoiceChecks();
  BuildAppMenu(profile);
  m_quickAccess = new CQuickAccessBar(*m_pRibbon, profile, params.Settings.Info.Language.Get(), m_pRibbon);
  m_quickAccess->onCommand = [this](int id) { OnCommand(id); };
  m_pRibbon->setCornerWidget(m_quickAccess, Qt::TopRightCorner);

  // The screen capture on Ctrl+Print, for the whole program (the records' keys are the
  // factory's).
  auto* capture = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Print), this);
  capture->setContext(Qt::ApplicationShortcut);
  connect(capture, &QShortcut::activated, this, [this] {
    if (m_s.captureScreen) m_s.captureScreen();
  });

  const auto icon = m_s.programDir / "Corvane.ico";
  // With an error code, exists returns false on a file system error instead of throwing; a folder
  // that cannot be read just means no icon.
  std::error_code ec;
  if (!m_s.programDir.empty() && std::filesystem::exists(icon, ec))
    setWindowIcon(QIcon(QString::fromStdString(icon.string())));
  // The desktop launcher is renewed at every start; a failed step is silent.
  if (!m_s.programDir.empty()) {
    std::error_code self;
    // On Linux this link names the running executable. If it cannot be read, the error code is set
    // and the launcher is left as it is.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", self);
    if (const std::optional<std::filesystem::path> desktop = DesktopFolder(); desktop && !self)
      RenewDesktopShortcut(*desktop, program, m_s.programDir);
  }

  // The ports come last because a message may arrive as soon as they are registered, and its
  // handling needs the hub, the host and the controller. m_bCreated then switches on the work in
  // changeEvent and closeEvent.
  InstallPorts();
  m_bCreated = true;
  return true;
}

// Builds the full default layout first and then applies the plan made from the parameters to it.
void CMainFrame::BuildRibbon() {
  CParaStore& params = *m_s.params;
  m_pRibbon = new CFrameRibbon(params.Settings.Info.Language.Get(), this);
  m_pRibbon->Build(DefaultRibbonLayout());
  const TRibbonPlan plan = PlanRibbon(params);
  m_pRibbon->Apply(plan);
  // The plan also acts on the parameters: with the QR code off, the shared mode is set to 0, so
  // the other parts using this store see it off as well.
  if (plan.qrCodeOff) params.GlobalPara.Info.UseQrcodeMode = 0;
  m_pRibbon->ActivateOperatorCategory();
  m_pRibbon->onCommand = [this](int id) { OnCommand(id); };
  // The ribbon takes the place of the menu bar, and the main window becomes its owner.
  setMenuWidget(m_pRibbon);
}

void CMainFrame::BuildDrawingToolBar() {
  // Toolbar 517: the drawing tools; each sends its id to the view as a ribbon button does.
  struct TTool {
    int id;
    // These columns stand in another order than the arguments of SelectLangText, which takes
    // simplified Chinese, English, traditional Chinese. The call below therefore goes by field
    // name.
    const char* english;
    const char* chinese;
    const char* traditional;
  };
  static const TTool kTools[] = {
      {33067, "Line", "直线", "直線"},        {33069, "Rectangle", "矩形", "矩形"},  {33068, "Circle", "圆", "圓"},
      {33072, "Arc", "圆弧", "圓弧"},         {33073, "Ellipse", "椭圆", "橢圓"},    {33071, "Polyline", "多段线", "多段線"},
      {33074, "Spline", "样条曲线", "樣條曲線"}, {1976, "Offset", "偏移", "偏移"},
  };
  const int language = m_s.params->Settings.Info.Language.Get();
  auto* tools = new QToolBar(QString::fromUtf8(res::SelectLangText(language, "绘图", "Drawing", "繪圖")), this);
  tools->setObjectName("517");
  for (const TTool& tool : kTools) {
    QAction* action =
        tools->addAction(QString::fromUtf8(res::SelectLangText(language, tool.chinese, tool.english, tool.traditional)));
    // The object name carries the command id, so findChild can reach a tool by its number whatever
    // its language.
    action->setObjectName(QString::number(tool.id));
    action->setToolTip(action->text());
    const int id = tool.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  addToolBar(Qt::TopToolBarArea, tools);
}

// The text comes from the versionText service, or is put together from the application version:
// version 1.2 gives "Corvane 1.2". The call returns when the box is closed.
void CMainFrame::ShowAboutBox() {
  const std::string text = m_s.versionText ? m_s.versionText()
                                           : "Corvane " + QCoreApplication::applicationVersion().toStdString();
  CAboutDlg about(text, this);
  about.exec();
}

// Makes the panel, its dock pane and the stop dialog, then the host over them, and last the
// controller. The controller receives the host through its services, so the host must exist first.
void CMainFrame::BuildPanel() {
  CParaStore& params = *m_s.params;
  std::error_code ec;
  const bool logo = !m_s.programDir.empty() && std::filesystem::exists(m_s.programDir / "Logo.bmp", ec);
  // This size stands in when there is no primary screen, so a template can still be chosen.
  QSize screen(1920, 1080);
  if (QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->size();
  const int templateId =
      ChoosePanelTemplate(params.DevicePara.Info.ExchangeDirectXY.Get() != 0, logo, screen.width(), screen.height());
  m_pPanel = new CProcessDialog(params, m_s.programDir.string(), templateId);
  // The panel's start clears out the crash dumps of two days ago and the programme logs
  // older than a week.
  if (!m_s.programDir.empty()) {
    DeleteOldDumps(m_s.programDir);
    DeleteOldProgramLogs(m_s.programDir);
  }
  m_pMainPane = new CMainPane(m_pPanel, this);
  m_pMainPane->resize(200, 200);
  addDockWidget(Qt::RightDockWidgetArea, m_pMainPane);
  m_pStopHome = new StopReturnHomeDlg(this);
  m_host = std::make_unique<CFrameProcessHost>(*m_pPanel, *m_pStopHome);
  m_host->SetViewHost(m_s.viewHost);

  // The record passes plain pointers: their objects belong to the frame or to the giver of the
  // services and must outlive the controller.
  TProcessServices services;
  services.params = m_s.params;
  services.cutter = m_s.cutter;
  services.runState = m_s.runState;
  services.prompts = m_s.prompts;
  services.host = m_host.get();
  services.modes = m_s.modes;
  services.locator = m_s.locator;
  services.rights = m_s.rights;
  services.pauseGate = m_s.pauseGate;
  services.drawLock = m_s.drawLock;
  services.settingsPassword = m_s.settingsPassword;
  services.applyLayerParameters = m_s.applyLayerParameters;
  m_control = std::make_unique<CProcessControl>(services);
  // A resized pane may follow changed camera settings: the locator takes them up again
  // and the panel shows its controller's state anew.
  m_pMainPane->onRefresh = [this] {
    if (!m_control) return;
    m_control->Locator().LoadSettings();
    m_host->PanelChanged();
  };
  // List 1034 shows the locator's mark list.
  if (m_s.locator) m_pPanel->ShowMarkList(m_s.locator->MarkList());
  // Operation mode 3 starts the panel in the run state, any other value does not. Later changes
  // arrive through the user level's panelSetRunState.
  m_pPanel->SetRunState(m_s.params->Settings.Info.OperationMode.Get() == 3);
}

// Gives each port a wake-up that queues a call into the frame's event loop. DispatchPending thus
// runs on the frame's thread, whichever thread woke the port, and the handlers may touch widgets.
void CMainFrame::InstallPorts() {
  const auto wake = [this](std::weak_ptr<CQueuedMessagePort> weak) {
    // The port stores this function, so a shared pointer in it would keep the port alive for good.
    // The weak pointer avoids that, and a queued call that comes after the port is gone does
    // nothing. With the frame as context, Qt also drops calls still queued when the frame is
    // destroyed.
    return [this, weak] {
      QMetaObject::invokeMethod(
          this,
          [weak] {
            if (auto port = weak.lock()) port->DispatchPending();
          },
          Qt::QueuedConnection);
    };
  };
  m_framePort = std::make_shared<CQueuedMessagePort>([this](const TWindowMessage& m) { return HandleMessage(m); });
  m_framePort->SetWakeUp(wake(m_framePort));
  m_panelPort = std::make_shared<CQueuedMessagePort>([this](const TWindowMessage& m) {
    // The answer is kept aside so the panel can be refreshed after the controller has handled the
    // message and before the sender gets the result.
    const int64_t answer = m_control->HandleMessage(m);
    m_host->PanelChanged();
    return answer;
  });
  m_panelPort->SetWakeUp(wake(m_panelPort));
  SetMessageWindow(MessageWindow::MainFrame, m_framePort);
  SetMessageWindow(MessageWindow::ProcessPanel, m_panelPort);
}

// Handles status texts and progress itself and passes the ids the hub knows on to it. Anything
// else is answered with 0.
int64_t CMainFrame::HandleMessage(const TWindowMessage& message) {
  switch (message.id) {
    case WM_SET_STATUS_TEXT: {
      // The text travels as an address in lParam: it must still be readable when the message is
      // handled and be UTF-8. Null leaves the status bar unchanged.
      const char* text = reinterpret_cast<const char*>(message.lParam);
      if (m_pStatusBar && text) m_pStatusBar->SetElementText(static_cast<int>(message.wParam), QString::fromUtf8(text));
      return 0;
    }
    case WM_SET_PROGRESS:
    case WM_SET_PROGRESS_COUNT:
      if (m_pStatusBar)
        m_pStatusBar->SetProgress(static_cast<int>(static_cast<int64_t>(message.wParam)),
                                  static_cast<int>(message.lParam), message.id == WM_SET_PROGRESS_COUNT);
      return 0;
    default:
      return m_hub && CFrameEventHub::Handles(message.id) ? m_hub->OnMessage(message) : 0;
  }
}

// The ribbon marks the language chosen and the visual style in use.
void CMainFrame::ShowChoiceChecks() {
  if (!m_pRibbon || !m_userLevel) return;
  // A button must be checkable before setChecked has any effect. Ids without a button on the
  // ribbon are skipped.
  const auto mark = [this](int id, bool checked) {
    if (QToolButton* button = m_pRibbon->Button(id)) {
      button->setCheckable(true);
      button->setChecked(checked);
    }
  };
  for (int id : {ID_LANGUAGE_SIMPLIFIED, ID_LANGUAGE_ENGLISH, ID_LANGUAGE_TRADITIONAL})
    mark(id, m_userLevel->LanguageChecked(id));
  for (int id = ID_STYLE_FIRST; id <= ID_STYLE_WINDOWS7; ++id) mark(id, m_userLevel->StyleChecked(id));
}

// The application menu is asked first and ends the matter if it takes the id. The frame's own ids
// follow, then dispatch; without a dispatch service the id is just logged. The user level is used
// unchecked here, so Create must have run.
void CMainFrame::OnCommand(int id) {
  if (m_appMenu && m_appMenu->Run(id)) return;
  if (id == ID_LOGIN_DURING_WORK) {
    m_userLevel->LoginDuringWork();
  } else if (id == ID_LANGUAGE_SIMPLIFIED || id == ID_LANGUAGE_ENGLISH || id == ID_LANGUAGE_TRADITIONAL) {
    m_userLevel->ChooseLanguage(id);
    // A click toggles a checkable button by itself, so the whole group is marked anew from the
    // user level: the old choice is cleared and the current one stays set.
    ShowChoiceChecks();
  } else if (id >= ID_STYLE_FIRST && id <= ID_STYLE_WINDOWS7) {
    // Override cursors stack up, so each one set needs its restore, or the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_userLevel->ChooseStyle(id);
    QApplication::restoreOverrideCursor();
    ShowChoiceChecks();
  } else if (id == ID_RIBBON_CUSTOMISE) {
    if (m_quickAccess) m_quickAccess->Customise();
  } else if (id == ID_APP_ABOUT) {
    ShowAboutBox();
  } else if (m_s.dispatch) {
    m_s.dispatch(id);
  } else {
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "Command %d: no view to run it", id);
  }
}

void CMainFrame::BuildAppMenu(const std::filesystem::path& profile) {
  CAppButtonMenu::TActions actions;
  // A cancelled file question becomes an empty path. The language is read at each opening; in the
  // filter text, ";;" separates the entries, as Qt expects.
  actions.askOpenPath = [this] {
    const std::optional<std::string> path =
        m_s.prompts->OpenFileName(res::SelectLangText(m_s.params->Settings.Info.Language.Get(),
                                                      "作业文件 (*.cvn *.duz *.gmf *.gbr *.gbx *.dxf *.lds);;所有文件 (*)",
                                                      "Jobs (*.cvn *.duz *.gmf *.gbr *.gbx *.dxf *.lds);;All files (*)",
                                                      "作業檔案 (*.cvn *.duz *.gmf *.gbr *.gbx *.dxf *.lds);;所有檔案 (*)"));
    return path.value_or(std::string());
  };
  actions.open = m_s.openDocument;
  actions.save = m_s.saveDocument;
  actions.saveAs = m_s.saveDocumentAs;
  actions.documentPath = m_s.documentPath;
  // Exit goes through close, so it meets the same questions and shutdown as closing the window.
  actions.exit = [this] { close(); };
  m_appMenu = new CAppButtonMenu(m_s.params->Settings.Info.Language.Get(), profile, std::move(actions), this);
  m_pRibbon->setCornerWidget(m_appMenu->Button(), Qt::TopLeftCorner);
}

// Create replaces m_s as a whole, so call this after it or give the view in the services. Once the
// host exists, the new view is passed on at once.
void CMainFrame::SetViewHost(IProcessHost* view) {
  m_s.viewHost = view;
  if (m_host) m_host->SetViewHost(view);
}

// The result says whether there was a host to take the command, not what the command did.
bool CMainFrame::PanelCommand(int id) {
  if (!m_host) return false;
  m_host->OnPanelCommand(id, false);
  return true;
}

void CMainFrame::ApplyVisualStyle(int style) {
  // The style dresses the frame's own chrome; the engine canvas keeps its colours, so a
  // contour always shows in its layer's colour.
  const QPalette palette = StylePalette(style);
  for (QWidget* chrome : {static_cast<QWidget*>(m_pRibbon), static_cast<QWidget*>(m_pStatusBar),
                          static_cast<QWidget*>(m_pMainPane)}) {
    if (!chrome) continue;
    chrome->setPalette(palette);
    // Child widgets do not paint their own background by default; without this the palette's
    // window colour would not show on them.
    chrome->setAutoFillBackground(true);
    chrome->update();
  }
}

void CMainFrame::EngineCommand(int command) {
  if (m_s.engineCommand) m_s.engineCommand(command);
}

// Returning true stops the key from reaching the widget, so the jog handler's answer decides
// whether, say, a list still moves on an arrow. Events other than keys take the base class's path.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (!m_keys || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
    return QMainWindow::eventFilter(watched, event);
  // A key event reaches the application's filter once per widget it propagates to;
  // only its first delivery counts.
  static const QEvent* lastEvent = nullptr;
  static QEvent::Type lastType = QEvent::None;
  if (event == lastEvent && event->type() == lastType) return false;
  lastEvent = event;
  lastType = event->type();

  auto* key = static_cast<QKeyEvent*>(event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  const std::optional<JogKey> arrow = ArrowOf(key->key());
  if (event->type() == QEvent::KeyPress) {
    if (!arrow) return false;
    // Marked as down before KeyDown, because the handler may ask isKeyDown during the call. On
    // release the order is reversed: KeyUp runs first and the mark is cleared after it, so the
    // handler still finds the key down.
    m_arrowsDown[static_cast<int>(*arrow)] = true;
    return m_keys->KeyDown(*arrow, ctrl, key->isAutoRepeat());
  }
  // A held key may send repeated releases. Passing them on would report the key as let go while
  // the operator still holds it.
  if (key->isAutoRepeat()) return false;
  // Releases of other keys are passed on too, with a null arrow, while their presses are ignored
  // above.
  const bool consumed = m_keys->KeyUp(arrow ? &*arrow : nullptr, ctrl);
  if (arrow) m_arrowsDown[static_cast<int>(*arrow)] = false;
  return consumed;
}

// On minimising, the canvas is sent one zoom to extents and three pans; on coming back, a restore
// message follows. Changes between normal and maximised do neither.
void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (!m_bCreated || event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (isMinimized()) {
    EngineCommand(kEngineZoomExtents);
    for (int i = 0; i < 3; ++i) EngineCommand(kEnginePanThird);
  } else if (change->oldState() & Qt::WindowMinimized) {
    // Posted to the frame's own port instead of called, so the view is restored from the event
    // loop and not in the middle of this state change.
    PostToWindow(MessageWindow::MainFrame, WM_RESTORE_VIEW);
  }
}

// The window stays open on any answer but Yes, and also when saveModifiedJob returns false.
// m_bExitWithoutAsking skips both questions but not the shutdown.
void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!m_bCreated || m_bClosing) {
    QMainWindow::closeEvent(event);
    return;
  }
  if (!m_bExitWithoutAsking) {
    IPromptService::TPrompt prompt;
    prompt.text = res::LoadText(IDS_CONFIRM_EXIT);
    prompt.icon = IPromptService::IconWarning;
    prompt.buttons = IPromptService::ButtonsYesNo;
    if (m_s.prompts->Ask(prompt) != IPromptService::kYes) {
      event->ignore();
      return;
    }
    if (m_s.saveModifiedJob && !m_s.saveModifiedJob()) {
      event->ignore();
      return;
    }
  }
  // Set before ShutDown, which handles events while it waits: a second close in that time takes
  // the short path at the top and does not ask or shut down again.
  m_bClosing = true;
  ShutDown();
  event->accept();
}

// Works from the running jobs down to the hardware: stop lines, cycle and fly, wait for them,
// switch the laser off, end the services, then kill the motors and close the devices. It needs a
// created frame, and a run that does not end in time does not stop it.
bool CMainFrame::ShutDown() {
  CParaStore& params = *m_s.params;
  DVCutter* cutter = m_s.cutter;
  // A line runs on threads of its own and may be between two cycles as the program
  // closes: it stops with the program, or it would start the next cycle on a machine
  // whose controller is already closed and wait there for an operator who is gone.
  IProductionModes& modes = m_control->Modes();
  constexpr IProductionModes::EMode kLines[] = {IProductionModes::ArrayRun,     IProductionModes::AutoLine,
                                                IProductionModes::AutoLine2,    IProductionModes::DualPlatform,
                                                IProductionModes::Reel,         IProductionModes::HighLow,
                                                IProductionModes::CutTest};
  bool linesRunning = false;
  for (const IProductionModes::EMode mode : kLines) {
    if (!modes.IsRunning(mode)) continue;
    modes.Act(mode, IProductionModes::Stop);
    linesRunning = true;
  }
  // With the fly in use, a fly may outlast the job that started it (a stopped pass ends
  // after the drill it marks): the devices it drives stay open until it has ended too.
  const auto flying = [&] { return cutter && params.FlyCutPara.Info.UseOnTheFly.Get() && cutter->IsFlyRunning(); };
  if (m_s.runState->IsProcessing() || linesRunning || flying()) {
    // A line or a fly can be running with no job in process; the stop button's action is then left
    // out, and ending the cycle has to do.
    if (m_s.runState->IsProcessing()) m_control->OnBtnStop();
    m_control->EndCycleForClosing();
    // The run ends in its own time; closing waits a bounded while and then goes on.
    const auto stillRunning = [&] {
      // A cycle a line started after the stop above ends as well.
      m_control->EndCycleForClosing();
      if (m_control->IsCycleRunning()) return true;
      // Asked at every step: a fly that was only starting may not have heard it yet.
      if (flying()) {
        cutter->FlyScan2D().Stop();
        return true;
      }
      for (const IProductionModes::EMode mode : kLines)
        if (modes.IsRunning(mode)) return true;
      return false;
    };
    // 251 steps of 20 ms make 5020 ms, plus the time the checks take. The step count is tested
    // first, so when it runs out the state is asked once more below for the log.
    for (int step = 0; step < kCloseWaitSteps && stillRunning(); ++step) {
      if (cutter) {
        cutter->WaitWithMessages(20);
      } else {
        // processEvents returns as soon as nothing is pending, 20 ms being its upper limit, so the
        // sleep gives the step its length.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        platform::SleepMs(20);
      }
    }
    if (stillRunning()) CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Closing while the run has not ended");
  }
  // Reached even when the wait ran out, and placed before the devices are closed, while the
  // scanner can still take the command.
  if (XIScanner* scanner = cutter ? cutter->Scanner() : nullptr) scanner->LaserOff();
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::LoadText(IDS_SHUTTING_DOWN).c_str());
  if (m_s.stopStatusMonitor) {
    try {
      m_s.stopStatusMonitor();
    } catch (...) {
      // The monitor's end must not keep the program open.
    }
  }
  if (m_s.quitDataOptimisation) m_s.quitDataOptimisation();
  m_userLevel->StoreLanguage();
  if (m_s.clearDocumentModified) m_s.clearDocumentModified();
  if (cutter) {
    // The second controller takes part just in axis control mode 6; otherwise its place holds null
    // and is skipped. Motors 1 to 8 are killed before CloseIfOpen, since the command needs a
    // controller that is still open.
    for (XIMCC* mcc : {cutter->Mcc(), params.DevicePara.Info.AxisCtrlMode.Get() == 6 ? cutter->Mcc2() : nullptr}) {
      if (!mcc) continue;
      for (int motor = 1; motor <= 8; ++motor) mcc->KillMotor(motor);
    }
    cutter->CloseIfOpen();
    if (XIIR* vision = cutter->Vision()) vision->CloseIfOpen();
  }
  platform::SleepMs(300);
  return true;
}

// Qt delivers the drop only if the drag was accepted on entry, so a drag without a local file, or
// with no handler set, is turned away here.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (m_openDroppedFile && !FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Checks file and handler again for the data actually dropped, then passes the path on as UTF-8.
void CMainFrame::dropEvent(QDropEvent* event) {
  const QString file = FirstLocalFile(event->mimeData());
  if (file.isEmpty() || !m_openDroppedFile) return;
  event->acceptProposedAction();
  m_openDroppedFile(file.toStdString());
}
