/*
 * Refits placed image references after their pictures changed. Registered functions give access to
 * a reference's image and size; the refresh uses them to adjust and recompute the references in
 * every block, then clears the change flag of all images. The flags go last because several
 * references may show the same image.
 */
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"

namespace {
GxImageRefOps& RefOps() {
  static GxImageRefOps ops;
  return ops;
}

// The placed size fitted to the picture's proportions: the longer side as placed
// gives way, so the picture never grows beyond what the user placed.
bool FitToPixels(GxDbEntity& ref, const GxDbImage& image) {
  int pw = 0;
  int ph = 0;
  double w = 0.0;
  double h = 0.0;
  if (!image.picture || !GetPicturePixelSize(image.picture, pw, ph)) return false;
  // Writing the tests as !(w > 0.0) refuses NaN as well as zero and negative sizes.
  if (!RefOps().getSize || !RefOps().setSize || !RefOps().getSize(ref, w, h) || !(w > 0.0) || !(h > 0.0))
    return false;
  // For a 200 x 100 picture the ratio is 2: a size of 40 x 10 becomes 40 x 20, and 10 x 40 becomes
  // 80 x 40.
  const double ratio = static_cast<double>(pw) / ph;
  if (w / h > ratio)
    h = w / ratio;
  else
    w = h * ratio;
  RefOps().setSize(ref, w, h);
  return true;
}
}  // namespace

void RegisterImageRefOps(const GxImageRefOps& ops) { RefOps() = ops; }
const GxImageRefOps& ImageRefOps() { return RefOps(); }

void GxDrawing::RefreshChangedImages() {
  if (RefOps().image) {
    for (GxDbTableRecord* r = blocks_->First(); r; r = GxDbSymbolTable::NextOf(r)) {
      auto* b = static_cast<GxDbBlock*>(r);
      bool touched = false;
      for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
        if (e->TypeCode() != gx::kTypeImageRef) continue;
        const GxDbImage* image = RefOps().image(*e);
        if (!image || !(image->state & GxDbImage::kChanged)) continue;
        // The extents are recomputed even when no fit was possible.
        FitToPixels(*e, *image);
        e->UpdateExtents();
        touched = true;
      }
      if (touched) b->UpdateExtents();
    }
  }
  for (GxDbTableRecord* r = images_->First(); r; r = GxDbSymbolTable::NextOf(r))
    static_cast<GxDbImage*>(r)->state &= ~static_cast<std::uint32_t>(GxDbImage::kChanged);
}
