#pragma once
// The DXF plug-in's options and their file dxf.cfg: five "KEY=value" lines.

#include <string>

struct DxfOptions {
  std::u16string cfgPath;
  int fileVersion = 1;
  int precision = 10;
  bool dimBlock = true;
  bool hatchBlock = true;
  bool plineCircle = false;
};

/// The library's one option set.
DxfOptions& DxfPluginOptions();

/// Remembers folder + "/dxf.cfg" and reads the options from it: keys ignore case, the
/// first pair of a key wins, values out of range and a last line without a line
/// feed are not taken; a missing file leaves the options as they are.
void DxfLoadOptions(DxfOptions& options, const std::u16string& folder);
/// Writes the five lines; false when the file cannot be written (or no path is set).
bool DxfSaveOptions(const DxfOptions& options);
/// Sets one option by its key (exact case); true when key and value were accepted,
/// after which the file is written (twice with `save`).
bool DxfSetOption(DxfOptions& options, const std::u16string& key, const std::u16string& value, bool save);
