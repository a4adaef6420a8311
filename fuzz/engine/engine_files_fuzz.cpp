// The engine's readers of small outside files, one per input: the first byte modulo
// 10 picks the reader, the rest is the file (see scripts/fuzz). Each reads through
// its own entry with a path (a memory file), and what it read is used as the engine
// uses it, so a bad value read shows up where it would hurt.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api/plugin_marker_reader.h"
#include "engine/api/settings_file.h"
#include "engine/api/small_exports.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/database/palette.h"
#include "engine/entities/point_array.h"
#include "engine/geometry/grid.h"
#include "engine/kernel/hatch_pattern.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "fuzz/fuzz_files.h"
#include "shared/geometry/item_point_list.h"

namespace {

struct TEngine {
  GXHANDLE drawing = nullptr;
  GXHANDLE pline = nullptr;
  std::string settings;
};

TEngine& Engine() {
  static TEngine engine;
  return engine;
}

void HatchPatterns(const std::uint8_t* data, std::size_t size, const std::u16string& path) {
  std::u16string text;
  if (!ReadHatchPatternFile(path, fuzz_files::FirstStarName(data, size), text)) return;
  const std::vector<GxHatchPatLine> lines = ParsePatternLines(text);
  LargestPatternDimension(lines);
  std::u16string back;
  PatternLinesToText(lines, back);
}

void StrokeFont(const std::uint8_t* data, std::size_t size, const std::u16string& path) {
  // Decoded on demand from the open file, and all at once from a memory image.
  CQvFont lazy;
  if (lazy.LoadFile(path, false)) {
    for (std::uint32_t code = 0; code < 300; ++code) lazy.GetChar(code, true);
    lazy.FindCharByName(u"A");
  }
  CQvFont whole;
  whole.LoadFromMemory(data, size);
  CQvFont copy;
  copy.CopyFrom(whole);
  std::u16string name;
  CQvFont::ReadFileName(path, name);
}

void FontReplacements(const std::u16string& path) {
  GxFontReg registry;
  registry.LoadReplacements(path);
  for (const auto& [name, replacement] : registry.Replacements()) registry.FindFont(replacement, 0);
}

void PointFiles(const std::u16string& path) {
  CItemPointList cloud;
  ReadPointsFile(path, cloud).Describe(path);
  CItemPointList points;
  gx::LoadPointsFile(path, points);
  gxPlineFromFile(Engine().pline, path.c_str());
}

void GridNodes(const std::uint8_t* data, std::size_t size, const std::string& native) {
  // The first byte sizes the grid, so that the file's line count can match it.
  const int columns = size ? 1 + data[0] % 4 : 1;
  const int rows = size ? 1 + (data[0] >> 2) % 4 : 1;
  GxGrid grid;
  if (!grid.Set(0, 0, 100, 100, columns, rows)) return;
  if (!grid.LoadDestFileFrom(native.c_str())) return;
  double x = 0, y = 0;
  for (double p : {0.0, 12.5, 50.0, 99.0, 100.0}) grid.Trans(p, 100 - p, x, y);
}

void Linetypes(const std::uint8_t* data, std::size_t size, const std::u16string& path) {
  GXHANDLE drawing = gxCreateDrawing();
  if (drawing == nullptr) return;
  gxDrwAddLinetypeF(drawing, u"FUZZ LINETYPE", path.c_str(), fuzz_files::FirstStarName(data, size).c_str());
  gxDeleteDrawing(drawing);
}

void LanguageFile(const std::u16string& path) {
  if (gx::LangFileLoad(path)) {
    gx::LangText(u"PROP_COLOR");
    // Keys the file adds stay in the table: start the next input from the defaults.
    gx::InitDefaultStrings();
  }
}

void SettingsFile(std::string_view bytes) {
  gx::ApplySettingsText(bytes);
  const std::string written = gx::SettingsText();
  gx::ApplySettingsText(written);
  gx::ApplySettingsText(Engine().settings);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No window is ever shown; the engine's hidden ones need no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The engine's configuration in a scratch folder, as a host sets it before start.
  const std::u16string config = fuzz_files::ScratchFolder().u16string();
  gxPropPutStr(nullptr, 17, config.c_str());
  gxInitialize();
  TEngine& engine = Engine();
  engine.drawing = gxCreateDrawing();
  engine.pline = gxBlockAddPolyline(gxDrwGetFirstObject(engine.drawing, 10), 0, 0, 0);
  engine.settings = gx::SettingsText();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] % 10;
  ++data;
  --size;
  const std::string native = fuzz_files::MemFilePath(data, size);
  if (native.empty()) return 0;
  const std::u16string path = fuzz_files::Utf16(native);
  switch (reader) {
    case 0: HatchPatterns(data, size, path); break;
    case 1: StrokeFont(data, size, path); break;
    case 2: FontReplacements(path); break;
    case 3: PointFiles(path); break;
    case 4:
      LoadPaletteFile(path);
      ResetPalette();
      break;
    case 5: GridNodes(data, size, native); break;
    case 6: Linetypes(data, size, path); break;
    case 7: LanguageFile(path); break;
    case 8: SettingsFile(std::string_view(reinterpret_cast<const char*>(data), size)); break;
    default: gx::ReadPluginMarker(native); break;
  }
  return 0;
}
