#pragma once
// One running program per user and data root: a lock file held for the life of the
// process.

#include <filesystem>
#include <string>

/// Holds an exclusive lock (flock) on a file; a second holder in this or another
/// process finds it taken. The lock goes with the process, so a crash never leaves
/// a stale one.
class CSingleInstanceLock {
 public:
  enum EResult { Acquired, AlreadyRunning, Failed };

  CSingleInstanceLock() = default;
  ~CSingleInstanceLock();
  CSingleInstanceLock(const CSingleInstanceLock&) = delete;
  CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

  /// Takes the lock on the file (its folder is created).
  EResult Acquire(const std::filesystem::path& file);
  void Release();
  bool Held() const { return m_fd >= 0; }

  /// The lock file of the program on its data root (platform::DataRoot): FileName in
  /// CORVANE_RUNTIME_DIR, else in XDG_RUNTIME_DIR/Corvane, else in a folder of the
  /// user's own below the temporary folder.
  static std::filesystem::path DefaultFile();
  /// "TovrelEvent-<hash of the data root's canonical path>.lock".
  static std::string FileName(const std::filesystem::path& dataRoot);

 private:
  int m_fd = -1;
};
