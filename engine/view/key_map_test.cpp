/*
 * Exercises the map in two ways and the key table on its own. The first test works on the
 * process-wide map, which it clears, fills and leaves filled with the defaults; the second uses a
 * local map, so filling it to the limit touches no other test. The last needs no map at all.
 */
#include <gtest/gtest.h>

#include "engine/view/key_map.h"

namespace {

struct KeyCase {
  const char* name;
  int key;
  bool isChar;
  int modifier;
  int command;  // 0: unbound
};

TEST(KeyMapTest, DefaultBindingsAnswerTheirKeysAndNothingElse) {
  TheKeyMap().Clear();
  InitDefaultKeyMap();
  EXPECT_EQ(TheKeyMap().Count(), 18);
  // The 18 bound keys come first, then five near misses that each differ from a bound key in just
  // one field, the modifier or the character flag.
  const KeyCase cases[] = {
      {"Ctrl+E", 'E', true, gx::kModCtrl, 403},
      {"Ctrl+W", 'W', true, gx::kModCtrl, 421},
      {"F1", gx::kVkF1, false, gx::kModNone, 1001},
      {"F2", 0x71, false, gx::kModNone, 1016},
      {"F3", 0x72, false, gx::kModNone, 1014},
      {"F7", 0x76, false, gx::kModNone, 1011},
      {"F8", 0x77, false, gx::kModNone, 1015},
      {"F9", 0x78, false, gx::kModNone, 1012},
      {"Home", gx::kVkHome, false, gx::kModNone, 425},
      {"Page Down", gx::kVkNext, false, gx::kModNone, 423},
      {"Page Up", gx::kVkPrior, false, gx::kModNone, 424},
      {"Delete", gx::kVkDelete, false, gx::kModNone, 307},
      {"Ctrl+Z", 'Z', true, gx::kModCtrl, 304},
      {"Ctrl+Y", 'Y', true, gx::kModCtrl, 305},
      {"Ctrl+X", 'X', true, gx::kModCtrl, 301},
      {"Ctrl+C", 'C', true, gx::kModCtrl, 302},
      {"Ctrl+V", 'V', true, gx::kModCtrl, 303},
      {"Shift+Insert", gx::kVkInsert, false, gx::kModShift, 303},
      {"Insert alone", gx::kVkInsert, false, gx::kModNone, 0},
      {"Ctrl+Shift+C", 'C', true, gx::kModCtrlShift, 0},
      {"C without Ctrl", 'C', true, gx::kModNone, 0},
      {"virtual-key C is no character", 'C', false, gx::kModCtrl, 0},
      {"Shift+F8", 0x77, false, gx::kModShift, 0},
  };
  for (const KeyCase& c : cases) {
    // Starts at -1, a value no binding here holds, so a lookup that succeeds without writing its
    // outputs would show.
    int command = -1;
    int parameter = -1;
    const bool found = TheKeyMap().Lookup(c.key, c.isChar, c.modifier, &command, &parameter);
    EXPECT_EQ(found, c.command != 0) << c.name;
    if (found) {
      EXPECT_EQ(command, c.command) << c.name;
      EXPECT_EQ(parameter, 0) << c.name;
    }
  }
}

TEST(KeyMapTest, RebindingReplacesAndTheHundredFirstIsRefused) {
  GxKeyMap m;
  ASSERT_TRUE(m.AddCharKey(u"c", 302));  // stored upper-case
  ASSERT_TRUE(m.AddCharKey(u"C", 999));
  EXPECT_EQ(m.Count(), 1);
  int command = 0;
  ASSERT_TRUE(m.Lookup('C', true, gx::kModCtrl, &command, nullptr));
  EXPECT_EQ(command, 999);
  // Starts at 1 because the Ctrl+C entry already takes one place: 99 more keys, 0x101 to 0x163,
  // fill the map to 100.
  for (int k = 1; k < GxKeyMap::kMaxBindings; ++k) ASSERT_TRUE(m.AddVirtualKey(gx::kModNone, 0x100 + k, k));
  EXPECT_EQ(m.Count(), GxKeyMap::kMaxBindings);
  // 0x300 lies outside the range just bound, so it needs a new entry and is refused.
  EXPECT_FALSE(m.AddVirtualKey(gx::kModNone, 0x300, 1));
  EXPECT_FALSE(m.AddCharKey(u"Q", 1));
  // 0x105 was bound to 5 by the loop, so this replaces its command and needs no free place.
  EXPECT_TRUE(m.AddVirtualKey(gx::kModNone, 0x105, 77));  // a rebind still works when full
  ASSERT_TRUE(m.Lookup(0x105, false, gx::kModNone, &command, nullptr));
  EXPECT_EQ(command, 77);
  EXPECT_FALSE(m.AddCharKey(u"", 1));
  m.Clear();
  EXPECT_FALSE(m.Lookup('C', true, gx::kModCtrl, &command, nullptr));
}

// The cases cover Shift and Caps Lock cancelling out on letters, Caps Lock leaving digits alone,
// and 0 for keys that have no character.
TEST(KeyMapTest, TranslateKeyFollowsShiftAndCapsLock) {
  struct Case {
    int vk;
    bool shift;
    bool caps;
    char16_t expected;
  } const cases[] = {
      {'C', false, false, u'c'},  {'C', true, false, u'C'},   {'C', false, true, u'C'},
      {'C', true, true, u'c'},    {'1', false, false, u'1'},  {'1', true, false, u'!'},
      {'1', false, true, u'1'},   {gx::kVkSpace, true, false, u' '}, {gx::kVkReturn, false, false, u'\r'},
      {gx::kVkNumpad0 + 7, false, false, u'7'}, {gx::kVkAdd, false, false, u'+'},
      {gx::kVkSubtract, false, false, u'-'},    {gx::kVkOemComma, false, false, u','},
      {gx::kVkOem2, true, false, u'?'},         {gx::kVkF1, false, false, 0},
      {gx::kVkLeft, false, false, 0},           {gx::kVkEscape, false, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslateKey(c.vk, c.shift, c.caps), c.expected) << std::hex << c.vk << " " << c.shift << c.caps;
}

}  // namespace
