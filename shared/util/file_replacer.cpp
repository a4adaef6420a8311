#include "shared/util/file_replacer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

// The umask without setting it: umask() would change it for every thread meanwhile.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

// The rename is only durable once the folder's entry is on the disk too. A failure
// here comes after the file was replaced, so it is not reported as a failed write.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

FileReplacer::FileReplacer(std::filesystem::path target) : target_(std::move(target)) {}

FileReplacer::~FileReplacer() {
  if (!committed_) Abandon();
}

void FileReplacer::Record(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool FileReplacer::Begin() {
  if (target_.empty() || !target_.has_filename()) {
    Record(ENOENT);
    return false;
  }
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      Record(EISDIR);
      return false;
    }
    if (::access(target_.c_str(), W_OK) != 0) {
      Record(errno);
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe (/dev/null, a terminal) is written where it is: a rename
      // would put a plain file in its place.
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) {
        Record(errno);
        return false;
      }
      inPlace_ = true;
      temporary_ = target_;
      return true;
    }
  }
  if (::lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code ec;
    std::filesystem::path pointed = std::filesystem::weakly_canonical(target_, ec);
    if (ec) {
      Record(ec.value());
      return false;
    }
    target_ = std::move(pointed);
  }
  // Hidden, and named after the target so that a leftover of a crash is recognised.
  std::string hidden = ".";
  hidden += target_.filename().string();
  hidden += ".XXXXXX";
  std::string name = (FolderOf(target_) / hidden).string();
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Record(errno);
    return false;
  }
  temporary_ = name;
  return true;
}

bool FileReplacer::Write(const void* data, std::size_t size) {
  if (fd_ < 0) Record(EBADF);
  if (error_ != 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Record(n < 0 ? errno : EIO);
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void FileReplacer::Fail(int error) { Record(error); }

bool FileReplacer::Commit() {
  if (fd_ < 0) Record(EBADF);
  if (error_ != 0) {
    Abandon();
    return false;
  }
  if (inPlace_) {
    if (::close(fd_) != 0) Record(errno);
    fd_ = -1;
    committed_ = error_ == 0;
    return committed_;
  }
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0) {
    if (::fchmod(fd_, old.st_mode & 07777) != 0) Record(errno);
    // Only a privileged process may give the file away; others keep it their own.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int given = ::fchown(fd_, old.st_uid, old.st_gid);
    }
  } else if (::fchmod(fd_, 0666 & ~CurrentUmask()) != 0) {
    Record(errno);
  }
  if (error_ == 0 && ::fsync(fd_) != 0) Record(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) Record(errno);
  if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) Record(errno);
  if (error_ != 0) {
    Abandon();
    return false;
  }
  committed_ = true;
  temporary_.clear();
  SyncFolder(FolderOf(target_));
  return true;
}

void FileReplacer::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    if (!inPlace_) ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

std::string FileReplacer::ErrorText() const { return error_ != 0 ? std::strerror(error_) : std::string(); }

bool WriteWholeFile(const std::filesystem::path& target, std::string_view bytes, int* error) {
  FileReplacer file(target);
  const bool ok = file.Begin() && file.Write(bytes) && file.Commit();
  if (error) *error = file.Error();
  return ok;
}

bool CopyWholeFile(const std::filesystem::path& source, const std::filesystem::path& target, int* error) {
  FileReplacer file(target);
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    if (error) *error = errno;
    return false;
  }
  bool ok = file.Begin();
  char buffer[64 * 1024];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) file.Fail(errno);
    if (n <= 0) break;
    ok = file.Write(buffer, static_cast<std::size_t>(n));
  }
  ::close(in);
  ok = ok && file.Commit();
  if (error) *error = file.Error();
  return ok;
}
