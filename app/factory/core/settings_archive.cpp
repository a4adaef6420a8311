#include "app/factory/core/settings_archive.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

#include "platform/core/file_replace.h"

extern char** environ;

namespace fs = std::filesystem;

int RunArchiver(const std::vector<std::string>& argv, const fs::path& workDir, std::string* output) {
  if (argv.empty()) return -1;
  int pipeFds[2] = {-1, -1};
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while (spawned == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (output) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// A folder that removes itself with its content.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& parent) {
    std::string pattern = (parent / "cv_archive_XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Replaces the file through a flushed temporary file beside it, so a failed copy leaves
// the old one.
bool ReplaceWithCopy(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  return platform::ReplaceFileByCopy(source, target);
}

}  // namespace

CSettingsArchive::CSettingsArchive(fs::path programDir, std::string archiver)
    : dir_(std::move(programDir)), archiver_(std::move(archiver)) {}

const std::vector<std::string>& CSettingsArchive::TopLevelNames() {
  static const std::vector<std::string> names = {"PrefDev.ini",    "PrefSys.ini", "GlobalPara.ini",
                                                 "FlyCutPara.ini", "LayerPara",   "data"};
  return names;
}

bool CSettingsArchive::Export(const fs::path& archive) const {
  std::error_code ec;
  const fs::path target = fs::absolute(archive, ec);
  if (ec) return false;
  // Everything is staged in a scratch folder first: the live database is only read,
  // even when the archive goes into the program's own folder.
  ScratchFolder scratch(fs::temp_directory_path(ec));
  if (scratch.Path().empty()) return false;
  // The archiver writes into the scratch folder; the archive takes the target's place
  // only whole, so a failed export leaves an earlier archive of that name.
  const fs::path staged = scratch.Path() / "cv_export.zip";
  std::vector<std::string> argv = {archiver_, "a", "-tzip", "-y", staged.string()};
  for (const std::string& name : TopLevelNames()) {
    const fs::path source = dir_ / name;
    if (name == "LayerPara") {
      // A station without per-layer files still writes the folder, so the archive passes the import check.
      std::error_code none;
      const bool present = fs::is_directory(source, none);
      fs::create_directories(scratch.Path() / name, ec);
      if (!ec && present)
        fs::copy(source, scratch.Path() / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
    } else {
      fs::copy_file(source, scratch.Path() / name, ec);
    }
    if (ec) return false;
    argv.push_back(name);
  }
  std::error_code none;
  if (fs::is_regular_file(dir_ / kGlobalLayerFile, none)) {
    // Inside the layer folder, where a station that takes only the layer folder's *.ini
    // files passes it by: the archive's top level stays the six names.
    const fs::path carried = scratch.Path() / kCarriedGlobalLayerFile;
    fs::create_directories(carried.parent_path(), ec);
    if (ec || !fs::copy_file(dir_ / kGlobalLayerFile, carried, fs::copy_options::overwrite_existing, ec)) return false;
  }
  if (RunArchiver(argv, scratch.Path()) != 0) return false;
  return platform::ReplaceFileByCopy(staged, target);
}

bool CSettingsArchive::IsRar(const fs::path& archive) {
  std::ifstream in(archive, std::ios::binary);
  char head[6] = {};
  return in.read(head, sizeof head) && std::string(head, sizeof head) == std::string("Rar!\x1a\x07", 6);
}

bool CSettingsArchive::List(const fs::path& archive, std::vector<std::string>& entries) const {
  std::string listing;
  entries.clear();
  std::error_code ec;
  const fs::path absolute = fs::absolute(archive, ec);
  if (ec) return false;
  if (IsRar(absolute)) {
    // lsar: a title line, then one name per line, folders ending in '/'.
    if (RunArchiver({"lsar", absolute.string()}, {}, &listing) != 0) return false;
    size_t at = listing.find('\n');
    while (at != std::string::npos && at + 1 < listing.size()) {
      const size_t end = std::min(listing.find('\n', at + 1), listing.size());
      std::string line = listing.substr(at + 1, end - at - 1);
      if (!line.empty() && line.back() == '/') line.pop_back();
      if (!line.empty()) entries.push_back(line);
      at = end < listing.size() ? end : std::string::npos;
    }
    return true;
  }
  if (RunArchiver({archiver_, "l", "-slt", "-ba", "--", absolute.string()}, {}, &listing) != 0) return false;
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Path = ", 0) == 0) entries.push_back(line.substr(7));
    at = end + 1;
  }
  return true;
}

bool CSettingsArchive::EntriesAreRight(const std::vector<std::string>& entries) {
  const std::set<std::string> expected(TopLevelNames().begin(), TopLevelNames().end());
  std::set<std::string> seen;
  for (std::string entry : entries) {
    for (char& c : entry) {
      if (c == '\\') c = '/';
    }
    if (entry.empty() || entry.front() == '/' || (entry.size() > 1 && entry[1] == ':')) return false;
    size_t at = 0;
    while (at <= entry.size()) {
      const size_t end = std::min(entry.find('/', at), entry.size());
      const std::string part = entry.substr(at, end - at);
      if (part == ".." || part == ".") return false;
      at = end + 1;
    }
    const std::string top = entry.substr(0, entry.find('/'));
    if (top == kGlobalLayerFile && entry == top) continue;
    if (!expected.count(top)) return false;
    // Only the layer folder has content below it.
    if (top != "LayerPara" && top != entry) return false;
    seen.insert(top);
  }
  return seen == expected;
}

CSettingsArchive::EImport CSettingsArchive::Import(const fs::path& archive) const {
  std::vector<std::string> entries;
  if (!List(archive, entries) || !EntriesAreRight(entries)) return EImport::Wrong;
  std::error_code ec;
  ScratchFolder scratch(fs::temp_directory_path(ec));
  if (scratch.Path().empty()) return EImport::Failed;
  const fs::path source = fs::absolute(archive, ec);
  const std::vector<std::string> extract =
      IsRar(source) ? std::vector<std::string>{"unar", "-q", "-f", "-D", "-nr", "-o", scratch.Path().string(),
                                               source.string()}
                    : std::vector<std::string>{archiver_, "x", "-y", "-o" + scratch.Path().string(), "--",
                                               source.string()};
  if (RunArchiver(extract, {}) != 0) return EImport::Failed;
  // What was extracted must be what was listed: every expected file is there.
  for (const std::string& name : TopLevelNames()) {
    if (!fs::exists(scratch.Path() / name, ec)) return EImport::Wrong;
  }
  bool copied = true;
  for (const char* name : {"GlobalPara.ini", "FlyCutPara.ini", "PrefDev.ini", "PrefSys.ini", "data"})
    copied = ReplaceWithCopy(scratch.Path() / name, dir_ / name) && copied;
  std::error_code none;
  // Archives of this program carry the global layer file in the layer folder; earlier
  // ones at the top level.
  for (const fs::path& global : {scratch.Path() / kCarriedGlobalLayerFile, scratch.Path() / kGlobalLayerFile}) {
    if (!fs::is_regular_file(global, none)) continue;
    copied = ReplaceWithCopy(global, dir_ / kGlobalLayerFile) && copied;
    break;
  }
  for (const fs::directory_entry& layer : fs::directory_iterator(scratch.Path() / "LayerPara", ec)) {
    if (layer.is_regular_file() && layer.path().extension() == ".ini")
      copied = ReplaceWithCopy(layer.path(), dir_ / "LayerPara" / layer.path().filename()) && copied;
  }
  return copied ? EImport::Done : EImport::Failed;
}
