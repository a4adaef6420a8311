// The recent-files exports. None checks a handle or sets the error code.

#include <algorithm>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/recent_files.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"

namespace {

using gx::View;

// What the engine's own callers give the dialog: 256 characters with the terminator.
constexpr std::size_t kDialogPathCapacity = 256;

}  // namespace

GX_API int gxMru_Load(const char16_t* path) try {
  GX_ENTRY_GUARD();
  return gx::RecentFiles().Load(View(path)) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxMru_Save(void) try {
  GX_ENTRY_GUARD();
  return gx::RecentFiles().Save() ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxMru_AddFile(const char16_t* path, int keepThumbnail) try {
  GX_ENTRY_GUARD();
  // Always 1, as callers rely on; a null path is taken as an empty one.
  gx::RecentFiles().AddFile(View(path), keepThumbnail != 0);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxMru_SetImage(const char16_t* path, const void* image, int size) try {
  GX_ENTRY_GUARD();
  if (size < 0) size = 0;
  return gx::RecentFiles().SetImage(View(path), static_cast<const std::uint8_t*>(image),
                                    static_cast<std::size_t>(size))
             ? 1
             : 0;
} GX_EXPORT_CATCH()

GX_API int gxMru_HasImage(const char16_t* path) try {
  GX_ENTRY_GUARD();
  return gx::RecentFiles().HasImage(View(path)) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxMru_SetViewRect(const char16_t* path, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  return gx::RecentFiles().SetViewRect(View(path), x1, y1, x2, y2) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxMru_GetViewRect(const char16_t* path, double* x1, double* y1, double* x2, double* y2) try {
  GX_ENTRY_GUARD();
  double v[4];
  const bool found = gx::RecentFiles().GetViewRect(View(path), v);
  double* out[4] = {x1, y1, x2, y2};
  for (int i = 0; i < 4; ++i)
    if (out[i]) *out[i] = v[i];
  return found ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxMru_EnableFileExt(const char16_t* ext) try {
  GX_ENTRY_GUARD();
  return gx::RecentFiles().EnableFileExt(ext) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxMru_Dialog(GXHANDLE parent, int /*unused*/, char16_t* path) try {
  GX_ENTRY_GUARD();
  if (path) path[0] = 0;
  // The dialog itself tells the operator when the list is empty.
  std::u16string chosen;
  if (!gx::DrawingDialogs().RecentFiles(parent, chosen)) return 0;
  if (path) {
    // Never more than the buffer the interface promises to fill.
    const std::size_t n = std::min(chosen.size(), kDialogPathCapacity - 1);
    std::copy_n(chosen.data(), n, path);
    path[n] = 0;
  }
  return 1;
} GX_EXPORT_CATCH()
