#include "engine/view/tin_fill_image.h"

#include <string>

#include "engine/api/tin_hooks.h"
#include "engine/raster/bri_image.h"
#include "engine/tin/tin_model.h"
#include "engine/view/progress_box.h"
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

bool BuildTinFillSlot(void* window, gx::tin::CTinModel& m) {
  return BuildTinFillPicture(static_cast<GxWindow*>(window), m);
}

}  // namespace

bool BuildTinFillPicture(GxWindow* w, gx::tin::CTinModel& m) {
  CBriImage& image = TinFillImage();
  // The box over the view steps with the tiles while the picture is built.
  CProgressBox box;
  box.Create(w ? w->View() : nullptr, 300, 100, u"TIN filling");
  box.SetText(u"Creating raster image...");
  const bool made = image.CreateFromTin(
      m, m.extents[0], m.extents[1], m.extents[2], m.extents[3], m.fillPixelSize,
      [](int code, std::uint64_t value, void* user) {
        auto* b = static_cast<CProgressBox*>(user);
        if (code == 200) {
          b->SetRange(0, static_cast<std::int64_t>(value));
          b->SetPos(0);
        } else if (code == 201) {
          b->SetPos(static_cast<std::int64_t>(value));
        }
      },
      &box);
  box.Close();
  if (!made) return false;
  image.fillParameter = m.fillStep;
  // A surface without a file keeps its fill in memory only; a failed save keeps it too.
  const std::u16string file = FillFileOf(m.fileName);
  if (!file.empty()) image.SaveFile(file);
  if (w) w->Redraw();
  return true;
}

CBriImage& TinFillImage() {
  static CBriImage* image = new CBriImage();
  return *image;
}

void InstallTinFillImageBuilder() { gx::SetTinFillImageBuilder(&BuildTinFillSlot); }
