#pragma once
// Whole-file replacement: the new bytes go to a temporary file in the target's own
// folder, are flushed to the disk and only then renamed over the target. A write that
// fails at any step (disk full, file-size limit, folder not writable) removes the
// temporary file and leaves the old file as it was; a reader never sees a half file.
//
// The target keeps what the operator may have set on it: an existing file keeps its
// permission bits (and its owner where the process may set it), and a symbolic link
// stays a link: the file it names is replaced. A new file gets 0666 less the umask; a
// private one (ownerOnly) gets 0600 whatever it had. An existing file that is not
// writable is refused, as an open for writing would refuse it. The bytes are written
// as given: callers convert their text to GBK first. A target that is not a regular
// file (a device such as /dev/null, a pipe) is written into as an open would; a
// folder, or a path that names no file, is refused.
//
// The engine and its plug-ins reach the same code through shared/util/file_replacer.h.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// Why a replacement failed: the errno of the step that failed (0 when it succeeded).
struct TReplaceError {
    int code = 0;
    /// The step: "open", "write", "flush", "rename", "read" (the source of a copy).
    const char* step = "";
    explicit operator bool() const { return code != 0; }
};

/// Streams the new content of one file; nothing reaches the target before Commit.
/// A replacement that is destroyed without a successful Commit is discarded.
///
/// The bytes go in through Write() or through a writer of the caller's own that opens
/// TemporaryPath() by name (a library that only writes to a path); that writer's
/// failure is told with Fail(), and Commit() then refuses.
class FileReplacement {
public:
    explicit FileReplacement(std::filesystem::path target, bool ownerOnly = false);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    /// Creates the temporary file beside the target; false (with Error) on failure.
    bool Open();
    /// The file the bytes go to until Commit (empty before a successful Open). For a
    /// device or pipe it is the target itself, and it is then never removed.
    const std::filesystem::path& TemporaryPath() const { return temporary_; }
    /// Appends bytes; false once any write failed (later writes are then ignored).
    bool Write(std::string_view bytes);
    /// Tells that the caller's own writer failed (`code` an errno value, or 0 when it
    /// gave none, recorded as EIO); Commit then refuses and the temporary file goes.
    void Fail(int code) { Record("write", code); }
    /// Flushes the content and renames it over the target; false when a step failed,
    /// and then the target is unchanged and the temporary file gone.
    bool Commit();
    /// Drops what was written; the target stays as it was.
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    const TReplaceError& Error() const { return error_; }
    /// The file that is replaced (the end of a symbolic link).
    const std::filesystem::path& Target() const { return resolved_; }

private:
    bool Record(const char* step, int code);

    std::filesystem::path target_;
    std::filesystem::path resolved_;
    std::filesystem::path temporary_;
    bool ownerOnly_ = false;
    bool direct_ = false;  // a device or pipe, written into
    int fd_ = -1;
    TReplaceError error_;
};

/// Replaces the file with the bytes. False when any step failed; the old file is then
/// unchanged. error, when given, receives the reason.
bool ReplaceFile(const std::filesystem::path& target, std::string_view bytes, TReplaceError* error = nullptr,
                 bool ownerOnly = false);

/// Replaces target with a copy of source's bytes, as ReplaceFile does (the permissions
/// are the target's, or those of a new file). False when source cannot be read or the
/// target cannot be replaced; the target is then unchanged.
bool ReplaceFileByCopy(const std::filesystem::path& source, const std::filesystem::path& target,
                       TReplaceError* error = nullptr);

/// The reason of a failed replacement in the C locale's words ("No space left on
/// device"), for logs; the operator's text names the file in the interface language.
std::string ReplaceErrorText(const TReplaceError& error);

}  // namespace platform
