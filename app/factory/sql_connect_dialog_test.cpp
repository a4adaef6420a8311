// The line database's connection window without a server: what a failed test shows and
// saves, a position that is no number, and the position buttons of each platform.

#include "app/factory/sql_connect_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/factory/widget_test_support.h"
#include "app/params/dpa_para.h"
#include "platform/testing/temp_dir.h"

namespace {

using factory::test::Control;
using factory::test::ScriptedPrompt;

// Gives each test a folder with stored positions, a scripted prompt and machine functions that
// record their calls. No server or machine is needed.
class SqlConnectWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    factory::test::TestApp();
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // dialog loads it.
    std::ofstream(home / "PrefDpa.ini") << "[SQLServerPara]\nScanCodePosX1=1.5\nScanCodePosY1=2.5\nScanCodePosX2=3.5\n"
                                           "ScanCodePosY2=4.5\n";
    // A driver name that should not be installed makes Open fail without a server.
    services.driver = "No Such Driver";
    // Each platform gets its own values, so a mix-up of left and right shows. 10.12345 has more
    // decimals than the dialog displays, which tests the rounding.
    services.absolutePosition = [this](int platform, double& x, double& y) {
      asked.push_back(platform);
      x = platform == 1 ? 10.12345 : 20.5;
      y = platform == 1 ? 11.0 : 21.25;
      return true;
    };
    // The platform number is stored as a double so that a whole call compares as one vector.
    services.moveToAbsolute = [this](int platform, double x, double y) { moves.push_back({double(platform), x, y}); };
  }
  QString Text(CSqlConnectDlg& dialog, int id) { return Control<QLineEdit>(dialog, id)->text(); }
  void Type(CSqlConnectDlg& dialog, int id, const char* text) {
    Control<QLineEdit>(dialog, id)->setText(QString::fromUtf8(text));
  }

  // Must stay before dpa: members are initialized in declaration order, and dpa takes its path
  // from home.
  cv_testing::TempDir home;
  CDpaPara dpa{home.Path()};
  TSqlConnectServices services;
  ScriptedPrompt prompt;
  std::vector<int> asked;
  std::vector<std::vector<double>> moves;
};

TEST_F(SqlConnectWindow, NothingStoredReadsTheDefaultsAndAFailedTestStillSaves) {
  // Removes the file SetUp wrote, so the dialog has only the defaults to show: "1" for the login
  // fields and "0" for a position.
  std::filesystem::remove(home / "PrefDpa.ini");
  CSqlConnectDlg dialog(dpa, services, prompt);
  for (int id : {sql_connect_ids::kIp, sql_connect_ids::kUid, sql_connect_ids::kPassword, sql_connect_ids::kDatabase})
    EXPECT_EQ(Text(dialog, id), "1") << id;
  EXPECT_EQ(Text(dialog, sql_connect_ids::kLeftX), "0");
  // A semicolon separates the parts of an ODBC connection string; in the settings file the text
  // must survive unchanged.
  Type(dialog, sql_connect_ids::kIp, "plant-sql;DATABASE=other");
  EXPECT_FALSE(dialog.OnSaveParams());
  ASSERT_EQ(prompt.messages.size(), 2u);
  // rfind with position 0 tests for a prefix. The rest of the text is the error detail, which can
  // differ between systems.
  EXPECT_EQ(prompt.messages[0].first.rfind("连接数据库异常信息: ", 0), 0u);
  EXPECT_EQ(prompt.messages[1].first, "数据库连接失败，请检查登录参数是否正确！");
  // A second settings object proves that the value came from the file and not from the memory of
  // the first.
  CDpaPara stored(home.Path());
  stored.Load();
  EXPECT_EQ(stored.Info.Ip.Get(), "plant-sql;DATABASE=other") << "saved as typed, whatever the test gave";
}

TEST_F(SqlConnectWindow, APositionThatIsNoNumberStopsThereAndKeepsTheRest) {
  CSqlConnectDlg dialog(dpa, services, prompt);
  EXPECT_EQ(Text(dialog, sql_connect_ids::kRightY), "4.5");
  Type(dialog, sql_connect_ids::kIp, "server-a");
  Type(dialog, sql_connect_ids::kLeftX, "7");
  Type(dialog, sql_connect_ids::kLeftY, "abc");
  // A valid number, but it comes after the bad one in the dialog's order, so it must not be taken.
  Type(dialog, sql_connect_ids::kRightX, "9");
  dialog.OnSaveParams();
  ASSERT_FALSE(prompt.messages.empty());
  // The number prompt comes first because TakeControls runs before the connection test adds its
  // own messages.
  EXPECT_EQ(prompt.messages[0].first, "请输入一个数字。");
  CDpaPara stored(home.Path());
  stored.Load();
  EXPECT_EQ(stored.Info.Ip.Get(), "server-a");
  EXPECT_DOUBLE_EQ(stored.Info.ScanCodePosX1, 7.0) << "taken before the bad one";
  EXPECT_DOUBLE_EQ(stored.Info.ScanCodePosY1, 2.5) << "the bad one keeps its value";
  EXPECT_DOUBLE_EQ(stored.Info.ScanCodePosX2, 3.5) << "the ones after it too";
  EXPECT_EQ(Text(dialog, sql_connect_ids::kLeftY), "2.5") << "the window shows what was kept";
}

TEST_F(SqlConnectWindow, PositionButtonsWorkOnTheirOwnPlatform) {
  CSqlConnectDlg dialog(dpa, services, prompt);
  Control<QPushButton>(dialog, sql_connect_ids::kRightCurrent)->click();
  EXPECT_EQ(asked, (std::vector<int>{2}));
  EXPECT_EQ(Text(dialog, sql_connect_ids::kRightX), "20.500");
  EXPECT_EQ(Text(dialog, sql_connect_ids::kRightY), "21.250");
  EXPECT_EQ(Text(dialog, sql_connect_ids::kLeftX), "1.5") << "the left group is not touched";
  // This click also takes the right pair, "20.500" and "21.250", into the settings before it fills
  // the left one.
  Control<QPushButton>(dialog, sql_connect_ids::kLeftCurrent)->click();
  EXPECT_EQ(Text(dialog, sql_connect_ids::kLeftX), "10.123");

  Type(dialog, sql_connect_ids::kRightX, "30");
  Control<QPushButton>(dialog, sql_connect_ids::kRightMove)->click();
  ASSERT_EQ(moves.size(), 1u);
  // 30 was typed, while 21.25 came from the earlier read of the right platform; neither was saved
  // first.
  EXPECT_EQ(moves[0], (std::vector<double>{2, 30, 21.25})) << "the shown values are taken first";
}

}  // namespace
