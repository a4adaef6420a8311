#pragma once
// The outside programs the panel starts for the automated lines (the PLC programs
// below the program folder). Each is started without a shell in a process group of its
// own and stays this program's child, so its id cannot be handed to another process
// while we keep it; ending it signals that group only, never a process found by name.

#include <filesystem>
#include <mutex>
#include <vector>

#include <sys/types.h>

class COutsidePrograms {
 public:
  COutsidePrograms() = default;
  /// Ends what is still running.
  ~COutsidePrograms();
  COutsidePrograms(const COutsidePrograms&) = delete;
  COutsidePrograms& operator=(const COutsidePrograms&) = delete;

  /// Starts the program with no arguments in its own folder; its process id, or 0 when
  /// it is not an executable file or could not be started.
  pid_t Start(const std::filesystem::path& program);
  /// Ends every started program that still runs, with what it started in its group:
  /// a termination request, then, after a bounded wait, a kill. Answers how many were
  /// still running.
  int EndAll();
  /// The programs started and not yet ended (finished ones are collected first).
  std::vector<pid_t> Running();

 private:
  std::mutex m_lock;
  std::vector<pid_t> m_children;
};
