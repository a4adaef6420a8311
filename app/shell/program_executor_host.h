#pragma once
// The executor's host in the program: what the job, homing and monitor threads ask of
// the windows. Questions and alarms go to the operator through the prompt service
// (which runs the box on the user-interface thread); panel updates are handed to that
// thread; the view's drawing is touched under the drawing lock, as the job thread
// does elsewhere.

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "app/executor/executor_host.h"

class CAppLayerTable;
class CCapLogWriter;
class CCorvaneView;
class CMainFrame;
class IMarkLocator;
class IPromptService;
namespace platform {
class Semaphore;
}

class CProgramExecutorHost : public IExecutorHost {
 public:
  /// capLog: the production log the finished jobs go to (null: none).
  CProgramExecutorHost(CMainFrame& frame, CCorvaneView& view, CAppLayerTable& layers, IPromptService& prompts,
                       IMarkLocator& locator, platform::Semaphore& drawLock, CCapLogWriter* capLog);

  bool MainWindowExists() override { return true; }
  /// An automated line, the dual-platform line or an array run is cycling on its own.
  bool IsAutomaticCycle() override;
  /// The automated line has bypassed the light curtain (it loads or unloads a platform).
  bool IsPlatformLoading() override { return m_bCurtainBypass != 0; }
  void SetHomeButtonText(const std::string& text) override;
  void UnloadPlatform() override;
  int MarkListCount() override;
  void PauseProcess() override;
  void StopProcess() override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ShowAlarm(const std::string& heading, const std::string& text) override;
  void LayerDrillsFinished(const DVBlock& block, int layerCode) override;
  void ScanHeadSelected(int head) override;
  void PlatformSelected(int platform, double codeX, double codeY) override;
  void ShowProcessTime(const std::string& text) override;
  /// The temperature thread's reading on the panel: the value (N/A when not positive)
  /// and the alarm lamp.
  void ShowLaserTemperature(bool alarm, double value) override;
  bool CountDrillsPerLayer(std::array<int, 13>& counts) override;
  std::vector<shared_ptr_s<DVBlock>> DocumentBlocks() override;
  bool CollectLayerDrills(int layerId, std::vector<Handle(DVDrill)>& list) override;
  void InsertProductionRecord(const std::string& power, const std::string& frequency, const std::string& markSpeed,
                              const std::string& passes) override;
  int LiftRobotArmCylinder() override;
  /// The panel's local location box (1527) is ticked: each module is located by its own marks.
  bool IsPerModuleLocation() override;
  /// A drill of the document belongs to a local module (number above 1).
  bool DocumentHasModuleDrills() override;
  /// The reel line's current section (0 for the first, and without a reel line).
  int CurrentRollSection() override;
  /// The code (or text) contours the main frame made last for WM_MAKE_CODE_MARKS.
  std::vector<DVDrill*> CodeMarkContours(bool texts) override;
  /// Empties the code window's code text (1722) once the codes are marked.
  void ClearCodeStatus() override;
  /// The engine's smooth connection of two pieces, from the incoming piece's end on.
  std::vector<TSmoothPathVertex> SmoothCornerPath(const TSmoothPathVertex& a1, const TSmoothPathVertex& a2,
                                                  const TSmoothPathVertex& b1, const TSmoothPathVertex& b2,
                                                  double radius) override;

  /// The robot arm's cylinder lift (set where the arm is made); without it nothing is
  /// lifted and the answer is 0.
  std::function<int()> m_liftArmCylinder;
  /// The automated line's light-curtain bypass, set and cleared by its run.
  std::atomic<int> m_bCurtainBypass{0};

 private:
  CMainFrame& m_frame;
  CCorvaneView& m_view;
  CAppLayerTable& m_layers;
  IPromptService& m_prompts;
  IMarkLocator& m_locator;
  platform::Semaphore& m_drawLock;
  CCapLogWriter* m_capLog;
};
