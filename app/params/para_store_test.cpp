/*
 * Runs CParaStore against temporary folders holding small hand-written parameter files. Most of
 * the tests plant one fault or switch, call LoadAll and look at its result, LastLoadError and the
 * members; the adjustment tests then call ApplyStartupAdjustments as well. Files that must exist
 * are written before LoadAll, and TechPara.dat matters most, because its absence alone makes
 * LoadAll return 0.
 */
#include "app/params/para_store.h"

#include <gtest/gtest.h>

#include "app/params/test_util.h"

namespace {

using params::test::TempDir;
using params::test::WriteFile;

// Writes a TechPara.dat that loads: 3 + 162544 = 162547 bytes. The explicit length 3 keeps the two
// zero bytes, which a plain C string would lose.
void WriteTechPara(const TempDir& dir)
{
    WriteFile(dir / "TechPara.dat", std::string("1\0\0", 3) + std::string(162544, '\0'));
}

// A missing INI file is no failure, it just yields defaults. TechPara.dat is the exception, so it
// is the one named in the error.
TEST(ParaStoreTest, EmptyProgramDirectoryFailsOnTechParaWithEveryDefault)
{
    TempDir dir;
    CParaStore store(dir.Path());
    EXPECT_EQ(store.LastLoadError.Get(), "");
    EXPECT_EQ(store.LoadAll(), 0);
    EXPECT_EQ(store.LastLoadError.Get(), "TechPara.dat文件被损坏");
    EXPECT_EQ(store.LoadWarningText(), "加载参数失败，TechPara.dat文件被损坏，请替换损坏文件");
    EXPECT_EQ(store.DevicePara.Info.EdgeLevel.Get(), 65500);
    EXPECT_EQ(store.DevicePara.Info.LaserCommPara.Get(), "38400,N,8,1");
    EXPECT_EQ(store.Settings.Info.LayerMapMode.Get(), 2);
    EXPECT_EQ(store.ControlPara.Info.Title.Get(), "Corvane");
    EXPECT_EQ(store.GlobalPara.Info.MarkLocFailBeepTime.Get(), 2000);
    EXPECT_EQ(store.CoilAutoProc.Info.CoilWidth.Get(), 200.0);
    EXPECT_EQ(store.QRCodePara.Info.Freq.Get(), 100000);
    EXPECT_EQ(store.FlyCutPara.Info.MarkSpeed.Get(), 1000);
    EXPECT_EQ(store.QuickCarefulCut.Info.BlockWidth.Get(), 45.0);
    EXPECT_EQ(store.DpaPara.Info.AramCount.Get(), 150);
    EXPECT_EQ(store.PowerMapTables.Nalpower.Get(), 50);
    EXPECT_EQ(store.DeviceFactoryPara.HardwareNumber.Get(), 9);
    EXPECT_EQ(store.DynamicCutParaList.Count(), 0u);
    EXPECT_EQ(store.RunSummary.Texts[TRunSummary::Result].Get(), "OK");
    EXPECT_EQ(store.RunSummary.Texts[TRunSummary::StartDate].Get(), "2020/09/15");
    ASSERT_NE(store.CutRecord, nullptr);
    EXPECT_EQ(store.CutRecord->Save(), 0);  // no database file
    // Loading wrote nothing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// PrefDev.ini and PrefSys.ini both have an empty value. PrefSys.ini is loaded later, so its name
// replaces the first one.
TEST(ParaStoreTest, LastFailingFileIsReported)
{
    TempDir dir;
    WriteTechPara(dir);
    WriteFile(dir / "PrefDev.ini", "[SCANNER]\nMarkDelay=\n");
    WriteFile(dir / "PrefSys.ini", "[SYSTEM]\nLanguage=\n");
    CParaStore store(dir.Path());
    EXPECT_EQ(store.LoadAll(), 0);
    EXPECT_EQ(store.LastLoadError.Get(), "PrefSys.ini文件被损坏");
    // Simplified Chinese, because the language cannot be taken from a PrefSys.ini that failed to
    // load.
    EXPECT_EQ(store.LoadWarningText(), "加载参数失败，PrefSys.ini文件被损坏，请替换损坏文件");
}

// The warning speaks PrefSys.ini's language; the file name stays as it is.
TEST(ParaStoreTest, TheBrokenFileWarningSpeaksTheInterfaceLanguage)
{
    // TechPara.dat is left out so that every case fails, while PrefSys.ini loads and supplies the
    // language. Both 0 and 5 fall through to English.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "Loading the parameters failed: TechPara.dat is damaged. Please replace the damaged file"},
        {"1", "加载参数失败，TechPara.dat文件被损坏，请替换损坏文件"},
        {"2", "載入參數失敗，TechPara.dat檔案已損壞，請更換損壞的檔案"},
        {"5", "Loading the parameters failed: TechPara.dat is damaged. Please replace the damaged file"},
    };
    for (const auto& [language, warning] : cases) {
        TempDir dir;
        WriteFile(dir / "PrefSys.ini", std::string("[SYSTEM]\nLanguage=") + language + "\n");
        CParaStore store(dir.Path());
        EXPECT_EQ(store.LoadAll(), 0);
        EXPECT_EQ(store.LoadWarningText(), warning) << "Language=" << language;
    }
}

// With a valid TechPara.dat in place, the one file holding an empty value is the sole failure, so
// LastLoadError must carry its name. A counted file added to LoadAll needs a row here.
TEST(ParaStoreTest, EveryCountedFileNamesItself)
{
    const std::pair<const char*, const char*> files[] = {
        {"PrefDev.ini", "[MCC]\nXJogAcc=\n"},          {"PrefSys.ini", "[SYSTEM]\nPathOpt=\n"},
        {"PrefAms.ini", "[POSITION]\nLoadPosAbsX=\n"}, {"PrefDpa.ini", "[CONTROL]\nUseDualPlatform=\n"},
        {"PrefCtrl.ini", "[CONTROLPARA]\nFreq=\n"},    {"CoilAutoProc.ini", "[COILAUTOPROC]\nCoilDelay=\n"},
        {"GlobalPara.ini", "[SYSTEM]\nBlow=\n"},       {"QRCodePara.ini", "[QRCODE]\nInvert=\n"},
        {"QuickCarefulCut.ini", "[SPLITBLOCK]\nBlockWidth=\n"}, {"FlyCutPara.ini", "[PLATFLY]\nFlyDist=\n"},
    };
    for (const auto& [file, text] : files) {
        TempDir dir;
        WriteTechPara(dir);
        WriteFile(dir / file, text);
        CParaStore store(dir.Path());
        EXPECT_EQ(store.LoadAll(), 0) << file;
        EXPECT_EQ(store.LastLoadError.Get(), std::string(file) + "文件被损坏");
    }
    TempDir dir;
    WriteTechPara(dir);
    WriteFile(dir / "PowerMapTables.ini", "[POWERMAP]\nAnalog0=\n");  // not counted
    CParaStore store(dir.Path());
    // PowerMapTables.ini fails on its empty Analog0, yet LoadAll still returns 1 and sets no error
    // text.
    EXPECT_EQ(store.LoadAll(), 1);
    EXPECT_EQ(store.LastLoadError.Get(), "");
    EXPECT_EQ(store.CutPara.CurrentIndex.Get(), 1);
}

TEST(ParaStoreTest, ZoneCalibrationSwitchFollowsTheTableLoad)
{
    TempDir dir;
    WriteTechPara(dir);
    WriteFile(dir / "PrefDev.ini", "[MISC]\nUseTwoDimensionCali=1\n[SCANNER]\nDistCaliFile=Zone.dat\n");
    std::filesystem::path asked;
    {
        // The inner scope destroys this store before another one is opened on the same folder.
        CParaStore store(dir.Path());
        EXPECT_EQ(store.LoadAll(), 1);  // no loader: the table counts as not loaded, yet no failure
        EXPECT_EQ(store.DevicePara.Info.UseTwoDimensionCali.Get(), 0);
    }
    CParaStore store(dir.Path());
    // Records the path it is given and reports success, so the switch stays on. The bare name
    // Zone.dat must arrive joined to the store's folder.
    store.LoadZoneCalibration = [&](const std::filesystem::path& path) {
        asked = path;
        return 1;
    };
    EXPECT_EQ(store.LoadAll(), 1);
    EXPECT_EQ(store.DevicePara.Info.UseTwoDimensionCali.Get(), 1);
    EXPECT_EQ(asked, dir / "Zone.dat");
}

TEST(ParaStoreTest, StartupAdjustments)
{
    TempDir dir;
    WriteTechPara(dir);
    // The values start away from their targets, so each check sees a real change: FlyCutType 2 to
    // 0, LinearTransM12 0.5 to 0.0, LinearTransM11_2 2 to 1.0.
    WriteFile(dir / "PrefDev.ini",
              "[MCC]\nSupportFlyCut=0\nFlyCutType=2\nAxisCtrlMode=0\n[SCANNER]\nSGCP=1\nLinearTransM12=0.5\n"
              "LinearTransM11_2=2\n");
    WriteFile(dir / "FlyCutPara.ini", "[PLATFLY]\nUseOnTheFly=1\n");
    // AxisCtrlMode is 0 above, so this 3 must be reset to 0.
    WriteFile(dir / "CoilAutoProc.ini", "[COILAUTOPROC]\nWorkMode=3\n");
    WriteFile(dir / "GlobalPara.ini", "[SYSTEM]\nUseAutoProcess=1\nUseAutoStardardCut=0\n");
    CParaStore store(dir.Path());
    ASSERT_EQ(store.LoadAll(), 1);
    store.ApplyStartupAdjustments();
    const auto& dev = store.DevicePara.Info;
    EXPECT_EQ(dev.FlyCutType.Get(), 0);
    EXPECT_EQ(dev.LinearTransM12.Get(), 0.0);
    EXPECT_EQ(dev.LinearTransM11_2.Get(), 1.0);
    EXPECT_EQ(store.FlyCutPara.Info.UseOnTheFly.Get(), 0);
    EXPECT_EQ(store.CoilAutoProc.Info.WorkMode.Get(), 0);
    // In mode 0 UseAutoProcess needs UseAutoStardardCut. That is 0 in the file, so the 1 read for
    // UseAutoProcess is cleared.
    EXPECT_EQ(store.GlobalPara.Info.UseAutoProcess.Get(), 0);

    // Nothing is written back: the device file still says 2 until the next Save.
    CDevicePara onDisk(dir.Path());
    ASSERT_EQ(onDisk.Load(), 1);
    EXPECT_EQ(onDisk.Info.FlyCutType.Get(), 2);
    // Save writes the members as they stand, so the adjusted values now replace those on disk.
    ASSERT_EQ(store.DevicePara.Save(), 1);
    ASSERT_EQ(onDisk.Load(), 1);
    EXPECT_EQ(onDisk.Info.FlyCutType.Get(), 0);
}

// The counterpart of mode 0: WorkMode 3 survives and UseAutoStardardCut drops from 1 to 0.
TEST(ParaStoreTest, AxisModeTwoKeepsTheCoilWorkMode)
{
    TempDir dir;
    WriteTechPara(dir);
    WriteFile(dir / "PrefDev.ini", "[MCC]\nAxisCtrlMode=2\n");
    WriteFile(dir / "CoilAutoProc.ini", "[COILAUTOPROC]\nWorkMode=3\n");
    WriteFile(dir / "GlobalPara.ini", "[SYSTEM]\nUseAutoProcess=1\nUseAutoStardardCut=1\n");
    CParaStore store(dir.Path());
    ASSERT_EQ(store.LoadAll(), 1);
    store.ApplyStartupAdjustments();
    EXPECT_EQ(store.CoilAutoProc.Info.WorkMode.Get(), 3);
    EXPECT_EQ(store.GlobalPara.Info.UseAutoStardardCut.Get(), 0);
    // Stays 1 although UseAutoStardardCut has just been cleared, because the link between the two
    // applies in mode 0 only.
    EXPECT_EQ(store.GlobalPara.Info.UseAutoProcess.Get(), 1);
}

TEST(ParaStoreTest, LanguageIds)
{
    EXPECT_EQ(CParaStore::LanguageId(1), 2052);
    EXPECT_EQ(CParaStore::LanguageId(2), 1028);
    EXPECT_EQ(CParaStore::LanguageId(0), 1033);
    // Values other than 1 and 2 take the default branch.
    EXPECT_EQ(CParaStore::LanguageId(7), 1033);
}

}  // namespace
