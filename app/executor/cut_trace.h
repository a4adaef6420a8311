#pragma once
// The trace of a panel under the laser: a small file in the program folder, written as a
// job starts and removed as it ends. One found at start-up means the program did not see
// the end of its last job (killed, crashed, powered off): that panel was cut in part.
// The production database and the exchange files are left as the factory reads them.

#include <filesystem>
#include <optional>
#include <string>

struct TCutTrace {
  std::string job;        ///< the job's path as the operator opened it (UTF-8)
  std::string startedAt;  ///< "YYYY-MM-DD hh:mm:ss"
};

namespace cut_trace {

/// The trace file in a folder (empty: the program directory).
std::filesystem::path File(const std::filesystem::path& dir);
/// Writes the trace through a temporary file that replaces it; false when it could not.
bool Begin(const std::filesystem::path& dir, const TCutTrace& trace);
/// Removes the trace; false only when one is there and could not be removed.
bool End(const std::filesystem::path& dir);
/// The trace left in the folder; nullopt when there is none.
std::optional<TCutTrace> Find(const std::filesystem::path& dir);

}  // namespace cut_trace
