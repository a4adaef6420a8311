#include "app/shell/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CSingleInstanceLock::~CSingleInstanceLock() { Release(); }

CSingleInstanceLock::EResult CSingleInstanceLock::Acquire(const std::filesystem::path& file) {
  Release();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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

std::filesystem::path CSingleInstanceLock::DefaultFile() {
  const char* own = std::getenv("CORVANE_RUNTIME_DIR");
  if (own && *own) return std::filesystem::path(own) / "TovrelEvent.lock";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return std::filesystem::path(runtime) / "Corvane" / "TovrelEvent.lock";
  return std::filesystem::temp_directory_path() / ("Corvane-" + std::to_string(::getuid())) / "TovrelEvent.lock";
}
