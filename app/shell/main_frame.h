#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/core/message_port.h"

class CAppButtonMenu;
class CFrameEventHub;
class CFrameKeyJog;
class CFrameProcessHost;
class CFrameRibbon;
class CFrameStatusBar;
class CFrameUserLevel;
class CMainPane;
class CParaStore;
class CProcessControl;
class CProcessDialog;
class CQuickAccessBar;
class CQueuedMessagePort;
class CRunState;
class CUserRights;
class DVCutter;
class IMarkLocator;
class IFrameMachine;
class IKeyJogTarget;
class IProcessHost;
class IProductionModes;
class IPromptService;
class StopReturnHomeDlg;
namespace platform {
class Event;
class Semaphore;
}  // namespace platform

/// What the main frame works with; the program owns all of it.
struct TFrameServices {
  CParaStore* params = nullptr;
  CRunState* runState = nullptr;
  IPromptService* prompts = nullptr;
  DVCutter* cutter = nullptr;  ///< null: the frame keeps an unopened executor of its own
  CUserRights* rights = nullptr;
  platform::Event* pauseGate = nullptr;
  platform::Semaphore* drawLock = nullptr;
  IMarkLocator* locator = nullptr;  ///< the program's mark locator; null: no marks
  IProductionModes* modes = nullptr;
  /// The view's and document's part of the process host.
  IProcessHost* viewHost = nullptr;
  std::filesystem::path programDir;
  /// The settings file of the recent files and "ApplicationLook"; empty: Corvane.ini in the program folder.
  std::filesystem::path profile;
  /// The settings password of the panel's unlock button.
  std::string settingsPassword;
  /// Hands the layer parameters to the executor before a cycle cuts.
  std::function<void()> applyLayerParameters;
  /// The view's command dispatch: every ribbon id the frame does not handle itself.
  std::function<void(int id)> dispatch;
  /// An engine command in the main canvas (403 zoom to extents, 408 pan, 1003 cancel).
  std::function<void(int command)> engineCommand;
  std::function<void()> captureScreen;
  /// The version text of the about box; empty: the program's own version only.
  std::function<std::string()> versionText;
  std::function<void()> stopStatusMonitor;
  std::function<void()> quitDataOptimisation;
  std::function<void()> clearDocumentModified;
  /// Asks whether to save a changed job before the program ends; false: the operator
  /// cancelled (or the save failed) and the program stays.
  std::function<bool()> saveModifiedJob;
  /// The application button's menu: opens a file as the job (true when it opened),
  /// saves the job, saves it under another name, and the document's path.
  std::function<bool(const std::string& path)> openDocument;
  std::function<void()> saveDocument;
  std::function<void()> saveDocumentAs;
  std::function<std::string()> documentPath;
  /// The modal login for a level; the confirmed level or nullopt. Empty: the login dialog.
  std::function<std::optional<int>(int level)> login;
};

/// The operator program's main window: ribbon, status bar, the docked process panel,
/// the machine-event hub, keyboard jog and the user level.
class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  /// Builds the ribbon, status bar, main pane with the process panel, the event hub and
  /// the keys, and installs the frame's and the panel's message ports. False when a
  /// part could not be built.
  bool Create(const TFrameServices& services);
  bool IsCreated() const { return m_bCreated; }

  /// Handles one of the frame's window messages (status texts and progress, machine
  /// events); its answer. WM_SET_STATUS_TEXT carries the text's UTF-8 characters in lParam.
  int64_t HandleMessage(const TWindowMessage& message);
  /// Runs a ribbon command as a button click does.
  void OnCommand(int id);
  /// Runs a process-panel command as its button does; false before Create.
  bool PanelCommand(int id);
  /// The panel's host (the program installs its AOI window there).
  CFrameProcessHost* ProcessHost() const { return m_host.get(); }
  /// The view's and document's part of the process host, once the view exists (null: none).
  void SetViewHost(IProcessHost* view);

  CFrameRibbon* Ribbon() const { return m_pRibbon; }
  CFrameStatusBar* StatusBarEx() const { return m_pStatusBar; }
  CProcessDialog* Panel() const { return m_pPanel; }
  CMainPane* MainPane() const { return m_pMainPane; }
  CFrameEventHub* Hub() const { return m_hub.get(); }
  CProcessControl* Control() const { return m_control.get(); }
  CFrameUserLevel* UserLevel() const { return m_userLevel.get(); }
  CAppButtonMenu* AppMenu() const { return m_appMenu; }
  CQuickAccessBar* QuickAccess() const { return m_quickAccess; }
  CFrameKeyJog* Keys() const { return m_keys.get(); }
  /// The services the program gave the frame.
  const TFrameServices& Services() const { return m_s; }

  /// Set when the program closes without asking (a machine-mode change).
  int m_bExitWithoutAsking = 0;

  /// Opens a file dropped on the window (set by the program; the first local file
  /// of a drop is opened).
  std::function<void(const std::string& path)> m_openDroppedFile;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildRibbon();
  void BuildDrawingToolBar();
  void ShowAboutBox();
  void ShowChoiceChecks();
  void BuildAppMenu(const std::filesystem::path& profile);
  void BuildPanel();
  void InstallPorts();
  void ApplyVisualStyle(int style);
  void EngineCommand(int command);
  bool ShutDown();

  TFrameServices m_s;
  bool m_bCreated = false;
  bool m_bClosing = false;
  CFrameRibbon* m_pRibbon = nullptr;
  CAppButtonMenu* m_appMenu = nullptr;
  CQuickAccessBar* m_quickAccess = nullptr;
  CFrameStatusBar* m_pStatusBar = nullptr;
  CMainPane* m_pMainPane = nullptr;
  CProcessDialog* m_pPanel = nullptr;
  StopReturnHomeDlg* m_pStopHome = nullptr;
  // An executor without devices when the program gave none: the panel's controller
  // always has one to ask, and it answers that nothing is there.
  std::unique_ptr<DVCutter> m_ownCutter;
  std::unique_ptr<IFrameMachine> m_machine;
  std::unique_ptr<CFrameProcessHost> m_host;
  std::unique_ptr<CProcessControl> m_control;
  std::unique_ptr<CFrameEventHub> m_hub;
  std::unique_ptr<IKeyJogTarget> m_jogTarget;
  std::unique_ptr<CFrameKeyJog> m_keys;
  std::unique_ptr<CFrameUserLevel> m_userLevel;
  std::shared_ptr<CQueuedMessagePort> m_framePort;
  std::shared_ptr<CQueuedMessagePort> m_panelPort;
  bool m_arrowsDown[4] = {false, false, false, false};
};
