/*
 * Checks the text helpers with fixed inputs: copies at the edge of their capacity, null texts,
 * ASCII-only case folding, number text under another locale and UTF-8 round trips. The process
 * locale is the one state they touch, and the test that changes it puts it back.
 */
#include "shared/util/qv_str.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

TEST(QvStr, CopyTruncatedAlwaysTerminatesWithinCapacity) {
  struct Case {
    std::u16string text;
    std::size_t capacity;
    std::u16string expected;
    std::size_t copied;
  };
  const std::vector<Case> cases = {
      {u"abc", 10, u"abc", 3}, {u"abc", 4, u"abc", 3}, {u"abc", 3, u"ab", 2}, {u"abc", 1, u"", 0}, {u"", 5, u"", 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.capacity);
    // The extra unit past the capacity keeps its '#' unless the copy writes too far.
    std::vector<char16_t> buf(tc.capacity + 1, u'#');
    EXPECT_EQ(CQvStr::CopyTruncated(buf.data(), tc.capacity, tc.text), tc.copied);
    EXPECT_EQ(std::u16string(buf.data()), tc.expected);
    EXPECT_EQ(buf[tc.capacity], u'#');  // nothing beyond the capacity
  }
  EXPECT_EQ(CQvStr::CopyTruncated(nullptr, 5, u"x"), 0u);
}

TEST(QvStr, CopyIfFitsLeavesTheBufferWhenTooLong) {
  char16_t buf[4] = u"old";
  // Four units need five with the terminator, so this fails; "new" fills the buffer exactly.
  EXPECT_FALSE(CQvStr::CopyIfFits(buf, 4, u"four"));
  EXPECT_EQ(std::u16string(buf), u"old");
  EXPECT_TRUE(CQvStr::CopyIfFits(buf, 4, u"new"));
  EXPECT_EQ(std::u16string(buf), u"new");
}

TEST(QvStr, LengthAndViewTakeNull) {
  EXPECT_EQ(CQvStr::Length(nullptr), 0u);
  EXPECT_EQ(CQvStr::Length(u"abc"), 3u);
  EXPECT_TRUE(CQvStr::View(nullptr).empty());
}

TEST(QvStr, ComparisonsAreAsciiCaseInsensitiveOnly) {
  EXPECT_EQ(CQvStr::CompareNoCase(u"Layer", u"LAYER"), 0);
  EXPECT_TRUE(CQvStr::EqualsNoCase(u"abc", u"ABC"));
  EXPECT_FALSE(CQvStr::EqualsNoCase(u"é", u"É"));  // only ASCII letters fold
  EXPECT_LT(CQvStr::Compare(u"a", u"b"), 0);
  EXPECT_NE(CQvStr::Compare(u"a", u"A"), 0);
  EXPECT_EQ(CQvStr::ToUpperAscii(u"ab默z"), u"AB默Z");
  EXPECT_EQ(CQvStr::ToLowerAscii(u"AB默Z"), u"ab默z");
  EXPECT_EQ(CQvStr::Trim(u" \t x y \r\n"), u"x y");
}

TEST(QvStr, NumbersUseAPointWhateverTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because later setlocale calls may overwrite the text behind the returned pointer.
  std::string saved = old ? old : "C";
  // Tries several spellings of a locale with a decimal comma. If none is installed, the checks
  // still run under the locale already set.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (std::setlocale(LC_ALL, name)) break;
  EXPECT_EQ(CQvStr::Format("%.2f|%d|%s", 1.5, -3, "x"), u"1.50|-3|x");
  EXPECT_EQ(CQvStr::FromDouble(0.1), u"0.1");
  EXPECT_EQ(CQvStr::ToDouble(u"  2.5e1xyz"), 25.0);
  EXPECT_EQ(CQvStr::ToDouble(u"1.5默"), 1.5);
  EXPECT_EQ(CQvStr::ToDouble(u"abc"), 0.0);
  EXPECT_EQ(CQvStr::ToInt(u" -42abc"), -42);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(QvStr, Utf8ConversionKeepsEveryCharacter) {
  // The emoji is a surrogate pair in UTF-16 and four bytes in UTF-8, so the round trip covers
  // characters beyond one unit.
  const std::u16string text = u"默认参数 \U0001F600 a";
  EXPECT_EQ(CQvStr::FromUtf8(CQvStr::ToUtf8(text)), text);
  EXPECT_EQ(CQvStr::FromAscii("KEY_1"), u"KEY_1");
  // Bad input is replaced, never crashed on.
  EXPECT_EQ(CQvStr::FromUtf8("a\xFF"), u"a\uFFFD");
}

}  // namespace
