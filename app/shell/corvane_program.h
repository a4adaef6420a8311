#pragma once
// The running program: start-up in its fixed order, the main window with its view
// and document, opening files by path, and shutdown.

#include <filesystem>
#include <memory>
#include <string>

class CCorvaneApp;
class CCorvaneDoc;
class CCorvaneView;
class CFactoryServices;
class CIdleAutoLock;
class QObject;
class QTranslator;
class CMainFrame;
class CSingleInstanceLock;
class CSplashScreen;
class CViewProcessHost;
class CStatusMonitorLinks;
class CUiTimerSource;
class DVVisitor;
class IPromptService;
class IProductionModes;
class CProgramExecutorHost;

struct TStartOptions {
  std::filesystem::path programDir;  // empty: the program directory
  std::filesystem::path lockFile;    // empty: the user's lock file
  IPromptService* prompts = nullptr;  // null: Qt message boxes
  bool showSplash = true;
  bool showMaximized = true;
};

/// Owns what the framework owned: the application object, the document, the main
/// frame with the view, and the single-instance lock. A QApplication must exist.
class CCorvaneProgram {
 public:
  explicit CCorvaneProgram(TStartOptions options = {});
  /// Shuts down: view and engine window first, then document, then the application.
  ~CCorvaneProgram();
  CCorvaneProgram(const CCorvaneProgram&) = delete;
  CCorvaneProgram& operator=(const CCorvaneProgram&) = delete;

  /// The start-up; false ends the program (another one runs, or it cannot start).
  bool Start();
  /// Opens a job by path as a document of its kind and shows it; the document's
  /// result (0 refused or failed).
  int OpenDocumentFile(const std::string& path);

  CCorvaneApp& App() { return *m_app; }
  CCorvaneDoc& Doc() { return *m_doc; }
  CCorvaneView& View() { return *m_view; }
  CMainFrame& Frame() { return *m_frame; }
  IPromptService& Prompts() { return *m_prompts; }
  /// The cutting status monitor (null before the start).
  DVVisitor* StatusMonitor() { return m_statusMonitor.get(); }
  /// The executor's host the start-up installed (null before the start).
  CProgramExecutorHost* ExecutorHost() { return m_executorHost.get(); }
  /// The production modes the panel was given (null before the start).
  IProductionModes* ProductionModes() { return m_productionModes.get(); }

 private:
  void LogStartupFacts();
  void ReadControllerVersion();
  void StartIdleLock();
  void InstallLocatorHooks(CFactoryServices* factory);
  /// Tells the operator of a panel the last run left cut in part.
  void TellPanelCutInPart();
  /// The cutting status monitor runs after every first update of the view and stops
  /// before a document is opened and before the frame goes.
  void StartStatusMonitor();
  void StopStatusMonitor();
  /// Stops the robot-arm loader and waits for its thread (closing).
  void StopRobotArm();

  TStartOptions m_options;
  IPromptService* m_prompts;
  std::unique_ptr<CSingleInstanceLock> m_lock;
  std::unique_ptr<CCorvaneApp> m_app;
  std::unique_ptr<CCorvaneDoc> m_doc;
  std::unique_ptr<CMainFrame> m_frame;
  CCorvaneView* m_view = nullptr;  // owned by the frame
  std::unique_ptr<CViewProcessHost> m_viewHost;
  // No production mode (array run, automated lines, reel) is built yet: the panel's
  // hand-overs to them answer "not available".
  std::unique_ptr<IProductionModes> m_productionModes;
  std::unique_ptr<CProgramExecutorHost> m_executorHost;
  std::unique_ptr<CUiTimerSource> m_timerSource;
  std::unique_ptr<CStatusMonitorLinks> m_statusLinks;
  std::unique_ptr<DVVisitor> m_statusMonitor;
  std::unique_ptr<CSplashScreen> m_splash;
  std::unique_ptr<CIdleAutoLock> m_idleLock;
  QObject* m_idleWatch = nullptr;  // owned by the frame
  QObject* m_appKeys = nullptr;    // owned by the frame
  // Qt's own texts (a field's edit menu) in the operator's language.
  std::unique_ptr<QTranslator> m_qtTexts;
  bool m_bCrashHandlerInstalled = false;
};

/// The program's entry after Qt has started: arguments as given to main. Returns the
/// exit code.
int RunCorvane(int argc, char** argv);
