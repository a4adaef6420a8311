#include "engine/view/tin_fill_image.h"

#include <string>

#include "engine/api/tin_hooks.h"
#include "engine/raster/bri_image.h"
#include "engine/tin/tin_model.h"
#include "engine/view/window.h"

namespace {

// Beside the surface's file, with the extension "bri": the file a later load of
// the surface reads the fill back from.
std::u16string FillFileOf(const std::u16string& tinFile) {
  if (tinFile.empty()) return {};
  const std::size_t slash = tinFile.find_last_of(u"/\\");
  const std::size_t dot = tinFile.find_last_of(u'.');
  const std::u16string stem =
      dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) ? tinFile.substr(0, dot) : tinFile;
  return stem + u".bri";
}

bool BuildTinFillImage(void* window, gx::tin::CTinModel& m) {
  auto* w = static_cast<GxWindow*>(window);
  CBriImage& image = TinFillImage();
  if (!image.CreateFromTin(m, m.extents[0], m.extents[1], m.extents[2], m.extents[3], m.fillPixelSize)) return false;
  image.fillParameter = m.fillStep;
  // A surface without a file keeps its fill in memory only; a failed save keeps it too.
  const std::u16string file = FillFileOf(m.fileName);
  if (!file.empty()) image.SaveFile(file);
  if (w) w->Redraw();
  return true;
}

}  // namespace

CBriImage& TinFillImage() {
  static CBriImage* image = new CBriImage();
  return *image;
}

void InstallTinFillImageBuilder() { gx::SetTinFillImageBuilder(&BuildTinFillImage); }
