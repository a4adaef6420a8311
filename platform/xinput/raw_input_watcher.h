#pragma once
// Input the X server has taken that a program has not handled yet, seen without
// touching the program's own event queue: a second connection of our own selects
// the raw wheel and key presses (XInput 2) on the root window. What it reads never
// reaches the program's toolkit, whose connection and queue stay as they were.

#include <cstdint>
#include <memory>
#include <vector>

struct _XDisplay;

namespace platform {

/// Where the program listens: a top-level X window and the area inside it (its
/// pixels) where a wheel counts; the server times of the last wheel turn and
/// the last key press the program has handled (0: none yet).
struct RawInputTarget {
  unsigned long window = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::uint32_t wheelHandledUpTo = 0;
  std::uint32_t keyHandledUpTo = 0;
};

enum class RawInputWaiting { kNothing, kWheel, kNavigationKey };

class RawInputWatcher {
 public:
  /// The watcher on the display named (null: $DISPLAY); null when there is no X
  /// server or it lacks XInput 2.
  static std::unique_ptr<RawInputWatcher> Open(const char* displayName = nullptr);
  /// The watcher on the display another connection is open to (null: $DISPLAY),
  /// so that it watches the server the program itself was given.
  static std::unique_ptr<RawInputWatcher> OpenOnDisplayOf(_XDisplay* other);
  ~RawInputWatcher();
  RawInputWatcher(const RawInputWatcher&) = delete;
  RawInputWatcher& operator=(const RawInputWatcher&) = delete;

  /// Reads what the server has sent up to now and tells whether a wheel turn
  /// (buttons 4-7) waits while the pointer is over the target's area, else whether
  /// a navigation key waits (the arrows, the keypad's arrows and 2, 4, 6, 8, + and
  /// -, the digits 2, 4, 6, 8 and A) while the target's window has the focus. Input
  /// the program has handled does not count; each input is told once, and input
  /// for other windows is forgotten.
  RawInputWaiting Look(const RawInputTarget& target);

  /// Takes what the server has sent so far without waiting for it, keeping what
  /// the program has not handled: call it when the connection has data (`Fd`), so
  /// that input between two looks does not pile up.
  void Drain(std::uint32_t wheelHandledUpTo, std::uint32_t keyHandledUpTo);
  /// The connection's socket, for a read notifier.
  int Fd() const;

  /// True when the key code is one of the navigation keys above.
  bool IsNavigationKey(int keycode) const;

 private:
  RawInputWatcher(_XDisplay* display, int xiOpcode);
  bool PointerOver(const RawInputTarget& target, bool anywhereInWindow) const;
  bool HasFocus(const RawInputTarget& target) const;

  struct Seen {
    std::uint32_t time;
    bool wheel;
  };
  void Keep(std::uint32_t wheelHandledUpTo, std::uint32_t keyHandledUpTo);

  _XDisplay* display_;
  int xiOpcode_;
  std::vector<Seen> seen_;  // the newest few, oldest first
};

}  // namespace platform
