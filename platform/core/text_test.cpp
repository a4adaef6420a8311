/*
 * Tests the text conversions, number functions and ASCII case functions with GoogleTest, mostly by
 * running tables of inputs against expected results. The strict forms are checked for nullopt, the
 * lossy ones for what stands in place of the bad input. One test changes LC_NUMERIC for the whole
 * process and puts it back, since formatting and parsing must not follow it.
 */
#include "platform/core/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Eight bytes, two for each character. Written as escapes so that the expected GBK does not depend
// on the encoding of the source file.
const std::string kGbkDefaultParams = "\xC4\xAC\xC8\xCF\xB2\xCE\xCA\xFD";  // 默认参数

TEST(UnicodeConversion, RoundTripsValidText) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"默认参数", u"默认参数"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // needs a surrogate pair
    };
    // Both directions run on the same pair, so a mistake in one worker cannot be hidden by the
    // opposite one in the other.
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(UnicodeConversion, MalformedUtf8IsAnError) {
    const char* bad[] = {
        "\x80",              // stray continuation byte
        "\xC0\xAF",          // overlong '/'
        "\xE4\xB8",          // truncated
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "ab\xFF",
    };
    for (const char* text : bad) {
        EXPECT_EQ(Utf8ToUtf16(text), std::nullopt) << text;
        // The strict GBK form must refuse the same inputs, because it runs the same decoder before
        // iconv.
        EXPECT_EQ(Utf8ToGbk(text), std::nullopt) << text;
        EXPECT_NE(Utf8ToUtf16Lossy(text).find(u'\uFFFD'), std::u16string::npos) << text;
    }
    // Two bad bytes give two replacements, as the decoder moves on one byte at a time. The literal
    // is split because 'b' would otherwise be read as part of the hex escape.
    EXPECT_EQ(Utf8ToUtf16Lossy("a\xC0\xAF" "b"), u"a\uFFFD\uFFFDb");
}

TEST(UnicodeConversion, UnpairedSurrogateIsAnError) {
    // One high surrogate at the end of the text and one low surrogate in the middle: the two ways
    // of lacking a partner that take different conditions in the worker.
    for (std::u16string text : {std::u16string(1, u'\xD800'), std::u16string(u"a") + char16_t(0xDC00) + u"b"}) {
        EXPECT_EQ(Utf16ToUtf8(text), std::nullopt);
    }
    EXPECT_EQ(Utf16ToUtf8Lossy(std::u16string(u"a") + char16_t(0xDC00) + u"b"), "a\xEF\xBF\xBD" "b");
}

TEST(GbkConversion, RoundTripsChineseText) {
    EXPECT_EQ(Utf8ToGbk("默认参数"), kGbkDefaultParams);
    EXPECT_EQ(GbkToUtf8(kGbkDefaultParams), "默认参数");
    EXPECT_EQ(GbkToUtf8("x=" + kGbkDefaultParams + ";"), "x=默认参数;");
    // Pure ASCII takes the early return and never reaches iconv.
    EXPECT_EQ(Utf8ToGbk("plain ascii"), "plain ascii");
    EXPECT_EQ(GbkToUtf8("\x80"), "\xE2\x82\xAC");  // code page 936 has the euro at 0x80
}

TEST(GbkConversion, InvalidGbkIsAnError) {
    const std::string bad[] = {
        std::string("\x81"),          // lead byte without trail
        std::string("ab\xFF\x41"),    // 0xFF is no lead byte
        std::string("\x81\x20xyz"),   // trail byte out of range
    };
    for (const std::string& text : bad) {
        EXPECT_EQ(GbkToUtf8(text), std::nullopt) << text;
        // The lossy result only has to contain U+FFFD, since the number of replacements depends on
        // where iconv takes up the text again.
        EXPECT_NE(GbkToUtf8Lossy(text).find("\xEF\xBF\xBD"), std::string::npos) << text;
    }
    // Just the FF is skipped, so the two-byte characters after it are still paired correctly.
    EXPECT_EQ(GbkToUtf8Lossy("ab\xFF" + kGbkDefaultParams), "ab\xEF\xBF\xBD默认参数");
}

TEST(GbkConversion, CharactersOutsideGbkAreAnError) {
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"), std::nullopt);  // emoji
    // The four-byte emoji is skipped as a whole and leaves one '?'.
    EXPECT_EQ(Utf8ToGbkLossy("a\xF0\x9F\x98\x80" "b默"), "a?b\xC4\xAC");
    // Malformed UTF-8 is skipped byte by byte, so here there are two.
    EXPECT_EQ(Utf8ToGbkLossy("a\xC0\xAF" "b"), "a??b");
}

TEST(CodePageConversion, NamedCodePagesRoundTrip) {
    struct Case {
        const char* codePage;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"CP936", kGbkDefaultParams, u"默认参数"},
        {"CP932", "\x82\xA0", u"\u3042"},   // Shift-JIS hiragana a
        {"CP949", "\xB0\xA1", u"\uAC00"},   // Korean ga
        {"CP950", "\xA4\x40", u"\u4E00"},   // Big5 one
        {"CP1252", "\x80", u"\u20AC"},
        {"CP936", "plain", u"plain"},
    };
    // The code page name is printed on failure, as which names are known depends on the iconv
    // installed.
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageToUtf16(c.bytes, c.codePage), c.text) << c.codePage;
        EXPECT_EQ(Utf16ToCodePage(c.text, c.codePage), c.bytes) << c.codePage;
    }
}

TEST(CodePageConversion, BadInputIsAnErrorOrReplacedInTheLossyForm) {
    EXPECT_EQ(CodePageToUtf16("\x81", "CP936"), std::nullopt);
    EXPECT_EQ(CodePageToUtf16Lossy("a\x81", "CP936"), u"a\uFFFD");
    // The bytes must be non-ASCII: ASCII input returns before the name is looked up.
    EXPECT_EQ(CodePageToUtf16("\xB0\xA1", "NO-SUCH-PAGE"), std::nullopt);
    // Without a usable code page the ASCII bytes stay and B0 becomes '?', not U+FFFD.
    EXPECT_EQ(CodePageToUtf16Lossy("ab\xB0", "NO-SUCH-PAGE"), u"ab?");
    EXPECT_EQ(Utf16ToCodePage(u"\U0001F600", "CP936"), std::nullopt);
    EXPECT_EQ(Utf16ToCodePageLossy(u"a\u3042", "CP1252"), "a?");
}

TEST(FormatC, PrintsLikePrintfInTheCLocale) {
    EXPECT_EQ(FormatC("%d|%i|%u|%ld|%lld", -5, 7, 4000000000u, -123456789L, -9000000000LL),
              "-5|7|4000000000|-123456789|-9000000000");
    EXPECT_EQ(FormatC("%x|%X|%08X|%#x", 255, 255, 0xBEEFu, 16), "ff|FF|0000BEEF|0x10");
    EXPECT_EQ(FormatC("%c%s%%", 'A', "bc"), "Abc%");
    EXPECT_EQ(FormatC("[%5d][%-5d][%+d][%05.1f]", 42, 42, 42, 2.25), "[   42][42   ][+42][002.2]");
    // 2.5 lies exactly halfway and rounds to the even 2.
    EXPECT_EQ(FormatC("%f|%.4f|%.0f", 1.5, 3.14159265, 2.5), "1.500000|3.1416|2");
    EXPECT_EQ(FormatC("%e|%g|%g|%g", 12345.678, 1.5, 0.0001, 1e20), "1.234568e+04|1.5|0.0001|1e+20");
    EXPECT_EQ(FormatC("%s", ""), "");
    // Longer than the 256-byte stack buffer, so this covers the second formatting pass.
    const std::string longText(1000, 'x');
    EXPECT_EQ(FormatC("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(FormatC, UsesAPointUnderAGermanLocale) {
    // Kept as a std::string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* german = nullptr;
    // The same locale goes by different names on different systems; the first one accepted is
    // used.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if ((german = std::setlocale(LC_NUMERIC, name)) != nullptr) break;
    }
    if (german == nullptr) GTEST_SKIP() << "no German locale installed (see `locale -a`)";
    // All results are gathered before the locale is restored, and checked only afterwards, so that
    // a failed check cannot leave the German locale set for later tests.
    const std::string formatted = FormatC("%g", 1.5);
    const std::string fixed = FormatDouble(2.25, 2);
    const double parsed = ParseRealPrefix("2.5");
    const char* run = "12.75.1 ";
    char* end = nullptr;
    const double prefix = StrtodC(run, &end);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(formatted, "1.5");
    EXPECT_EQ(fixed, "2.25");
    EXPECT_EQ(parsed, 2.5);
    EXPECT_EQ(prefix, 12.75);
    // "12.75" is five characters long; the second point ends the number.
    EXPECT_EQ(end, run + 5) << "the longest number at the start, as strtod reads it";
}

TEST(FormatDouble, FixedDecimals) {
    EXPECT_EQ(FormatDouble(1.5, 3), "1.500");
    EXPECT_EQ(FormatDouble(-0.125, 2), "-0.12");  // round half to even, as printf does
    EXPECT_EQ(FormatDouble(7.0, 0), "7");
    // Negative decimals are taken as 0.
    EXPECT_EQ(FormatDouble(7.25, -3), "7");
}

TEST(ParsePrefix, IntegerFollowsAtoi) {
    // "- 5" and "0x1A" both give 0: one has a blank after the sign, the other stops at the x. The
    // smallest int is written as -2147483647 - 1 because 2147483648 is itself no int.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},          {"  42abc", 42},          {"\t\n-7", -7},  {"+3", 3},
        {"1.9", 1},          {"abc", 0},               {"", 0},         {"- 5", 0},
        {"0x1A", 0},         {"99999999999", std::numeric_limits<int>::max()},
        {"-99999999999", std::numeric_limits<int>::min()},              {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIntPrefix(c.text), c.expected) << c.text;
    EXPECT_EQ(ParseInt64Prefix(" 9223372036854775807x"), std::numeric_limits<long long>::max());
    // The smallest value must come out by exact parsing; its magnitude is one more than the
    // positive limit.
    EXPECT_EQ(ParseInt64Prefix("-9223372036854775808"), std::numeric_limits<long long>::min());
    EXPECT_EQ(ParseInt64Prefix("123456789012345"), 123456789012345LL);
    EXPECT_EQ(ParseInt64Prefix("99999999999999999999"), std::numeric_limits<long long>::max());
}

TEST(ParsePrefix, RealFollowsAtof) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1.5", 1.5}, {" -2.25mm", -2.25}, {"1.5e3x", 1500.0}, {".5", 0.5}, {"1e", 1.0},
        {"1,5", 1.0}, {"abc", 0.0},        {"", 0.0},          {"+7", 7.0}, {"2.5E-1", 0.25},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseRealPrefix(c.text), c.expected) << c.text;
    EXPECT_TRUE(std::isinf(ParseRealPrefix("inf")));
    EXPECT_TRUE(std::isinf(ParseRealPrefix("-Infinity")));
    EXPECT_TRUE(std::isnan(ParseRealPrefix("nan")));
    // The view covers two of the five characters, so reading on to the null would give 12345.
    EXPECT_EQ(ParseRealPrefix(std::string_view("12345", 2)), 12.0);  // stops at the view's end
}

TEST(ParseStrict, WholeTextMustBeANumber) {
    int i = -1;
    EXPECT_TRUE(ParseInt(" 12 ", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(ParseInt("-2147483648", i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    // A marker value: if any of the bad texts wrote to i, the check after the loop would see it.
    i = 99;
    for (const char* bad : {"", " ", "-", "12a", "1 2", "2147483648", "1.0", "0x10"}) {
        EXPECT_FALSE(ParseInt(bad, i)) << bad;
    }
    EXPECT_EQ(i, 99) << "a failed parse leaves the value alone";

    double d = -1;
    EXPECT_TRUE(ParseReal(" 1.25e2 ", d));
    EXPECT_EQ(d, 125.0);
    d = 99;
    // "1e999" is well formed but overflows to infinity, and "." has no digits.
    for (const char* bad : {"", "1.5x", "1,5", "1e999", "."}) EXPECT_FALSE(ParseReal(bad, d)) << bad;
    EXPECT_EQ(d, 99.0);
}

TEST(NoCase, ComparesAsciiOnly) {
    EXPECT_EQ(CompareNoCase("Layer", "LAYER"), 0);
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
    EXPECT_LT(CompareNoCase("", "a"), 0);
    EXPECT_GT(CompareNoCase("\xC3\xA9", "a"), 0) << "bytes above 0x7F compare unsigned";
    EXPECT_TRUE(EqualsNoCase("Section1", "sECTION1"));
    // 0x5B and 0x7B differ by 0x20, just like a letter pair, so folding by that bit alone would
    // make them equal.
    EXPECT_FALSE(EqualsNoCase("a[", "A{"));  // '[' and '{' differ only by the case bit
    EXPECT_FALSE(EqualsNoCase("\xC3\xA9", "\xC3\x89"));  // é and É are not folded
    EXPECT_TRUE(EqualsNoCase(u"Pen默认", u"PEN默认"));
    // Unfolded, 'a' (0x61) would come after 'B' (0x42).
    EXPECT_LT(CompareNoCase(u"a", u"B"), 0);
    EXPECT_FALSE(EqualsNoCase(u"\u00E9", u"\u00C9"));
    EXPECT_EQ(ToUpperAscii("abc-é"), "ABC-é");
    EXPECT_EQ(ToLowerAscii("ABC-É"), "abc-É");
}

}  // namespace
}  // namespace platform
