#pragma once
// Reads a plug-in's marker text from its file without loading it: the text sits in
// the ELF section ".gxplugin", so deciding whether a library is a plug-in runs none
// of its code.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gx {

/// The marker text the engine's plug-ins carry.
inline constexpr std::string_view kPluginMarker = "TESSIK_PLUGIN";
/// Longest marker read, as a string resource buffer of 32 characters holds.
inline constexpr std::size_t kMaxMarkerLength = 31;

/// The text of the file's ".gxplugin" section up to its first NUL (at most 31
/// characters), or nothing when the file is no readable 64-bit ELF file of this
/// machine's byte order or has no such section.
std::optional<std::string> ReadPluginMarker(const std::string& path);

/// The file version a plug-in states after its marker's terminator in the same
/// section, as "major.minor.build.revision" (each 0 to 65535); nothing when the
/// file has no marker section or the text after it is no such version.
std::optional<std::array<std::uint16_t, 4>> ReadPluginVersion(const std::string& path);
/// The texts a plug-in states after its version in the same section, as pairs of a
/// key and a value, each NUL-terminated ("CompanyName", "LegalCopyright"); empty when
/// the file has no marker section or states none. A key given twice keeps its first
/// value; a key without its value is not taken.
std::map<std::string, std::string> ReadPluginStrings(const std::string& path);
/// The four parts of a version text; nothing unless it is exactly four decimal
/// numbers of 0 to 65535 separated by dots.
std::optional<std::array<std::uint16_t, 4>> ParsePluginVersion(std::string_view text);

}  // namespace gx
