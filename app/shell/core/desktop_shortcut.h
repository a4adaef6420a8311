#pragma once
// The program's launcher on the user's desktop, renewed at every start so that it
// always starts the program that runs now, from its own folder.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

/// The user's desktop folder as the desktop's user-directory settings name it:
/// XDG_DESKTOP_DIR from the environment, else from user-dirs.dirs in the
/// configuration folder (XDG_CONFIG_HOME, else ~/.config), else ~/Desktop. nullopt
/// without a home folder. `environment` stands in for the process environment.
std::optional<std::filesystem::path> DesktopFolder(const std::map<std::string, std::string>& environment);
std::optional<std::filesystem::path> DesktopFolder();

/// Writes "Corvane.desktop" into the desktop folder: the running program as its
/// command, the program folder as its working folder, "Corvane.ico" of that folder as
/// its icon when there. A launcher of the same name that this program did not write
/// (or that is not a plain file) is left alone, and so is a desktop folder that does
/// not exist. Nothing is reported; false when nothing was written.
bool RenewDesktopShortcut(const std::filesystem::path& desktop, const std::filesystem::path& program,
                          const std::filesystem::path& programDir);
