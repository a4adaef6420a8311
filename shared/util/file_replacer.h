#pragma once
// Files written whole or not at all, in the engine's words: the engine and its
// plug-ins write through the program's own file replacement
// (platform/core/file_replace.h), which holds every rule: the temporary file beside
// the target, flushed and renamed over it, permissions, owner and links kept, a
// device or pipe written in place, a folder or a read-only file refused. What this
// header adds is the engine's names and its plain errno values.

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/file_replace.h"

/// One file being replaced. Begin() makes the temporary file; the bytes go in
/// through Write() or through a writer of the caller's own that opens
/// TemporaryPath() by name (a library that writes to a path); Commit() puts the
/// file in place. Destroyed without a successful Commit(), it removes the
/// temporary file and the target stays as it was. For a device or pipe
/// TemporaryPath() is the target itself, and neither a failure nor Abandon()
/// removes it.
class FileReplacer {
 public:
  /// `target` is a path of this system (stored Windows paths mapped already).
  explicit FileReplacer(std::filesystem::path target) : file_(std::move(target)) {}

  /// Makes the temporary file. False, with Error() set, when it cannot be made (no
  /// such folder, a folder that may not be written, a read-only target, a folder as
  /// the target).
  bool Begin() { return file_.Open(); }
  /// The temporary file (empty before a successful Begin()).
  const std::filesystem::path& TemporaryPath() const { return file_.TemporaryPath(); }
  /// Appends bytes; false, with Error() set, when they could not all be written.
  bool Write(const void* data, std::size_t size) {
    return file_.Write(std::string_view(static_cast<const char*>(data), size));
  }
  bool Write(std::string_view bytes) { return file_.Write(bytes); }
  /// Tells that the caller's own writer failed (`error` an errno value, or 0 when it
  /// gave none): Commit() then refuses and the temporary file goes.
  void Fail(int error) { file_.Fail(error); }
  /// Flushes the temporary file, gives it the target's permissions and renames it
  /// over the target. False, with Error() set and the temporary file removed, when
  /// any of that failed or a write failed before; the target is then unchanged.
  bool Commit() { return file_.Commit(); }
  /// Gives up: removes the temporary file; the target stays as it was.
  void Abandon() { file_.Discard(); }

  /// The errno value of the first failure; 0 while there was none (EIO when a
  /// caller's writer failed without a value).
  int Error() const { return file_.Error().code; }
  /// The system's text for Error() ("No space left on device").
  std::string ErrorText() const { return Error() != 0 ? std::strerror(Error()) : std::string(); }

 private:
  platform::FileReplacement file_;
};

/// Writes `bytes` as the whole of the file `target`. False when it could not be
/// written, with the errno value in `*error` when given.
inline bool WriteWholeFile(const std::filesystem::path& target, std::string_view bytes, int* error = nullptr) {
  platform::TReplaceError failed;
  const bool ok = platform::ReplaceFile(target, bytes, &failed);
  if (error) *error = failed.code;
  return ok;
}

/// Copies the file `source` as the whole of `target`: an older `target` stays whole
/// when the copy fails. False, with the errno value in `*error` when given, when the
/// source cannot be read or the copy cannot be written.
inline bool CopyWholeFile(const std::filesystem::path& source, const std::filesystem::path& target,
                          int* error = nullptr) {
  platform::TReplaceError failed;
  const bool ok = platform::ReplaceFileByCopy(source, target, &failed);
  if (error) *error = failed.code;
  return ok;
}
