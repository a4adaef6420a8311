/*
 * Checks how CDevicePara moves its settings between TDeviceParaInfo and PrefDev.ini. The first
 * tests separate the constructor's values from those Load puts in for missing keys. A
 * parameterized suite then writes one small INI text per case, loads it and inspects the record.
 * The last tests cover Save, by looking at the raw file and by loading it into a second object,
 * and the copying of the whole record.
 */
#include "app/params/device_para.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/params/test_util.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::WriteFile;

TEST(DeviceParaTest, MissingFileLoadsEveryLoadDefault)
{
    TempDir dir;
    CDevicePara para(dir.Path());
    // Pins the size of the key table, so adding or dropping a key has to be matched here.
    ASSERT_EQ(para.Keys().size(), 350u);
    EXPECT_EQ(para.Load(), 1);
    const TDeviceParaInfo& r = para.Info;
    EXPECT_EQ(r.EdgeLevel.Get(), 65500);
    EXPECT_EQ(r.LaserCommPara.Get(), "38400,N,8,1");
    EXPECT_EQ(r.NetCommPara.Get(), "192.168.0.10");
    EXPECT_EQ(r.CardVer.Get(), 2);        // SetDefaults said 0: the load default wins
    EXPECT_EQ(r.Kcr2.Get(), 200.0);       // SetDefaults said 100
    EXPECT_EQ(r.QuickCut.Get(), 1);
    EXPECT_EQ(r.AXIS_MEASURE_PRECISION_Z.Get(), 1600.0);
    EXPECT_EQ(r.LaserOnDelay.Get(), 20);
    EXPECT_EQ(r.PowerCheckSerial.Get(), "115200, N, 8, 1");
    EXPECT_EQ(r.cvnFileDir.Get(), "d:\\cvn文件\\");
    EXPECT_EQ(r.AssignSavePath.Get(), "");
    EXPECT_EQ(r.ShowOnlyLayerPara.Get(), 0);
    EXPECT_EQ(r.TestShapeCCD.Get(), 0);
    EXPECT_FALSE(std::filesystem::exists(para.Path()));  // loading creates nothing
}

TEST(DeviceParaTest, ConstructorAppliesSetDefaults)
{
    // The TempDir object ends with this statement, which is enough because the test neither loads
    // nor saves; it sees only what the constructor sets.
    CDevicePara para(TempDir().Path());
    EXPECT_EQ(para.Info.CardVer.Get(), 0);
    EXPECT_EQ(para.Info.Kcr2.Get(), 100.0);
    EXPECT_EQ(para.Info.LaserPort2.Get(), 2);
    EXPECT_EQ(para.Info.LaserCommPara.Get(), "");
    EXPECT_EQ(para.Info.EdgeLevel.Get(), 0);  // not named by SetDefaults
}

// The INI rules every key-by-key class shares, shown on PrefDev.ini.
struct IniCase {
    // name becomes the test's suffix, file is UTF-8 text that the test converts to GBK before
    // writing, and result is the return value expected from Load. check runs on the record
    // afterwards, also when a failed load is expected.
    const char* name;
    const char* file;
    int result;
    std::function<void(const TDeviceParaInfo&)> check;
};

// GoogleTest finds this function by argument lookup and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class DeviceParaIniTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(DeviceParaIniTest, Loads)
{
    TempDir dir;
    WriteFile(dir / "PrefDev.ini", platform::Utf8ToGbkLossy(GetParam().file));
    CDevicePara para(dir.Path());
    // These two values serve as markers: neither is a default, so a field that still holds 777 or
    // 555 after Load was not reached. A load that runs to the end replaces 555, because
    // ShowOnlyLayerPara is the last key read.
    para.Info.JumpDelay = 777;
    para.Info.ShowOnlyLayerPara = 555;
    EXPECT_EQ(para.Load(), GetParam().result);
    GetParam().check(para.Info);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DeviceParaIniTest,
    ::testing::Values(
        IniCase{"NamesIgnoreCase", "[scanner]\nmarkdelay=33\nEDGELEVEL=12\n", 1,
                [](const auto& r) {
                    // Both the section and the key differ in case from the names the class uses,
                    // and the values are still found.
                    EXPECT_EQ(r.MarkDelay.Get(), 33);
                    EXPECT_EQ(r.EdgeLevel.Get(), 12);
                }},
        IniCase{"EmptyValueStopsTheLoad", "[SCANNER]\nMarkDelay=\nJumpDelay=5\n[MISC]\nDeviceName=abc\n", 0,
                [](const auto& r) {
                    // The order of the key table decides what was read before the stop.
                    // LaserOffDelay is not in the file and already has its load default 100, while
                    // JumpDelay=5 is in the file but its turn never comes.
                    EXPECT_EQ(r.LaserOffDelay.Get(), 100);   // read before the empty key
                    EXPECT_EQ(r.JumpDelay.Get(), 777);       // after it: untouched
                    EXPECT_EQ(r.DeviceName.Get(), "");       // untouched (constructor value)
                }},
        IniCase{"EmptyWaveFormReadsZeroAndGoesOn", "[LASER]\nWaveForm=\nInterfaceMode=\n", 1,
                [](const auto& r) {
                    // An empty value is accepted for these two keys and reads as 0.
                    // ShowOnlyLayerPara changing from 555 to 0 shows that the load went on to the
                    // last key.
                    EXPECT_EQ(r.WaveForm.Get(), 0);
                    EXPECT_EQ(r.InterfaceMode.Get(), 0);
                    EXPECT_EQ(r.ShowOnlyLayerPara.Get(), 0);
                }},
        IniCase{"EmptyLastKeyFailsAfterAllOthers", "[MISC]\nShowOnlyLayerPara=\nDeviceName=x\n", 0,
                [](const auto& r) {
                    // DeviceName stands after the empty key in the file but comes earlier in the
                    // key table, so it is read before the load fails.
                    EXPECT_EQ(r.DeviceName.Get(), "x");
                    EXPECT_EQ(r.ShowOnlyLayerPara.Get(), 555);
                }},
        IniCase{"AnEmptyBoardBarcodeAsTheMesWindowSavesItLoadsOn", "[MISC]\nCodeInfo=\nHaveMes=1\n", 1,
                [](const auto& r) {
                    EXPECT_EQ(r.CodeInfo.Get(), "");
                    EXPECT_EQ(r.HaveMes.Get(), 1);
                }},
        IniCase{"SixteenBitKeysKeepTheLowBits", "[SCANNER]\nEdgeLevel=65636\nLaserOnDelay=32768\n", 1,
                [](const auto& r) {
                    // 65636 is 65536 + 100, so the low 16 bits give 100. 32768 sets only the top
                    // bit of the 16, which a signed field reads as -32768.
                    EXPECT_EQ(r.EdgeLevel.Get(), 100);
                    EXPECT_EQ(r.LaserOnDelay.Get(), -32768);
                }},
        IniCase{"NumbersAreReadAsPrefixes", "[MCC]\nAXIS_MEASURE_PRECISION_X=abc\nXJogAcc=12abc\nZJogSpeed= 2.5e1mm\n",
                1,
                [](const auto& r) {
                    // Text without a leading number gives 0, "12abc" gives 12, and " 2.5e1mm"
                    // gives 25 because the exponent belongs to the number and the unit after it is
                    // ignored.
                    EXPECT_EQ(r.AXIS_MEASURE_PRECISION_X.Get(), 0.0);
                    EXPECT_EQ(r.XJogAcc.Get(), 12);
                    EXPECT_EQ(r.ZJogSpeed.Get(), 25.0);
                }},
        IniCase{"FixedTextFieldsKeepNineteenBytes", "[LASER]\nLaserCommPara=115200,N,8,1,and-more-text\n", 1,
                [](const auto& r) { EXPECT_EQ(r.LaserCommPara.Get(), "115200,N,8,1,and-mo"); }},
        IniCase{"MissingSectionGivesDefaults", "[MCC]\nXJogAcc=3\n", 1,
                [](const auto& r) {
                    // Neither key is in the file, whose one section is [MCC], so both fields take
                    // their load defaults and the load still succeeds.
                    EXPECT_EQ(r.LaserStabyTime.Get(), 1000);
                    EXPECT_EQ(r.PowerCaliFactor.Get(), 7.0);
                }},
        IniCase{"TwoTestShapes", "[SCANNER]\nTestShape=3\n[CCD]\nTestShape=4\n", 1,
                [](const auto& r) {
                    // The section is part of a key's identity: one key name in two sections fills
                    // two separate members.
                    EXPECT_EQ(r.TestShape.Get(), 3);
                    EXPECT_EQ(r.TestShapeCCD.Get(), 4);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceParaTest, SaveCreatesLaserSectionThatLoadFindsUnderLASER)
{
    TempDir dir;
    CDevicePara para(dir.Path());
    // Loading first fills the record with the load defaults, which the checks on LinearTransM11_2
    // and cvnFileDir below rely on.
    ASSERT_EQ(para.Load(), 1);
    para.Info.LaserIS = 12.345;
    para.Info.CardNo = 3;
    para.Info.EdgeLevel = 100;
    para.Info.LaserOnDelay = -32768;
    ASSERT_EQ(para.Save(), 1);
    std::string text = ReadFile(para.Path());
    // Save spells the section [Laser]. The second object below still finds its keys, since section
    // names are compared without regard to case.
    EXPECT_NE(text.find("[Laser]"), std::string::npos);
    EXPECT_EQ(text.find("[LASER]"), std::string::npos);
    EXPECT_NE(text.find("LaserIS=12.35"), std::string::npos);  // "%.2f"
    EXPECT_NE(text.find("LinearTransM11_2=1.0000000000000000"), std::string::npos);
    EXPECT_NE(text.find("LaserOnDelay=-32768"), std::string::npos);
    // The file holds GBK bytes while the record holds UTF-8, so the expected text is converted
    // before the search.
    EXPECT_NE(text.find("cvnFileDir=" + platform::Utf8ToGbkLossy("d:\\cvn文件\\")), std::string::npos);

    CDevicePara again(dir.Path());
    ASSERT_EQ(again.Load(), 1);
    // Two decimals were written, so 12.345 comes back as 12.35.
    EXPECT_DOUBLE_EQ(again.Info.LaserIS.Get(), 12.35);
    EXPECT_EQ(again.Info.CardNo.Get(), 3);
    EXPECT_EQ(again.Info.EdgeLevel.Get(), 100);
    EXPECT_EQ(again.Info.cvnFileDir.Get(), "d:\\cvn文件\\");
}

TEST(DeviceParaTest, SaveKeepsLinesItDoesNotOwn)
{
    TempDir dir;
    // HandAdded is an unknown key inside a section the class writes to, and [Mine] is a section it
    // does not use; both have to survive the save along with the comment line.
    WriteFile(dir / "PrefDev.ini", "; site notes\r\n[MCC]\r\nHandAdded=1\r\nXJogAcc=1\r\n[Mine]\r\nX=2\r\n");
    CDevicePara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    para.Info.XJogAcc = 9;
    ASSERT_EQ(para.Save(), 1);
    const auto path = para.Path();
    EXPECT_EQ(platform::profile::Find(path, "MCC", "HandAdded"), "1");
    EXPECT_EQ(platform::profile::Find(path, "Mine", "X"), "2");
    EXPECT_EQ(platform::profile::Find(path, "MCC", "XJogAcc"), "9");
    // rfind with position 0 can match only at the start, so this tests that the file still begins
    // with the comment line and its CRLF.
    EXPECT_EQ(ReadFile(path).rfind("; site notes\r\n", 0), 0u);
}

TEST(DeviceParaTest, ValueWithLineBreakFailsTheSaveAndKeepsLaterKeys)
{
    TempDir dir;
    CDevicePara para(dir.Path());
    ASSERT_EQ(para.Load(), 1);
    // A line break inside a value would split the INI line in two, so Save has to refuse it.
    para.Info.DeviceName = "a\nb";
    para.Info.ShowOnlyLayerPara = 7;
    EXPECT_EQ(para.Save(), 0);
    EXPECT_EQ(platform::profile::Find(para.Path(), "MCC", "XJogAcc"), "0");  // written before it
    // Keys are written in table order and the save stops at DeviceName. The file did not exist
    // before, so a key later in the table is missing from it.
    EXPECT_EQ(platform::profile::Find(para.Path(), "MISC", "ShowOnlyLayerPara"), std::nullopt);
}

TEST(DeviceParaTest, RecordCopiesWholeAndAssignsBack)
{
    CDevicePara para(TempDir().Path());
    // Edits are made on a copied record and handed back in one assignment, so the record type has
    // to stay copyable and assignable with its wrapped fields.
    TDeviceParaInfo edit = para.Info;
    edit.DeviceName = "M1";
    edit.MarkSpeed = 321.5;
    para.Info = edit;
    EXPECT_EQ(para.Info.DeviceName.Get(), "M1");
    EXPECT_EQ(para.Info.MarkSpeed.Get(), 321.5);
}

}  // namespace
