/*
 * Takes a plug-in's marker, version and maker's texts straight out of its ELF file.
 * ReadMarkerSection() walks the section headers and returns the first bytes of the marker section;
 * the public readers then split those bytes at their NULs. Each call opens the file anew and keeps
 * no state. A malformed or short file gives an empty result, not an error.
 */
#include "engine/api/plugin_marker_reader.h"

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <vector>

namespace gx {
namespace {

constexpr char kSectionName[] = ".gxplugin";

// Reads `size` bytes at `offset`; false when the file is shorter.
bool ReadAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t size) {
  // A read that hit the end of the file leaves the stream failed, and a later seek would then fail
  // too. The name loop goes on after such reads, so the state is cleared first.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in) return false;
  in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
  return static_cast<std::size_t>(in.gcount()) == size;
}

}  // namespace

namespace {

// The first bytes of the file's ".gxplugin" section (at most `limit`), or nothing
// when the file has no such section.
std::optional<std::string> ReadMarkerSection(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Elf64_Ehdr eh{};
  if (!ReadAt(in, 0, &eh, sizeof eh)) return std::nullopt;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
  // Header fields are used as read, without swapping bytes, so only a file in this machine's own
  // order can be understood.
  const unsigned char ownOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (eh.e_ident[EI_DATA] != ownOrder) return std::nullopt;
  // The entry size must match because the table is read as one array, and the name table's index
  // must lie inside it because it is used as a subscript below.
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return std::nullopt;

  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!ReadAt(in, eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return std::nullopt;
  const Elf64_Shdr& names = sections[eh.e_shstrndx];
  for (const Elf64_Shdr& sh : sections) {
    // Compare the section's name without reading more of the name table than it.
    char name[sizeof kSectionName] = {};
    // Fewer than nine bytes left in the name table cannot hold ".gxplugin"; the first test also
    // keeps the subtraction from wrapping around.
    if (sh.sh_name >= names.sh_size || names.sh_size - sh.sh_name < sizeof kSectionName - 1) continue;
    const std::size_t nameBytes = std::min<std::uint64_t>(sizeof kSectionName, names.sh_size - sh.sh_name);
    if (!ReadAt(in, names.sh_offset + sh.sh_name, name, nameBytes)) continue;
    if (std::memcmp(name, kSectionName, sizeof kSectionName - 1) != 0) continue;
    if (nameBytes == sizeof kSectionName && name[sizeof kSectionName - 1] != 0) continue;  // a longer name
    // Such a section takes up no bytes in the file, so there is nothing to read at its offset.
    if (sh.sh_type == SHT_NOBITS) return std::nullopt;
    std::string bytes(std::min<std::uint64_t>(sh.sh_size, limit), '\0');
    if (!ReadAt(in, sh.sh_offset, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

// Room for the marker, its version and the maker's texts after it.
constexpr std::size_t kSectionLimit = 1024;

}  // namespace

std::optional<std::string> ReadPluginMarker(const std::string& path) {
  // One byte more than the longest marker, leaving room for its NUL.
  std::optional<std::string> bytes = ReadMarkerSection(path, kMaxMarkerLength + 1);
  if (!bytes) return std::nullopt;
  // Going through c_str() cuts the text at its first NUL.
  std::string text(bytes->c_str());
  if (text.size() > kMaxMarkerLength) text.resize(kMaxMarkerLength);
  return text;
}

std::optional<std::array<std::uint16_t, 4>> ParsePluginVersion(std::string_view text) {
  std::array<std::uint16_t, 4> parts{};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') return std::nullopt;
      ++at;
    }
    std::uint32_t value = 0;
    const std::size_t first = at;
    // Six digits at most, so the value stays below 1000000 and cannot overflow before the range
    // check.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 6)
      value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
    if (at == first || value > 0xFFFF) return std::nullopt;
    parts[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
  }
  if (at != text.size()) return std::nullopt;
  return parts;
}

std::optional<std::array<std::uint16_t, 4>> ReadPluginVersion(const std::string& path) {
  std::optional<std::string> bytes = ReadMarkerSection(path, kSectionLimit);
  if (!bytes) return std::nullopt;
  const std::size_t end = bytes->find('\0');
  // A marker without its NUL has nothing after it.
  if (end == std::string::npos) return std::nullopt;
  const std::string after = bytes->substr(end + 1);
  return ParsePluginVersion(std::string_view(after.c_str()));
}

std::map<std::string, std::string> ReadPluginStrings(const std::string& path) {
  std::map<std::string, std::string> texts;
  std::optional<std::string> bytes = ReadMarkerSection(path, kSectionLimit);
  if (!bytes) return texts;
  // Marker, version, then key and value pairs; only NUL-terminated texts count.
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < bytes->size();) {
    const std::size_t end = bytes->find('\0', at);
    if (end == std::string::npos) break;
    parts.push_back(bytes->substr(at, end - at));
    at = end + 1;
  }
  // Parts 0 and 1 are marker and version, so keys sit at 2, 4 and so on. With five parts, the key
  // at 4 has no value and is left out.
  for (std::size_t i = 2; i + 1 < parts.size(); i += 2)
    if (!parts[i].empty()) texts.emplace(parts[i], parts[i + 1]);
  return texts;
}

}  // namespace gx
