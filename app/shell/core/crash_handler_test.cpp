/*
 * Checks what a crash leaves behind: the order of the safety hook, log line and notice, the report
 * file, and the signal that ends the process. Most tests call HandleCrash directly, which returns,
 * and read the events collected in g_crashEvents. The last two let a worker thread really crash in
 * a child process and look at the report on disk. The handler's state is global, so the fixture
 * resets it before each test and uninstalls the handler after it.
 */
#include "app/shell/core/crash_handler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"
#include "platform/core/clock.h"

namespace {

namespace fs = std::filesystem;

// The hooks are plain function pointers and cannot carry a test object, so the events go into a
// global list. Hooks and log sink share it, which makes their order visible.
std::vector<std::string> g_crashEvents;
void RecordCrashSafe() { g_crashEvents.push_back("safe"); }
void RecordCrashNotice(const char* text) { g_crashEvents.push_back(std::string("notice ") + text); }

struct CrashEventSink : ICustomOutputDest {
  void output(const std::string& text, int level) override {
    // Only error lines that do not begin with "[" are recorded.
    if (level == CLogger::ERROR && text.find('[') != 0) g_crashEvents.push_back("log " + text);
  }
};

class CrashHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("crash_handler_" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, since the tests count the
    // files in the report folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    g_crashEvents.clear();
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    CLogger::GetInstance()->SetSink(&sink_);
    // Without this, only the first crash handled in the test process would give a notice and a
    // report.
    ResetCrashHandlerForTest();
  }
  void TearDown() override {
    UninstallCrashHandler();
    // The sink is a member of the fixture, so it still exists while the logger is destroyed.
    CLogger::DestroyInstance();
    fs::remove_all(dir_);
  }
  TCrashHandlerHooks Hooks(int language = 3) {
    TCrashHandlerHooks h;
    h.programDir = dir_.string();
    h.versionText = "Corvane 1.2.3";
    h.language = language;
    h.makeMachineSafe = RecordCrashSafe;
    h.showMessage = RecordCrashNotice;
    return h;
  }
  CrashEventSink sink_;
  fs::path dir_;
};

TEST_F(CrashHandlerTest, FirstCrashMakesSafeTellsAndWritesTheReport) {
  platform::VirtualClock clock;
  // A fixed time makes the report's file name predictable.
  clock.SetLocalTime({2021, 3, 4, 5, 6, 7, 0, 4});
  platform::ScopedClock scoped(clock);
  InstallCrashHandler(Hooks(1));
  const std::string path = HandleCrash("test");
  ASSERT_GE(g_crashEvents.size(), 3u);
  EXPECT_EQ(g_crashEvents[0], "safe");
  EXPECT_EQ(g_crashEvents[1].rfind("log 程序发生未知错误，强制关闭激光,即将退出", 0), 0u);
  EXPECT_EQ(g_crashEvents[2], "notice 程序发生未知错误，即将退出！");
  EXPECT_EQ(fs::path(path).parent_path(), dir_ / "ExceptionInfo");
  // "%c" pads a one-digit day with a second blank, so "Mar  4" gives two underscores in a row.
  EXPECT_EQ(fs::path(path).filename(), "Thu_Mar__4_05_06_07_2021.txt");
  std::string text;
  ASSERT_TRUE(ReadFileBytes(path, text));
  EXPECT_EQ(text.rfind("Ver:Corvane 1.2.3\r\n", 0), 0u);
  EXPECT_NE(text.find("No filename and line number info.\r\n"), std::string::npos);

  // A later crash in the same process still makes the machine safe and logs, but
  // tells nobody and writes nothing.
  g_crashEvents.clear();
  EXPECT_EQ(HandleCrash("again"), "");
  ASSERT_EQ(g_crashEvents.size(), 2u);
  EXPECT_EQ(g_crashEvents[0], "safe");
  // The count stays at 1: the second crash added no report.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "ExceptionInfo"), fs::directory_iterator()), 1);
}

TEST_F(CrashHandlerTest, EnglishTextsAndAnUnwritableFolder) {
  InstallCrashHandler(Hooks(3));
  // A plain file with the folder's name makes both creating the folder and opening the report
  // fail. The safety hook, log line and notice come earlier and must still happen.
  std::ofstream(dir_ / "ExceptionInfo") << "a file in the folder's place";
  EXPECT_EQ(HandleCrash("test"), "");
  ASSERT_EQ(g_crashEvents.size(), 3u);
  EXPECT_EQ(g_crashEvents[1].rfind("log An unknown error occurred in the program.", 0), 0u);
  EXPECT_EQ(g_crashEvents[2], "notice Program has unknown error,and will exit! ");
}

TEST_F(CrashHandlerTest, TraditionalInterfaceLogsInTraditionalChinese) {
  InstallCrashHandler(Hooks(2));
  EXPECT_FALSE(HandleCrash("test").empty());
  ASSERT_GE(g_crashEvents.size(), 3u);
  EXPECT_EQ(g_crashEvents[1].rfind("log 程式發生未知錯誤，強制關閉雷射,即將退出", 0), 0u) << g_crashEvents[1];
  EXPECT_EQ(g_crashEvents[2], "notice 程式發生未知錯誤，即將退出！");
}

TEST_F(CrashHandlerTest, ReportNameReplacesSeparators) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 14;
  t.tm_hour = 1;
  t.tm_min = 2;
  t.tm_sec = 3;
  t.tm_wday = 1;
  const std::string name = CrashReportName(t);
  EXPECT_EQ(name, "Mon_Dec_14_01_02_03_2026.txt");
  EXPECT_EQ(name.find_first_of("/ :"), std::string::npos);
}

TEST_F(CrashHandlerTest, ACrashInAWorkerThreadEndsTheProcessAfterTheReport) {
  const fs::path folder = dir_ / "ExceptionInfo";
  // The crash happens in a child process, whose g_crashEvents the parent cannot see; the parent
  // checks the exit signal and the files. KilledBySignal holds because the handler restores the
  // default action and raises the signal again.
  EXPECT_EXIT(
      {
        InstallCrashHandler(Hooks(3));
        std::thread([] { ::raise(SIGSEGV); }).join();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  ASSERT_TRUE(fs::is_directory(folder));
  const auto entry = *fs::directory_iterator(folder);
  std::string text;
  ASSERT_TRUE(ReadFileBytes(entry.path(), text));
  EXPECT_EQ(text.rfind("Ver:Corvane 1.2.3\r\n", 0), 0u);
  // At least one frame of the stack was resolved to a symbol name.
  EXPECT_NE(text.find("Function:"), std::string::npos);
}

TEST_F(CrashHandlerTest, AnUncaughtExceptionIsACrashToo) {
  const fs::path folder = dir_ / "ExceptionInfo";
  // An exception leaving a thread's function calls std::terminate, so OnTerminate writes the
  // report and then aborts.
  EXPECT_EXIT(
      {
        InstallCrashHandler(Hooks(3));
        std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_TRUE(fs::is_directory(folder));
  // One report only: OnTerminate sets SIGABRT back to its default before aborting, so the signal
  // handler does not run as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
