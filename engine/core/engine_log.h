#pragma once
// The engine's log: what the engine has to tell its host outside a call's result
// and error code (calls refused for another thread inside, windows refused without
// an application, exceptions stopped at the interface). A library must not write to
// the host's standard error; the host reads the lines through gxLogRead and puts
// them where its own log goes. The log keeps the most recent lines only, and a line
// repeating the newest one counts a repetition instead of taking a new place, so a
// host retrying a refused call in a loop costs a counter, not memory or output.
// Thread-safe: a refused call on a second thread writes it while another thread is
// inside the interface.

#include <cstdint>
#include <string>
#include <string_view>

namespace gx {

/// Lines the log keeps; older ones are dropped.
inline constexpr std::size_t kLogLines = 256;
/// Longest kept line in UTF-8 bytes.
inline constexpr std::size_t kLogLineLength = 400;

/// Adds a line (cut to kLogLineLength bytes).
void LogLine(std::string_view text) noexcept;
/// printf-style LogLine.
void LogLineF(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

struct LogEntry {
  std::uint64_t serial = 0;  ///< 0: none
  std::string text;          ///< as written, without the repetition count
  std::uint64_t repeats = 1;  ///< times it was written in a row
};

/// The oldest kept line with a serial above `after` (serial 0 when there is none).
/// A repeated line takes a new serial at each repetition, so a reader that has seen
/// it sees it again with its new count.
LogEntry LogAfter(std::uint64_t after);

/// Empties the log (tests).
void ClearLog();

}  // namespace gx
