/*
 * Runs Load and Save of CControlPara on files in temporary folders and checks the return code, the
 * values in Info and the exact text written. The cases centre on defaults, reading order, number
 * formats and refused saves.
 */
#include "app/params/control_para.h"

#include <gtest/gtest.h>

#include "app/params/test_util.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::TestData;
using params::test::WriteFile;

TEST(ControlParaTest, MissingFileLoadsDefaultsAndSavesTheGoldenText)
{
    TempDir dir;
    CControlPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.Power.Get(), 50.0);
    EXPECT_EQ(para.Info.Freq.Get(), 80000);
    EXPECT_EQ(para.Info.DutyCycle.Get(), 80000.0);
    EXPECT_EQ(para.Info.Keeptime.Get(), 1000);
    EXPECT_EQ(para.Info.SmoothAngle.Get(), 90.0);
    EXPECT_EQ(para.Info.StepArray.Get(), (std::vector<int>{2, 5, 10, 50, 100, 200, 500, 1000, 2000, 5000}));
    EXPECT_EQ(para.Info.Title.Get(), "Corvane");
    ASSERT_EQ(para.Save(), 1);
    // Comparing the whole text pins the key order, the decimals and the section lines at once, so
    // a change to the key table has to be matched in the stored file.
    EXPECT_EQ(ReadFile(para.Path()), ReadFile(TestData("PrefCtrl.defaults.ini")));
}

// Save builds the text from the key tables alone, so the unknown key and section vanish and the
// CRLF line ends become LF.
TEST(ControlParaTest, SaveDropsWhatTheClassDoesNotKnow)
{
    TempDir dir;
    WriteFile(dir / "PrefCtrl.ini", "[CONTROLPARA]\r\nFoo=1\r\nFreq=5\r\n[Other]\r\nX=1\r\n");
    CControlPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.Freq.Get(), 5);
    ASSERT_EQ(para.Save(), 1);
    std::string text = ReadFile(para.Path());
    EXPECT_EQ(text.find("Foo="), std::string::npos);
    EXPECT_EQ(text.find("[Other]"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The line breaks on both sides make this match a whole line; otherwise BaseFreq=5 or Freq=50
    // would pass too.
    EXPECT_NE(text.find("\nFreq=5\n"), std::string::npos);
}

TEST(ControlParaTest, BlockOffsetsKeepThreeDecimalsAndTheirOwnSection)
{
    TempDir dir;
    CControlPara para(dir.Path());
    para.Info.ArrayBlockOffsetX[12] = 1.23456;
    para.Info.ArrayBlockOffsetX2[1] = -2.5;
    // A new object has an empty title, and an empty title in the file would make the second Load
    // return 0.
    para.Info.Title = std::string("T");
    ASSERT_EQ(para.Save(), 1);
    std::string text = ReadFile(para.Path());
    EXPECT_NE(text.find("\nArrayBlockOffsetX12=1.235\n"), std::string::npos);
    EXPECT_NE(text.find("\nArrayBlockOffsetX12=-2.500\n"), std::string::npos);  // block 1 of ARRAYOFFSET2

    CControlPara again(dir.Path());
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.Info.ArrayBlockOffsetX[12].Get(), 1.235);
    EXPECT_EQ(again.Info.ArrayBlockOffsetX2[1].Get(), -2.5);
    EXPECT_EQ(again.Info.ArrayBlockOffsetX2[12].Get(), 0.0);
}

// Pulse comes first in the file, yet ArrayOffsetY still arrives as 7 because the table order
// decides, not the file order.
TEST(ControlParaTest, EmptyPulseFailsOnlyAfterArrayOffsetY)
{
    TempDir dir;
    WriteFile(dir / "PrefCtrl.ini", "[CONTROLPARA]\nPulse=\nArrayOffsetY=7\nControlFreq=9\n");
    CControlPara para(dir.Path());
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.Info.ArrayOffsetY.Get(), 7.0);
    EXPECT_EQ(para.Info.ControlFreq.Get(), 0);  // after Pulse: untouched
    // Both are read after the key table, so they keep the empty values set by the constructor.
    EXPECT_TRUE(para.Info.StepArray.Get().empty());
    EXPECT_EQ(para.Info.Title.Get(), "");
}

// The last case shows the order of the final steps: the default step list is already in place when
// the empty title fails the load.
TEST(ControlParaTest, StepListAndTitleRules)
{
    struct Case {
        const char* file;
        int result;
        std::vector<int> steps;
    } cases[] = {
        {"[CONTROLPARA]\nStepArray=5,,10\n", 1, {5, 10}},
        {"[CONTROLPARA]\nStepArray=\n", 1, {}},
        {"[CONTROLPARA]\nStepArray=3x,-4\nKeeptime=12abc\n", 1, {3, -4}},
        {"[CONTROLPARA]\nTitle=\n", 0, {2, 5, 10, 50, 100, 200, 500, 1000, 2000, 5000}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "PrefCtrl.ini", c.file);
        CControlPara para(dir.Path());
        EXPECT_EQ(para.Load(), c.result) << c.file;
        EXPECT_EQ(para.Info.StepArray.Get(), c.steps) << c.file;
    }
}

// Written as it is, this title would open a section of its own in the file.
TEST(ControlParaTest, TitleWithLineBreakIsRefusedAndTheOldFileStays)
{
    TempDir dir;
    WriteFile(dir / "PrefCtrl.ini", "[CONTROLPARA]\nFreq=5\n");
    CControlPara para(dir.Path());
    para.Info.Title = std::string("a\n[Evil]");
    EXPECT_EQ(para.Save(), 0);
    EXPECT_EQ(ReadFile(dir / "PrefCtrl.ini"), "[CONTROLPARA]\nFreq=5\n");
}

// The folder does not exist, and Save reports that by returning 0.
TEST(ControlParaTest, UnwritableFolderFailsTheSave)
{
    CControlPara para("/nonexistent-folder-for-params");
    EXPECT_EQ(para.Save(), 0);
}

}  // namespace
