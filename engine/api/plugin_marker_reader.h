#pragma once
// Reads a plug-in's marker text from its file without loading it: the text sits in
// the ELF section ".gxplugin", so deciding whether a library is a plug-in runs none
// of its code.

#include <optional>
#include <string>

namespace gx {

/// The marker text the engine's plug-ins carry.
inline constexpr std::string_view kPluginMarker = "TESSIK_PLUGIN";
/// Longest marker read, as a string resource buffer of 32 characters holds.
inline constexpr std::size_t kMaxMarkerLength = 31;

/// The text of the file's ".gxplugin" section up to its first NUL (at most 31
/// characters), or nothing when the file is no readable 64-bit ELF file of this
/// machine's byte order or has no such section.
std::optional<std::string> ReadPluginMarker(const std::string& path);

}  // namespace gx
