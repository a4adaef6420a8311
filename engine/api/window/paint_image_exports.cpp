// Paint images: the host adds pictures under ids of its own, loads, creates,
// copies and transforms them, and draws them into a window while it paints. An
// image handle is accepted only while the image is in the library's list.

#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/paint_exports.h"
#include "engine/api/window/paint_image.h"
#include "engine/core/object_registry.h"
#include "engine/view/window.h"

namespace {

// Returns null for a handle that is not in the list, so callers test the result before using it.
CPaintImage* Image(GXHANDLE handle) { return FindPaintImage(handle); }

}  // namespace

GX_API GXHANDLE gxPaint_ImageAdd(int id) try {
  GX_ENTRY_GUARD();
  // The list takes ownership of the image. Ids are not checked for duplicates, so two images can
  // share one.
  return gx::HandleOf(PaintImages().Append(std::make_unique<CPaintImage>(id)));
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageDelete(GXHANDLE image) try {
  GX_ENTRY_GUARD();
  CPaintImage* img = Image(image);
  // Once deleted, the image is out of the list, so a second call with the same handle returns 0.
  return img && PaintImages().Delete(img) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPaint_ImageGetFirst() try {
  GX_ENTRY_GUARD();
  return gx::HandleOf(PaintImages().Head());
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPaint_ImageGetNext(GXHANDLE image) try {
  GX_ENTRY_GUARD();
  // The current image must still be in the list: a host that deletes while walking has to fetch
  // the next handle first.
  CPaintImage* img = Image(image);
  return img ? gx::HandleOf(img->Next()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPaint_ImageGetByID(int id) try {
  GX_ENTRY_GUARD();
  // Where ids repeat, the first match from the head of the list is returned.
  for (CQvObject* o = PaintImages().Head(); o; o = o->Next())
    if (o->key == id) return gx::HandleOf(o);
  return nullptr;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageLoad(GXHANDLE image, const char16_t* path) try {
  GX_ENTRY_GUARD();
  CPaintImage* img = Image(image);
  if (!img) return 0;
  // No path: the image's own file name.
  const std::u16string file = path && path[0] ? std::u16string(path) : img->fileName;
  // A path given here is not remembered as the image's file name. If both are empty, the load is
  // refused and the picture stays.
  return img->Load(file) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageCreate(GXHANDLE image, int width, int height) try {
  GX_ENTRY_GUARD();
  CPaintImage* img = Image(image);
  // Replaces the old picture with a black one at 24 bits, also when it was grey; a refused size
  // leaves it as it was.
  return img && img->Create(width, height) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageCopy(GXHANDLE source, GXHANDLE destination) try {
  GX_ENTRY_GUARD();
  CPaintImage* from = Image(source);
  CPaintImage* to = Image(destination);
  // Both handles are checked before anything changes, so a bad source cannot leave the destination
  // half copied.
  if (!from || !to) return 0;
  to->CopyPicture(*from);
  // Copied separately, because CopyPicture takes just the size, depth and pixels.
  to->fileName = from->fileName;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageSetPixel(GXHANDLE image, int x, int y, int red, int green, int blue) try {
  GX_ENTRY_GUARD();
  CPaintImage* img = Image(image);
  // Row 0 is the bottom of the picture. The call gives 0 outside the picture and for one that has
  // been made grey.
  return img && img->SetPixel(x, y, red, green, blue) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageResize(GXHANDLE image, int width, int height, int filter) try {
  GX_ENTRY_GUARD();
  CPaintImage* img = Image(image);
  return img && img->Resize(width, height, filter) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageGray(GXHANDLE image) try {
  GX_ENTRY_GUARD();
  CPaintImage* img = Image(image);
  return img && img->ToGray() ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageRotate(GXHANDLE image, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(angle);
  CPaintImage* img = Image(image);
  if (!img || angle == 0) return 0;
  img->Rotate(angle);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_ImageFlip(GXHANDLE image, int horizontal, int vertical) try {
  GX_ENTRY_GUARD();
  CPaintImage* img = Image(image);
  if (!img) return 0;
  // Any nonzero value counts as set; with both at 0 the picture stays and the call still succeeds.
  img->Flip(horizontal != 0, vertical != 0);
  return 1;
} GX_EXPORT_CATCH()

// ---- Drawing ---------------------------------------------------------------------------------

GX_API int gxPaint_DrawImage(GXHANDLE window, GXHANDLE image, double x, double y, double scale, int mode, int value,
                             GXHANDLE clip) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scale);
  GxPaintDevice* dc = nullptr;
  GxWindow* w = gx::PaintingWindow(window, dc);
  CPaintImage* img = Image(image);
  // Leaves before the draw mode is touched, so a refused call does not affect the image's next
  // drawing.
  if (!w || !img) return 0;
  if (mode == 1) {
    img->drawMode = CPaintImage::kTransparent;
    // The value is a stored colour, red in the low byte: 0x0000FF clears the pure red pixels.
    img->transparentColor = static_cast<GxRgb>(value) & 0xFFFFFF;
  } else if (mode == 2 && value >= 1 && value <= 255) {
    img->drawMode = CPaintImage::kBlended;
    img->alpha = value;
  }
  const double width = img->Width() * scale;
  const double height = img->Height() * scale;
  std::vector<CGePoint> outline;
  if (clip != nullptr) {
    std::vector<CGePoint> unit;
    // If there is no reader, or the buffer is refused or does not qualify, the outline stays empty
    // and the picture is drawn whole.
    if (auto read = gx::PointBufferReaderInUse(); read && read(clip, unit))
      outline = ImageClipOutline(unit, x, y, width, height);
  }
  GxExtents box{x, y, x + width, y + height};
  if (!outline.empty()) {
    // Starts from the outline's own first point, so the box covers the clipped part and not the
    // full picture.
    box = {outline[0].x, outline[0].y, outline[0].x, outline[0].y};
    for (const CGePoint& p : outline) box.Grow(p);
  }
  box.Normalize();
  // Converting the pixels costs time and memory for the whole picture, so it is skipped when
  // nothing would show.
  if (box.Overlaps(w->VisibleRect())) {
    const std::vector<std::uint32_t> pixels = img->ToArgb();
    // The view and the clip outline point into the two vectors, which must live until the draw
    // call returns.
    const GxImageView view{pixels.data(), img->Width(), img->Height(), img->Width()};
    const GxClipOutline clipOutline{outline.data(), static_cast<int>(outline.size()), true};
    w->DrawImageRect(*dc, &view, {x, y}, width, height, false, outline.empty() ? nullptr : &clipOutline);
  }
  // A mode holds for one drawing only.
  img->drawMode = CPaintImage::kPlain;
  img->transparentColor = 0;
  img->alpha = 255;
  // A picture out of view also counts as success, and its mode has been reset just the same.
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_DrawImage2(GXHANDLE window, GXHANDLE image, double x, double y, double width, double height,
                              int mode, int value, GXHANDLE clip) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height);
  CPaintImage* img = Image(image);
  if (!img) return 0;
  double scale = 0.0;
  // The width wins and the height is used when the width is not positive; proportions are kept. A
  // 200 x 100 picture with width 50 gets scale 0.25 and is 25 high, whatever height was passed.
  // Sides are at least 2, so the division cannot hit zero.
  if (width > 0) scale = width / img->Width();
  else if (height > 0) scale = height / img->Height();
  else return 0;
  // The window check, the mode and its reset are left to the call by scale.
  return gxPaint_DrawImage(window, image, x, y, scale, mode, value, clip);
} GX_EXPORT_CATCH()
