#include "app/shell/core/program_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"

std::string GetExePath(std::string_view name) { return platform::ProgramFile(name).string(); }

int AppendExeDir(std::string& text) {
  std::string dir = platform::ProgramDir().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) return 0;
  text += dir;
  return 1;
}

int FindProcessByModulePath(std::string_view part) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  // The system lists processes in no particular order; take them by id so the answer
  // does not change from call to call.
  std::vector<int> ids;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    if (end && *end == '\0' && id > 0) ids.push_back(static_cast<int>(id));
  }
  closedir(proc);
  std::sort(ids.begin(), ids.end());
  for (int id : ids) {
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink("/proc/" + std::to_string(id) + "/exe", error);
    if (!error && exe.string().find(part) != std::string::npos) return id;
  }
  return 0;
}

bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  return platform::ReplaceFile(path, bytes);
}

bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // A board runs to tens of megabytes: it is read in one piece into a string of the
  // file's size. Whatever the size does not cover (a file that grew meanwhile, or one
  // whose size is unknown) follows through the stream.
  std::string read;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > 0 && size < static_cast<std::uintmax_t>(std::numeric_limits<std::streamsize>::max())) {
    read.resize(static_cast<std::size_t>(size));
    in.read(read.data(), static_cast<std::streamsize>(size));
    read.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return false;
  }
  if (!in.eof()) {
    read.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
  }
  bytes = std::move(read);
  return true;
}
