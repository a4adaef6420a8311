#pragma once
// What the view knows of the keyboard: the modifier keys and the keys held down,
// as its input events report them. Commands and grip edits that ask "is Ctrl
// held?" read it instead of the system's keyboard state, so they work the same
// under test input.

#include <bitset>

struct GxKeyState {
  bool shift = false;
  bool ctrl = false;
  bool capsLock = false;
  std::bitset<256> down;  // by virtual-key code

  bool IsDown(int virtualKey) const { return virtualKey >= 0 && virtualKey < 256 && down.test(virtualKey); }
  void SetDown(int virtualKey, bool on) {
    if (virtualKey >= 0 && virtualKey < 256) down.set(virtualKey, on);
  }
};

GxKeyState& KeyState();

/// Registers the view's keyboard queries with the entities (grip edits are
/// constrained while Ctrl is held and Shift is not). Idempotent.
void RegisterViewKeyQueries();
