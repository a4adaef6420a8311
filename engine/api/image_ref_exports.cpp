// Image references from a host: placed pictures of the image table, placeholders
// the host paints, resampling and pixel queries.
#include <cstdint>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/image_filling.h"
#include "engine/raster/image_ref.h"

namespace {

// The check asks for a record of the image table before the cast, so the cast rests on that check.
// Every caller tests the result for null before using it.
GxDbImage* CheckedImageRecord(GXHANDLE handle) {
  return static_cast<GxDbImage*>(gx::CheckRecord(handle, gx::kTableImage, gx::Report::kNo));
}

// Unlike the image record check above, this one asks for a failure to be reported. The two callers
// still handle null themselves.
GxDbImageRef* CheckedImageRef(GXHANDLE handle) {
  return static_cast<GxDbImageRef*>(gx::CheckEntity(handle, gx::kTypeImageRef, gx::Report::kYes));
}

}  // namespace

GX_API GXHANDLE gxBlockAddImageRef(GXHANDLE blockHandle, GXHANDLE image, double x, double y, double width,
                                   double height, int border) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  // The image handle is looked up once the block has passed, so a bad block ends here with a null
  // record. Testing the record alone then covers both failures, and block is known to be set when
  // its drawing is read.
  GxDbImage* record = block ? CheckedImageRecord(image) : nullptr;
  // Block and image must belong to the same drawing; an image of another drawing gives a null
  // handle and adds nothing.
  if (!record || record->Drawing() != block->Drawing()) return nullptr;
  // The block's announcement records the one undo step of the new reference.
  return gx::HandleOf(static_cast<CQvObject*>(AddImageRef(block, record, {x, y}, width, height, border != 0)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddImageRefUns(GXHANDLE blockHandle, GXHANDLE image, double x, double y, double scale, int mode,
                                      int border) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scale);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  GxDbImage* record = block ? CheckedImageRecord(image) : nullptr;
  if (!record || record->Drawing() != block->Drawing()) return nullptr;
  // The size is given by one scale and a mode instead of a width and height. Both go on as the
  // host gave them, and any nonzero border counts as true.
  return gx::HandleOf(static_cast<CQvObject*>(AddImageRefUns(block, record, {x, y}, scale, mode, border != 0)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddImagePlace(GXHANDLE blockHandle, int place, double x, double y, double width, double height,
                                     int border) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  // A placeholder has no image record, so there is no drawing to compare and the block is the one
  // handle checked.
  return gx::HandleOf(static_cast<CQvObject*>(AddImagePlace(block, place, {x, y}, width, height, border != 0)));
} GX_EXPORT_CATCH()

GX_API int gxImgRefResize(GXHANDLE ref, int width, int height, int filter) try {
  GX_ENTRY_GUARD();
  GxDbImageRef* r = CheckedImageRef(ref);
  if (!r) return 0;
  return r->Resize(width, height, filter, 0, 0) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxImgRefGetPixel(GXHANDLE ref, int column, int row, double* x, double* y, int* colour) try {
  GX_ENTRY_GUARD();
  double px = 0, py = 0;
  std::int32_t value = 0;
  GxDbImageRef* r = CheckedImageRef(ref);
  // A reference changed since its last update answers from its current picture.
  if (r && (r->flags & gx::kEntChanged)) r->UpdateExtents();
  // The null test comes first, so a refused handle skips the query and ends in the same failure
  // path as a pixel that cannot be read.
  const bool ok = r && r->GetPixel(column, row, px, py, value);
  // The outputs are written on failure too, as zeros, so a host must look at the return value to
  // tell a failure from a real zero. A null pointer skips that output.
  if (x) *x = ok ? px : 0;
  if (y) *y = ok ? py : 0;
  if (colour) *colour = ok ? value : 0;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()
