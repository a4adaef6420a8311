// One working day in miniature, through the program's own libraries, on the
// delivered database in a program folder of its own: log in, log a warning and an
// error, save a finished job, mark a QR code; then every record is where the viewers
// and a second program instance find it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "app/factory/core/cut_record_viewer.h"
#include "app/factory/core/factory_records.h"
#include "app/factory/core/factory_test_util.h"
#include "app/factory/core/record_viewers.h"
#include "app/factory/login_dialog.h"
#include "app/factory/output_wnd.h"
#include "app/factory/widget_test_support.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "platform/core/text.h"
#include "platform/testing/child_test.h"

// The POSIX environment list, which the standard requires a program to declare itself.
extern char** environ;

namespace {

using factory::test::Control;
using factory::test::MakeDeliveredDatabase;
using factory::test::ReadFile;
using factory::test::Rows;
using factory::test::TempDir;
using Table = std::vector<std::vector<std::string>>;

// Set only for the child process: it separates the second instance from a normal run of all tests.
constexpr char kSecondInstance[] = "CV_FACTORY_SECOND_INSTANCE";
// The period is wide enough to hold the virtual clock's day in 2024, so the viewers' date filter
// hides nothing.
const platform::LocalDateTime kFrom{2000, 1, 1, 0, 0, 0, 0, 6};
const platform::LocalDateTime kTo{2099, 12, 31, 23, 59, 59, 0, 4};

// These texts carry single and double quotes, semicolons and Chinese characters. They must come
// back unchanged from the database, which would fail if they were pasted into SQL text without
// quoting.
const char kWarning[] = "Laser temperature 31.5 \"high\"; check 'chiller'";
const char kError[] = "轴2 未回零";
const char kJob[] = "D:\\jobs\\panel 'A'; \"B\".cvn";
const char kCode[] = "QR;'7\"42";

// Sets an environment variable for one scope and then puts back the former state, so later tests
// in the same process are not affected.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that did not exist before is removed, not left behind as an empty string.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals and a
  // constant.
  const char* name_;
  std::optional<std::string> old_;
};

// What every instance of the program must find in the records.
void ExpectTheRecords() {
  // The empty folder stands for the program directory, so both processes read the same database
  // without being told its path. A failed ASSERT leaves this function only, not the calling test.
  COpLogViewerRules opLog(1, {});
  opLog.SetRange(kFrom, kTo);
  ASSERT_TRUE(opLog.Query());
  ASSERT_EQ(opLog.RowCount(), 2);
  EXPECT_EQ(opLog.List().Cell(0, 1), kWarning);
  EXPECT_EQ(opLog.List().Cell(0, 2), "警告");
  EXPECT_EQ(opLog.List().Cell(1, 1), kError);
  EXPECT_EQ(opLog.List().Cell(1, 2), "一般错误");

  CQRLogViewerRules qrLog(1, {});
  qrLog.SetRange(kFrom, kTo);
  ASSERT_TRUE(qrLog.Query());
  ASSERT_EQ(qrLog.RowCount(), 1);
  EXPECT_EQ(qrLog.List().Cell(0, 1), kCode);

  CCutRecordViewerRules cutRecord(1, {});
  cutRecord.SetRange(kFrom, kTo);
  ASSERT_TRUE(cutRecord.Query());
  ASSERT_EQ(cutRecord.List().RowCount(), 1);
  EXPECT_EQ(cutRecord.List().Cell(0, 2), kJob);
  // The job ran from 08:28:00 to 08:30:05, which is 2 minutes and 5 seconds, or 125 seconds.
  EXPECT_EQ(cutRecord.TotalSeconds(), 125);
  EXPECT_EQ(cutRecord.TotalDrills(), 42);
}

TEST(FactoryEndToEnd, SecondInstance) {
  // In a normal run there is no prepared database for this test, so it skips itself.
  if (std::getenv(kSecondInstance) == nullptr) GTEST_SKIP() << "runs only as the second program of FactoryEndToEnd";
  ExpectTheRecords();
}

TEST(FactoryEndToEnd, LoginLogsRecordsAndViewers) {
  factory::test::TestApp();
  TempDir home;
  ScopedEnv programDir("CORVANE_HOME", home.Path().string());
  MakeDeliveredDatabase(home.Path());
  platform::VirtualClock clock;
  clock.SetLocalTime({2024, 6, 3, 8, 30, 0, 0, 1});
  platform::ScopedClock scopedClock(clock);

  // The application object: parameters (with the cut record), then the records.
  auto store = std::make_unique<CParaStore>();
  // Declared after store, and released before it at the end of the test.
  auto records = std::make_unique<CFactoryRecords>();
  records->StartUp();
  EXPECT_EQ(SharedDatabaseReferences(home / "data"), 5);  // one connection, five holders
  // Starts as operator, so the administrator level used further down can only come from the login.
  records->Rights.SetLevel(USER_OPERATOR);
  // Drops a logger that an earlier test may have left, with its flags and its sink.
  CLogger::DestroyInstance();
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  auto pane = std::make_unique<COutputWnd>(records->LogQueue, 1, [] { return 100; });
  // The logger keeps a plain pointer, so it is destroyed below before the pane is.
  CLogger::GetInstance()->SetSink(pane.get());

  // 1. Log in as the administrator.
  factory::test::ScriptedPrompt prompt;
  {
    // The inner block ends the dialog right after its level is taken over, so it holds nothing
    // when the references are counted at the end.
    CCutRecPswDlg login(USER_OPERATOR, 1, &store->GlobalPara, nullptr, &prompt);
    login.show();
    Control<QComboBox>(login, IDC_LOGIN_USER)->setCurrentIndex(0);
    QTest::keyClicks(Control<QLineEdit>(login, IDC_LOGIN_PASSWORD), "1234");
    QTest::mouseClick(Control<QPushButton>(login, IDOK), Qt::LeftButton);
    ASSERT_EQ(login.result(), QDialog::Accepted);
    // The dialog only reports the level; the rights change when the caller passes it on.
    records->Rights.SetLevel(login.Level());
  }
  EXPECT_TRUE(records->Rights.HasRight(UAC_DEVICE_SETUP));

  // 2. A warning and an error.
  CLogger::GetInstance()->Write(CLogger::WARNING, "%s", kWarning);
  // Moves the clock from 08:30:00 to 08:30:01, between the two messages.
  clock.Advance(1000);
  CLogger::GetInstance()->Write(CLogger::ERROR, "%s", kError);
  // 3. A finished job.
  store->CutRecord->FileName = std::string(kJob);
  store->CutRecord->StartTime = std::string("2024-06-03 08:28:00");
  store->CutRecord->EndTime = std::string("2024-06-03 08:30:05");
  store->CutRecord->Runtime = std::string("125");
  store->CutRecord->Drills = std::string("42");
  // Save returns 1 for the one row written.
  ASSERT_EQ(store->CutRecord->Save(), 1);
  // 4. A QR code.
  ASSERT_EQ(records->QRLog.Log(kCode), 1);
  // The status timer's tick.
  clock.Advance(300);
  // Stands in for the timer, as no event loop runs here. The clock is now at 08:30:01.300.
  records->DrainLogQueue();
  // Done after the drain, while the pane set as sink is still alive.
  CLogger::DestroyInstance();

  // The warning was written at 08:30:00 but carries 08:30:01: the time is that of the drain, not
  // of the message. The log file shows the same, with .300 for both lines.
  EXPECT_EQ(Rows(home.Path(), "select * from OpLog"),
            (Table{{"2024-06-03 08:30:01", kWarning, "警告"}, {"2024-06-03 08:30:01", kError, "一般错误"}}));
  EXPECT_EQ(Rows(home.Path(), "select * from QRLog"), (Table{{"2024-06-03 08:30:01", kCode}}));
  EXPECT_EQ(Rows(home.Path(), "select * from CutRecord"),
            (Table{{"2024-06-03 08:28:00", "2024-06-03 08:30:05", kJob, "125", "42"}}));
  // Nothing above saves a production log entry, so this table must stay empty.
  EXPECT_EQ(Rows(home.Path(), "select count(*) from CapLog"), (Table{{"0"}}));
  // The file is named after the virtual day, encoded in GBK and has CR LF line ends, so the UTF-8
  // text is converted before comparing.
  EXPECT_EQ(ReadFile(home / "Log" / "20240603.txt"),
            *platform::Utf8ToGbk(std::string("[2024-06-03 08:30:01.300]") + kWarning + "\r\n" +
                                 "[2024-06-03 08:30:01.300]" + kError + "\r\n"));
  EXPECT_EQ(pane->List()->count(), 3);  // the first line and the two messages
  ExpectTheRecords();

  // A second program on the same folder, while this one still holds the database.
  ScopedEnv second(kSecondInstance, "1");
  // The path of the running test binary, which is started again as the second instance.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=FactoryEndToEnd.SecondInstance";
  // posix_spawn wants writable char pointers and a closing null; self and filter must live until
  // the call.
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  // Built after the ScopedEnv above, so that the marker can reach the child.
  std::vector<std::string> env = cv_testing::ChildTestEnvironment();
  std::vector<char*> envp = cv_testing::EnvironmentPointers(env);
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must end by itself with code 0; a crash or a failed check in it fails this test too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second instance did not see the records";

  // The pane was built on records->LogQueue, so it goes first. Once all three are gone, no
  // reference to the database may remain.
  pane.reset();
  records.reset();
  store.reset();
  EXPECT_EQ(SharedDatabaseReferences(home / "data"), 0);
}

}  // namespace
