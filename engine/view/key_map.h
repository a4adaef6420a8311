#pragma once
// The process-wide keyboard map of the view windows: which key (a virtual-key
// code or an upper-case character, with its Shift/Ctrl modifier) runs which
// command. The library start-up fills it once (InitDefaultKeyMap); the view's
// key handler looks every key press up in it. Free of Qt, so the start-up code
// below the view can call it.

#include <array>
#include <cstdint>
#include <string_view>

namespace gx {

/// Virtual-key codes of the keys the view handles (the values hosts and stored
/// key maps use).
enum VirtualKey : int {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkNumpad0 = 0x60,
  kVkMultiply = 0x6A,
  kVkAdd = 0x6B,
  kVkSeparator = 0x6C,
  kVkSubtract = 0x6D,
  kVkDecimal = 0x6E,
  kVkDivide = 0x6F,
  kVkF1 = 0x70,
  kVkF12 = 0x7B,
  kVkOem1 = 0xBA,  // ; :
  kVkOemPlus = 0xBB,  // = +
  kVkOemComma = 0xBC,
  kVkOemMinus = 0xBD,
  kVkOemPeriod = 0xBE,
  kVkOem2 = 0xBF,  // / ?
  kVkOem3 = 0xC0,  // ` ~
  kVkOem4 = 0xDB,  // [ {
  kVkOem5 = 0xDC,  // \ |
  kVkOem6 = 0xDD,  // ] }
  kVkOem7 = 0xDE,  // ' "
};

/// Modifier of a binding: 1 Shift, 2 Ctrl, 3 both.
enum KeyModifier : int { kModNone = 0, kModShift = 1, kModCtrl = 2, kModCtrlShift = 3 };

}  // namespace gx

/// One binding of the keyboard map.
struct GxKeyBinding {
  std::int32_t command = 0;
  std::int32_t parameter = 0;
  std::int32_t key = 0;  // virtual-key code, or an upper-case character
  std::uint8_t isChar = 0;
  std::int32_t modifier = 0;
};

/// At most 100 bindings in the order they were added.
class GxKeyMap {
 public:
  static constexpr int kMaxBindings = 100;

  /// Rebinds an existing (key, not character, modifier) entry or appends one;
  /// false when the map is full and nothing was rebound.
  bool AddVirtualKey(int modifier, int virtualKey, int command);
  /// The first character of the text with Ctrl; false when full (or no text).
  bool AddCharKey(std::u16string_view text, int command);
  /// Command and parameter of the first entry matching all three; false when none.
  bool Lookup(int key, bool isChar, int modifier, int* command, int* parameter) const;
  void Clear() { count_ = 0; }
  int Count() const { return count_; }
  const GxKeyBinding& At(int i) const { return entries_[static_cast<std::size_t>(i)]; }

 private:
  bool Bind(int key, bool isChar, int modifier, int command);
  std::array<GxKeyBinding, kMaxBindings> entries_{};
  int count_ = 0;
};

/// The map every view window uses.
GxKeyMap& TheKeyMap();

/// Fills the map with the default bindings (clipboard, undo, zoom, layouts and
/// the drawing-aid toggles). Called once by the library start-up.
void InitDefaultKeyMap();

/// The character of a key on the engine's own (US) key table: letters by Caps
/// Lock and Shift, digits and punctuation by Shift, Space, Enter ('\r') and the
/// numeric keypad; 0 for keys without one. Ctrl plays no part.
char16_t TranslateKey(int virtualKey, bool shift, bool capsLock);
