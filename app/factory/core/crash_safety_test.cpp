// A program killed while it logs leaves a database that opens and holds every row
// stored before. The writer runs in a child process (this test program started
// again on one test) that is killed without warning.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/factory/core/daily_log_file.h"
#include "app/factory/core/factory_test_util.h"
#include "app/factory/core/log_sink.h"
#include "app/factory/core/record_writers.h"
#include "platform/testing/child_test.h"

extern char** environ;

namespace {

using factory::test::MakeDeliveredDatabase;
using factory::test::ReadFile;
using factory::test::Rows;
using factory::test::TempDir;

constexpr char kDirVariable[] = "CV_FACTORY_CHILD_DIR";
constexpr char kFdVariable[] = "CV_FACTORY_CHILD_FD";

// The child: logs numbered messages as fast as it can and reports each number once
// its row is stored.
TEST(KilledWhileLogging, Child) {
  const char* dir = std::getenv(kDirVariable);
  const char* fd = std::getenv(kFdVariable);
  if (dir == nullptr || fd == nullptr) GTEST_SKIP() << "runs only as the child of KilledWhileLogging.Parent";
  const int out = std::atoi(fd);
  CLogQueue queue;
  CLogQueueSink sink(queue);
  CDailyLogFile daily(std::filesystem::path(dir) / "Log");
  COpLogWriter opLog{std::filesystem::path(dir)};
  ASSERT_TRUE(opLog.HasTable());
  for (int i = 0;; ++i) {
    sink.output("message " + std::to_string(i) + " 'quoted'; \"text\"", 2);
    DrainLogQueue(queue, daily, opLog);
    const std::string line = std::to_string(i) + "\n";
    if (::write(out, line.data(), line.size()) < 0) return;
  }
}

TEST(KilledWhileLogging, Parent) {
  TempDir dir;
  MakeDeliveredDatabase(dir.Path());
  std::filesystem::create_directory(dir / "Log");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);

  std::vector<std::string> env = cv_testing::ChildTestEnvironment();
  env.push_back(std::string(kDirVariable) + "=" + dir.Path().string());
  env.push_back(std::string(kFdVariable) + "=" + std::to_string(pipeFds[1]));
  std::vector<char*> envp = cv_testing::EnvironmentPointers(env);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=KilledWhileLogging.Child";
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);

  // Kill it in the middle of its work, after enough rows are confirmed.
  std::string received;
  int confirmed = 0;
  char buffer[256];
  while (confirmed < 150) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
    size_t end = received.rfind('\n');
    if (end != std::string::npos) {
      size_t start = received.rfind('\n', end - 1);
      confirmed = std::atoi(received.c_str() + (start == std::string::npos ? 0 : start + 1)) + 1;
    }
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(pipeFds[0]);
  ASSERT_GE(confirmed, 150) << "the child stopped early";
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(Rows(dir.Path(), "pragma integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
  const auto rows = Rows(dir.Path(), "select AlarmStype from OpLog");
  ASSERT_GE(static_cast<int>(rows.size()), confirmed);
  for (int i = 0; i < confirmed; ++i) {
    EXPECT_EQ(rows[static_cast<size_t>(i)][0], "message " + std::to_string(i) + " 'quoted'; \"text\"");
  }
  // The database is usable again through the program's own classes.
  COpLogWriter writer(dir.Path());
  writer.SetMessage("after");
  EXPECT_EQ(writer.Insert(), 1);
}

}  // namespace
