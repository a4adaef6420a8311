/*
 * Guards against a second running program by holding a non-blocking flock on a file. DefaultFile
 * picks the folder and takes the name from FileName; Acquire then locks whatever path its caller
 * passes. The open descriptor in m_fd is the whole state, and a negative value means no lock is
 * held.
 */
#include "app/shell/single_instance.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/paths.h"

CSingleInstanceLock::~CSingleInstanceLock() { Release(); }

CSingleInstanceLock::EResult CSingleInstanceLock::Acquire(const std::filesystem::path& file) {
  // A lock already held goes first, so a call that fails leaves the object holding nothing.
  Release();
  std::error_code ec;
  // The error is dropped here: without the folder the open below fails and gives Failed.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Without O_CLOEXEC a program started from this one would inherit the descriptor and could keep
  // the lock after this process ends.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may overwrite errno, so the reason flock gave is kept first.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? AlreadyRunning : Failed;
  }
  m_fd = fd;
  return Acquired;
}

void CSingleInstanceLock::Release() {
  if (m_fd < 0) return;
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
}

std::string CSingleInstanceLock::FileName(const std::filesystem::path& dataRoot) {
  // One program per user and data root: programs on different data roots (test
  // machines, timing runs) do not see each other. Spellings of one folder give one name.
  std::error_code ec;
  std::filesystem::path root = std::filesystem::weakly_canonical(std::filesystem::absolute(dataRoot, ec), ec);
  if (ec) root = dataRoot.lexically_normal();
  std::string text = root.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char name[48];
  std::snprintf(name, sizeof name, "TovrelEvent-%016llx.lock", static_cast<unsigned long long>(hash));
  return name;
}

std::filesystem::path CSingleInstanceLock::DefaultFile() {
  const std::string name = FileName(platform::DataRoot());
  const char* own = std::getenv("CORVANE_RUNTIME_DIR");
  if (own && *own) return std::filesystem::path(own) / name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::filesystem::path(runtime) / "Corvane" / name;
  return std::filesystem::temp_directory_path() / ("Corvane-" + std::to_string(::getuid())) / name;
}
