#pragma once
// The automated cutting line of the single-platform machine without a window: the
// loader, clamp and unloader are bits of the controller's input word M69 and output
// word M39; each panel may name its job in the data-exchange file. One Step call runs
// one step of the line's state machine; the worker calls it every 100 ms.

#include <filesystem>
#include <functional>
#include <string>

#include "app/process/line_exchange_file.h"

class DVCutter;

/// The line's machine signals (bit numbers of M69 and M39).
namespace line_signal {
constexpr int kLoadRequest = 0;     ///< output
constexpr int kUnloadRequest = 1;   ///< output
constexpr int kLineRuns = 5;        ///< output
constexpr int kPanelHeld = 8;       ///< output
constexpr int kWorkerRuns = 14;     ///< output
constexpr int kSampling = 15;       ///< output
constexpr int kLoadFinished = 4;    ///< input
constexpr int kUnloadFinished = 9;  ///< input
constexpr int kClampInPlace = 13;   ///< input
constexpr int kMaterialOnPlatform = 14;  ///< input
}  // namespace line_signal

enum ELineStep {
  kLineWaitLoad = 0,
  kLineUnload = 1,
  kLineWaitUnload = 2,
  kLineCut = 4,
  kLineRequestLoad = 5,
  kLineOpenJob = 6,
  kLineEnd = 7,
};

/// What a step does besides the bits; each may be empty.
struct TLineActions {
  /// Reads the data-exchange file and opens its job (result as ReadExchangeFile).
  std::function<int()> openNextJob;
  /// Cuts the panel's array.
  std::function<void()> runArray;
  std::function<void()> moveToLoad;
  std::function<void()> moveToFetch;
  std::function<void()> zToSafe;
  /// A box the worker waits for.
  std::function<void(const std::string&)> message;
  /// The line stops (the exchange file failed).
  std::function<void()> stopLine;
  /// The executor's line state text and the light-curtain bypass flag.
  std::function<void(const std::string&)> stateText;
  std::function<void(bool)> curtainBypass;
  std::function<void(uint32_t)> sleepMs;
};

class CAutoLineMachine {
 public:
  CAutoLineMachine(DVCutter& cutter, TLineActions actions) : m_cutter(cutter), m_do(std::move(actions)) {}

  int m_nStep = kLineRequestLoad;
  /// The conveyor line (template 567): Chinese state texts, no exchange file, no clamp
  /// wait, no Z moves, no sampling, and a pause before its unload request.
  bool m_bConveyor = false;
  bool m_bClampCheck = false;
  bool m_bSampling = false;
  /// Called after the sampled panel left: the sampling button shows green again.
  std::function<void()> samplingDone;

  /// One step of the line; the next step.
  int Step();

  /// The mixed-cut line (EnableMixCut): load, cut (with the fly scan), unload, without
  /// the exchange file; with check-load-unload off it waits for no signal and ends
  /// after one panel.
  bool m_bCheckLoadUnload = true;
  /// MixProcess set and the fly-scan list empty: "Data empty" and the line ends.
  bool m_bMixNoFlyData = false;
  /// One step of the mixed line; the next step.
  int StepMixed();

 private:
  bool Input(int bit);
  void Output(int bit, bool on);
  void Text(const std::string& text);

  DVCutter& m_cutter;
  TLineActions m_do;
};
