/*
 * Keeps a two-line text file that names the job being cut and the time it started. Begin writes
 * it, End removes it and Find reads it back. All three build the path through File, so they must
 * get the same folder to speak of the same trace.
 */
#include "app/executor/cut_trace.h"

#include <system_error>

#include "app/params/para_file.h"
#include "platform/core/paths.h"

namespace cut_trace {
namespace {

constexpr const char* kFileName = "CutInProgress.txt";
constexpr const char* kJobKey = "Job=";
constexpr const char* kStartKey = "Started=";

// A value ends at the line's end; a line break in a path would start a new line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) line += (c == '\r' || c == '\n') ? ' ' : c;
  return line;
}

}  // namespace

std::filesystem::path File(const std::filesystem::path& dir) {
  return (dir.empty() ? platform::ProgramDir() : dir) / kFileName;
}

bool Begin(const std::filesystem::path& dir, const TCutTrace& trace) {
  const std::string text =
      std::string(kJobKey) + OneLine(trace.job) + "\r\n" + kStartKey + OneLine(trace.startedAt) + "\r\n";
  return params::WriteFileAtomically(File(dir), params::ToFileText(text));
}

bool End(const std::filesystem::path& dir) {
  std::error_code ec;
  // Removing a file that is not there sets no error, so a second End still returns true.
  std::filesystem::remove(File(dir), ec);
  return !ec;
}

std::optional<TCutTrace> Find(const std::filesystem::path& dir) {
  const std::optional<std::string> bytes = params::ReadFileBytes(File(dir));
  if (!bytes) return std::nullopt;
  const std::string text = params::FromFileText(*bytes);
  TCutTrace trace;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A key counts only at the start of a line. Other lines are ignored and a missing key leaves
    // its field empty, so even an empty file is returned as a trace.
    if (line.rfind(kJobKey, 0) == 0) trace.job = line.substr(std::char_traits<char>::length(kJobKey));
    if (line.rfind(kStartKey, 0) == 0) trace.startedAt = line.substr(std::char_traits<char>::length(kStartKey));
    start = end + 1;
  }
  return trace;
}

}  // namespace cut_trace
