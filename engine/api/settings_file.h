#pragma once
// The settings file Vextral.cfg: one KEY=value line per library setting (folders,
// raster printing, clipboard pictures, linetype view limits, selection and grip
// options, dialog positions and column widths), read once at start-up and written
// back at the last shutdown.

#include <string>
#include <string_view>

namespace gx {

/// Applies the bytes of a settings file to the library settings and the selection
/// options; every key is optional, unknown keys and malformed lines are skipped.
void ApplySettingsText(std::string_view bytes);
/// The settings file for the current settings: every key once, in the file's order.
std::string SettingsText();

/// Reads the file; false (every setting unchanged) when it cannot be opened.
bool LoadSettingsFile(const std::u16string& path);
/// Writes the file; false when it cannot be created or written.
bool SaveSettingsFile(const std::u16string& path);

}  // namespace gx
