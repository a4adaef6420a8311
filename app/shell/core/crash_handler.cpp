#include "app/shell/core/crash_handler.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashSignalCount = sizeof(kCrashSignals) / sizeof(kCrashSignals[0]);
constexpr int kMaxCrashFrames = 128;

// Everything the handler needs, prepared at installation so the crash itself formats
// as little as possible.
struct CrashState {
  TCrashHandlerHooks hooks;
  std::string logText;
  std::string noticeText;
  struct sigaction previous[kCrashSignalCount];
  bool installed = false;
  std::terminate_handler previousTerminate = nullptr;
  struct sigaction previousFileSize {};
};

CrashState g_crash;
std::atomic<int> g_firstCrash{1};
// The thread now inside the handler: a crash of the handler itself ends the process
// at once instead of looping.
std::atomic<std::thread::id> g_crashingThread{};

void WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

void WriteFrame(int fd, void* address) {
  Dl_info info{};
  if (dladdr(address, &info) && info.dli_sname) {
    WriteText(fd, "Function:");
    WriteText(fd, info.dli_sname);
    WriteText(fd, "\t");
  } else {
    WriteText(fd, "No Func Information");
  }
  // Source files and lines need the debug information, which a crashing process does
  // not read.
  WriteText(fd, "No filename and line number info.");
  WriteText(fd, "\r\n");
}

void ShowNotice(const char* text) {
  if (g_crash.hooks.showMessage) {
    g_crash.hooks.showMessage(text);
  } else {
    WriteText(STDERR_FILENO, text);
    WriteText(STDERR_FILENO, "\n");
  }
}

const char* CrashSignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

[[noreturn]] void EndWithSignal(int signal) {
  ::signal(signal, SIG_DFL);
  // The signal is blocked while its handler runs; let the default action have it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  _exit(128 + signal);
}

void OnCrashSignal(int signal) {
  const std::thread::id self = std::this_thread::get_id();
  if (g_crashingThread.load() == self) EndWithSignal(signal);  // the handler itself crashed
  std::thread::id none{};
  if (g_crashingThread.compare_exchange_strong(none, self)) {
    HandleCrash(CrashSignalName(signal));
    EndWithSignal(signal);
  }
  // Another thread is handling a crash: make the machine safe and log, then give that
  // thread time to finish its report before the process ends.
  if (g_crash.hooks.makeMachineSafe) g_crash.hooks.makeMachineSafe();
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s (%s)", g_crash.logText.c_str(), CrashSignalName(signal));
  ::sleep(10);
  EndWithSignal(signal);
}

void OnTerminate() {
  HandleCrash("unhandled exception");
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

std::string CrashReportName(const std::tm& time) {
  char buffer[128] = {};
  std::strftime(buffer, sizeof buffer, "%c", &time);
  std::string name = std::string(buffer) + ".txt";
  for (char& c : name)
    if (c == '/' || c == ' ' || c == ':') c = '_';
  return name;
}

bool WriteCrashReport(const std::string& path, const std::string& versionText) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  WriteText(fd, "Ver:");
  WriteText(fd, versionText.c_str());
  WriteText(fd, "\r\n");
  void* frames[kMaxCrashFrames];
  const int count = backtrace(frames, kMaxCrashFrames);
  for (int i = 0; i < count && frames[i] != nullptr; ++i) WriteFrame(fd, frames[i]);
  ::close(fd);
  return true;
}

std::string HandleCrash(const char* reason) {
  // The laser first: nothing below may delay it.
  if (g_crash.hooks.makeMachineSafe) g_crash.hooks.makeMachineSafe();
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s (%s)", g_crash.logText.c_str(), reason ? reason : "");
  if (g_firstCrash.exchange(0) == 0) return {};

  ShowNotice(g_crash.noticeText.c_str());
  const std::tm now = platform::Clock::Current().LocalTime();
  const std::string folder = g_crash.hooks.programDir + "/ExceptionInfo";
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) ::mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + CrashReportName(now);
  if (!WriteCrashReport(path, g_crash.hooks.versionText)) return {};
  return path;
}

void InstallCrashHandler(const TCrashHandlerHooks& hooks) {
  g_crash.hooks = hooks;
  g_crash.logText = hooks.language == 1   ? "程序发生未知错误，强制关闭激光,即将退出"
                     : hooks.language == 2 ? "程式發生未知錯誤，強制關閉雷射,即將退出"
                                           : "An unknown error occurred in the program.The laser is forcibly turned offand will exit soon";
  g_crash.noticeText = res::LoadText(IDS_UNKNOWN_ERROR_EXIT, hooks.language);
  if (g_crash.installed) return;

  // A stack overflow needs a stack of its own to report on.
  static char alternateStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alternateStack;
  ss.ss_size = sizeof alternateStack;
  sigaltstack(&ss, nullptr);

  struct sigaction action{};
  action.sa_handler = OnCrashSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kCrashSignalCount; ++i) sigaction(kCrashSignals[i], &action, &g_crash.previous[i]);
  g_crash.previousTerminate = std::set_terminate(OnTerminate);
  // A file that reaches the file-size limit must fail its write (EFBIG), which the
  // writer reports while the old file stays whole, rather than end the program.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &g_crash.previousFileSize);
  g_crash.installed = true;
}

void UninstallCrashHandler() {
  if (!g_crash.installed) return;
  for (int i = 0; i < kCrashSignalCount; ++i) sigaction(kCrashSignals[i], &g_crash.previous[i], nullptr);
  std::set_terminate(g_crash.previousTerminate);
  sigaction(SIGXFSZ, &g_crash.previousFileSize, nullptr);
  g_crash.installed = false;
}

void ResetCrashHandlerForTest() {
  g_firstCrash = 1;
  g_crashingThread = std::thread::id{};
}
