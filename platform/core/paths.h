#pragma once
// Where the program and its data live, and how stored Windows paths map onto them.
//
// Program directory: CORVANE_HOME when set, else the executable's directory.
// Data root: CORVANE_DATA when set, else <program directory>/drives (not "data": that
// name is the production database file in the program directory).
// Stored paths keep their Windows form; MapPath converts at the file-system call:
//   "X:\a\b" or "X:/a/b"  -> <data root>/X/a/b   (drive letter upper-cased)
//   "\a\b" (root of the current drive; on Windows the program's own drive, and
//          such paths named files beside the program) -> <program directory>/a/b
//   "a\b" (relative)     -> relative path "a/b" (resolved against the current folder)
//   "/a/b" (a POSIX absolute path already) -> unchanged
// Environment variables are read at each call, so tests can set them.

#include <filesystem>
#include <string_view>

namespace platform {

/// CORVANE_HOME, or the folder of the running executable.
std::filesystem::path ProgramDir();
/// CORVANE_DATA, or ProgramDir() / "drives".
std::filesystem::path DataRoot();
/// A stored (possibly Windows) path as a path on this system (see above).
std::filesystem::path MapPath(std::string_view stored);
/// ProgramDir() / name (backslashes in name become '/').
std::filesystem::path ProgramFile(std::string_view name);

}  // namespace platform
