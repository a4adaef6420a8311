/*
 * Exercises CDpaPara against real files: each test works in its own TempDir, so no file passes
 * between tests, and writes a PrefDpa.ini there when it needs one. Load fills Info from that
 * folder, and Save leaves files that later checks read back from disk. ASSERT guards the steps
 * that the following checks rely on.
 */
#include "app/params/dpa_para.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/params/test_util.h"
#include "platform/core/profile.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::WriteFile;

// With no ini file, Load still succeeds and the fields take their read defaults. These are not the
// SetDefaults values: AramCount is 150 here but 0 after SetDefaults.
TEST(DpaParaTest, MissingFileLoadsDefaults)
{
    TempDir dir;
    CDpaPara para(dir.Path());
    // Pins the size of the key table, so adding or dropping a key means changing this number too.
    ASSERT_EQ(para.Keys().size(), 121u);
    ASSERT_EQ(para.Load(), 1);
    const TDpaParaInfo& r = para.Info;
    EXPECT_EQ(r.ShakeTime.Get(), 500);
    EXPECT_EQ(r.AirDelay.Get(), 500);
    EXPECT_EQ(r.UpTime.Get(), 500);
    EXPECT_EQ(r.AramCount.Get(), 150);
    EXPECT_EQ(r.VacuumBreakDelayTime.Get(), 2000);
    EXPECT_EQ(r.nFuYaDelay.Get(), 5000);
    EXPECT_EQ(r.fShakeDistanse.Get(), 2.0);
    EXPECT_EQ(r.fComAmount1.Get(), 5.0);
    EXPECT_EQ(r.FileName1.Get(), "123");
    EXPECT_EQ(r.HomeSpeedU.Get(), "30");
    EXPECT_EQ(r.strMotorSpeedCleanWork1.Get(), "400");
    EXPECT_EQ(r.CleanCount.Get(), 0);
    EXPECT_EQ(r.ShakeCount2.Get(), 1);
}

// The fraction is dropped, not rounded: 12.75 loads as 12.0, where rounding would give 13. Save
// still writes four decimals.
TEST(DpaParaTest, PuffPositionsAreReadAsWholeNumbers)
{
    TempDir dir;
    WriteFile(dir / "PrefDpa.ini", "[MACHANICALARM]\nPuffPos1=12.75\n");
    CDpaPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.PuffPos1.Get(), 12.0);
    ASSERT_EQ(para.Save(), 1);
    EXPECT_EQ(platform::profile::Find(para.Path(), "MACHANICALARM", "PuffPos1"), "12.0000");
}

// An empty number makes Load return 0 partway: the position read before it stays at 3.5, while
// ClampCtrlMode after it never becomes 4. An empty text is accepted.
TEST(DpaParaTest, EmptyValueRules)
{
    TempDir dir;
    WriteFile(dir / "PrefDpa.ini",
              "[POSITION]\nPlatform1LoadPosAbsX=3.5\n[CONTROL]\nUseDualPlatform=\nClampCtrlMode=4\n");
    CDpaPara para(dir.Path());
    // 9 differs from both the read default 150 and the cleared value 0, so finding it afterwards
    // shows that Load never stored this key.
    para.Info.AramCount = 9;
    EXPECT_EQ(para.Load(), 0);
    EXPECT_EQ(para.Info.Platform1LoadPosAbsX.Get(), 3.5);
    EXPECT_EQ(para.Info.ClampCtrlMode.Get(), 0);
    EXPECT_EQ(para.Info.AramCount.Get(), 9);

    WriteFile(dir / "PrefDpa.ini", "[SQLServerPara]\nIp=\n");
    EXPECT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.Ip.Get(), "");
}

TEST(DpaParaTest, PasswordIsKeptOutOfTheIniFile)
{
    TempDir dir;
    // An older file holds the password in clear text: it is still read.
    WriteFile(dir / "PrefDpa.ini", "[SQLServerPara]\nPassWard=s3cret;\"x\nUid=sa\n[Mine]\nKeep=1\n");
    CDpaPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.PassWard.Get(), "s3cret;\"x");

    ASSERT_EQ(para.Save(), 1);
    std::string ini = ReadFile(para.Path());
    EXPECT_EQ(ini.find("s3cret"), std::string::npos);
    EXPECT_EQ(platform::profile::Find(para.Path(), "SQLServerPara", "PassWard"),
              std::string(CDpaPara::kPasswordMarker));
    // Save must keep sections that the key table knows nothing of.
    EXPECT_EQ(platform::profile::Find(para.Path(), "Mine", "Keep"), "1");
    EXPECT_EQ(ReadFile(para.PasswordPath()), "s3cret;\"x");
    struct stat st {};
    ASSERT_EQ(::stat(para.PasswordPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fresh object holds no password in memory, so this one has to come from the password file.
    CDpaPara again(dir.Path());
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.Info.PassWard.Get(), "s3cret;\"x");
    EXPECT_EQ(again.Info.Uid.Get(), "sa");
}

// The marker only says that the password is stored elsewhere; without that file it must not be
// taken for the password itself.
TEST(DpaParaTest, MissingPasswordFileGivesAnEmptyPassword)
{
    TempDir dir;
    WriteFile(dir / "PrefDpa.ini", std::string("[SQLServerPara]\nPassWard=") +
                                       std::string(CDpaPara::kPasswordMarker) + "\n");
    CDpaPara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.PassWard.Get(), "");
}

TEST(DpaParaTest, ReloadLeavesRunTimeValues)
{
    TempDir dir;
    CDpaPara para(dir.Path());
    para.Info.CurrentPlatform = 2;
    para.Info.NgFlags = std::vector<int>{1, 0, 1};
    ASSERT_EQ(para.Load(), 1);
    EXPECT_EQ(para.Info.CurrentPlatform.Get(), 2);
    EXPECT_EQ(para.Info.NgFlags.Get().size(), 3u);
    para.SetDefaults();
    EXPECT_EQ(para.Info.AramCount.Get(), 0);
    EXPECT_EQ(para.Info.FileName1.Get(), "");
    EXPECT_TRUE(para.Info.NgFlags.Get().empty());
}

}  // namespace
