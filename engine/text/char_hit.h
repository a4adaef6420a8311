#pragma once
// The precise hit test of stroke-font texts, shared by single-line and arc text.

#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_extents.h"

namespace gx::text {

/// Sets the buffer to draw a picked character as the view draws it: at the view's
/// resolution with automatic detail, or at a fixed middle detail when no view has
/// set one.
inline void UseViewDetail(GxPaintBuf& buf) {
  const double pixel = ViewPixelSize();
  if (pixel > 0.0) {
    buf.pixelSize = pixel;
    buf.detail = -1;
  } else {
    buf.detail = 3;
  }
}

/// Tessellates through `tessellate` (which fills the buffer it is given) and tells
/// whether the strokes cross `rect`. With `inside` the character whose cell holds
/// the pick's centre, or whose cell the pick crosses, is found first and only its
/// strokes count, drawn as the view draws them at its resolution (at a fixed
/// middle detail when no view has set one); no such character is no hit.
template <class Tessellate>
bool HitCharacterStrokes(GxPaintBuf& buf, const GxExtents& rect, bool inside, Tessellate&& tessellate) {
  buf.Reset();
  if (inside) {
    // Characters as boxes first, to find the one under the pick.
    buf.mode = 1;
    tessellate(buf);
    const CGePoint centre{(rect.xMin + rect.xMax) / 2, (rect.yMin + rect.yMax) / 2};
    int hit = -1;
    for (int i = 0; i < buf.subBufsUsed && hit < 0; ++i) {
      GxPaintBuf one;
      one.Reset();
      GxPaintSubBuf* sub = one.UseSubBuf();
      *sub = buf.subBufs[static_cast<std::size_t>(i)];
      if (one.ContainsPoint(centre) || one.CrossesRect(rect)) hit = i;
    }
    buf.Reset();
    if (hit < 0) return false;
    buf.charIndex = hit;
    UseViewDetail(buf);
  } else {
    buf.detail = 1;
  }
  tessellate(buf);
  const bool result = buf.CrossesRect(rect);
  buf.Reset();
  return result;
}

}  // namespace gx::text
