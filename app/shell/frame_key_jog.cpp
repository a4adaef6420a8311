/*
 * Turns arrow key events into calls on the jog target. KeyDown takes one of two paths: in
 * continuous mode it starts the axis motor in a computed direction, otherwise it runs a single
 * step command of the panel. KeyUp stops motors in continuous mode alone, since a step leaves
 * nothing to stop. Both consult the run state first and do nothing while it reports processing.
 */
#include "app/shell/frame_key_jog.h"

#include "app/params/para_store.h"
#include "app/shell/core/run_state.h"

namespace {
constexpr int kStopJogWaitMs = 20;
}  // namespace

// Right with precisionX 1 and no reverse gives px = 1 and so flag 1. Setting reverseX turns that
// into 0, and a precision of -1 together with the reverse gives 1 again.
int JogDirectionFlag(JogKey key, const TJogDirectionSettings& settings) {
  // A precision of zero is not positive, so it flips the axis just as a negative one does.
  const int px = settings.precisionX > 0 ? 1 : 0;
  const int py = settings.precisionY > 0 ? 1 : 0;
  int flag = 0;
  switch (key) {
    case JogKey::Left: flag = !px; break;
    case JogKey::Right: flag = px; break;
    case JogKey::Up: flag = py; break;
    case JogKey::Down: flag = !py; break;
  }
  const bool reverse = IsXKey(key) ? settings.reverseX != 0 : settings.reverseY != 0;
  return reverse ? !flag : flag;
}

int JogMotor(JogKey key, int platform) {
  const bool x = IsXKey(key);
  if (platform == 2) return x ? 5 : 6;
  return x ? 1 : 2;
}

int JogStepCommand(JogKey key) {
  switch (key) {
    case JogKey::Left: return 1114;
    case JogKey::Up: return 1092;
    case JogKey::Right: return 1079;
    case JogKey::Down: return 1121;
  }
  return 0;
}

CFrameKeyJog::CFrameKeyJog(CParaStore& params, CRunState& runState, IKeyJogTarget& target)
    : m_params(params), m_runState(runState), m_target(target) {}

TJogDirectionSettings CFrameKeyJog::Settings() const {
  const auto& dev = m_params.DevicePara.Info;
  return {dev.AXIS_MEASURE_PRECISION_X.Get(), dev.AXIS_MEASURE_PRECISION_Y.Get(), dev.JogDirectReverseX.Get(),
          dev.JogDirectReverseY.Get()};
}

int CFrameKeyJog::Platform() const { return currentPlatform ? currentPlatform() : 1; }

bool CFrameKeyJog::KeyDown(JogKey key, bool ctrl, bool autoRepeat) {
  // While the machine works the keys belong to the windows alone.
  if (m_runState.IsProcessing()) return false;
  if (!ctrl) {
    m_target.CancelEngineCommand();
    return false;
  }
  m_target.ZoomExtents();
  // Auto-repeat leaves after the zoom but before any motion, so a held key starts one jog rather
  // than a string of them.
  if (autoRepeat) return false;
  if (continuousJog && continuousJog()) {
    m_target.JogMotor(JogMotor(key, Platform()), JogDirectionFlag(key, Settings()));
  } else {
    m_target.PanelCommand(JogStepCommand(key));
  }
  return true;
}

bool CFrameKeyJog::KeyUp(const JogKey* arrow, bool ctrl) {
  if (m_runState.IsProcessing()) return false;
  if (!continuousJog || !continuousJog()) return false;
  const int platform = Platform();
  if (ctrl) {
    if (!arrow) return false;
    m_target.StopJog(JogMotor(*arrow, platform), kStopJogWaitMs);
    return true;
  }
  // Ctrl released while an arrow is still held: that arrow's motor stops now.
  const auto held = [this](JogKey key) { return isKeyDown && isKeyDown(key); };
  // Left and Right share a motor, so one stop serves the axis whichever of them is held.
  if (held(JogKey::Left) || held(JogKey::Right)) m_target.StopJog(JogMotor(JogKey::Left, platform), kStopJogWaitMs);
  if (held(JogKey::Up) || held(JogKey::Down)) m_target.StopJog(JogMotor(JogKey::Up, platform), kStopJogWaitMs);
  return false;
}
