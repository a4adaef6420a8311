#pragma once
// The mixed cut of the automated line: after an element's ordinary panel cycle the
// element is scanned once more with the two-dimensional fly scan (the stage moves while
// the scanner fires). The fly-scan data is planned once per job beforehand.

#include <functional>

struct TLayerCutPara;
class CParaStore;
class CThreadRunner;
class DVCutter;
class IPromptService;
namespace platform {
class Event;
}

/// The passes of an element: 1, or with platform move the repeat count over the
/// repeats per platform move, rounded up.
int MixedFlyPasses(const TLayerCutPara& layer);

struct TMixedFlyServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  IPromptService* prompts = nullptr;
  platform::Event* pauseGate = nullptr;  ///< null: the named "ProgramPauseEvent"
  /// The controller's hardware number (44 switches the fly pulse-width commands on).
  int hardwareNumber = 0;
  /// The reel line's fly pass: one pass at layer 1's height, whatever its platform
  /// move asks, no watch of the axes' limits, and layer 1's power as the line gives it
  /// to the laser (turned over with PowerTurnOver).
  bool reelPass = false;
};

/// Scans the element under the current origin: 1 when every pass ran or a stop was
/// seen, 0 when a Z move or the fly start failed.
int FlyScanElement(const TMixedFlyServices& s, CThreadRunner* runner);

/// Hands the collected fly-scan drill list to the library with its parameters and lets
/// it plan; the library's planning code, 0 when there is nothing to plan.
int PlanFlyData(const TMixedFlyServices& s);
