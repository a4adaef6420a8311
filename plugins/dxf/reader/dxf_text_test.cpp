/*
 * Checks how raw DXF values become text, handles and numbers, mostly through tables of inputs with
 * exact expected results. Text cases pass through the whole decoding path: a code-page name
 * becomes an index, the index or the UTF-8 flag picks the decoder, and escapes are replaced last.
 * The cases pin down what happens on bad input, which differs by path: a named page cuts the text
 * short, while the system ANSI page substitutes a character and carries on. The tests share no
 * state, so their order does not matter.
 */
#include "plugins/dxf/reader/dxf_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "plugins/dxf/reader/dxf_codepage.h"
#include "plugins/dxf/reader/dxf_pairs.h"

namespace {

// Sets the index alone, so the UTF-8 flag stays off and the ANSI page stays 936. A misspelt name
// gives index 0 without an error, and the test would then run on the system ANSI page.
DxfTextDecoding Page(const char16_t* name) {
  DxfTextDecoding d;
  d.codePageIndex = DxfCodePageIndex(name);
  return d;
}

TEST(DxfCodePageNames, IndexAndCodePageOfEachKindOfName) {
  struct Case {
    const char16_t* name;
    int index;
    int windowsCodePage;
  } cases[] = {
      {u"ANSI_1252", 30, 1252}, {u"ansi_1252", 30, 1252}, {u"ANSI_1252 ", 0, 0}, {u"ANSI_932", 38, 932},
      {u"ANSI_936", 39, 936},   {u"ANSI_950", 41, 950},   {u"ANSI_874", 37, 874}, {u"ASCII", 1, 0},
      {u"8859_1", 2, 0},        {u"8859_9", 10, 0},       {u"DOS932", 22, 0},    {u"GB2312", 31, 0},
      {u"ANSI_1258", 44, 0},    {u"", 0, 0},              {u"UTF-8", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DxfCodePageIndex(c.name), c.index) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    // Takes the expected index rather than the one just looked up, so a failure here points at the
    // index-to-page mapping alone.
    EXPECT_EQ(DxfCodePageOfIndex(c.index), c.windowsCodePage);
  }
  EXPECT_EQ(DxfCodePageOfIndex(-1), 0);
  EXPECT_EQ(DxfCodePageOfIndex(45), 0);
}

TEST(DxfDecodeText, SingleBytePageMapsHighBytesAndStopsAtUndefinedOnes) {
  const DxfTextDecoding cp1252 = Page(u"ANSI_1252");
  EXPECT_EQ(DxfDecodeText("a\x80z", cp1252), u"a\u20ACz");
  EXPECT_EQ(DxfDecodeText("caf\xE9", cp1252), u"caf\u00E9");
  // 0x81 is undefined in 1252: the text ends there.
  EXPECT_EQ(DxfDecodeText("ab\x81" "cd", cp1252), u"ab");
  EXPECT_EQ(DxfDecodeText("\xC0\xEF", Page(u"ANSI_1251")), u"\u0410\u043F");
  EXPECT_EQ(DxfDecodeText("", cp1252), u"");
}

TEST(DxfDecodeText, DoubleBytePages) {
  const DxfTextDecoding cp932 = Page(u"ANSI_932");
  EXPECT_EQ(DxfDecodeText("\x82\xA0", cp932), u"\u3042");
  // Half-width katakana are single bytes of 932.
  EXPECT_EQ(DxfDecodeText("\xB1x", cp932), u"\uFF71x");
  // A lead byte followed by a byte that is not its trail ends the text.
  EXPECT_EQ(DxfDecodeText("A\x82\x20" "B", cp932), u"A");
  EXPECT_EQ(DxfDecodeText("A\x82", cp932), u"A");
  EXPECT_EQ(DxfDecodeText("\xD6\xD0\xCE\xC4", Page(u"ANSI_936")), u"\u4E2D\u6587");
  EXPECT_EQ(DxfDecodeText("\xA4\x40", Page(u"ANSI_950")), u"\u4E00");
  EXPECT_EQ(DxfDecodeText("\xB0\xA1", Page(u"ANSI_949")), u"\uAC00");
}

TEST(DxfDecodeText, SystemAnsiPageReplacesWhatItCannotDecodeAndGoesOn) {
  DxfTextDecoding ansi;  // index 0: the system ANSI page, CP936 here
  EXPECT_EQ(DxfDecodeText("\xD6\xD0x", ansi), u"\u4E2Dx");
  // The literal is split because a hex escape takes in every hex digit that follows, and b is one.
  EXPECT_EQ(DxfDecodeText("a\xFF" "b", ansi), u"a\uFFFDb");
  ansi.ansiCodePage = 1252;
  EXPECT_EQ(DxfDecodeText("\x80", ansi), u"\u20AC");
}

TEST(DxfDecodeText, Utf8FilesKeepEveryCharacter) {
  // The named page matters only as the fallback: E9 alone is not valid UTF-8, so 1252 turns it
  // into U+00E9.
  DxfTextDecoding utf8 = Page(u"ANSI_1252");
  utf8.utf8 = true;
  EXPECT_EQ(DxfDecodeText("\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", utf8), u"\u4E2D\u6587 \U0001F600");
  // Bytes that are not UTF-8 fall back to the named code page.
  EXPECT_EQ(DxfDecodeText("caf\xE9", utf8), u"caf\u00E9");
}

TEST(DxfDecodeText, CodeEscapes) {
  const DxfTextDecoding plain;
  struct Case {
    const char* in;
    std::u16string out;
  } cases[] = {
      {"A\\M+1829FB", u"A\u3041B"},
      {"\\M+1829f", u"\u3041"},
      {"\\M+5D6D0\\M+5CEC4", u"\u4E2D\u6587"},
      {"\\M+2A440", u"\u4E00"},
      {"\\M+3B0A1|\\M+4B0A1", u"\uAC00|\uAC00"},
      {"x\\M+9829FB", u"x\\M+9829FB"},   // digit 9 selects no code page
      {"x\\M+1829", u"x\\M+1829"},       // cut short
      {"x\\M+182G9FB", u"x\\M+182G9FB"}, // not hexadecimal
      {"a\\M+10041b", u"aAb"},
      {"ab\\M+18220cd", u"ab"},          // no character of 932: the text ends
  };
  // In the first case digit 1 picks page 932 and exactly four digits, 829F, give U+3041; the B
  // after them stays text although it is a hex digit too.
  for (const Case& c : cases) EXPECT_EQ(DxfDecodeText(c.in, plain), c.out) << c.in;
}

TEST(DxfHandles, HexadecimalTextOfAtMostSixteenDigits) {
  struct Case {
    const char* text;
    uint64_t handle;
  } cases[] = {
      {"1F", 0x1F},       {"1f", 0x1F},           {"", 0},
      {"FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull},  {"10000000000000000", 0},
      {"1G", 0x10},       {" 2", 0x2},            {"ABCDEF0123", 0xABCDEF0123ull},
  };
  // In 1G the G counts as digit 0 and still takes a place, giving 0x10. Seventeen characters give
  // 0, not a truncated handle.
  for (const Case& c : cases) EXPECT_EQ(DxfHandleFromText(c.text), c.handle) << c.text;
}

TEST(DxfNumbers, ReadAsTheCLibraryReadsThemWhateverTheLocale) {
  DxfItem item{};
  // Overwrites the one shared item, so each result must be read before the next call. The text and
  // its terminating zero must fit the inline buffer.
  auto set = [&](const char* s) {
    item.length = static_cast<uint32_t>(std::strlen(s));
    std::strcpy(item.inlineText, s);
    return &item;
  };
  EXPECT_EQ(DxfToInt(*set("  42")), 42);
  EXPECT_EQ(DxfToInt(*set("-7x")), -7);
  EXPECT_EQ(DxfToInt(*set("abc")), 0);
  EXPECT_EQ(DxfToInt(*set("256.9")), 256);
  EXPECT_EQ(DxfToInt(*set("99999999999")), INT32_MAX);
  EXPECT_DOUBLE_EQ(DxfToReal(*set(" 1.5e2")), 150.0);
  EXPECT_DOUBLE_EQ(DxfToReal(*set("-0.25mm")), -0.25);
  EXPECT_DOUBLE_EQ(DxfToReal(*set("x")), 0.0);
  EXPECT_EQ(DxfCodeFromText("  0\n"), 0);
  EXPECT_EQ(DxfCodeFromText("1071\r\n"), 1071);
  // A line without a number gives the same 0 as a real code 0, so the result alone cannot tell
  // them apart.
  EXPECT_EQ(DxfCodeFromText("ENTITIES\n"), 0);
}

TEST(DxfCodePageTables, EveryNamedPageIsAvailable) {
  for (int page : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
    EXPECT_NE(DxfCodePage::Get(page), nullptr) << page;
  EXPECT_EQ(DxfCodePage::Get(437), nullptr);
  EXPECT_TRUE(DxfCodePage::Get(932)->IsDoubleByte());
  EXPECT_FALSE(DxfCodePage::Get(1252)->IsDoubleByte());
  // A lead byte has no character of its own: 82 needs a trail byte, as in 82 A0 for U+3042.
  EXPECT_EQ(DxfCodePage::Get(932)->Single(0x82), 0);
  EXPECT_TRUE(DxfCodePage::Get(932)->IsLead(0x82));
}

}  // namespace
