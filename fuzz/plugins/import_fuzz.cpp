// The import plug-ins' readers, over the whole engine as a host has it loaded: the
// first byte (bit 7 aside) modulo 5 picks SVG, HP-GL/2, AI, the DXF reader with its conversion into
// the drawing, or the DXF plug-in's options file, and bit 7 turns on the DXF option that reads
// round polylines as circles; the rest is the file (see
// scripts/fuzz).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "engine/api/vextral64.h"
#include "fuzz/fuzz_files.h"
#include "plugins/ai/import/ai_import.h"
#include "plugins/dxf/convert/dxf_import.h"
#include "plugins/dxf/convert/dxf_options.h"
#include "plugins/hpgl/import/hpgl_import.h"
#include "plugins/svg/import/svg_import.h"

namespace {

GXHANDLE& Drawing() {
  static GXHANDLE drawing = nullptr;
  return drawing;
}

void OptionsFile(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = fuzz_files::ScratchFolder();
  if (folder.empty()) return;
  if (FILE* f = std::fopen((folder / "dxf.cfg").c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  DxfOptions options;
  DxfLoadOptions(options, folder.u16string());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No window is ever shown; the engine's hidden ones need no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::u16string config = (fuzz_files::ScratchFolder() / "config").u16string();
  std::filesystem::create_directories(fuzz_files::ScratchFolder() / "config");
  gxPropPutStr(nullptr, 17, config.c_str());
  gxInitialize();
  Drawing() = gxCreateDrawing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int kind = (data[0] & 0x7F) % 5;
  const bool plineCircle = (data[0] & 0x80) != 0;
  ++data;
  --size;
  if (kind == 4) {
    OptionsFile(data, size);
    return 0;
  }
  const std::string native = fuzz_files::MemFilePath(data, size);
  if (native.empty()) return 0;
  const std::u16string path = fuzz_files::Utf16(native);
  std::string error;
  switch (kind) {
    case 0: SvgImportFile(path.c_str(), Drawing(), &error); break;
    case 1: HpglImportFile(path.c_str(), Drawing(), &error); break;
    case 2: AiImportFile(path.c_str(), Drawing(), &error); break;
    default: DxfImport(path.c_str(), Drawing(), plineCircle, &error); break;
  }
  return 0;
}
