#pragma once
// The reel machine's manual buttons without a window: the six output toggles, the
// material-pull jog, the knife-distance test and the suction-push pulses of the reel
// dialog, the zero point of the reel platform dialog and the head selection of the
// double-head dialog. Every wait goes through the wait function, which keeps the
// window responsive in the program.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CParaStore;
class DVCutter;

namespace reel_buttons {

/// Output buttons 2112-2117 (knife 1 and 2, suction cups 1 and 2, press rolls 1 and 2).
inline constexpr int kOutputButtons[] = {2112, 2113, 2114, 2115, 2116, 2117};
inline constexpr int kPull1 = 2103;
inline constexpr int kPull2 = 2104;
inline constexpr int kKnifeDistance = 2106;

/// The output bit of a button (suction 1 is bit 10 in axis mode 2, else 6); -1 for others.
int OutputBit(int button, int axisMode);

/// "M35=..", "M36=.." of a work mode (nothing for other values).
std::vector<std::string> HeadSelection(int workMode);

/// The platform dialog's zero point from the platform position and its work origin;
/// and the work position that brings the platform back over it.
inline void ZeroFromPosition(double x, double y, double originX, double originY, double* zx, double* zy) {
  *zx = x + originX;
  *zy = y + originY;
}
inline void WorkPositionOfZero(double zx, double zy, double originX, double originY, double* x, double* y) {
  *x = zx - originX;
  *y = zy - originY;
}

}  // namespace reel_buttons

class CReelMachineButtons {
 public:
  using Wait = std::function<void(uint32_t)>;
  CReelMachineButtons(CParaStore& params, DVCutter& cutter, Wait wait)
      : m_params(params), m_cutter(cutter), m_wait(std::move(wait)) {}

  /// Switches the button's output; true when it is now on (the button shows red).
  bool ToggleOutput(int button);
  /// The button's output is on.
  bool IsOutputOn(int button);
  /// Pull button pressed or released; continuous jogs until the release, otherwise one
  /// relative move by the step (mm).
  void PullPressed(int button, bool continuous, double step);
  void PullReleased(int button, bool continuous);
  /// Pulls to the knives and makes one cut.
  void KnifeDistanceTest();
  void MovePullAxesToKnives();
  void KnifeCycle();
  void SuctionPushPulse();
  /// Sends the head selection of the work mode and "M34".
  void SelectHeads(int workMode);

 private:
  void Send(const std::string& command);
  void PollAxis(int motor, double target, uint64_t start);
  CParaStore& m_params;
  DVCutter& m_cutter;
  Wait m_wait;
};
