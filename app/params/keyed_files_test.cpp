// The smaller key-by-key parameter files: defaults of a missing file, the empty-value
// stop and their save formats.
#include <gtest/gtest.h>

#include "app/params/ams_para.h"
#include "app/params/coil_auto_proc.h"
#include "app/params/fly_cut_para.h"
#include "app/params/power_map_tables.h"
#include "app/params/qr_code_para.h"
#include "app/params/quick_careful_cut.h"
#include "app/params/test_util.h"
#include "platform/core/profile.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::WriteFile;
using platform::profile::Find;

// The keys are read in turn until an empty value stops the load. UnloadPosAbsY comes before the
// empty PressPosAbsX and becomes 4; IOInterfaceEnabled comes after it and stays 0 although the
// file says 1.
TEST(AmsParaTest, DefaultsEmptyValueAndFormat)
{
    TempDir dir;
    CAmsPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.LoadPosAbsX.Get(), 0.0);
    WriteFile(para.Path(), "[POSITION]\nUnloadPosAbsY=4\nPressPosAbsX=\n[CONTROL]\nIOInterfaceEnabled=1\n");
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.Info.UnloadPosAbsY.Get(), 4.0);
    EXPECT_EQ(para.Info.IOInterfaceEnabled.Get(), 0);
    // Saved with four decimals, 12.34567 becomes 12.3457.
    para.Info.LoadPosAbsX = 12.34567;
    ASSERT_EQ(para.Save(), 1);
    EXPECT_EQ(Find(para.Path(), "POSITION", "LoadPosAbsX"), "12.3457");
    EXPECT_EQ(Find(para.Path(), "POSITION", "PressPosAbsX"), "0.0000");  // the empty line is replaced
}

TEST(CoilAutoProcTest, DefaultsAndUnsavedKey)
{
    TempDir dir;
    CCoilAutoProc para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    const TCoilAutoProcInfo& r = para.Info;
    EXPECT_EQ(r.CoilWidth.Get(), 200.0);
    EXPECT_EQ(r.RepeatCnt.Get(), 1);
    EXPECT_EQ(r.CircleSize.Get(), 0.5);
    EXPECT_EQ(r.MarkThreeOffset.Get(), 100.0);
    EXPECT_EQ(r.PullMatrialPlaceSyncTimeOut.Get(), 20000);
    EXPECT_EQ(r.RecogniseMode.Get(), "0");
    EXPECT_EQ(r.WorkMode.Get(), 0);

    // CheckKnifeDownUpInplace is read but not saved: the member is changed to 1 below, yet the
    // file still holds 7 after Save.
    WriteFile(para.Path(), "[COILAUTOPROC]\nCheckKnifeDownUpInplace=7\n");
    ASSERT_EQ(para.Load(), 1);
    para.Info.CheckKnifeDownUpInplace = 1;
    para.Info.FrontMargin = 12.345;
    para.Info.ReduceExpandX = 0.5;
    // Longer than the loader accepts: of these 200 characters, 127 come back after the next Load.
    para.Info.RecogniseMode = std::string(200, 'r');
    ASSERT_EQ(para.Save(), 1);
    EXPECT_EQ(Find(para.Path(), "COILAUTOPROC", "CheckKnifeDownUpInplace"), "7");
    // The number of decimals belongs to the key: two for FrontMargin, four for ReduceExpandX,
    // three for MarkSize.
    EXPECT_EQ(Find(para.Path(), "COILAUTOPROC", "FrontMargin"), "12.35");
    EXPECT_EQ(Find(para.Path(), "COILAUTOPROC", "ReduceExpandX"), "0.5000");
    EXPECT_EQ(Find(para.Path(), "COILAUTOPROC", "MarkSize"), "1.000");
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.RecogniseMode.Get().size(), 127u);

    // SetDefaults and loading a missing file are two different sets of defaults: CoilWidth is 0
    // here but was 200 after the first Load.
    para.SetDefaults();
    EXPECT_EQ(para.Info.CoilWidth.Get(), 0.0);
    EXPECT_EQ(para.Info.DetectKnife.Get(), 1);
}

TEST(QRCodeParaTest, DefaultsAndEmptyTexts)
{
    TempDir dir;
    CQRCodePara para(dir.Path());
    EXPECT_EQ(para.Info.TextSize.Get(), 0.0);  // constructor applies SetDefaults
    ASSERT_EQ(para.Load(), 1);
    const TQRCodeParaInfo& r = para.Info;
    EXPECT_EQ(r.JumpSpeed.Get(), 5000.0);
    EXPECT_EQ(r.Freq.Get(), 100000);
    EXPECT_EQ(r.MarkDelay.Get(), 1000);
    EXPECT_EQ(r.QRCodeScanDist.Get(), 0.02);
    EXPECT_EQ(r.QRCodeSourceData.Get(), "0");
    EXPECT_EQ(r.MachineType.Get(), "123");
    EXPECT_EQ(r.JumpNumberMirvok.Get(), "123");
    EXPECT_EQ(r.CodeJump.Get(), 0);

    // Whether an empty text is accepted depends on the key. FixedInfo may be empty and loading
    // goes on to SingleLine, whereas an empty CodeHead fails the load.
    WriteFile(para.Path(), "[QRCODE]\nFixedInfo=\nSingleLine=3\n");
    EXPECT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.FixedInfo.Get(), "");
    EXPECT_EQ(para.Info.SingleLine.Get(), 3);
    WriteFile(para.Path(), "[QRCODE]\nCodeHead=\nSingleLine=4\n");
    EXPECT_EQ(para.Load(), 0);
    // Still 3 from the previous successful load, because the stop at CodeHead came before
    // SingleLine was read.
    EXPECT_EQ(para.Info.SingleLine.Get(), 3);
}

TEST(QuickCarefulCutTest, DefaultsStopAndFormats)
{
    TempDir dir;
    CQuickCarefulCut para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.BlockOverlap2.Get(), 0.02);
    EXPECT_EQ(para.Info.MinBlockHeight2.Get(), 10.0);
    // Replaces the values left by the first Load, so the checks after the failing load do not see
    // leftovers from it.
    para.SetDefaults();
    WriteFile(para.Path(), "[SPLITBLOCK]\nBlockWidth=40\nMaxBlockWidth=\n");
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.Info.BlockWidth.Get(), 40.0);
    EXPECT_EQ(para.Info.BlockOverlap.Get(), 0.02);
    EXPECT_EQ(para.Info.MaxBlockHeight.Get(), 0.0);
    para.Info.BlockWidth = 45;
    para.Info.MaxBlockWidth = 50;
    ASSERT_EQ(para.Save(), 1);
    // Neighbouring keys differ in format: BlockWidth is written with six decimals, MaxBlockWidth
    // with four.
    EXPECT_EQ(Find(para.Path(), "SPLITBLOCK", "BlockWidth"), "45.000000");
    EXPECT_EQ(Find(para.Path(), "SPLITBLOCK", "MaxBlockWidth"), "50.0000");
}

TEST(FlyCutParaTest, DefaultsStopAndFormats)
{
    TempDir dir;
    CFlyCutPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.FlyVelCompFactor.Get(), 0.35);
    EXPECT_EQ(para.Info.Galvo2DFollowTimeUs.Get(), 50);
    EXPECT_EQ(para.Info.MarkSpeed.Get(), 1000);
    EXPECT_EQ(para.Info.FlyCutCount.Get(), 1);
    para.Info.FillDist = 0.05;
    ASSERT_EQ(para.Save(), 1);
    // FillDist is written with three decimals and FlyDist with four.
    EXPECT_EQ(Find(para.Path(), "PLATFLY", "FillDist"), "0.050");
    EXPECT_EQ(Find(para.Path(), "PLATFLY", "FlyDist"), "1.0000");

    WriteFile(para.Path(), "[PLATFLY]\nMarkSpeed=\nCutCountCompensate=2\nLayerOrderCut=1\n");
    // Differs from the 1 in the file, so a surviving 5 proves the key was not read.
    para.Info.LayerOrderCut = 5;
    EXPECT_EQ(para.Load(), 0);
    // CutCountCompensate follows the empty MarkSpeed in the file and is still read, so the order
    // of loading is that of the class and not that of the lines in the file.
    EXPECT_EQ(para.Info.CutCountCompensate.Get(), 2);
    EXPECT_EQ(para.Info.LayerOrderCut.Get(), 5);
}

TEST(PowerMapTablesTest, DefaultsStopAndSavedFile)
{
    TempDir dir;
    CPowerMapTables para(dir.Path());
    EXPECT_EQ(para.Step.Get(), 0.0);
    ASSERT_EQ(para.Load(), 1);
    // The constructor leaves Step at 0.0; the default for a missing key is 0.1, so loading without
    // a file changes it.
    EXPECT_EQ(para.Step.Get(), 0.1);
    EXPECT_EQ(para.Nalpower.Get(), 50);
    EXPECT_EQ(para.Analog[149].Get(), 0.0);

    // The empty Analog7 stops the load before the MapPower keys, so this 9.0 must outlast the 5 in
    // the file, and TestMode must stay 1 instead of becoming 4.
    para.MapPower[3] = 9.0;
    WriteFile(para.Path(), "[POWERMAP]\nAnalog0=1\nAnalog7=\nMapPower3=5\n[POWERMAPWND]\nTestMode=4\n");
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.Analog[0].Get(), 1.0);
    EXPECT_EQ(para.MapPower[3].Get(), 9.0);
    EXPECT_EQ(para.TestMode.Get(), 1);

    // Starts from no file, so the checks below look at what Save alone produces.
    std::filesystem::remove(para.Path());
    para.Analog[12] = 2.5;
    ASSERT_EQ(para.Save(), 1);
    EXPECT_EQ(Find(para.Path(), "POWERMAP", "Analog12"), "2.5000");
    EXPECT_EQ(Find(para.Path(), "POWERMAPWND", "StabilizationTime"), "500.000");
    // 150 Analog keys plus 150 MapPower keys.
    EXPECT_EQ(platform::profile::KeyNames(para.Path(), "POWERMAP").size(), 300u);
}

}  // namespace
