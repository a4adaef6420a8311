/*
 * Runs a table of raw strings through DecodeTextCodes and checks the exact result and that it
 * never outgrows the input. Beside the valid codes stand near misses, such as a wrong letter case,
 * a bad digit or too few characters, which must come back unchanged.
 */
#include "engine/text/text_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodes, ExpandsTheSpecialCharacterCodes) {
  struct Case {
    std::u16string raw;
    std::u16string shown;
  } cases[] = {
      {u"%%d %%D", u"\u00B0 \u00B0"},
      {u"%%p%%c", u"\u00B1\u2205"},
      {u"100%%%", u"100%"},
      {u"a%%ub%%Oc", u"abc"},
      {u"%%065", u"A"},
      {u"%%000", u"%%000"},
      {u"%%256", u"%%256"},
      {u"x%%06", u"x%%06"},  // fewer than five characters left
      {u"%%c25", u"\u2205" u"25"},
      {u"ab%%", u"ab%%"},
      {u"\\U+00B0", u"\u00B0"},
      {u"\\u+00B0", u"\\u+00B0"},
      {u"\\U+12", u"\\U+12"},
      {u"\\U+41zz!", u"A!"},
      {u"\\U+zz41", u"\\U+zz41"},
      {u"\\U+0000x", u"x"},
      {u"\\M+182A0", u"\u3042"},  // Japanese table
      {u"\\M+5B0A1", u"\u554A"},  // simplified Chinese
      {u"\\M+3B0A1", u"\uAC00"},  // Korean
      {u"\\M+2A440", u"\u4E00"},  // traditional Chinese
      {u"\\M+xB0A1", u"\\M+xB0A1"},
      {u"\\M+5ZZA1", u"\\M+5ZZA1"},
      {u"", u""},
  };
  // The raw string is added to the message to identify the failing row; narrowing it is lossless
  // because the raw strings are ASCII.
  for (const Case& c : cases) {
    EXPECT_EQ(gx::text::DecodeTextCodes(c.raw), c.shown) << std::string(c.raw.begin(), c.raw.end());
    EXPECT_LE(gx::text::DecodeTextCodes(c.raw).size(), c.raw.size());
  }
}

}  // namespace
