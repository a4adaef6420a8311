// The line database as the running program reaches it, against the real PostgreSQL
// server that scripts/test-postgres starts: the dual-platform line window's hidden
// database button opens the connection window, whose "保存参数" tests the typed login
// and saves it; the machine's bad-board query then reads the plant's rows with what was
// saved. The program asks ODBC for its SQL Server driver by name; this machine's
// driver configuration gives that name to the PostgreSQL driver.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/executor/cutter.h"
#include "app/executor/line_database.h"
#include "app/factory/sql_connect_dialog.h"
#include "app/lines/dual_line_dialog.h"
#include "app/params/para_store.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"

namespace {

// The values scripts/test-postgres wrote for the running server.
std::map<std::string, std::string> LineServer() {
  std::map<std::string, std::string> values;
  const char* file = std::getenv("CV_LINE_DB_ODBC");
  if (!file) return values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find('=');
    if (at != std::string::npos) values[line.substr(0, at)] = line.substr(at + 1);
  }
  return values;
}

// Answers the message boxes of the program as an operator reads them: each text is kept
// and the box closed.
class BoxReader {
 public:
  BoxReader() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->accept();
      }
    });
    timer_.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

class LineDatabaseProgram : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    server = LineServer();
    ASSERT_FALSE(server["connection"].empty()) << "the PostgreSQL fixture (scripts/test-postgres) did not run";
    // The deployment's driver name, served here by the PostgreSQL driver.
    const std::string library = platform::profile::GetString("/etc/odbcinst.ini", server["driver"], "Driver", "");
    ASSERT_FALSE(library.empty()) << "no " << server["driver"] << " in /etc/odbcinst.ini";
    shell::test::WriteFile(home / "odbc" / "odbcinst.ini",
                           "[" + server["driver"] + "]\nDriver=" + library + "\n[" +
                               COdbcLineDatabase::kDefaultDriver + "]\nDriver=" + library + "\n");
    shell::test::WriteFile(home / "odbc" / "odbc.ini", "");
    ::setenv("ODBCSYSINI", (home / "odbc").c_str(), 1);
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nUseAutoProcess=0\r\nTimeOutChangeOperater=1000000\r\n");
    // Machine type 1: the dual-platform line, whose window holds the database button.
    std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
    dev = std::regex_replace(dev, std::regex("AxisCtrlMode=0"), "AxisCtrlMode=1");
    shell::test::WriteFile(home / "PrefDev.ini", dev);

    admin = std::make_unique<COdbcLineDatabase>(server["connection"]);
    ASSERT_TRUE(admin->Query("DELETE FROM SoftTable WHERE SoftCode=?", {kCode}));
    ASSERT_TRUE(admin->Query("INSERT INTO SoftTable VALUES (?, ?, ?, '', '', '', '', '', '')",
                             {kCode, "2026-12-01", "3x1"}));
  }
  void TearDown() override {
    if (admin) admin->Query("DELETE FROM SoftTable WHERE SoftCode=?", {kCode});
    if (program) {
      program->App().Cutter().TakeNgList(0);
      program->Frame().m_bExitWithoutAsking = 1;
    }
    program.reset();
    ::unsetenv("ODBCSYSINI");
    ProgramTest::TearDown();
  }
  std::string StoredDpa(const char* key) {
    return platform::profile::GetString((home / "PrefDpa.ini").string(), "SQLServerPara", key, "<none>");
  }

  static constexpr const char* kCode = "PANEL-'7";
  std::map<std::string, std::string> server;
  std::unique_ptr<COdbcLineDatabase> admin;
  std::unique_ptr<CCorvaneProgram> program;
};

TEST_F(LineDatabaseProgram, TheLineWindowsDatabaseButtonTestsAndSavesTheLoginAndTheMachineQueriesWithIt) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  auto* factory = program->Frame().findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  auto* line = dynamic_cast<CDpaParaDlg*>(program->View().Dialogs().Find("CDpaParaDlg"));
  ASSERT_NE(line, nullptr) << "the line window is made on machine type 1";
  auto* databaseButton = line->findChild<QAbstractButton*>(QString::number(sql_connect_ids::kLineDialogButton));
  ASSERT_NE(databaseButton, nullptr);
  EXPECT_TRUE(databaseButton->isHidden()) << "kept hidden in the line window";
  databaseButton->click();
  auto* window = line->findChild<CSqlConnectDlg*>(QString::number(sql_connect_ids::kDialog));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  const auto edit = [window](int id) { return window->findChild<QLineEdit*>(QString::number(id)); };
  EXPECT_EQ(edit(sql_connect_ids::kIp)->text(), QStringLiteral("1")) << "nothing stored yet";
  edit(sql_connect_ids::kIp)->setText(QString::fromStdString(server["server"]));
  edit(sql_connect_ids::kUid)->setText(QString::fromStdString(server["uid"]));
  edit(sql_connect_ids::kDatabase)->setText(QString::fromStdString(server["database"]));
  edit(sql_connect_ids::kPassword)->setText(QStringLiteral("not-the-secret"));
  window->findChild<QCheckBox*>(QString::number(sql_connect_ids::kScanCodeMode))->setChecked(true);
  auto* save = window->findChild<QPushButton*>(QString::number(sql_connect_ids::kSave));
  {
    BoxReader boxes;
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0].rfind("连接数据库异常信息: ", 0), 0u) << boxes.texts[0];
    EXPECT_EQ(boxes.texts[1], "数据库连接失败，请检查登录参数是否正确！");
  }
  // A failed test saves all the same: the server under "Ip", the database under
  // "ServerName", and no password in the clear.
  EXPECT_EQ(StoredDpa("Ip"), server["server"]);
  EXPECT_EQ(StoredDpa("ServerName"), server["database"]);
  EXPECT_EQ(StoredDpa("CheckScanCodeMode"), "1");
  EXPECT_EQ(shell::test::ReadFile(home / "PrefDpa.ini").find("not-the-secret"), std::string::npos);

  // The machine's bad-board query with the wrong login finds nothing.
  DVCutter& cutter = program->App().Cutter();
  EXPECT_EQ(cutter.QueryNgInfo(kCode, 0), 0);

  edit(sql_connect_ids::kPassword)->setText(QString::fromStdString(server["pwd"]));
  {
    BoxReader boxes;
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"数据库连接成功！"}));
  }
  EXPECT_EQ(shell::test::ReadFile(home / "PrefDpa.ini").find(server["pwd"]), std::string::npos)
      << "the password stays out of PrefDpa.ini";
  // The saved login reaches the machine's next query: the scanned code is a value, and
  // the newest row of the code gives the NG numbers.
  EXPECT_EQ(cutter.QueryNgInfo(kCode, 0), 1);
  EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{3, 0, 1}));
  EXPECT_EQ(cutter.QueryNgInfo("x' OR '1'='1", 0), 0) << "a code never becomes statement text";
}

}  // namespace
