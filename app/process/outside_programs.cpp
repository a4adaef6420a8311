#include "app/process/outside_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "app/shell/core/logger.h"

extern char** environ;

namespace {

// How long an outside program gets to end on its own after the request; it runs on the
// machine's real time, not on the program's clock.
constexpr auto kOutsideEndWait = std::chrono::milliseconds(3000);
constexpr auto kOutsideEndPoll = std::chrono::milliseconds(20);

enum class EOutsideChild { kRunning, kEnded, kGone };

// An ended child's zombie is kept (WNOWAIT) so that its id, which is also its group's
// id, is not reused before we have signalled the group and collected it. Gone: it was
// collected elsewhere, and its id may already belong to another process.
EOutsideChild OutsideChildState(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return EOutsideChild::kGone;
  return info.si_pid == pid ? EOutsideChild::kEnded : EOutsideChild::kRunning;
}

void CollectOutsideChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

COutsidePrograms::~COutsidePrograms() { EndAll(); }

pid_t COutsidePrograms::Start(const std::filesystem::path& program) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Outside program not found or not executable: %s",
                                      program.string().c_str());
    return 0;
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own group, so that ending it also ends what it started; the signals it
  // sees start as a fresh program's, whatever this program's threads block.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string folder = program.parent_path().string();
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  const std::string path = program.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Cannot start %s: error %d", path.c_str(), spawned);
    return 0;
  }
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Started %s (process %d)", path.c_str(), static_cast<int>(pid));
  std::lock_guard<std::mutex> lock(m_lock);
  m_children.push_back(pid);
  return pid;
}

std::vector<pid_t> COutsidePrograms::Running() {
  std::lock_guard<std::mutex> lock(m_lock);
  std::vector<pid_t> running;
  for (pid_t pid : m_children)
    if (OutsideChildState(pid) == EOutsideChild::kRunning) running.push_back(pid);
  return running;
}

int COutsidePrograms::EndAll() {
  std::lock_guard<std::mutex> lock(m_lock);
  int ended = 0;
  for (pid_t pid : m_children) {
    if (OutsideChildState(pid) == EOutsideChild::kGone) continue;
    if (OutsideChildState(pid) == EOutsideChild::kRunning) {
      ++ended;
      ::kill(-pid, SIGTERM);
      const auto deadline = std::chrono::steady_clock::now() + kOutsideEndWait;
      while (OutsideChildState(pid) == EOutsideChild::kRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kOutsideEndPoll);
      if (OutsideChildState(pid) == EOutsideChild::kRunning)
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Outside program %d did not end when asked; killed",
                                          static_cast<int>(pid));
    }
    // What is left of its group goes too; the kept zombie still reserves the group id.
    ::kill(-pid, SIGKILL);
    CollectOutsideChild(pid);
  }
  m_children.clear();
  return ended;
}
