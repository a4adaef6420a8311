// Feeds bytes to the native drawing reader, as a memory image and as a file, with
// every entity kind of the engine registered (the whole engine is linked and loaded,
// as the library loads it). A drawing that loads must save and load again.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"
#include "fuzz/fuzz_files.h"

namespace {

void CheckReload(GxDrawing& d) {
  const std::int64_t n = d.SaveToMem(nullptr, 0);
  if (n <= 0) std::abort();
  std::vector<std::uint8_t> image(static_cast<std::size_t>(n));
  if (d.SaveToMem(image.data(), n) != n) std::abort();
  GxDrawing again;
  if (!again.LoadFromMem(image.data(), image.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No window is ever shown; the engine's hidden ones need no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The older seeds hold a segment of the database's test kind as well.
  static const bool registered = [] {
    TestSegment::Register();
    return true;
  }();
  (void)registered;
  if (size == 0) return 0;
  // The first byte chooses the stream: even a memory image, odd a file.
  const bool asFile = data[0] & 1;
  ++data;
  --size;
  GxDrawing d;
  d.InitNew();
  bool loaded = false;
  if (asFile) {
    // A memory file: nothing is left on disk, even when a run stops on a finding.
    const std::string path = fuzz_files::MemFilePath(data, size);
    if (!path.empty()) loaded = d.LoadFile(fuzz_files::Utf16(path));
  } else {
    loaded = d.LoadFromMem(data, size);
  }
  if (loaded) CheckReload(d);
  return 0;
}
