#include "app/params/para_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/core/text.h"

namespace params {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool ownerOnly)
{
    std::string temp = path.string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());  // created 0600
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes);
    if (ok && !ownerOnly) {
        // mkstemp makes the file private; a shared parameter file is readable by all.
        ok = ::fchmod(fd, 0644) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::string ToFileText(std::string_view utf8) { return platform::Utf8ToGbkLossy(utf8); }

std::string FromFileText(std::string_view gbk) { return platform::GbkToUtf8Lossy(gbk); }

}  // namespace params
