// The pixel, palette and whole-picture exports of image records.
#include <cstdint>

#include "engine/api/camera_library.h"
#include "engine/api/camera_picture.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/image_file_question.h"
#include "engine/api/vextral64.h"
#include "engine/api/window_link.h"
#include "engine/core/object_registry.h"
#include "engine/database/image_filling.h"
#include "engine/database/record_undo.h"
#include "engine/raster/dib.h"

namespace {

GxDbImage* ImageRecord(GXHANDLE handle) {
  return static_cast<GxDbImage*>(gx::CheckRecord(handle, gx::kTableImage, gx::Report::kNo));
}

CQvDib* PictureOf(GXHANDLE handle) {
  GxDbImage* image = ImageRecord(handle);
  return image ? static_cast<CQvDib*>(image->picture) : nullptr;
}

// A put changes the picture in place: the record keeps where it came from (a file
// stays linked, so a later load reads the file it names), and only the image
// references are told to draw it again.
void MarkPictureChanged(GXHANDLE handle) {
  if (GxDbImage* image = ImageRecord(handle)) image->state |= GxDbImage::kChanged;
}

// Column below the width and row below the row count, compared unsigned so that
// negative values are refused too; and the depth the export works on.
CQvDib* PixelTarget(GXHANDLE handle, int column, int row, int bitsPerPixel) {
  CQvDib* dib = PictureOf(handle);
  if (!dib || !dib->IsValid() || dib->BitsPerPixel() != bitsPerPixel) return nullptr;
  if (std::uint32_t(column) >= std::uint32_t(dib->Width()) || std::uint32_t(row) >= dib->RowCount()) return nullptr;
  return dib;
}

}  // namespace

namespace gx {

bool CameraPicture(CQvDib& picture) {
  const GxCameraLibrary& lib = GxCameraLibrary::Get();
  if (!lib.Loaded()) return false;
  const GxCameraState& camera = lib.Camera();
  const int bits = camera.bitsPerPixel;
  if (!camera.connected || (bits != 8 && bits != 24 && bits != 32)) return false;
  const std::size_t need = std::size_t(CQvDib::StrideFor(camera.width, bits)) * std::size_t(camera.height);
  if (camera.frame.size() < need) return false;
  if (!picture.Create(camera.width, camera.height, bits)) return false;
  picture.SetBitsFlipped(camera.frame.data());
  return true;
}

}  // namespace gx

GX_API int gxImageGetPalColor(GXHANDLE image, int index, int* red, int* green, int* blue) try {
  GX_ENTRY_GUARD();
  const CQvDib* dib = PictureOf(image);
  std::uint8_t r = 0, g = 0, b = 0;
  if (!dib || !dib->GetPaletteEntry(index, r, g, b)) return 0;
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxImageSetPalColor(GXHANDLE image, int index, int red, int green, int blue) try {
  GX_ENTRY_GUARD();
  CQvDib* dib = PictureOf(image);
  if (!dib) return 0;
  // Inside an undo group the put is one step: the record's picture before and after.
  gx::RecordStateStep step(*ImageRecord(image));
  if (!dib->SetPaletteEntry(index, std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue))) return 0;
  MarkPictureChanged(image);
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxImageGetPixelI(GXHANDLE image, int column, int row, int* value) try {
  GX_ENTRY_GUARD();
  const CQvDib* dib = PixelTarget(image, column, row, 8);
  if (!dib) return 0;
  if (value) *value = dib->GetPixel8(column, row);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxImageSetPixelI(GXHANDLE image, int column, int row, int value) try {
  GX_ENTRY_GUARD();
  CQvDib* dib = PixelTarget(image, column, row, 8);
  if (!dib) return 0;
  gx::RecordStateStep step(*ImageRecord(image));
  MarkPictureChanged(image);
  dib->SetPixel8(column, row, std::uint8_t(value));
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxImageGetPixelRGB(GXHANDLE image, int column, int row, int* red, int* green, int* blue) try {
  GX_ENTRY_GUARD();
  const CQvDib* dib = PixelTarget(image, column, row, 24);
  if (!dib) return 0;
  std::uint8_t r = 0, g = 0, b = 0;
  dib->GetPixel24(column, row, r, g, b);
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxImageSetPixelRGB(GXHANDLE image, int column, int row, int red, int green, int blue) try {
  GX_ENTRY_GUARD();
  CQvDib* dib = PixelTarget(image, column, row, 24);
  if (!dib) return 0;
  gx::RecordStateStep step(*ImageRecord(image));
  MarkPictureChanged(image);
  dib->SetPixel24(column, row, std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue));
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxImageCopyQuad(GXHANDLE target, GXHANDLE source, int width, int height, double x1, double y1,
                           double x2, double y2, double x3, double y3, double x4, double y4) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, x3, y3, x4, y4);
  GxDbImage* to = ImageRecord(target);
  const CQvDib* from = PictureOf(source);
  if (!to || !from) return 0;
  const double corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
  CQvDib result;
  if (!result.CopyQuad(*from, width, height, corners)) return 0;
  gx::RecordStateStep step(*to);
  if (!to->SetImageData(&result)) return 0;
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxImageProc(GXHANDLE image, int operation) try {
  GX_ENTRY_GUARD();
  CQvDib* dib = PictureOf(image);
  if (!dib || !dib->IsValid()) return 0;
  if (operation < 1 || operation > 4) return 0;
  // Inside an undo group the operation is one step: the record's picture before and
  // after.
  gx::RecordStateStep step(*ImageRecord(image));
  // Each of these reports nothing: a refused operation leaves the picture as it was.
  switch (operation) {
    case 1: dib->ToGray(); break;
    case 2: dib->FlipHorizontal(); break;
    case 3: dib->FlipVertical(); break;
    case 4: dib->Rotate180(); break;
    default: break;
  }
  MarkPictureChanged(image);
  step.Record();
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxImageLoadDIB(GXHANDLE image, const void* picture) try {
  GX_ENTRY_GUARD();
  GxDbImage* record = ImageRecord(image);
  if (!record || !CQvDib::IsLive(picture)) return 0;
  gx::RecordStateStep step(*record);
  if (!record->SetImageData(picture)) return 0;
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

namespace {
GxImageFileQuestion g_imageFileQuestion = nullptr;
}  // namespace

void SetImageFileQuestion(GxImageFileQuestion question) { g_imageFileQuestion = question; }

GX_API int gxImageLoad(GXHANDLE image, const char16_t* file, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxDbImage* record = ImageRecord(image);
  if (!record) return 0;
  std::u16string path(gx::View(file));
  if (path.empty()) {
    // Without a path the image open dialog asks for one; without the dialogs the
    // question answers as cancelled and the record is left as it was.
    void* owner = nullptr;
    // An engine window's handle is checked as one (the error code tells); a host's
    // own widget is no handle and is not tested.
    void* w = window && gx::IsToken(window) ? gx::CheckWindow(window, gx::Report::kYes) : nullptr;
    if (w && gx::WindowLink().parentWidget) owner = gx::WindowLink().parentWidget(w);
    if (!g_imageFileQuestion || !g_imageFileQuestion(owner, path) || path.empty()) return 0;
  }
  // Inside an undo group the new name and what it loads are one step.
  gx::RecordStateStep step(*record);
  record->SetPath(std::u16string_view(path).substr(0, GxDbImage::kMaxPath));
  // A file named anew is read even when an earlier name failed.
  record->state &= ~std::uint32_t(GxDbImage::kFailed);
  const bool loaded = record->LoadPixels();
  step.Record();
  return loaded ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxImageLoadCamera(GXHANDLE image) try {
  GX_ENTRY_GUARD();
  GxDbImage* record = ImageRecord(image);
  CQvDib frame;
  if (!record || !gx::CameraPicture(frame)) return 0;
  gx::RecordStateStep step(*record);
  if (!record->SetImageData(&frame)) return 0;
  step.Record();
  return 1;
} GX_EXPORT_CATCH()
