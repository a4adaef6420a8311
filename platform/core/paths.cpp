/*
 * Finds the program folder and the data root and joins stored path text onto them. MapPath picks
 * the root by the first characters: a drive letter leads to DataRoot, a leading backslash to
 * ProgramDir, and other text gets neither. Backslashes become slashes before the join, and the
 * result is not checked for existence.
 */
#include "platform/core/paths.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

namespace platform {
namespace {

std::optional<std::filesystem::path> EnvPath(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

std::string ForwardSlashes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::filesystem::path ProgramDir() {
    if (auto home = EnvPath("CORVANE_HOME")) return *home;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return std::filesystem::current_path(error);
    return exe.parent_path();
}

std::filesystem::path DataRoot() {
    if (auto data = EnvPath("CORVANE_DATA")) return *data;
    return ProgramDir() / "drives";
}

std::filesystem::path MapPath(std::string_view stored) {
    if (stored.size() >= 2 && IsDriveLetter(stored[0]) && stored[1] == ':') {
        const char drive = static_cast<char>(stored[0] >= 'a' ? stored[0] - 'a' + 'A' : stored[0]);
        // Joining a path that starts with '/' would replace the root instead of extending it, so
        // leading slashes are removed first.
        std::string rest = ForwardSlashes(stored.substr(2));
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        std::filesystem::path mapped = DataRoot() / std::string(1, drive);
        // Joining an empty path would add a trailing separator, so "E:\" returns the drive folder
        // itself.
        return rest.empty() ? mapped : mapped / rest;
    }
    if (!stored.empty() && stored.front() == '\\') {
        std::string rest = ForwardSlashes(stored);
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        return rest.empty() ? ProgramDir() : ProgramDir() / rest;
    }
    return std::filesystem::path(ForwardSlashes(stored));
}

std::filesystem::path ProgramFile(std::string_view name) {
    std::string rest = ForwardSlashes(name);
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    return ProgramDir() / rest;
}

}  // namespace platform
