/*
 * Keeps the bindings in a flat array that is scanned from the front both to bind and to look up.
 * Both Add methods go through Bind, which keeps each combination of key, kind and modifier to one
 * entry. TranslateKey stands apart: it works from its arguments alone and never reads the map.
 */
#include "engine/view/key_map.h"

#include "engine/view/view_helpers.h"

namespace {

using gxview::Upper;

}  // namespace

bool GxKeyMap::Bind(int key, bool isChar, int modifier, int command) {
  for (int i = 0; i < count_; ++i) {
    GxKeyBinding& b = entries_[static_cast<std::size_t>(i)];
    // The kind has to match too, since the character 'C' and the virtual key 'C' share one number.
    if (b.key == key && (b.isChar != 0) == isChar && b.modifier == modifier) {
      b.command = command;
      b.parameter = 0;
      return true;
    }
  }
  // Tested only after the search, so a full map still accepts a rebind.
  if (count_ >= kMaxBindings) return false;
  entries_[static_cast<std::size_t>(count_++)] = {command, 0, key, static_cast<std::uint8_t>(isChar ? 1 : 0), modifier};
  return true;
}

bool GxKeyMap::AddVirtualKey(int modifier, int virtualKey, int command) {
  return Bind(virtualKey, false, modifier, command);
}

bool GxKeyMap::AddCharKey(std::u16string_view text, int command) {
  if (text.empty()) return false;
  // "c" and "C" share one entry and the later call wins. Lookup does not fold case, so its callers
  // must pass the upper-case character.
  return Bind(Upper(text.front()), true, gx::kModCtrl, command);
}

// Either output may be null; on a miss both are left untouched.
bool GxKeyMap::Lookup(int key, bool isChar, int modifier, int* command, int* parameter) const {
  for (int i = 0; i < count_; ++i) {
    const GxKeyBinding& b = entries_[static_cast<std::size_t>(i)];
    if (b.key == key && (b.isChar != 0) == isChar && b.modifier == modifier) {
      if (command) *command = b.command;
      if (parameter) *parameter = b.parameter;
      return true;
    }
  }
  return false;
}

GxKeyMap& TheKeyMap() {
  static GxKeyMap map;
  return map;
}

// Does not clear first: other bindings stay, and a second run rebinds the same keys without adding
// entries.
void InitDefaultKeyMap() {
  GxKeyMap& m = TheKeyMap();
  m.AddCharKey(u"E", 403);
  m.AddCharKey(u"W", 421);
  m.AddVirtualKey(gx::kModNone, gx::kVkF1, 1001);
  // Function keys are numbered in a row, so kVkF1 + 1 is F2 and kVkF1 + 6 is F7.
  m.AddVirtualKey(gx::kModNone, gx::kVkF1 + 1, 1016);
  m.AddVirtualKey(gx::kModNone, gx::kVkF1 + 2, 1014);
  m.AddVirtualKey(gx::kModNone, gx::kVkF1 + 6, 1011);
  m.AddVirtualKey(gx::kModNone, gx::kVkF1 + 7, 1015);
  m.AddVirtualKey(gx::kModNone, gx::kVkF1 + 8, 1012);
  m.AddVirtualKey(gx::kModNone, gx::kVkHome, 425);
  m.AddVirtualKey(gx::kModNone, gx::kVkNext, 423);
  m.AddVirtualKey(gx::kModNone, gx::kVkPrior, 424);
  m.AddVirtualKey(gx::kModNone, gx::kVkDelete, 307);
  m.AddCharKey(u"Z", 304);
  m.AddCharKey(u"Y", 305);
  m.AddCharKey(u"X", 301);
  m.AddCharKey(u"C", 302);
  m.AddCharKey(u"V", 303);
  m.AddVirtualKey(gx::kModShift, gx::kVkInsert, 303);
}

char16_t TranslateKey(int vk, bool shift, bool capsLock) {
  // Shift and Caps Lock cancel each other out. With neither, 'C' (67) becomes 67 + 32 = 99, 'c'.
  if (vk >= 'A' && vk <= 'Z') return static_cast<char16_t>((shift != capsLock) ? vk : vk + 32);
  if (vk >= '0' && vk <= '9') {
    // Indexed by digit, so ')' for 0 comes first and Shift+1 reads entry 1, '!'.
    static constexpr char16_t kShifted[] = u")!@#$%^&*(";
    return shift ? kShifted[vk - '0'] : static_cast<char16_t>(vk);
  }
  // Shift is ignored on the keypad.
  if (vk >= gx::kVkNumpad0 && vk <= gx::kVkNumpad0 + 9) return static_cast<char16_t>(u'0' + (vk - gx::kVkNumpad0));
  switch (vk) {
    case gx::kVkSpace: return u' ';
    case gx::kVkReturn: return u'\r';
    case gx::kVkMultiply: return u'*';
    case gx::kVkAdd: return u'+';
    case gx::kVkSubtract: return u'-';
    case gx::kVkDecimal: return u'.';
    case gx::kVkDivide: return u'/';
    case gx::kVkOem1: return shift ? u':' : u';';
    case gx::kVkOemPlus: return shift ? u'+' : u'=';
    case gx::kVkOemComma: return shift ? u'<' : u',';
    case gx::kVkOemMinus: return shift ? u'_' : u'-';
    case gx::kVkOemPeriod: return shift ? u'>' : u'.';
    case gx::kVkOem2: return shift ? u'?' : u'/';
    case gx::kVkOem3: return shift ? u'~' : u'`';
    case gx::kVkOem4: return shift ? u'{' : u'[';
    case gx::kVkOem5: return shift ? u'|' : u'\\';
    case gx::kVkOem6: return shift ? u'}' : u']';
    case gx::kVkOem7: return shift ? u'"' : u'\'';
    default: return 0;
  }
}
