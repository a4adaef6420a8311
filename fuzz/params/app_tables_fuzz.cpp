// The operator program's table and program readers: the first byte modulo 4 picks the
// scanner compensation table, the district calibration table, a scan-board program
// (bit 7: on-the-fly cutting on) or the layer parameter file; the rest is the file
// (see scripts/fuzz). Tables that read are used as the machine uses them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/executor/compensation_tables.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/scan_program.h"
#include "fuzz/fuzz_files.h"

namespace {

void Interpolations(const auto& interpolate) {
  double x = 0, y = 0;
  for (double p : {-30.0, -1.0, 0.0, 0.5, 24.0, 1e9}) interpolate(p, -p, &x, &y);
}

void ScannerTable(const std::string& path) {
  // A table that cannot be read is replaced by the default one and written back, so
  // it reads from a scratch copy.
  CScanner2DCompTable table;
  if (!table.Load(path)) return;
  Interpolations([&](double x, double y, double* a, double* b) { return table.Interpolate(x, y, a, b); });
}

void DistrictTable(const std::string& path) {
  CDistrictCaliTable table;
  if (!table.Load(path)) return;
  Interpolations([&](double x, double y, double* a, double* b) { return table.Interpolate(x, y, a, b); });
}

void LayerParameters(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = fuzz_files::ScratchFolder();
  if (folder.empty()) return;
  if (FILE* f = std::fopen((folder / "LayerPara.ini").c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CLayerParaTable table(folder.string());
  table.Load();
  table.LoadLayer(0);
  table.FormatFile();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  ++data;
  --size;
  switch (options % 4) {
    case 0:
    case 1: {
      const std::filesystem::path& folder = fuzz_files::ScratchFolder();
      if (folder.empty()) return 0;
      const std::string path = (folder / "table.txt").string();
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
      }
      if (options % 4 == 0) {
        ScannerTable(path);
      } else {
        DistrictTable(path);
      }
      break;
    }
    case 2: {
      // The drawing records become the blocks and contours the document shows.
      const bool onTheFly = (options & 0x80) != 0;
      const TScanProgram program =
          ParseScanProgram(std::string_view(reinterpret_cast<const char*>(data), size), onTheFly);
      BuildScanProgramJob(program.drawing, onTheFly);
      break;
    }
    default: LayerParameters(data, size); break;
  }
  return 0;
}
