#pragma once
// Files for fuzz targets whose readers take a path: the input in a memory file (no
// disk is touched), and a scratch folder for readers that want a folder, removed when
// the program ends.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_files {

/// A path that reads back exactly the bytes given ("/proc/self/fd/N" of a memory
/// file of this process); empty when the memory file cannot be made.
inline std::string MemFilePath(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("fuzz_input", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0) return {};
  if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return {};
  return "/proc/self/fd/" + std::to_string(fd);
}

inline std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline std::filesystem::path& ScratchFolderPath() {
  static std::filesystem::path path;
  return path;
}

inline void RemoveScratchFolder() {
  std::error_code ec;
  if (!ScratchFolderPath().empty()) std::filesystem::remove_all(ScratchFolderPath(), ec);
}

/// A folder of this process under /tmp, removed at exit.
inline const std::filesystem::path& ScratchFolder() {
  if (ScratchFolderPath().empty()) {
    char name[] = "/tmp/fuzz_scratch_XXXXXX";
    if (mkdtemp(name) != nullptr) {
      ScratchFolderPath() = name;
      std::atexit(&RemoveScratchFolder);
    }
  }
  return ScratchFolderPath();
}

/// The name after the first line that begins with '*', up to a comma or the line's
/// end: the definition a pattern or linetype file offers first. "FUZZ" when none.
inline std::u16string FirstStarName(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != '*' || (i > 0 && data[i - 1] != '\n')) continue;
    std::u16string name;
    for (std::size_t j = i + 1; j < size && name.size() < 64; ++j) {
      const char c = static_cast<char>(data[j]);
      if (c == ',' || c == '\n' || c == '\r' || c == ' ') break;
      name += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    if (!name.empty()) return name;
  }
  return u"FUZZ";
}

}  // namespace fuzz_files
