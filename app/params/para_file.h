#pragma once
// Whole-file reads and writes of the parameter store. A whole-file write goes to a
// temporary file in the same folder that is flushed and then renamed over the
// target, so a failed or interrupted write leaves the old file as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace params {

/// The file's bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

/// Replaces the file with the bytes (platform::ReplaceFile: temporary file, flush,
/// rename; an existing file keeps its permissions). ownerOnly makes the file readable
/// and writable by its owner alone (0600). False when any step fails; the old file is
/// then unchanged.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool ownerOnly = false);

/// UTF-8 text as GBK file bytes; characters GBK lacks become '?'.
std::string ToFileText(std::string_view utf8);
/// GBK file bytes as UTF-8 text; invalid bytes become U+FFFD.
std::string FromFileText(std::string_view gbk);

}  // namespace params
