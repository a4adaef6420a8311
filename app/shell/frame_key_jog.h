#pragma once
// Keyboard jog of the main frame: Ctrl with an arrow key moves the stage of the current
// platform, stepwise through the panel's jog buttons or continuously until the key (or
// Ctrl) is released. Keys are looked at before any window sees them, and only while the
// machine is idle. Qt-free: the frame translates its key events into these calls.

#include <functional>

class CParaStore;
class CRunState;

enum class JogKey { Left, Up, Right, Down };

/// The jog direction settings: only the signs of the measuring precisions count.
struct TJogDirectionSettings {
  double precisionX = 1.0;
  double precisionY = 1.0;
  int reverseX = 0;
  int reverseY = 0;
};

/// 1 jogs positive ("#%dj+"), 0 negative.
int JogDirectionFlag(JogKey key, const TJogDirectionSettings& settings);
/// The stage motor a key moves: X 1 and Y 2 on platform 1, X 5 and Y 6 on platform 2.
int JogMotor(JogKey key, int platform);
/// The panel's step-jog command of a key: Left 1114, Up 1092, Right 1079, Down 1121.
int JogStepCommand(JogKey key);
inline bool IsXKey(JogKey key) { return key == JogKey::Left || key == JogKey::Right; }

/// What the keys act on.
class IKeyJogTarget {
 public:
  virtual ~IKeyJogTarget() = default;
  /// Cancels the engine window's running command.
  virtual void CancelEngineCommand() = 0;
  virtual void ZoomExtents() = 0;
  virtual void JogMotor(int motor, int direction) = 0;
  virtual void StopJog(int motor, int waitMs) = 0;
  /// Runs a command of the process panel.
  virtual void PanelCommand(int id) = 0;
};

class CFrameKeyJog {
 public:
  CFrameKeyJog(CParaStore& params, CRunState& runState, IKeyJogTarget& target);

  /// The panel's continuous-jog check box.
  std::function<bool()> continuousJog;
  /// The executor's current platform (1 or 2).
  std::function<int()> currentPlatform;
  /// Whether an arrow key is held right now.
  std::function<bool(JogKey)> isKeyDown;

  /// A key-down of an arrow key; true when the frame consumed it.
  bool KeyDown(JogKey key, bool ctrl, bool autoRepeat);
  /// A key-up; arrow is null for keys that are not arrows (Ctrl itself). True when
  /// consumed.
  bool KeyUp(const JogKey* arrow, bool ctrl);

 private:
  TJogDirectionSettings Settings() const;
  int Platform() const;

  CParaStore& m_params;
  CRunState& m_runState;
  IKeyJogTarget& m_target;
};
