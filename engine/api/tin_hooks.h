#pragma once
// Slots through which the view window and the raster images take part in the TIN
// exports: the window's interactive operations (file dialogs, progress, messages)
// and the fill picture. Each is filled once by the subsystem that provides it; an
// empty slot makes the export do the model's plain operation (or refuse, for the
// fill picture, which has no plain form).

namespace gx::tin {
class CTinModel;
}

namespace gx {

struct TinWindowOps {
  int (*loadPoints)(void* window, const char16_t* fileName) = nullptr;
  int (*autoBoundary)(void* window, double distance) = nullptr;
  int (*saveBoundedPart)(void* window, const char16_t* fileName) = nullptr;
  int (*loadFile)(void* window, const char16_t* fileName) = nullptr;
  int (*saveFile)(void* window, const char16_t* fileName) = nullptr;
  /// Shows a message box with the text of a string key.
  void (*message)(void* window, const char16_t* key) = nullptr;
};
void SetTinWindowOps(const TinWindowOps& ops);

/// Builds the window's fill picture over the model's extents at its fill pixel
/// size; true when built.
using TinFillImageBuilder = bool (*)(void* window, tin::CTinModel& model);
void SetTinFillImageBuilder(TinFillImageBuilder builder);

}  // namespace gx
