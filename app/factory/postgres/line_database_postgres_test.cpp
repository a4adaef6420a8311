// The line database's ODBC access against a real PostgreSQL server (started by
// scripts/test-postgres as a CTest fixture): the executor's bad-board query through the
// plant settings, settings that change under a live connection, a connection the server
// drops, and the connection window's test-and-save.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/line_database.h"
#include "app/factory/sql_connect_dialog.h"
#include "app/factory/widget_test_support.h"
#include "app/params/dpa_para.h"
#include "app/shell/core/logger.h"

namespace {

using executor_test::StoreFixture;
using factory::test::Control;
using factory::test::ScriptedPrompt;

// The values scripts/test-postgres wrote for the running server.
std::map<std::string, std::string> ServerValues() {
  // CV_LINE_DB_ODBC names a file of key=value lines. Without it the map stays empty, which SetUp
  // reports as a fixture that did not run.
  std::map<std::string, std::string> values;
  const char* file = std::getenv("CV_LINE_DB_ODBC");
  if (!file) return values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find('=');
    // Splits at the first '=' only, because a connection string can hold more of them:
    // "connection=Driver=x;Uid=y" gives the key connection and the value "Driver=x;Uid=y". Lines
    // without '=' are skipped.
    if (at != std::string::npos) values[line.substr(0, at)] = line.substr(at + 1);
  }
  return values;
}

// Collects the logger's lines for as long as it lives. The destructor detaches whatever sink is
// set at that moment, so the lifetimes of two of these must not overlap.
class LineLog : public ICustomOutputDest {
 public:
  LineLog() {
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~LineLog() override {
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  }
  void output(const std::string& text, int) override { lines.push_back(text); }
  bool Has(const std::string& part) const {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// Gives each test the same three rows and the means to build a cutter that reaches the server
// through the plant settings. StoreFixture supplies the settings store and its folder. admin is a
// separate connection made from the ready connection string, so preparing the data does not depend
// on those settings.
class PostgresLine : public ::testing::Test, public StoreFixture {
 protected:
  void SetUp() override {
    server = ServerValues();
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs, hence its check for a
    // null cutter.
    ASSERT_FALSE(server["connection"].empty()) << "the PostgreSQL fixture (scripts/test-postgres) did not run";
    admin = std::make_unique<COdbcLineDatabase>(server["connection"]);
    LineLog log;
    // The tables outlive a single test, so old rows go first; the log supplies the reason should a
    // statement fail.
    for (const char* statement : {"DELETE FROM SoftTable", "DELETE FROM SoftTableCopy"})
      ASSERT_TRUE(admin->Query(statement, {})) << statement << ": " << (log.lines.empty() ? "" : log.lines.back());
    const char* row = "INSERT INTO SoftTable VALUES (?, ?, ?, '', '', '', '', '', '')";
    // The two rows share a code and differ in date and content, so a lookup that took the older
    // one would find "9" instead of "1a0". The quote in the code is bound as a parameter and needs
    // no doubling.
    ASSERT_TRUE(admin->Query(row, {"Q'7", "2024-01-01", "9"})) << (log.lines.empty() ? "" : log.lines.back());
    ASSERT_TRUE(admin->Query(row, {"Q'7", "2024-03-01", "1a0"}));
    // The row for panel 4, which is found when the lookup goes by panel instead of by code.
    ASSERT_TRUE(admin->Query("INSERT INTO SoftTableCopy VALUES (4, '', '2', '', '', '', '', '')", {}));
  }
  void TearDown() override {
    if (cutter) cutter->TakeNgList(0);  // the pending list is process-wide
    cutter.reset();
  }
  // The plant settings as the connection window saves them.
  void SaveSettings(const std::string& password, int byCode) {
    TDpaParaInfo& dpa = store->DpaPara.Info;
    dpa.Ip.Set(server["server"]);
    dpa.Uid.Set(server["uid"]);
    dpa.PassWard.Set(password);
    dpa.ServerName.Set(server["database"]);
    dpa.CheckScanCodeMode = byCode;
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_EQ(store->DpaPara.Save(), 1);
  }
  void MakeCutter() {
    cutter = std::make_unique<DVCutter>(*store);
    // Built without a connection string: only the driver is given here, and the login comes from
    // the settings that the tests change. SetDriver has to come before the move, which gives the
    // object to the cutter.
    auto database = std::make_unique<COdbcLineDatabase>();
    database->SetDriver(server["driver"]);
    cutter->SetLineDatabase(std::move(database));
  }
  // Read from disk at each call, so it shows what was saved and not the values in memory.
  std::string IniText() const {
    std::ifstream in(dir / "PrefDpa.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::map<std::string, std::string> server;
  std::unique_ptr<COdbcLineDatabase> admin;
  std::unique_ptr<DVCutter> cutter;
};

TEST_F(PostgresLine, NgQueryReadsTheNewestRowOfACodeAndThePanelRow) {
  SaveSettings(server["pwd"], 1);
  MakeCutter();
  LineLog log;
  EXPECT_EQ(cutter->QueryNgInfo("Q'7", 0), 1)
      << "a code holding a quote finds its row: " << (log.lines.empty() ? "" : log.lines.back());
  // One entry per character of "1a0", with 0 for the letter.
  EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{1, 0, 0}))
      << "lower-case column names are read as NGInfo1..7";
  EXPECT_TRUE(log.Has("差板数据：1a0"));
  // The pending list is shared, so the first result is taken out before the next query.
  cutter->TakeNgList(1);
  EXPECT_EQ(cutter->QueryNgInfo("Q' OR '1'='1", 0), 0) << "the code is a value, never statement text";

  // The cutter is not rebuilt, so it must follow the changed mode by itself: with 0 it looks up
  // panel 4 and finds the "2" stored there.
  SaveSettings(server["pwd"], 0);
  EXPECT_EQ(cutter->QueryNgInfo("", 4), 1);
  EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{2}));
}

TEST_F(PostgresLine, ChangedSettingsReachTheNextQueryAndADroppedConnectionIsReopened) {
  // One cutter serves the whole test; if it were rebuilt on the way, neither the changed login nor
  // the lost session would be tested.
  SaveSettings("not the password", 1);
  MakeCutter();
  EXPECT_EQ(cutter->QueryNgInfo("Q'7", 0), 0) << "a wrong password finds nothing";
  SaveSettings(server["pwd"], 1);
  EXPECT_EQ(cutter->QueryNgInfo("Q'7", 0), 1) << "the corrected settings reach the same connection";
  cutter->TakeNgList(1);

  // The server ends every other session of the login: the executor's connection is gone.
  const auto ended = admin->Query(
      "SELECT pg_terminate_backend(pid) AS ended FROM pg_stat_activity WHERE usename = current_user AND "
      "pid <> pg_backend_pid()",
      {});
  ASSERT_TRUE(ended);
  // The query returns one row per ended session and leaves out admin's own through
  // pg_backend_pid(), so exactly 1 means that the executor held one open session. Any other
  // session of the same login would upset the count, so this test must not share the server with a
  // parallel run.
  ASSERT_EQ(ended->size(), 1u) << "the executor's session was there";
  EXPECT_EQ(cutter->QueryNgInfo("Q'7", 0), 1) << "the next query opens a new connection";
  EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{1, 0, 0}));
}

TEST_F(PostgresLine, ConnectionWindowTestsThenSavesWithoutTheClearPassword) {
  factory::test::TestApp();
  ScriptedPrompt prompt;
  TSqlConnectServices services;
  services.driver = server["driver"];
  {
    CSqlConnectDlg dialog(store->DpaPara, services, prompt);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("数据库配置"));
    Control<QLineEdit>(dialog, sql_connect_ids::kIp)->setText(QString::fromStdString(server["server"]));
    Control<QLineEdit>(dialog, sql_connect_ids::kUid)->setText(QString::fromStdString(server["uid"]));
    Control<QLineEdit>(dialog, sql_connect_ids::kPassword)->setText(QStringLiteral("wrong-secret"));
    Control<QLineEdit>(dialog, sql_connect_ids::kDatabase)->setText(QString::fromStdString(server["database"]));
    LineLog log;
    Control<QPushButton>(dialog, sql_connect_ids::kSave)->click();
    // A failed connection gives two boxes, the driver's text and then the general one; a
    // successful one gives a single box.
    ASSERT_EQ(prompt.messages.size(), 2u);
    EXPECT_EQ(prompt.messages[0].first.rfind("连接数据库异常信息: ", 0), 0u) << prompt.messages[0].first;
    // Longer than the fixed words and the line break together, so there must be driver text as
    // well.
    EXPECT_GT(prompt.messages[0].first.size(), std::string("连接数据库异常信息: \n").size()) << "the driver's reason";
    EXPECT_EQ(prompt.messages[1].first, "数据库连接失败，请检查登录参数是否正确！");
    EXPECT_TRUE(log.Has("尝试数据库连接中...") && log.Has("数据库连接失败..."));

    // Saved all the same, the password in its own file only.
    const std::string ini = IniText();
    EXPECT_NE(ini.find("Ip=" + server["server"]), std::string::npos) << ini;
    EXPECT_NE(ini.find("ServerName=" + server["database"]), std::string::npos) << ini;
    EXPECT_EQ(ini.find("wrong-secret"), std::string::npos) << ini;
    EXPECT_NE(ini.find(std::string(CDpaPara::kPasswordMarker)), std::string::npos) << ini;

    // Emptied so that the next count covers the second click only. The log keeps its earlier
    // lines, but the success text differs from them.
    prompt.messages.clear();
    Control<QLineEdit>(dialog, sql_connect_ids::kPassword)->setText(QString::fromStdString(server["pwd"]));
    Control<QPushButton>(dialog, sql_connect_ids::kSave)->click();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].first, "数据库连接成功！");
    EXPECT_TRUE(log.Has("数据库连接成功..."));
  }
  // A new window reads the file again: the server and the database come back in their places.
  store->DpaPara.Info.Ip.Set("stale");
  // Opened after the first window is gone and with a wrong address in memory, so the right address
  // can only have come from the file.
  CSqlConnectDlg again(store->DpaPara, services, prompt);
  EXPECT_EQ(Control<QLineEdit>(again, sql_connect_ids::kIp)->text().toStdString(), server["server"]);
  EXPECT_EQ(Control<QLineEdit>(again, sql_connect_ids::kDatabase)->text().toStdString(), server["database"]);
  EXPECT_EQ(Control<QLineEdit>(again, sql_connect_ids::kPassword)->text().toStdString(), server["pwd"]);
}

}  // namespace
