#include "app/shell/core/desktop_shortcut.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// The line that tells a launcher this program wrote from one the user made.
constexpr const char* kOwnerLine = "X-Corvane-Launcher=true";
constexpr const char* kLauncherName = "Corvane.desktop";

std::string Lookup(const std::map<std::string, std::string>& environment, const std::string& name) {
  const auto it = environment.find(name);
  return it == environment.end() ? std::string() : it->second;
}

// A value of user-dirs.dirs: "$HOME/Desktop" or an absolute path, in double quotes.
std::optional<std::filesystem::path> ReadUserDirs(const std::filesystem::path& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (value.empty() || value.front() != '/') return std::nullopt;
    return std::filesystem::path(value);
  }
  return std::nullopt;
}

// Quotes an argument of the Exec key: double quotes, with ", `, $ and \ escaped.
std::string ExecArgument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The desktop entry format reads the key's value with its own escapes first, and a
  // lone percent sign would start a field code.
  std::string value;
  for (char c : quoted) {
    if (c == '\\' || c == '%') value += c;
    value += c;
  }
  return value;
}

// A plain string value of the desktop entry format: its only escape is the backslash's.
std::string EntryValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// A string value may hold no line break.
bool OneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::optional<std::filesystem::path> DesktopFolder(const std::map<std::string, std::string>& environment) {
  const std::string home = Lookup(environment, "HOME");
  const std::string direct = Lookup(environment, "XDG_DESKTOP_DIR");
  if (!direct.empty() && direct.front() == '/') return std::filesystem::path(direct);
  if (home.empty() || home.front() != '/') return std::nullopt;
  std::string config = Lookup(environment, "XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = home + "/.config";
  if (auto named = ReadUserDirs(std::filesystem::path(config) / "user-dirs.dirs", home)) return named;
  return std::filesystem::path(home) / "Desktop";
}

std::optional<std::filesystem::path> DesktopFolder() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return DesktopFolder(environment);
}

bool RenewDesktopShortcut(const std::filesystem::path& desktop, const std::filesystem::path& program,
                          const std::filesystem::path& programDir) {
  std::error_code ec;
  if (desktop.empty() || !std::filesystem::is_directory(desktop, ec)) return false;
  const std::string programText = program.string(), folderText = programDir.string();
  if (programText.empty() || !OneLine(programText) || !OneLine(folderText)) return false;
  const std::filesystem::path launcher = desktop / kLauncherName;
  const std::filesystem::file_status status = std::filesystem::symlink_status(launcher, ec);
  if (std::filesystem::exists(status)) {
    // Only a plain file that this program wrote is replaced.
    if (!std::filesystem::is_regular_file(status)) return false;
    std::ifstream in(launcher);
    std::string line;
    bool ours = false;
    while (!ours && std::getline(in, line)) ours = line == kOwnerLine;
    if (!ours) return false;
  }
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=Corvane\n"
       << "Exec=" << ExecArgument(programText) << "\n"
       << "Path=" << EntryValue(folderText) << "\n";
  const std::filesystem::path icon = programDir / "Corvane.ico";
  if (std::filesystem::is_regular_file(icon, ec)) text << "Icon=" << EntryValue(icon.string()) << "\n";
  text << "Terminal=false\n" << kOwnerLine << "\n";
  // Written beside it and renamed over it: a launcher is never left half written.
  const std::filesystem::path temporary = desktop / (std::string(".") + kLauncherName + "." + std::to_string(::getpid()));
  std::filesystem::remove(temporary, ec);
  {
    // Made new and never through a link someone put there in the meantime.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string bytes = text.str();
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    // On the disk before the rename, so a crash never leaves an empty launcher in its place.
    const bool flushed = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0 && flushed;
    if (written != bytes.size() || !closed) {
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::permissions(temporary, std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::rename(temporary, launcher, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}
