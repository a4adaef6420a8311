#include "platform/core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {
namespace {

// The process umask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

// The rename is only lasting once the folder's entry reached the disk too.
void FlushFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

FileReplacement::FileReplacement(std::filesystem::path target, bool ownerOnly)
    : target_(std::move(target)), resolved_(target_), ownerOnly_(ownerOnly) {}

// After a successful Commit there is nothing left to discard.
FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Record(const char* step, int code) {
    if (!error_) {
        error_.code = code != 0 ? code : EIO;
        error_.step = step;
    }
    return false;
}

bool FileReplacement::Open() {
    if (fd_ >= 0) return true;
    error_ = {};
    direct_ = false;
    resolved_ = target_;
    if (target_.empty()) return Record("open", ENOENT);
    struct stat info {};
    if (::lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        std::error_code ec;
        resolved_ = std::filesystem::weakly_canonical(target_, ec);
        if (ec) return Record("open", ec.value());
    }
    struct stat existing {};
    const bool exists = ::stat(resolved_.c_str(), &existing) == 0;
    // A folder is refused as an open for writing would refuse it, writable or not.
    if (exists && S_ISDIR(existing.st_mode)) return Record("open", EISDIR);
    // A path that ends in no file name ("missing/") names no file to make: the
    // temporary file would go to the wrong folder and the rename would fail.
    if (!resolved_.has_filename()) return Record("open", ENOENT);
    if (exists && ::access(resolved_.c_str(), W_OK) != 0) return Record("open", errno);
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or pipe is written into, never renamed over: it holds no old content
        // to keep, and replacing /dev/null by a file would break the whole machine.
        direct_ = true;
        fd_ = ::open(resolved_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) return Record("open", errno);
        temporary_ = resolved_;
        return true;
    }
    // Hidden, and named after the target so that a leftover of a crash is recognised.
    std::string hidden = ".";
    hidden += resolved_.filename().string();
    hidden += ".XXXXXX";
    std::string name = (FolderOf(resolved_) / hidden).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);  // created 0600
    if (fd_ < 0) return Record("open", errno);
    temporary_ = name;
    return true;
}

bool FileReplacement::Write(std::string_view bytes) {
    if (fd_ < 0) Record("write", EBADF);
    if (error_) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Record("write", n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool FileReplacement::Commit() {
    if (fd_ < 0) Record("write", EBADF);
    if (error_) {
        Discard();
        return false;
    }
    if (direct_) {
        const int closed = ::close(fd_);
        fd_ = -1;
        temporary_.clear();
        return closed == 0 || Record("flush", errno);
    }
    struct stat old {};
    const bool existed = ::stat(resolved_.c_str(), &old) == 0;
    // Keep the owner where it is not the process's own and the process may give it
    // (root may); an owner the process may not set (EPERM) or that has no id here
    // (EINVAL, outside a user namespace's map) leaves the file the process's own. The
    // mode comes after, since a change of owner clears the set-id bits.
    if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd_, old.st_uid, old.st_gid) != 0 && errno != EPERM && errno != EINVAL)
        Record("write", errno);
    const mode_t mode = ownerOnly_ ? 0600 : existed ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (!error_ && ::fchmod(fd_, mode) != 0) Record("write", errno);
    if (!error_ && ::fsync(fd_) != 0) Record("flush", errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (!error_ && closed != 0) Record("flush", errno);
    if (!error_ && ::rename(temporary_.c_str(), resolved_.c_str()) != 0) Record("rename", errno);
    if (error_) {
        Discard();
        return false;
    }
    temporary_.clear();
    FlushFolder(FolderOf(resolved_));
    return true;
}

void FileReplacement::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // A device or pipe is the target itself: it stays.
    if (!temporary_.empty() && !direct_) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool ReplaceFile(const std::filesystem::path& target, std::string_view bytes, TReplaceError* error, bool ownerOnly) {
    FileReplacement file(target, ownerOnly);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (error) *error = file.Error();
    return ok;
}

bool ReplaceFileByCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                       TReplaceError* error) {
    TReplaceError failed;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        failed = {errno, "read"};
        if (error) *error = failed;
        return false;
    }
    FileReplacement file(target);
    bool ok = file.Open();
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = {errno, "read"};
            ok = false;
        }
        if (n <= 0) break;
        ok = file.Write(std::string_view(buffer, static_cast<size_t>(n)));
    }
    ::close(in);
    ok = ok && file.Commit();
    if (!ok && !failed) failed = file.Error();
    if (error) *error = failed;
    return ok;
}

std::string ReplaceErrorText(const TReplaceError& error) {
    if (!error) return std::string();
    std::string text = error.step;
    text += ": ";
    text += std::strerror(error.code);
    return text;
}

}  // namespace platform
