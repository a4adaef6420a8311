/*
 * Exercises the text format of CJobCompanionData from both sides. One test saves a filled object,
 * compares the exact text on disk and loads it into a second object. A table of hand-written texts
 * then goes through Load, where the return code and the fields reached before a stop show how far
 * reading got. The last test loads a path that does not exist.
 */
#include "app/params/job_companion_data.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/params/test_util.h"
#include "platform/core/text.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::WriteFile;

TEST(JobCompanionDataTest, SaveAndLoadRoundTrip)
{
    TempDir dir;
    CJobCompanionData data;
    data.AbsZeroPosX = 1.5;
    data.AbsZeroPosY = -2.25;
    data.AbsZeroPosX2 = 3;
    // Five decimals on purpose: the file keeps four, so 4.12345 is written as 4.1235 and the
    // loaded value differs from the one set here.
    data.AbsZeroPosY2 = 4.12345;
    data.CapSectionLength = 250;
    data.ManySectionCut = 3;
    for (int i = 0; i < 11; ++i) data.SectionValues[i] = 10.0 + i;
    data.Marks = std::vector<TMark>{{1.0, 2.0, "圆形", 1}, {-3.5, 4.25, "默认", 2}};
    ASSERT_EQ(data.Save(dir / "job.dat"), 1);

    // The file holds GBK bytes, so they are converted before the comparison with the UTF-8
    // literal.
    std::string text = platform::GbkToUtf8Lossy(ReadFile(dir / "job.dat"));
    EXPECT_EQ(text,
              "ZAbsZeroPosX=1.5000,AbsZeroPosY=-2.2500,AbsZeroPosX2=3.0000,AbsZeroPosY2=4.1235,\n"
              "CapSectionLength=250.0000,ManySectionCut=3,\n"
              "x=1.0000,y=2.0000,m=圆形,n=1,\n"
              "x=-3.5000,y=4.2500,m=默认,n=2,\n"
              "D,10.0000,11.0000,12.0000,13.0000,14.0000,15.0000,16.0000,17.0000,18.0000,19.0000,20.0000,\n");

    CJobCompanionData back;
    ASSERT_EQ(back.Load(dir / "job.dat"), 1);
    EXPECT_EQ(back.Marks.Get(), data.Marks.Get());
    EXPECT_EQ(back.AbsZeroPosY2.Get(), 4.1235);
    EXPECT_EQ(back.ManySectionCut.Get(), 3);
    EXPECT_EQ(back.SectionValues[10].Get(), 20.0);
}

TEST(JobCompanionDataTest, LineRules)
{
    // The zero-byte case gives its length as 22 (a 17-byte line, the zero, 4 more bytes), because
    // a plain C string would end at the zero.
    struct Case {
        const char* name;
        std::string text;
        int result;
        std::function<void(const CJobCompanionData&)> check;
    } cases[] = {
        {"ZeroSectionValueEndsTheList", "D,5.0,3.0,0.0000,7.0,\n", 1,
         [](const auto& d) {
             EXPECT_EQ(d.SectionValues[0].Get(), 5.0);
             EXPECT_EQ(d.SectionValues[2].Get(), 0.0);
             // The 0.0000 is itself stored at index 2 and then ends the list, so 7.0 is not read
             // and index 3 keeps its preset 99.0.
             EXPECT_EQ(d.SectionValues[3].Get(), 99.0);
         }},
        {"MarkWithoutNTakesThePreviousOne", "x=1,y=2,m=A,n=5,\r\nx=3,y=4,m=B\r\n\r\n", 1,
         [](const auto& d) {
             auto marks = d.Marks.Get();
             ASSERT_EQ(marks.size(), 2u);
             EXPECT_EQ(marks[1], (TMark{3, 4, "B", 5}));
         }},
        {"FirstMarkWithoutN", "x=1,y=2,m=A\n", 1, [](const auto& d) { EXPECT_EQ(d.Marks.Get()[0].n, 1); }},
        {"CLineWithoutSecondValueFails", "CapSectionLength=2.5\nx=1,y=2,m=A,n=1,\n", 0,
         [](const auto& d) {
             EXPECT_EQ(d.CapSectionLength.Get(), 2.5);
             // The failure ends the whole load: 2.5 is already stored, but the valid mark line
             // after it is not taken.
             EXPECT_TRUE(d.Marks.Get().empty());
         }},
        {"ShortZLineFails", "ZAbsZeroPosX=1,AbsZeroPosY=2,\n", 0,
         [](const auto& d) {
             EXPECT_EQ(d.AbsZeroPosY.Get(), 2.0);
             EXPECT_EQ(d.AbsZeroPosX2.Get(), 99.0);
         }},
        {"ShortMarkLineFails", "x=1,y=2\n", 0, [](const auto& d) { EXPECT_TRUE(d.Marks.Get().empty()); }},
        {"EmptyFile", "", 1, [](const auto& d) { EXPECT_TRUE(d.Marks.Get().empty()); }},
        {"ZeroByteEndsTheFile", std::string("x=1,y=2,m=A,n=1,\n\0x=5\n", 22), 1,
         [](const auto& d) { EXPECT_EQ(d.Marks.Get().size(), 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "job.dat", c.text);
        CJobCompanionData data;
        // A preset that appears in none of the texts, so a field Load left alone can be told from
        // one it set to zero.
        for (auto& v : data.SectionValues) v = 99.0;
        data.AbsZeroPosX2 = 99.0;
        data.Marks = std::vector<TMark>{{}};  // Load empties the list first
        EXPECT_EQ(data.Load(dir / "job.dat"), c.result);
        c.check(data);
    }
}

TEST(JobCompanionDataTest, MissingFileEmptiesMarksOnly)
{
    CJobCompanionData data;
    data.Marks = std::vector<TMark>{{}};
    data.ManySectionCut = 4;
    // A failed open still clears the marks, while the scalar set above survives.
    EXPECT_EQ(data.Load("/nonexistent/job.dat"), 0);
    EXPECT_TRUE(data.Marks.Get().empty());
    EXPECT_EQ(data.ManySectionCut.Get(), 4);
}

}  // namespace
