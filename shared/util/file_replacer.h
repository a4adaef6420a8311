#pragma once
// Files written whole or not at all. A file is written to a temporary file in its
// own folder, flushed to the disk and renamed over the target only when every byte
// of it was written: a write that fails halfway (disk full, file-size limit, the
// medium gone) leaves the old file as it was, and a new file that fails leaves
// nothing behind. The rename is atomic within one file system, which is why the
// temporary file sits beside the target and not in a folder for temporary files.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// One file being replaced. Begin() makes the temporary file; the bytes go in
/// through Write() or through a writer of the caller's own that opens
/// TemporaryPath() by name (a library that writes to a path); Commit() puts the
/// file in place. Destroyed without a successful Commit(), it removes the
/// temporary file and the target stays as it was.
///
/// Kept from the file replaced: its permission bits (and its owner and group where
/// the process may set them). A new file gets 0666 less the process's umask. A
/// target that is a symbolic link is replaced where the link points, so the link
/// stays a link. An existing target the process may not write is refused (EACCES),
/// as opening it for writing would be. A target that is no plain file (a device
/// such as /dev/null, a pipe) is written in place: TemporaryPath() is then the
/// target itself, and neither a failure nor Abandon() removes it.
///
/// Holds no state beyond the one file: every library that links it has its own copy.
class FileReplacer {
 public:
  /// `target` is a path of this system (stored Windows paths mapped already).
  explicit FileReplacer(std::filesystem::path target);
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  /// Makes the temporary file. False, with Error() set, when it cannot be made (no
  /// such folder, a folder that may not be written, a read-only target).
  bool Begin();
  /// The temporary file (empty before a successful Begin()).
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  /// Appends bytes; false, with Error() set, when they could not all be written.
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  /// Tells that the caller's own writer failed (`error` an errno value, or 0 when it
  /// gave none): Commit() then refuses and the temporary file goes.
  void Fail(int error);
  /// Flushes the temporary file to the disk, gives it the target's permissions and
  /// renames it over the target. False, with Error() set and the temporary file
  /// removed, when any of that failed or a write failed before; the target is then
  /// unchanged.
  bool Commit();
  /// Gives up: removes the temporary file; the target stays as it was.
  void Abandon();

  /// The errno value of the first failure; 0 while there was none (EIO when a
  /// caller's writer failed without a value).
  int Error() const { return error_; }
  /// The system's text for Error() ("No space left on device").
  std::string ErrorText() const;

 private:
  void Record(int error);

  std::filesystem::path target_;     // the file replaced (a link's destination)
  std::filesystem::path temporary_;  // beside it, while the write goes on
  int fd_ = -1;
  int error_ = 0;
  bool inPlace_ = false;  // a device or pipe, written where it is
  bool committed_ = false;
};

/// Writes `bytes` as the whole of the file `target` through a FileReplacer. False
/// when it could not be written, with the errno value in `*error` when given.
bool WriteWholeFile(const std::filesystem::path& target, std::string_view bytes, int* error = nullptr);

/// Copies the file `source` as the whole of `target` through a FileReplacer: an older
/// `target` stays whole when the copy fails. False, with the errno value in `*error`
/// when given, when the source cannot be read or the copy cannot be written.
bool CopyWholeFile(const std::filesystem::path& source, const std::filesystem::path& target, int* error = nullptr);
