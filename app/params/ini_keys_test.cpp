/*
 * Checks the key table functions on in-memory documents, the list and text helpers, and the
 * parameter value types under two threads. The key tables point at local variables of the test, so
 * the effect of a read is checked on those variables directly.
 */
#include "app/params/ini_keys.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/params/text_convert.h"
#include "platform/core/profile.h"

namespace {

TEST(IniKeysTest, CutToGbkBytesKeepsWholeCharacters)
{
    struct Case {
        std::string text;
        size_t max;
        std::string cut;
    } cases[] = {
        {"abcdef", 3, "abc"}, {"ab", 5, "ab"}, {"a默认", 3, "a默"}, {"a默认", 2, "a"}, {"默", 1, ""}, {"", 3, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(params::CutToGbkBytes(c.text, c.max), c.cut) << c.text;
}

TEST(IniKeysTest, ListsDropEmptyItems)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(params::SplitList("a,,b,"), (V{"a", "b"}));
    EXPECT_EQ(params::SplitList(",,"), V{});
    EXPECT_EQ(params::SplitList(""), V{});
    EXPECT_EQ(params::SplitList("默认参数"), V{"默认参数"});
    EXPECT_EQ(params::JoinList({"a", "b"}), "a,b");
}

TEST(IniKeysTest, ReadStopsAtTheFirstEmptyValueUnlessAllowed)
{
    ParaValue<int> a, b, c;
    ParaText t("old");
    std::vector<params::IniKey> keys = {
        params::Key("S", "A", a, "1"),
        params::Key("S", "T", t, "x").Empty(),
        params::Key("S", "B", b, "2"),
        params::Key("S", "C", c, "3"),
    };
    // Lower-case names must match the upper-case table. T may be empty, so the load passes it and
    // stops at B, index 2; C therefore stays 0 although the file gives 9.
    platform::profile::IniDocument doc("[s]\nt=\nb=\nc=9\n");
    EXPECT_EQ(params::ReadIniKeys(doc, keys), 2u);
    EXPECT_EQ(a.Get(), 1);
    EXPECT_EQ(t.Get(), "");
    EXPECT_EQ(b.Get(), 0);
    EXPECT_EQ(c.Get(), 0);
}

TEST(IniKeysTest, WholeFileLinesRefuseLineBreaks)
{
    // A lone CR is enough for the refusal.
    ParaText t("a\r");
    ParaValue<double> d(1.23456);
    std::vector<params::IniKey> keys = {params::Key("S", "D", d, "0", 3)};
    std::string text;
    EXPECT_TRUE(params::AppendIniLines(text, keys));
    EXPECT_EQ(text, "D=1.235\n");
    keys.push_back(params::Key("S", "T", t, ""));
    EXPECT_FALSE(params::AppendIniLines(text, keys));
}

TEST(ParaValueTest, ValuesStayWholeUnderConcurrentUse)
{
    ParaValue<double> total;
    ParaText text("aaaa");
    // Each thread adds 1.0 two thousand times, so a lost update would leave the total below 4000.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            total.Add(1.0);
            text = std::string(i % 2 ? "bbbb" : "aaaa");
        }
    });
    for (int i = 0; i < 2000; ++i) {
        std::string seen = text.Get();
        // A mixture such as "aabb" would mean that a read saw a half-finished assignment.
        ASSERT_TRUE(seen == "aaaa" || seen == "bbbb");
        total.Add(1.0);
    }
    writer.join();
    EXPECT_EQ(total.Get(), 4000.0);
    ParaValue<double> copy = total;
    EXPECT_EQ(copy.Get(), 4000.0);
}

TEST(TextConvertTest, FactoryTextConversions)
{
    EXPECT_EQ(params::Utf8ToWide("默认a"), std::u16string(u"默认a"));
    // 0xC3 announces a two-byte character, but 0x28 is no continuation byte.
    EXPECT_EQ(params::Utf8ToWide("\xC3\x28"), std::nullopt);
    EXPECT_EQ(params::WideToAnsi(u"默a"), "\xC4\xAC" "a");
    // The emoji takes two UTF-16 units and has no GBK form; the pair must give one "?", not two.
    EXPECT_EQ(params::WideToAnsi(u"\U0001F600x"), "?x");
}

}  // namespace
