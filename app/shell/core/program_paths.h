#pragma once
// Where the program's own files are, and a few file-system services of the shell:
// whole-file replacement that never leaves a half-written file, and the lookup of a
// running process by its executable path (to end the outside programs we started).

#include <filesystem>
#include <string>
#include <string_view>

/// The program directory followed by the name: every parameter file, table,
/// calibration file and the production database is addressed this way.
std::string GetExePath(std::string_view name);
/// Appends the program directory (without a trailing separator); 0 when it is not
/// known, else 1.
int AppendExeDir(std::string& text);
/// The id of the first running process whose executable path contains `part`
/// (case-sensitive), or 0. Processes we may not inspect do not match.
int FindProcessByModulePath(std::string_view part);

/// Writes `bytes` as the whole file: through a temporary file in the same folder that
/// is flushed and renamed into place (platform::ReplaceFile), so a failure leaves the
/// old file as it was. False when the folder does not exist or any step fails.
bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes);
/// The whole file's bytes; false when it cannot be read.
bool ReadFileBytes(const std::filesystem::path& path, std::string& bytes);
