/*
 * Drives CScannerSettings the way the page does: takes the field texts, changes some and passes
 * them to Save or Calculate, then checks the outcome, the parameter store, the written files, the
 * machine calls and the boxes. A page copies the store when it is constructed, so tests that
 * change the store first build another page afterwards or call RefreshFromParameters. The last two
 * tests leave this pattern: one checks the password functions alone, the other runs a save on
 * CCutterScannerMachine instead of the recording machine.
 */
#include "app/settings/scanner_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/res/string_table.h"
#include "app/settings/settings_password.h"
#include "app/settings/settings_test_support.h"
#include "platform/testing/temp_dir.h"

namespace {

using namespace settings;
using namespace settings::scanner_ids;
using settings_test::CRecordingScanner;
using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

// Member order matters: services is built from boxes and the store, and page reads the store in
// its constructor. The store comes from the TStoreFixture base and so exists before any member.
class ScannerSettingsTest : public ::testing::Test, public TStoreFixture {
 protected:
  // Starts from all current texts, so only the edited fields differ. The page keeps its working
  // copy between calls, so edits of successive saves add up.
  TScannerOutcome SaveWith(std::map<int, std::string> edits) {
    auto texts = page.Texts();
    for (auto& [id, text] : edits) texts[id] = text;
    return page.Save(texts, machine, services);
  }
  // Plain substring search: "MarkDelay=100" would also be found in "MarkDelay=1000".
  bool FileHas(const std::string& needle) {
    return cv_testing::ReadFile(dir / "PrefDev.ini").find(needle) != std::string::npos;
  }

  TBoxRecorder boxes;
  TSettingsServices services = boxes.Services(store);
  CRecordingScanner machine;
  CScannerSettings page{store};
};

// Storing computes (entry + 5) / 10 in integers: 1234 gives 123, 1235 gives 124 and 995 gives 100.
// The field then shows the stored value times ten, so the user sees the rounded entry.
TEST_F(ScannerSettingsTest, DelaysAreStoredInTensOfMicrosecondsRoundedHalfUp) {
  struct Case {
    const char* typed;
    int stored;
    const char* shown;
  } cases[] = {{"1234", 123, "1230"}, {"1235", 124, "1240"}, {"995", 100, "1000"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SaveWith({{kMarkDelay, c.typed}}).ok) << c.typed;
    EXPECT_EQ(store.DevicePara.Info.MarkDelay.Get(), c.stored) << c.typed;
    EXPECT_EQ(page.Texts()[kMarkDelay], c.shown) << c.typed;
  }
  // The file holds the value of the last case, 995 stored as 100.
  EXPECT_TRUE(FileHas("MarkDelay=100"));
  EXPECT_EQ(boxes.boxes.back().text, "Save successfully!");
  EXPECT_EQ(boxes.boxes.back().timeoutMs, 500);
}

// The fraction is dropped before the factor is applied: 2.9 becomes 2, and 2 * 860 = 1720 bits. A
// page built from the store divides back and shows 2.000, not the typed 2.9.
TEST_F(ScannerSettingsTest, JumpLengthKeepsWholeMillimetresTimesTheFactor) {
  ASSERT_TRUE(SaveWith({{kJumpLength, "2.9"}}).ok);
  EXPECT_EQ(store.DevicePara.Info.JumpLengthLimit.Get(), 1720);
  CScannerSettings reloaded(store);
  EXPECT_EQ(reloaded.Texts()[kJumpLength], "2.000");
}

// The first two cases sit exactly on the limit (100 against 100, 200 against 200 - 0), so they
// prove that equal delays are refused too. An empty message means that only the presence of a
// notice is checked, not its text.
TEST_F(ScannerSettingsTest, RefusedValuesSaveNothing) {
  struct Case {
    std::map<int, std::string> edits;
    int focus;
    std::string message;
  } cases[] = {
      {{{kLaserOnDelay, "100"}, {kLaserOffDelay, "100"}}, kLaserOffDelay,
       "关光延时必须大于开光延时!"},
      {{{kLaserOnDelay, "0"}, {kLaserOffDelay, "200"}, {kMarkDelay, "200"}}, kMarkDelay,
       "刻画延时必须大于关光延时与开光延时之差!"},
      {{{kJumpSpeed, "0"}}, kJumpSpeed, "load dara fail!"},
      {{{kLaserOffDelay, "9000"}}, kLaserOffDelay, "load dara fail!"},
      {{{kCaliFactor, "0"}}, kCaliFactor, "The calibration factor must be greater than 0!"},
      {{{kMarkSpeed, "12 5"}}, kMarkSpeed, ""},
      {{{kMarkDelay, "abc"}}, kMarkDelay, ""},
  };
  for (const Case& c : cases) {
    // A new page for each case, because a refused save can still change the working copy and would
    // carry one case's values into the next.
    CScannerSettings fresh(store);
    auto texts = fresh.Texts();
    for (auto& [id, text] : c.edits) texts[id] = text;
    const TScannerOutcome out = fresh.Save(texts, machine, services);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.focus, c.focus);
    ASSERT_TRUE(out.notice.has_value());
    if (!c.message.empty()) {
      EXPECT_EQ(out.notice->text, c.message);
    }
  }
  // The same fixed refusal in every interface language.
  for (const auto& [language, message] : {std::pair{1, "关光延时必须大于开光延时!"}, std::pair{2, "关光延时必须大于开光延时!"},
                                          std::pair{0, "关光延时必须大于开光延时!"}}) {
    res::SetInterfaceLanguage(language);
    CScannerSettings fresh(store);
    auto texts = fresh.Texts();
    texts[kLaserOnDelay] = "100", texts[kLaserOffDelay] = "100";
    const TScannerOutcome out = fresh.Save(texts, machine, services);
    // Set back before the assertions: a failing ASSERT returns from the test at once and would
    // leave this case's language to later tests.
    res::SetInterfaceLanguage(3);
    ASSERT_TRUE(out.notice.has_value());
    EXPECT_EQ(out.notice->text, message);
  }
  // Checked once after all refusals: none of them may reach the machine, create the file or alter
  // the store.
  EXPECT_TRUE(machine.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "PrefDev.ini"));
  EXPECT_EQ(store.DevicePara.Info.LaserOffDelay.Get(), 100);
  EXPECT_EQ(store.DevicePara.Info.CaliFactor.Get(), 860);
}

// The save is refused, yet the working copy takes the bound 50000, so the page shows it and a
// second save could accept it. The store keeps 2000 until then.
TEST_F(ScannerSettingsTest, AValueOutsideItsRangeIsSetToTheBoundOnThePage) {
  auto texts = page.Texts();
  texts[kJumpSpeed] = "60000";
  EXPECT_FALSE(page.Save(texts, machine, services).ok);
  EXPECT_EQ(page.Texts()[kJumpSpeed], "50000.000");
  EXPECT_DOUBLE_EQ(store.DevicePara.Info.JumpSpeed.Get(), 2000.0);
}

TEST_F(ScannerSettingsTest, JumpLengthAboveTheSixteenBitFieldIsRefused) {
  store.DevicePara.Info.ScanerType = 1;
  CScannerSettings wide(store);
  auto texts = wide.Texts();
  texts[kJumpLength] = "100";  // 86000 bits: inside the 20-bit range, beyond the field
  const TScannerOutcome out = wide.Save(texts, machine, services);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.focus, kJumpLength);
  // The bound is the largest whole millimetre count that fits 16 bits: 76 * 860 = 65360, while 77
  // * 860 = 66220 exceeds 65535.
  EXPECT_EQ(wide.Values().jumpLengthLimit, 76 * 860);
  EXPECT_EQ(store.DevicePara.Info.JumpLengthLimit.Get(), 0);
}

TEST_F(ScannerSettingsTest, CalculatorScalesTheFactorByTheMeasuredLength) {
  auto texts = page.Texts();
  texts[kTheory] = "50";
  texts[kActual] = "49.5";
  ASSERT_TRUE(page.Calculate(texts, services).ok);
  // 860 * 50 / 49.5 = 868.69, rounded to 869; truncation would give 868.
  EXPECT_EQ(page.Values().caliFactor, 869);
  EXPECT_EQ(page.Texts()[kTheory], "0.000");
  EXPECT_EQ(boxes.boxes.back().text, "Click Yes to calculate, click No to not calculate");
  EXPECT_EQ(store.DevicePara.Info.CaliFactor.Get(), 860);  // saved only by the next save

  // Answer 0 stands for No and leaves the factor at 869. The lengths are typed again because the
  // first calculation cleared them.
  boxes.answers = {0};
  texts = page.Texts();
  texts[kTheory] = "50";
  texts[kActual] = "49.5";
  page.Calculate(texts, services);
  EXPECT_EQ(page.Values().caliFactor, 869);
  const size_t asked = boxes.boxes.size();
  // An actual length of 0 cannot be divided by, so the calculator stops before it asks: the number
  // of boxes stays the same.
  texts[kActual] = "0";
  page.Calculate(texts, services);
  EXPECT_EQ(boxes.boxes.size(), asked);
}

// With type 2 the page shows and saves CorFile, and OwnCorFile stays untouched.
// RefreshFromParameters takes the own files for any type other than 0, so the same field then
// shows StdCor.txt.
TEST_F(ScannerSettingsTest, TheFileSetFollowsTheCalibrationType) {
  store.DevicePara.Info.ScanCaliType = 2;
  CScannerSettings two(store);
  EXPECT_EQ(two.Texts()[kCorFile1], "Correct.ctb");
  auto texts = two.Texts();
  texts[kCorFile1] = "Head1.ctb";
  ASSERT_TRUE(two.Save(texts, machine, services).ok);
  EXPECT_EQ(store.DevicePara.Info.CorFile.Get(), "Head1.ctb");
  EXPECT_EQ(store.DevicePara.Info.OwnCorFile.Get(), "StdCor.txt");
  two.RefreshFromParameters();
  EXPECT_EQ(two.Texts()[kCorFile1], "StdCor.txt");
  // A refresh followed by a save keeps both sets as they were.
  ASSERT_TRUE(two.Save(two.Texts(), machine, services).ok);
  // CorFile changes from Head1.ctb to StdCor.txt here, since the save writes whatever name the
  // refresh put into the field.
  EXPECT_EQ(store.DevicePara.Info.CorFile.Get(), "StdCor.txt");
  EXPECT_EQ(store.DevicePara.Info.OwnCorFile.Get(), "StdCor.txt");
}

// The width is changed after the page was built, so only the refresh brings it in. It copies 40 to
// the height as well, which the save then stores.
TEST_F(ScannerSettingsTest, RefreshKeepsTheFileNamesAndMakesTheBlockSquare) {
  store.DevicePara.Info.MaxBlockWidth = 40.0;
  page.RefreshFromParameters();
  ASSERT_TRUE(page.Save(page.Texts(), machine, services).ok);
  EXPECT_EQ(store.DevicePara.Info.CorFile.Get(), "Correct.ctb");
  EXPECT_DOUBLE_EQ(store.DevicePara.Info.MaxBlockHeight.Get(), 40.0);
}

TEST_F(ScannerSettingsTest, SaveReopensTheCardAndLoadsOwnTables) {
  store.DevicePara.Info.ScanCaliType = 1;
  store.DevicePara.Info.AxisCtrlMode = 2;
  CScannerSettings own(store);
  ASSERT_TRUE(own.Save(own.Texts(), machine, services).ok);
  // The vector comparison fixes the order as well as the calls: card reopened, ideal table rebuilt
  // from block width 50 and factor 860, then one own table per head.
  EXPECT_EQ(machine.calls,
            (std::vector<std::string>{"reopen", "stdcor 50 860", "table 1 StdCor.txt", "table 2 StdCor.txt"}));
}

// Store fields ending in 1 belong to head 2. Head 1 must keep its defaults although head 2 is the
// one on the page.
TEST_F(ScannerSettingsTest, SgcpSaveSendsBothHeadsWithTheirOwnValues) {
  store.DevicePara.Info.SGCP = 1;
  store.DevicePara.Info.Knx1 = 1.25;
  store.DevicePara.Info.RVY1 = 1;
  CScannerSettings sgcp(store);
  sgcp.SetCurrentHead(2);
  sgcp.OnCreate();
  auto texts = sgcp.Texts();
  EXPECT_EQ(texts[kScaleRow + 1], "1.250");
  texts[kSwapXY] = "1";
  ASSERT_TRUE(sgcp.Save(texts, machine, services).ok);
  ASSERT_EQ(machine.calls.size(), 3u);
  // The command puts the negative side first (KNX before KPX), while the page's columns start with
  // X+. That is why Knx1 shows in the field kScaleRow + 1.
  EXPECT_EQ(machine.calls[1],
            "SGCP 1 BSX50.000 BSY50.000 LF50.000 KNX1.000 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
            "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 RVX0 RVY0");
  // RVY1 comes from the store and SWT1 from the typed field, so the command is built after the
  // page's values are taken over.
  EXPECT_EQ(machine.calls[2],
            "SGCP 2 BSX50.000 BSY50.000 LF50.000 KNX1.250 KPX1.000 KNY1.000 KPY1.000 DNX0.000 DPX0.000 "
            "DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT1 RVX0 RVY1");
  // The last 14 characters are the three flags; without flags they are sent as zeros even though
  // head 2 has two of them set.
  EXPECT_EQ(sgcp.HeadAdjustCommand(2, false).substr(sgcp.HeadAdjustCommand(2, false).size() - 14),
            "SWT0 RVX0 RVY0");
}

TEST_F(ScannerSettingsTest, AFailedSaveIsReportedNotPraised) {
  // A directory under the file's name makes writing fail. Save still returns ok, as its outcome
  // covers only the checks; the failure shows in the boxes.
  std::filesystem::create_directory(dir / "PrefDev.ini");
  ASSERT_TRUE(page.Save(page.Texts(), machine, services).ok);
  ASSERT_FALSE(boxes.boxes.empty());
  for (const auto& box : boxes.boxes) EXPECT_NE(box.text, "Save successfully!");
  EXPECT_NE(boxes.Texts()[0].find("PrefDev.ini"), std::string::npos);
}

// Only one of the two tables exists, and the missing one is skipped without failing the save. The
// limits come from two places: 45 from the page, 33 from the store's Settings.
TEST_F(ScannerSettingsTest, CutModeSetCopiesTablesAndBlockLimits) {
  cv_testing::WriteFile(dir / "Auto_MyCor2.ctb", "table");
  store.Settings.Info.BlockWidth = 33.0;
  ASSERT_TRUE(SaveWith({{kMaxBlockWidth, "45"}}).ok);
  EXPECT_EQ(cv_testing::ReadFile(dir / "CareFullCut" / "Auto_MyCor2.ctb"), "table");
  EXPECT_FALSE(std::filesystem::exists(dir / "CareFullCut" / "Auto_MyCor.ctb"));
  EXPECT_DOUBLE_EQ(store.QuickCarefulCut.Info.MaxBlockWidth2.Get(), 45.0);
  EXPECT_DOUBLE_EQ(store.QuickCarefulCut.Info.BlockWidth2.Get(), 33.0);
  EXPECT_TRUE(std::filesystem::exists(dir / "QuickCarefulCut.ini"));
}

// The comparison is exact in case and trailing spaces, and an empty password unlocks nothing even
// when both sides are empty. Without DeviceSettings.ini a built-in password applies; the file's
// entry replaces it.
TEST(SettingsPassword, OnlyTheExactNonEmptyPasswordUnlocks) {
  EXPECT_TRUE(PasswordUnlocks("mop947", "mop947"));
  EXPECT_FALSE(PasswordUnlocks("MOP947", "mop947"));
  EXPECT_FALSE(PasswordUnlocks("", ""));
  EXPECT_FALSE(PasswordUnlocks("mop947 ", "mop947"));
  cv_testing::TempDir dir;
  EXPECT_EQ(LoadPassword(dir.Path()), "mop947");
  cv_testing::WriteFile(dir / "DeviceSettings.ini", "[SETTINGS]\r\nPassword=abc123\r\n");
  EXPECT_EQ(LoadPassword(dir.Path()), "abc123");
}

}  // namespace

#include "app/executor/cutter.h"
#include "app/settings/cutter_scanner_machine.h"

namespace {

TEST_F(ScannerSettingsTest, OwnTablesAreRebuiltAndDownloadedOnTheExecutor) {
  ::setenv("CORVANE_HOME", dir.Path().c_str(), 1);
  store.DevicePara.Info.ScanCaliType = 1;
  DVCutter cutter(store);
  CCutterScannerMachine card(store, cutter);
  std::vector<std::string> downloads;
  // The file is read inside the callback because it is removed once the download is over; a later
  // read would find nothing.
  card.download = [&downloads](const std::string& path) {
    downloads.push_back(cv_testing::ReadFile(path));
    return 0;
  };
  CScannerSettings own(store);
  ASSERT_TRUE(own.Save(own.Texts(), card, services).ok);
  ::unsetenv("CORVANE_HOME");
  EXPECT_TRUE(std::filesystem::exists(dir / "StdCor.txt")) << "the default table rebuilt";
  ASSERT_EQ(downloads.size(), 1u) << "head 1 only on a single-head machine";
  EXPECT_NE(downloads[0].find("[X]"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "CorTable.txt")) << "the downloaded file is removed";
}

}  // namespace
