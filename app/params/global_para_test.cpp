/*
 * Runs CGlobalPara against real files: a test builds the object on its own temporary directory,
 * calls Load or Save, then checks the members or the raw file text. Members hold UTF-8 while the
 * saved file is GBK, so both directions of the conversion are exercised. Where a saved file has to
 * prove readable, a second object loads it from the same directory.
 */
#include "app/params/global_para.h"

#include <gtest/gtest.h>

#include "app/params/test_util.h"
#include "platform/core/text.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::TestData;
using params::test::WriteFile;

TEST(GlobalParaTest, MissingFileLoadsDefaultsAndSavesTheGoldenText)
{
    TempDir dir;
    CGlobalPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.MarkLocFailBeepTime.Get(), 2000);
    EXPECT_EQ(para.Info.RecognizeDelay.Get(), 500.0);
    EXPECT_EQ(para.Info.MaxPermitScale.Get(), 0.12);
    EXPECT_EQ(para.Info.EmergencyStopReverse.Get(), 1);
    EXPECT_EQ(para.Info.NameArray.Get(), std::vector<std::string>{"默认参数"});
    EXPECT_TRUE(para.Info.SingleNameArray.Get().empty());
    ASSERT_EQ(para.Save(), 1);
    std::string saved = ReadFile(para.Path());
    EXPECT_EQ(saved, ReadFile(TestData("GlobalPara.defaults.ini")));
    EXPECT_NE(saved.find("NameArray=\xC4\xAC\xC8\xCF\xB2\xCE\xCA\xFD\n"), std::string::npos);  // GBK
}

TEST(GlobalParaTest, CrLfCopyLoadsTheSame)
{
    std::string lf = ReadFile(TestData("GlobalPara.defaults.ini"));
    std::string crlf;
    // Only the line ends differ between the two texts, so a difference after loading can come from
    // nothing but CR handling.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Change two values so the load has something to find.
    auto patch = [](std::string text, const std::string& from, const std::string& to) {
        // When the searched text is absent, find gives npos and replace throws, so a changed
        // golden file fails here instead of passing unpatched.
        return text.replace(text.find(from), from.size(), to);
    };
    // The inserted text lands in front of the stored name and gives "A,,B,默认参数", hence the three
    // names expected below. The first match is patched, and "SingleNameArray=" contains the same
    // characters, so the NameArray line has to come first in the file.
    lf = patch(patch(lf, "Rotate=1.00", "Rotate=3.50"), "NameArray=", "NameArray=A,,B,");
    crlf = patch(patch(crlf, "Rotate=1.00", "Rotate=3.50"), "NameArray=", "NameArray=A,,B,");
    TempDir a, b;
    WriteFile(a / "GlobalPara.ini", lf);
    WriteFile(b / "GlobalPara.ini", crlf);
    CGlobalPara pa(a.Path()), pb(b.Path());
    ASSERT_EQ(pa.Load(), 1);
    ASSERT_EQ(pb.Load(), 1);
    EXPECT_EQ(pa.Info.Rotate.Get(), 3.5);
    EXPECT_EQ(pb.Info.Rotate.Get(), 3.5);
    EXPECT_EQ(pb.Info.NameArray.Get(), (std::vector<std::string>{"A", "B", "默认参数"}));
    EXPECT_EQ(pa.Info.NameArray.Get(), pb.Info.NameArray.Get());
    ASSERT_EQ(pa.Save(), 1);
    ASSERT_EQ(pb.Save(), 1);
    EXPECT_EQ(ReadFile(a / "GlobalPara.ini"), ReadFile(b / "GlobalPara.ini"));
}

TEST(GlobalParaTest, EmptyValueStopsWithLaterKeysAtInitialValues)
{
    TempDir dir;
    // MarkLocatorCount comes before the empty key in table order and gets its load default 2.
    // EmergencyStopReverse comes after it and keeps the constructor's 0, although its load default
    // is 1.
    WriteFile(dir / "GlobalPara.ini", "[SYSTEM]\nMaxPermitScale=\n");
    CGlobalPara para(dir.Path());
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.Info.MarkLocatorCount.Get(), 2);
    EXPECT_EQ(para.Info.MaxPermitScale.Get(), 0.0);
    EXPECT_EQ(para.Info.EmergencyStopReverse.Get(), 0);
    EXPECT_TRUE(para.Info.NameArray.Get().empty());
}

TEST(GlobalParaTest, SafetyDoorReverseIsReadBeforeOpticalGratingReverse)
{
    TempDir dir;
    // The empty value stops the load, so SafetyDoorReverse can be 1 only if the table reads it
    // earlier. The order of the lines in the file does not matter.
    WriteFile(dir / "GlobalPara.ini", "[SYSTEM]\nOpticalGratingReverse=\nSafetyDoorReverse=1\n");
    CGlobalPara para(dir.Path());
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.Info.SafetyDoorReverse.Get(), 1);
}

TEST(GlobalParaTest, ListsAndNamesRoundTrip)
{
    TempDir dir;
    // The lower-case "useglow" must match regardless of case and comes back as "USEGLOW", the
    // spelling in the key table.
    WriteFile(dir / "GlobalPara.ini", "[SYSTEM]\nNameArray=a,,b,\nuseglow=1\nFoo=1\n[X]\nY=2\n");
    CGlobalPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.NameArray.Get(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(para.Info.UseGlow.Get(), 1);
    para.Info.FacilitatePrintingOnCutFinished = 1;
    para.Info.SingleNameArray = std::vector<std::string>{};
    ASSERT_EQ(para.Save(), 1);
    std::string text = ReadFile(para.Path());
    EXPECT_NE(text.find("\nNameArray=a,b\n"), std::string::npos);
    EXPECT_NE(text.find("\nUSEGLOW=1\n"), std::string::npos);
    EXPECT_EQ(text.find("Foo"), std::string::npos);
    EXPECT_EQ(text.find("[X]"), std::string::npos);

    CGlobalPara again(dir.Path());
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.Info.FacilitatePrintingOnCutFinished.Get(), 1);
    EXPECT_TRUE(again.Info.SingleNameArray.Get().empty());  // "SingleNameArray=" stays empty
    EXPECT_EQ(again.Info.UseGlow.Get(), 1);
}

TEST(GlobalParaTest, SavedEmptyNameListLoadsEmpty)
{
    TempDir dir;
    CGlobalPara para(dir.Path());
    // This writes a NameArray line with nothing after "=". Without the line, the load would supply
    // the default name instead.
    ASSERT_EQ(para.Save(), 1);  // constructor values: empty lists
    CGlobalPara again(dir.Path());
    ASSERT_EQ(again.Load(), 1);
    EXPECT_TRUE(again.Info.NameArray.Get().empty());
}

TEST(GlobalParaTest, FailedSaveLeavesTheOldFile)
{
    TempDir dir;
    WriteFile(dir / "GlobalPara.ini", "[SYSTEM]\nBlow=1\n");
    CGlobalPara para(dir.Path());
    // A name with a line break would split its line, so Save has to give up before it touches the
    // existing file.
    para.Info.NameArray = std::vector<std::string>{"bad\nname"};
    EXPECT_EQ(para.Save(), 0);
    EXPECT_EQ(ReadFile(dir / "GlobalPara.ini"), "[SYSTEM]\nBlow=1\n");
}

}  // namespace
