#pragma once
// A stand-in for the lines' outside PLC program in tests: a shell script that starts a
// long sleep of its own, notes that child's id beside itself and waits. Ending the
// program must end both.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace outside_test {

/// Writes the stand-in at path (folders made); the child's id goes to "child.pid" in
/// its folder, the program's own to "self.pid".
inline void WriteSleepingProgram(const std::filesystem::path& path, const char* extraLine = "") {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << extraLine << "\nsleep 600 &\necho $! > child.pid.tmp\n"
                      << "mv child.pid.tmp child.pid\necho $$ > self.pid\nwait\n";
  ::chmod(path.c_str(), 0755);
}

/// The id written to a file, 0 while the file is not there.
inline pid_t ReadPid(const std::filesystem::path& file) {
  std::ifstream in(file);
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

/// The process exists and has not ended (a zombie counts as ended).
inline bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  const char state = stat[paren + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace outside_test
