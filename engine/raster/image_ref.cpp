/*
 * Implements the entity that shows an image record in a drawing, either at a size in drawing units
 * or, when unscaled, at a size that follows the view. Setters change the fields, mark the
 * reference stale and report the change. UpdateExtents then rebuilds what is shown:
 * UpdateDisplayImage derives a picture from the record's, RebuildArgb turns it into pixels and
 * GetRasterInfo hands them to the view. Many references can share one record, so its picture must
 * not be altered for one of them. The Add functions build a reference quietly and announce it once
 * when it is complete.
 */
#include "engine/raster/image_ref.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/image_filling.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/undo.h"
#include "engine/entities/entity_common.h"
#include "engine/raster/dib.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_stream.h"

namespace {

// File versions from which LoadData expects the matching fields. SaveData writes the full layout,
// so these numbers matter only for reading; changing one shifts the fields after it in older
// files.
constexpr int kVersionPlaceNumber = 149;
constexpr int kVersionUnscaled = 150;
constexpr int kVersionRotation = 44;
constexpr int kVersionDisplayOptions = 100;

// Gives null both without a record and while a record's pixels are not loaded. A picture that is
// returned may still be invalid, so callers also test IsValid.
const CQvDib* PictureOf(const GxDbImage* image) {
  return image && image->picture ? static_cast<const CQvDib*>(image->picture) : nullptr;
}

GxDbEntity* CreateImageRef(GxDbBlock* b) { return b->AppendEntity(std::make_unique<GxDbImageRef>(b)); }

// The database reaches references only through these.
GxDbImage* ImageOfRef(const GxDbEntity& e) { return static_cast<const GxDbImageRef&>(e).Image(); }
// The cast is unchecked, here and in the neighbouring functions, so the entity passed must be an
// image reference.
bool SizeOfRef(const GxDbEntity& e, double& w, double& h) {
  const auto& r = static_cast<const GxDbImageRef&>(e);
  w = r.width;
  h = r.height;
  return true;
}
// Stores the size without ratio, range check or report, and only marks the reference for a
// rebuild.
void StoreRefSize(GxDbEntity& e, double w, double h) {
  auto& r = static_cast<GxDbImageRef&>(e);
  r.width = w;
  r.height = h;
  r.flags |= gx::kEntChanged;
}
void RefUsesImage(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  if (GxDbImage* image = static_cast<const GxDbImageRef&>(e).Image()) used.push_back(image);
}

// For the unit square, the segment from (-1, 0.5) to (2, 0.5) has both ends outside but crosses
// the right side: that side's ends give -1.5 and 1.5 against the segment, and the segment's ends
// give 2 and -1 against the side. Touching counts, as zero passes both comparisons.
bool SegmentsCross(const CGePoint& a, const CGePoint& b, const GxExtents& r) {
  // The segment meets the rectangle when an end lies in it or it crosses a side.
  auto inside = [&r](const CGePoint& p) { return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax; };
  if (inside(a) || inside(b)) return true;
  auto cross = [](const CGePoint& p, const CGePoint& q, const CGePoint& s, const CGePoint& t) {
    auto side = [](const CGePoint& o, const CGePoint& u, const CGePoint& v) {
      return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    const double d1 = side(p, q, s), d2 = side(p, q, t), d3 = side(s, t, p), d4 = side(s, t, q);
    return ((d1 <= 0 && d2 >= 0) || (d1 >= 0 && d2 <= 0)) && ((d3 <= 0 && d4 >= 0) || (d3 >= 0 && d4 <= 0));
  };
  const CGePoint c[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
  for (int i = 0; i < 4; ++i)
    if (cross(a, b, c[i], c[(i + 1) % 4])) return true;
  return false;
}

}  // namespace

GxDbImageRef::GxDbImageRef(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeImageRef) {}
GxDbImageRef::~GxDbImageRef() = default;

// ---- Derived values --------------------------------------------------------------------

int GxDbImageRef::EffectivePixelWidth() const {
  // A requested pixel width wins over the picture's own. Zero means no request, and the result is
  // 0 if there is no valid picture either.
  if (targetWidth != 0) return int(targetWidth);
  const CQvDib* p = PictureOf(image_);
  return p && p->IsValid() ? p->Width() : 0;
}

int GxDbImageRef::EffectivePixelHeight() const {
  if (targetHeight != 0) return int(targetHeight);
  const CQvDib* p = PictureOf(image_);
  return p && p->IsValid() ? int(p->RowCount()) : 0;
}

// Drawing units per pixel, before rotation: a width of 200 over 100 pixels gives 2. Without pixels
// it gives 0 and avoids the division.
double GxDbImageRef::PixelSizeX() const {
  const int n = EffectivePixelWidth();
  return n ? width / n : 0.0;
}

double GxDbImageRef::PixelSizeY() const {
  const int n = EffectivePixelHeight();
  return n ? height / n : 0.0;
}

// The corners run left-bottom, left-top, right-top, right-bottom, so each point and the next form
// a side. HitTest relies on that order when it walks the sides.
void GxDbImageRef::GetOutline(CGePoint out[4]) const {
  const double hw = width / 2, hh = height / 2;
  out[0] = {centre.x - hw, centre.y - hh};
  out[1] = {centre.x - hw, centre.y + hh};
  out[2] = {centre.x + hw, centre.y + hh};
  out[3] = {centre.x + hw, centre.y - hh};
  if (rotation != 0.0) RotatePointArray(out, 4, centre, rotation);
}

// The upright box around the turned outline. It equals the outline only when the rotation is a
// multiple of a quarter turn.
GxExtents GxDbImageRef::GetBox() const {
  CGePoint o[4];
  GetOutline(o);
  GxExtents box{o[0].x, o[0].y, o[0].x, o[0].y};
  for (int i = 1; i < 4; ++i) box.Grow(o[i]);
  return box;
}

GxExtents GxDbImageRef::GetUnscaledBox(double viewScale) const {
  // The size follows the view: 100 by 50 pixels at unscaledScale 1 and viewScale 0.5 cover 50 by
  // 25 drawing units. With no picture, a box of 10 view pixels takes its place.
  const double a = display_ ? display_->Width() * unscaledScale * viewScale : 10 * viewScale;
  const double b = display_ ? display_->RowCount() * unscaledScale * viewScale : 10 * viewScale;
  double x = centre.x - a / 2, y = centre.y - b / 2;
  // The centre is the anchor, and the alignment says which point of the box sits on it: 1
  // left-bottom, 2 right-bottom, 3 left-top, 4 right-top, and 0 the middle. At (0, 0), alignment 4
  // puts a 50 by 25 box from (-50, -25) to (0, 0).
  switch (unscaledAlign) {
    case 1: x = centre.x, y = centre.y; break;
    case 2: x = centre.x - a, y = centre.y; break;
    case 3: x = centre.x, y = centre.y - b; break;
    case 4: x = centre.x - a, y = centre.y - b; break;
    default: break;
  }
  return {x, y, x + a, y + b};
}

bool GxDbImageRef::ContainsPoint(const CGePoint& p) const {
  // In the reference's own axes the outline is an upright rectangle.
  CGePoint q = p;
  // Turning the point back by the rotation is cheaper than testing against a turned outline. The
  // small tolerance below keeps points on the edge inside despite rounding.
  if (rotation != 0.0) RotatePoint(q, centre, -rotation);
  return std::fabs(q.x - centre.x) <= width / 2 + 1e-12 && std::fabs(q.y - centre.y) <= height / 2 + 1e-12;
}

// ---- Reports ------------------------------------------------------------------------------

void GxDbImageRef::ReportDouble(int id, double oldValue, double newValue) {
  // The caller has already stored the new value. The reference is marked stale before the
  // suspension test, so quiet changes are rebuilt as well.
  Stale();
  if (!ReportsSuspended()) NotifyEntPropDouble(Drawing(), this, id, oldValue, newValue);
}

// Compares a snapshot taken before the change with the present fields and sends one notice per
// value that differs. With keepRatio on, SetWidth therefore reports both 5554 and 5555. All fields
// must hold their final values before this is called, so that listeners see a consistent
// reference.
void GxDbImageRef::ReportGeomChanges(const Geom& old) {
  Stale();
  if (ReportsSuspended()) return;
  const Geom now = CurrentGeom();
  GxDrawing* d = Drawing();
  if (now.cx != old.cx) NotifyEntPropDouble(d, this, 5552, old.cx, now.cx);
  if (now.cy != old.cy) NotifyEntPropDouble(d, this, 5553, old.cy, now.cy);
  if (now.w != old.w) NotifyEntPropDouble(d, this, 5554, old.w, now.w);
  if (now.h != old.h) NotifyEntPropDouble(d, this, 5555, old.h, now.h);
  if (now.rot != old.rot) NotifyEntPropDouble(d, this, 5564, old.rot, now.rot);
  if (now.flipV != old.flipV) NotifyEntPropDouble(d, this, 5571, old.flipV ? 1.0 : 0.0, now.flipV ? 1.0 : 0.0);
}

// ---- Setters ------------------------------------------------------------------------------

void GxDbImageRef::SetImage(GxDbImage* image) {
  // Returning early avoids a rebuild and an empty report.
  if (image == image_) return;
  GxDbImage* old = image_;
  image_ = image;
  // Id 0 stands for no record on either side of the report.
  if (!ReportsSuspended()) NotifyEntPropRef(Drawing(), this, 5551, old ? old->Id() : 0, image ? image->Id() : 0);
  // With pixels at hand the display is rebuilt at once, which SetPixelSize relies on when
  // AddImageRef calls it next. Otherwise the reference is only marked, and the next UpdateExtents
  // tries to load the pixels.
  if (PictureOf(image))
    UpdateExtents();
  else
    Stale();
}

bool GxDbImageRef::SetImageByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  auto* image = d ? static_cast<GxDbImage*>(d->Images().FindByName(name)) : nullptr;
  // An unknown name leaves the present image in place.
  if (!image) return false;
  SetImage(image);
  return true;
}

void GxDbImageRef::RestoreImageRecord(std::int64_t id) {
  GxDrawing* d = Drawing();
  if (!d) return;
  // The recorded id is of this drawing's image table, so it names the record alone.
  GxDbImage* image = nullptr;
  // Id 0 clears the image, while an id that is not in the table changes nothing.
  if (id != 0) {
    image = static_cast<GxDbImage*>(d->Images().FindById(id));
    if (!image) return;
  }
  SetImage(image);
}

void GxDbImageRef::SetCenterX(double x) {
  // An equal value ends here, so it causes neither a rebuild nor a notice.
  if (x == centre.x) return;
  const double old = centre.x;
  centre.x = x;
  ReportDouble(5552, old, x);
}

void GxDbImageRef::SetCenterY(double y) {
  if (y == centre.y) return;
  const double old = centre.y;
  centre.y = y;
  ReportDouble(5553, old, y);
}

// Goes through both setters, so a move along one axis gives one notice and a diagonal move gives
// two.
void GxDbImageRef::SetCenter(const CGePoint& p) {
  SetCenterX(p.x);
  SetCenterY(p.y);
}

bool GxDbImageRef::SetWidth(double w) {
  // Written as a negated comparison so that NaN is refused along with zero and negative widths.
  if (!(w > 0)) return false;
  const Geom old = CurrentGeom();
  // The height is computed while width still holds the old value. With the ratio kept, 200 by 100
  // set to a width of 300 becomes 300 by 150.
  if (keepRatio && width > 0) height = height / width * w;
  width = w;
  ReportGeomChanges(old);
  return true;
}

bool GxDbImageRef::SetHeight(double h) {
  if (!(h > 0)) return false;
  const Geom old = CurrentGeom();
  if (keepRatio && height > 0) width = width / height * h;
  height = h;
  ReportGeomChanges(old);
  return true;
}

bool GxDbImageRef::SetSize(double w, double h) {
  // Both sides cannot be set freely while the ratio is kept; callers turn keepRatio off first.
  if (keepRatio || !(w > 0) || !(h > 0)) return false;
  const Geom old = CurrentGeom();
  width = w;
  height = h;
  ReportGeomChanges(old);
  return true;
}

// Makes the pixels square and switches keepRatio on: 400 by 300 pixels at size 0.5 give 200 by 150
// units. It needs display_, so UpdateExtents must have run with a valid picture, and it is refused
// for unscaled references.
bool GxDbImageRef::SetPixelSize(double size) {
  if (unscaled || !display_ || !(size > 0)) return false;
  const Geom old = CurrentGeom();
  width = EffectivePixelWidth() * size;
  height = EffectivePixelHeight() * size;
  keepRatio = true;
  ReportGeomChanges(old);
  return true;
}

bool GxDbImageRef::SetPixelSizeX(double size) {
  if (unscaled || !display_ || !(size > 0)) return false;
  const Geom old = CurrentGeom();
  width = EffectivePixelWidth() * size;
  // With the ratio kept, the same pixel size is applied to the height, so the pixels come out
  // square whatever they were before.
  if (keepRatio) height = EffectivePixelHeight() * size;
  ReportGeomChanges(old);
  return true;
}

bool GxDbImageRef::SetPixelSizeY(double size) {
  if (unscaled || !display_ || !(size > 0)) return false;
  const Geom old = CurrentGeom();
  height = EffectivePixelHeight() * size;
  if (keepRatio) width = EffectivePixelWidth() * size;
  ReportGeomChanges(old);
  return true;
}

void GxDbImageRef::SetKeepRatio(bool on) {
  // The flag must be set before SetPixelSizeY, which then recomputes the width from the same pixel
  // size and so keeps it. For 100 by 50 pixels shown at 200 by 300 units, the pixel size is 2 and
  // the height becomes 100. If that call is refused, only the flag changes.
  if (on && !keepRatio) {
    // Square pixels, keeping the width.
    keepRatio = true;
    SetPixelSizeY(PixelSizeX());
  }
  keepRatio = on;
  Stale();
}

void GxDbImageRef::SetRotation(double radians) {
  // Normalised before the comparison, so an angle that differs only by full turns counts as no
  // change.
  radians = NormalizeAngle(radians);
  if (radians == rotation) return;
  const double old = rotation;
  rotation = radians;
  ReportDouble(5564, old, radians);
}

void GxDbImageRef::SetBorder(bool on) {
  // Cleared before the comparison, so the byte is reset even when the border stays as it was.
  reserved = 0;
  if (on == border) return;
  border = on;
  Stale();
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, 5565, !on, on);
}

bool GxDbImageRef::SetTransparency(std::int32_t mode) {
  if (mode < 0 || mode > 2) return false;
  // An unchanged mode counts as success but is not reported; false is kept for modes outside 0..2.
  if (mode == transparency) return true;
  const std::int32_t old = transparency;
  transparency = mode;
  Stale();
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, 5566, old, mode);
  return true;
}

void GxDbImageRef::SetTransparentColor(std::int32_t colour) {
  if (colour == transparentColour) return;
  const std::int32_t old = transparentColour;
  transparentColour = colour;
  Stale();
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, 5567, old, colour);
}

bool GxDbImageRef::SetAlpha(std::int32_t a) {
  // Checked on the full integer, before it is narrowed to the byte field.
  if (a < 0 || a > 255) return false;
  if (a == alpha) return true;
  const std::int32_t old = alpha;
  alpha = std::uint8_t(a);
  Stale();
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, 5568, old, a);
  return true;
}

namespace {
// Shared by the on/off options. The field must be a member of r: it is written directly, r is
// marked for a rebuild, and the change is reported under the given property id unless reports are
// suspended.
void SetReportedFlag(GxDbImageRef& r, bool& field, bool on, int id) {
  if (field == on) return;
  field = on;
  r.flags |= gx::kEntChanged;
  if (!r.ReportsSuspended()) NotifyEntPropBool(r.Drawing(), &r, id, !on, on);
}
}  // namespace

void GxDbImageRef::SetGrey(bool on) { SetReportedFlag(*this, grey, on, 5569); }
void GxDbImageRef::SetFlipHorizontal(bool on) { SetReportedFlag(*this, flipHorizontal, on, 5570); }
void GxDbImageRef::SetFlipVertical(bool on) { SetReportedFlag(*this, flipVertical, on, 5571); }

void GxDbImageRef::SetUnscaled(bool on) {
  if (on == unscaled) return;
  // Reported and recorded like the other flags: it changes the reference's extents.
  SetReportedFlag(*this, unscaled, on, 5578);
}

bool GxDbImageRef::SetUnscaledScale(double scale) {
  // Refuses NaN as well; the sizes in GetUnscaledBox are multiplied by this value.
  if (!(scale > 0)) return false;
  unscaledScale = scale;
  Stale();
  return true;
}

bool GxDbImageRef::SetUnscaledAlign(std::int32_t align) {
  // The range matches the cases of GetUnscaledBox.
  if (align < 0 || align > 4) return false;
  unscaledAlign = std::uint8_t(align);
  Stale();
  return true;
}

namespace {

// What a resize changes of a reference: undo puts the old values back, redo the new.
struct ImageRefSize {
  // Zero for both targets means the picture's own pixel size.
  std::uint32_t targetWidth = 0, targetHeight = 0;
  std::int32_t filter = 3;
  double width = 1.0, height = 1.0;
};

// Keeps the entity's id and not a pointer, because the reference may have been removed and brought
// back between the edit and the undo. Apply looks it up afresh and does nothing when the id no
// longer names an image reference.
class CUndoResizeImage final : public CUndoRecord {
 public:
  CUndoResizeImage(std::int64_t id, const ImageRefSize& before, const ImageRefSize& after)
      : CUndoRecord(kUndoResizeImage), id_(id), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(id_); }

 private:
  void Apply(GxDrawing& d, const ImageRefSize& size) const {
    auto* r = dynamic_cast<GxDbImageRef*>(d.FindEntity(id_));
    if (r) r->SetSize(size.targetWidth, size.targetHeight, size.filter, size.width, size.height);
  }
  std::int64_t id_;
  ImageRefSize before_, after_;
};

}  // namespace

// Restores a recorded state as it is. It neither checks the values nor adds an undo record, which
// would otherwise grow the history while it is being replayed.
void GxDbImageRef::SetSize(std::uint32_t pw, std::uint32_t ph, std::int32_t f, double w, double h) {
  targetWidth = pw;
  targetHeight = ph;
  filter = f;
  width = w;
  height = h;
  Stale();
}

bool GxDbImageRef::Resize(std::int32_t pw, std::int32_t ph, std::int32_t f, double w, double h) {
  // The filter is checked first, even though a small pixel size below replaces it.
  if (f < 0 || f > 5) return false;
  // Taken before any field changes, as it is what undo puts back.
  const ImageRefSize before{targetWidth, targetHeight, filter, width, height};
  // Either side below 5 pixels cancels the resampling and returns to the picture's own size with
  // filter 3. The picture is not resampled here; UpdateDisplayImage does that from these targets
  // at the next rebuild.
  if (pw < 5 || ph < 5) {
    targetWidth = targetHeight = 0;
    filter = 3;
  } else {
    targetWidth = std::uint32_t(pw);
    targetHeight = std::uint32_t(ph);
    filter = f;
  }
  // The drawing size changes only if both values are positive, so a caller can pass zeros to
  // change the pixel count alone. The ratio flag is not consulted.
  if (w > 0 && h > 0) {
    width = w;
    height = h;
  }
  Stale();
  if (GxDrawing* d = Drawing()) {
    d->SetModified(true);
    // The new state is read from the fields, not from the arguments. A call with pw = 3 thus
    // records targets 0 and filter 3, and redo gives the same result.
    if (d->Undo().CanRecord())
      d->Undo().Add(std::make_unique<CUndoResizeImage>(
          Id(), before, ImageRefSize{targetWidth, targetHeight, filter, width, height}));
  }
  return true;
}

// ---- The display pipeline ---------------------------------------------------------------------

CQvDib* GxDbImageRef::Processed() {
  // The record's picture is shared, so it is copied the first time a step has to alter pixels, and
  // later steps work on that same copy. The caller must have checked that the record has a
  // picture. On success display_ points into processed_, which owns the copy.
  if (!processed_) {
    auto copy = std::make_unique<CQvDib>();
    if (!copy->Copy(*PictureOf(image_))) return nullptr;
    processed_ = std::move(copy);
    display_ = processed_.get();
  }
  return processed_.get();
}

// Derives the shown picture in a fixed order: grey, horizontal flip, vertical flip, resampling,
// rotation. A step that fails ends the work and leaves display_ at the last picture reached;
// UpdateExtents ignores the result and shows that one.
bool GxDbImageRef::UpdateDisplayImage() {
  const CQvDib* picture = PictureOf(image_);
  // References from old files get their pixel targets here, once the picture is known, so that the
  // pixels become square. For 100 by 100 pixels shown at 200 by 400 units, dx is 2 and dy is 4, so
  // the targets become 100 by 200. Clearing the marker makes this happen once.
  if (transparency == kOldFileMarker) {
    transparency = 0;
    if (picture && picture->IsValid()) {
      const int pw = picture->Width(), ph = int(picture->RowCount());
      const double dx = width / pw, dy = height / ph;
      if (dx < dy)
        targetWidth = std::uint32_t(pw), targetHeight = std::uint32_t(std::trunc(height / dx + 0.5));
      else if (dx > dy)
        targetWidth = std::uint32_t(std::trunc(width / dy + 0.5)), targetHeight = std::uint32_t(ph);
    }
  }
  // display_ may point into processed_, so both are dropped together.
  processed_.reset();
  display_ = nullptr;
  if (!picture || !picture->IsValid()) return false;
  display_ = picture;
  if (grey) {
    // Grey builds its own picture from the record's, so no plain copy is made first; the steps
    // below continue on it.
    auto g = std::make_unique<CQvDib>();
    if (!g->ToGray(*picture)) return false;
    processed_ = std::move(g);
    display_ = processed_.get();
  }
  if (flipHorizontal) {
    CQvDib* p = Processed();
    if (!p || !p->FlipHorizontal()) return false;
  }
  if (flipVertical) {
    CQvDib* p = Processed();
    if (!p || !p->FlipVertical()) return false;
  }
  if (targetWidth != 0 && targetHeight != 0) {
    // Targets equal to the picture's own size are reset to 0, which means the same and spares the
    // resampling.
    if (int(targetWidth) == picture->Width() && targetHeight == picture->RowCount()) {
      targetWidth = targetHeight = 0;
    } else {
      CQvDib* p = Processed();
      if (!p || !p->Resize(int(targetWidth), int(targetHeight), filter)) return false;
    }
  }
  if (rotation == 0.0) return true;
  // Rotation comes last because it changes the pixel dimensions, while the targets describe the
  // picture before it is turned.
  CQvDib* p = Processed();
  return p && p->Rotate(rotation);
}

void GxDbImageRef::RebuildArgb() {
  // Emptied first, so without a picture GetRasterInfo offers no pixels left over from an earlier
  // one.
  argb_.clear();
  if (!display_) return;
  // The draw attributes travel with the picture the view is given.
  auto* d = const_cast<CQvDib*>(display_);
  // ToArgb is given no draw settings, so they are put on the picture itself and its former values
  // are remembered here.
  const std::uint32_t mode = d->drawMode, colour = d->transparentColour;
  const std::uint8_t a = d->alpha;
  // Limited to 0..2 because the field can still hold kOldFileMarker when UpdateDisplayImage has
  // not run.
  d->drawMode = std::uint32_t(std::clamp(transparency, 0, 2));
  d->transparentColour = std::uint32_t(transparentColour);
  d->alpha = alpha;
  d->ToArgb(0, d->Width() - 1, 0, int(d->RowCount()) - 1, argb_);
  // The record's own picture keeps its attributes for other references.
  if (d != processed_.get()) d->drawMode = mode, d->transparentColour = colour, d->alpha = a;
}

// Rebuilds the shown picture, its pixels and the extents, and returns the diagonal of the extents.
// HitTest calls it when the changed flag is set, and the Add functions call it before announcing a
// new reference.
double GxDbImageRef::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  // A file record read with a drawing gets its pixels when a reference first shows it.
  if (image_ && !image_->picture) image_->LoadPixels();
  // An unscaled reference shows the record's picture directly, without grey, flips, resampling or
  // rotation.
  if (unscaled) {
    // Released before display_ is set again, since display_ may still point into it.
    processed_.reset();
    display_ = PictureOf(image_);
    if (display_ && !display_->IsValid()) display_ = nullptr;
    RebuildArgb();
    // The real size depends on the view, so only the anchor point counts here. GetUnscaledBox
    // gives the box when the view is known.
    extents = {centre.x, centre.y, centre.x, centre.y};
    extSize = 0;
    return extSize;
  }
  UpdateDisplayImage();
  RebuildArgb();
  extents = GetBox();
  extSize = std::hypot(extents.Width(), extents.Height());
  return extSize;
}

GxRasterInfo GxDbImageRef::GetRasterInfo() const {
  GxRasterInfo info;
  // The unscaled box is worked out on every call, because the size of a view pixel changes with
  // the zoom.
  const GxExtents box = unscaled ? GetUnscaledBox(ViewPixelSize()) : GetBox();
  info.corner = {box.xMin, box.yMin};
  info.width = box.Width();
  info.height = box.Height();
  info.frame = border;
  if (!unscaled && rotation != 0.0) {
    info.turned = true;
    GetOutline(info.outline);
  }
  if (display_ && !argb_.empty()) {
    // Points into argb_ and is not a copy. It holds only until the next RebuildArgb or the end of
    // the reference.
    info.pixels = argb_.data();
    info.pixelWidth = display_->Width();
    info.pixelHeight = int(display_->RowCount());
  }
  // Without an image record the host's own picture number is passed on instead.
  if (!image_) info.hostImage = placeNumber;
  return info;
}

// ---- Pixel query ---------------------------------------------------------------------------------

bool GxDbImageRef::GetPixel(int column, int row, double& x, double& y, std::int32_t& value) {
  // The remembered answer is cleared before any test, so a failed query leaves zeros behind.
  // GetProp returns these values under 5574 to 5576.
  lastX = lastY = 0;
  lastColour = 0;
  lastGrey = 0;
  x = y = 0;
  value = 0;
  // Column and row count in the displayed picture, after resampling and rotation, not in the
  // record's picture.
  const CQvDib* d = display_;
  if (!d || column < 0 || column >= d->Width() || row < 0 || std::uint32_t(row) >= d->RowCount()) return false;
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  switch (d->BitsPerPixel()) {
    case 1:
      r = g = b = d->GetPixel1(column, row) ? 255 : 0;
      break;
    case 8:
      d->GetPaletteEntry(d->GetPixel8(column, row), r, g, b);
      break;
    case 24:
      d->GetPixel24(column, row, r, g, b);
      break;
    case 32:
      d->GetPixel32(column, row, r, g, b, a);
      break;
    default:
      return false;
  }
  // Red sits in the low byte: (255, 128, 0) gives 255 + 128 * 256 = 33023.
  lastColour = std::int32_t(r | (g << 8) | (b << 16));
  // A pixel with equal parts is already grey and keeps its exact value.
  lastGrey = (r == g && g == b) ? r : GreyOf(r, g, b);
  // The half steps to the middle of the pixel. With xMin 10 and a pixel size of 2, column 3 gives
  // 10 + 3.5 * 2 = 17. Row 0 lies at the bottom of the extents.
  lastX = extents.xMin + (column + 0.5) * PixelSizeX();
  lastY = extents.yMin + (row + 0.5) * PixelSizeY();
  x = lastX;
  y = lastY;
  value = greyQuery ? lastGrey : lastColour;
  return true;
}

// ---- Record -------------------------------------------------------------------------------------

bool GxDbImageRef::SaveData(CQvStream& s) const {
  // The order and widths of these fields must stay the same as in LoadData. A new field needs a
  // new stream version there, or older files are misread.
  if (!SaveBase(s)) return false;
  // A place number is written only without an image, because a nonzero number makes LoadData skip
  // the record lookup.
  s.WriteInt32(!image_ && placeNumber != 0 ? placeNumber : 0);
  s.WriteHandle(image_ ? image_->Id() : 0);
  for (double v : {centre.x, centre.y, width, height, rotation}) s.WriteDouble(v);
  s.WriteByte(border ? 1 : 0);
  s.WriteByte(reserved);
  s.WriteByte(keepRatio ? 1 : 0);
  s.WriteByte(grey ? 1 : 0);
  s.WriteByte(std::uint8_t(filter));
  s.WriteInt32(std::int32_t(targetWidth));
  s.WriteInt32(std::int32_t(targetHeight));
  s.WriteByte(flipHorizontal ? 1 : 0);
  s.WriteByte(flipVertical ? 1 : 0);
  s.WriteByte(std::uint8_t(transparency));
  s.WriteInt32(transparentColour);
  s.WriteByte(alpha);
  s.WriteByte(unscaled ? 1 : 0);
  s.WriteDouble(unscaledScale);
  s.WriteByte(unscaledAlign);
  return !s.HasError();
}

bool GxDbImageRef::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  placeNumber = 0;
  // A file of version 148 has no such number; there the value stays 0 and the handle must name a
  // record.
  if (v >= kVersionPlaceNumber) s.ReadInt32(placeNumber);
  std::int64_t key = 0;
  s.ReadHandle(key);
  s.ReadDouble(centre.x);
  s.ReadDouble(centre.y);
  s.ReadDouble(width);
  s.ReadDouble(height);
  rotation = 0;
  if (v >= kVersionRotation) s.ReadDouble(rotation);
  std::uint8_t b = 0;
  s.ReadByte(b);
  border = b != 0;
  s.ReadByte(reserved);
  // Checked before the lookup, so a key from a broken read is not used.
  if (s.HasError()) return false;
  image_ = nullptr;
  if (placeNumber == 0) {
    GxDrawing* d = Drawing();
    image_ = d ? static_cast<GxDbImage*>(d->Images().FindById(key)) : nullptr;
    if (!image_) {
      // A reference to a record that is not there cannot stand: the file is damaged.
      s.SetError();
      return false;
    }
  }
  // Files before version 100 hold none of the display options, so defaults apply, and the marker
  // asks UpdateDisplayImage for square pixels later. The stored corner becomes a centre: corner
  // (10, 20) with a size of 4 by 2 gives (12, 21) unturned and (9, 22) after a quarter turn.
  if (v < kVersionDisplayOptions) {
    keepRatio = true;
    alpha = 120;
    grey = false;
    filter = 3;
    targetWidth = targetHeight = 0;
    flipHorizontal = flipVertical = false;
    transparentColour = 0xFFFFFF;
    transparency = kOldFileMarker;
    // Such files hold the left-bottom corner.
    centre = {centre.x + width / 2 * std::cos(rotation) - height / 2 * std::sin(rotation),
              centre.y + width / 2 * std::sin(rotation) + height / 2 * std::cos(rotation)};
  } else {
    // Read into raw integers first, so flags and ranges can be checked before the fields take
    // them.
    std::uint8_t k = 0, g = 0, f = 0, fh = 0, fv = 0, t = 0;
    std::int32_t tw = 0, th = 0;
    s.ReadByte(k);
    s.ReadByte(g);
    s.ReadByte(f);
    s.ReadInt32(tw);
    s.ReadInt32(th);
    s.ReadByte(fh);
    s.ReadByte(fv);
    s.ReadByte(t);
    s.ReadInt32(transparentColour);
    s.ReadByte(alpha);
    keepRatio = k != 0;
    grey = g != 0;
    // Values the setters would refuse are taken as their defaults.
    filter = f <= 5 ? f : 3;
    targetWidth = tw > 0 ? std::uint32_t(tw) : 0;
    targetHeight = th > 0 ? std::uint32_t(th) : 0;
    flipHorizontal = fh != 0;
    flipVertical = fv != 0;
    transparency = t <= 2 ? t : 0;
  }
  // Files from versions without these fields get a plain scaled reference.
  unscaled = false;
  unscaledScale = 1.0;
  unscaledAlign = 0;
  if (v >= kVersionUnscaled) {
    std::uint8_t u = 0;
    s.ReadByte(u);
    s.ReadDouble(unscaledScale);
    s.ReadByte(unscaledAlign);
    unscaled = u != 0;
    // Also catches NaN, so GetUnscaledBox has a positive factor to multiply by.
    if (!(unscaledScale > 0)) unscaledScale = 1.0;
    if (unscaledAlign > 4) unscaledAlign = 0;
  }
  // A missing size or a centre that is not finite fails the whole load, since the other geometry
  // is computed from them.
  if (!(width > 0) || !(height > 0) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) s.SetError();
  Stale();
  return !s.HasError();
}

GxDbEntity* GxDbImageRef::CloneTo(GxDbBlock* target) const {
  // Copies the stored fields one by one, so a new field must be added here as well as in SaveData
  // and LoadData. The display picture and its pixels are not copied; the changed flag makes the
  // clone build its own. The image pointer still names the source drawing's record until BindRefs
  // replaces it.
  auto* c = new GxDbImageRef(target);
  c->image_ = image_;
  c->placeNumber = placeNumber;
  c->centre = centre;
  c->width = width;
  c->height = height;
  c->border = border;
  c->reserved = reserved;
  c->keepRatio = keepRatio;
  c->transparency = transparency;
  c->transparentColour = transparentColour;
  c->alpha = alpha;
  c->rotation = rotation;
  c->grey = grey;
  c->filter = filter;
  c->targetWidth = targetWidth;
  c->targetHeight = targetHeight;
  c->flipHorizontal = flipHorizontal;
  c->flipVertical = flipVertical;
  c->unscaled = unscaled;
  c->unscaledScale = unscaledScale;
  c->unscaledAlign = unscaledAlign;
  c->flags |= gx::kEntChanged;
  return c;
}

bool GxDbImageRef::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  // Inside one drawing the pointer is already right. Only a copy from another drawing needs its
  // record imported into this drawing's table.
  if (!source || source == d || !image_ || !d) return true;
  image_ = d->Images().Import(image_);
  Stale();
  return true;
}

void GxDbImageRef::Tessellate(GxPaintBuf& buf) const {
  CGePoint o[4];
  GetOutline(o);
  buf.AddRun(o, 4, 1);
  FinishTessellation(buf);  // which maps the outline through the enclosing references once
}

bool GxDbImageRef::HitTest(const GxExtents& rect, bool crossing, bool pick) {
  // The tests below use the extents, which are out of date after a setter.
  if (flags & gx::kEntChanged) UpdateExtents();
  if (unscaled) {
    const GxExtents box = GetUnscaledBox(ViewPixelSize());
    if (rect.Contains(box)) return true;
    // A pick is judged by the middle of the rectangle, so an unscaled picture can be picked
    // anywhere inside its box.
    const double cx = (rect.xMin + rect.xMax) / 2, cy = (rect.yMin + rect.yMax) / 2;
    if (pick && cx > box.xMin && cx < box.xMax && cy > box.yMin && cy < box.yMax) return true;
    return crossing && rect.Overlaps(box);
  }
  if (rect.Contains(extents)) return true;
  const CGePoint mid{(rect.xMin + rect.xMax) / 2, (rect.yMin + rect.yMax) / 2};
  // Picking inside a scaled picture is an option. With it off, only the outline or full enclosure
  // selects the reference.
  if (pick && EngineCtx().selOptions.pickInImage && ContainsPoint(mid)) return true;
  // The overlap of the extents is a cheap first test. A turned picture can pass it with an empty
  // corner of its box, so the sides are tested too. A crossing rectangle wholly inside the outline
  // touches no side and does not select.
  if (!crossing || !rect.Overlaps(extents)) return false;
  CGePoint o[4];
  GetOutline(o);
  for (int i = 0; i < 4; ++i)
    if (SegmentsCross(o[i], o[(i + 1) % 4], rect)) return true;
  return false;
}

bool GxDbImageRef::GetGeom(void* buffer) const {
  if (!buffer) return false;
  // The layout is five doubles in bytes 0 to 39 and the flip in byte 40, so the buffer needs at
  // least 41 bytes. SetGeom reads the same layout.
  const double g[5] = {centre.x, centre.y, width, height, rotation};
  std::memcpy(buffer, g, sizeof g);
  static_cast<std::uint8_t*>(buffer)[40] = flipVertical ? 1 : 0;
  return true;
}

bool GxDbImageRef::SetGeom(const void* buffer) {
  if (!buffer) return false;
  double g[5];
  // Copied out, so the buffer needs no alignment for doubles. The values are taken as they are,
  // without range checks or reports.
  std::memcpy(g, buffer, sizeof g);
  centre = {g[0], g[1]};
  width = g[2];
  height = g[3];
  rotation = g[4];
  flipVertical = static_cast<const std::uint8_t*>(buffer)[40] != 0;
  Stale();
  return true;
}

// ---- Grips and transforms -------------------------------------------------------------------------

bool GxDbImageRef::GetGrip(int key, GxGrip& grip) const {
  // Key 0 is the centre, 1 the rotation, and 2 to 9 run round the outline from the left-bottom
  // corner. An unscaled reference has no outline of its own and offers the centre alone.
  if (key < 0 || key > 9 || (unscaled && key != 0)) return false;
  grip = GxGrip{};
  grip.owner = const_cast<GxDbImageRef*>(this);
  grip.key = key;
  if (key <= 1) {
    grip.point = grip.basePoint = centre;
    if (key == 1) {
      grip.kind = 1;
      grip.angle = grip.value = rotation;
    }
    return true;
  }
  const double hw = width / 2, hh = height / 2;
  // Indexed by key - 2, so even keys are corners and odd keys are the middles of sides. PutGrip
  // depends on the same numbering.
  const CGePoint at[8] = {{-hw, -hh}, {-hw, 0}, {-hw, hh}, {0, hh}, {hw, hh}, {hw, 0}, {hw, -hh}, {0, -hh}};
  CGePoint p{centre.x + at[key - 2].x, centre.y + at[key - 2].y};
  if (rotation != 0.0) RotatePoint(p, centre, rotation);
  grip.point = grip.basePoint = p;
  return true;
}

bool GxDbImageRef::PutGrip(int key, const CGePoint& point, double angle, int) {
  if (key == 0) {
    SetCenter(point);
    return true;
  }
  if (key == 1) {
    SetRotation(angle);
    return true;
  }
  if (key < 2 || key > 9) return false;
  // Work in the reference's own axes: u along the width, v along the height.
  const double c = std::cos(rotation), s = std::sin(rotation);
  const CGePoint u{c, s}, v{-s, c};
  // The dragged point's offsets from the centre along the turned axes, which lets the sizes below
  // be worked out as if nothing were rotated.
  const double du = (point.x - centre.x) * u.x + (point.y - centre.y) * u.y;
  const double dv = (point.x - centre.x) * v.x + (point.y - centre.y) * v.y;
  const double hw = width / 2, hh = height / 2;
  auto at = [&](double a, double b) { return CGePoint{centre.x + a * u.x + b * v.x, centre.y + a * u.y + b * v.y}; };
  // Dragging a side keeps the opposite one fixed. With a width of 10, key 7 dragged to 8 measures
  // from -5, so the width is 13 and the centre moves to 1.5.
  if (key == 3 || key == 7) {
    const double side = key == 7 ? -hw : hw;  // the opposite side's offset along u
    const double w = std::fabs(du - side);
    if (!(w > 0)) return false;
    // The fixed side must be found before SetWidth and SetCenter, because it depends on the old
    // width and centre.
    const CGePoint mid = at(side, 0);
    SetWidth(w);
    const double dir = key == 7 ? 1 : -1;
    SetCenter({mid.x + dir * width / 2 * u.x, mid.y + dir * width / 2 * u.y});
    return true;
  }
  if (key == 5 || key == 9) {
    const double side = key == 5 ? -hh : hh;
    const double h = std::fabs(dv - side);
    if (!(h > 0)) return false;
    // The same as above along the height, with the top and bottom sides.
    const CGePoint mid = at(0, side);
    SetHeight(h);
    const double dir = key == 5 ? 1 : -1;
    SetCenter({mid.x + dir * height / 2 * v.x, mid.y + dir * height / 2 * v.y});
    return true;
  }
  // Corners 2 left-bottom, 4 left-top, 6 right-top, 8 right-bottom: the opposite stays.
  const double su = key == 2 || key == 4 ? -1 : 1;  // side of the dragged corner
  const double sv = key == 2 || key == 8 ? -1 : 1;
  const CGePoint opposite = at(-su * hw, -sv * hh);
  // Distances from the fixed corner. Taking absolute values keeps the size positive when the point
  // is dragged past that corner.
  const double a = std::fabs(du + su * hw), b = std::fabs(dv + sv * hh);
  if (!(a > 0) || !(b > 0)) return false;
  if (!keepRatio) {
    // A 10 by 4 picture with its right-top corner dragged to (8, 3) from the centre gives a = 13
    // and b = 5, so the centre moves by (1.5, 0.5).
    SetCenter(
        CGePoint{opposite.x + su * a / 2 * u.x + sv * b / 2 * v.x, opposite.y + su * a / 2 * u.y + sv * b / 2 * v.y});
    SetSize(a, b);
    return true;
  }
  const double r = height / width;
  // Takes the larger of the two possible widths, so the picture reaches the point on at least one
  // axis. For a = 13, b = 5 and a ratio of 0.4, the height would ask for 12.5, so 13 wins and f is
  // 1.3.
  const double w = b / a < r ? a : b / r;
  const double f = w / width;
  // Must precede SetWidth only in the use of f, which is taken from the old width; SetWidth then
  // brings the height along, as the ratio is kept.
  SetCenter({opposite.x + (centre.x - opposite.x) * f, opposite.y + (centre.y - opposite.y) * f});
  SetWidth(w);
  return true;
}

void GxDbImageRef::Move(const CGePoint& d) {
  const Geom old = CurrentGeom();
  centre = {centre.x + d.x, centre.y + d.y};
  ReportGeomChanges(old);
}

void GxDbImageRef::Scale(const CGePoint& base, double sx, double sy) {
  // A zero factor would leave a reference without a size, so it is ignored.
  if (sx == 0.0 || sy == 0.0) return;
  const Geom old = CurrentGeom();
  centre = {base.x + (centre.x - base.x) * sx, base.y + (centre.y - base.y) * sy};
  const double ax = std::fabs(sx), ay = std::fabs(sy);
  if (sx == sy || (keepRatio && ax != ay)) {
    // With the ratio kept and unequal factors the smaller one is used for both sides: 2 and 3
    // double the width and the height. The centre still moves by the separate factors.
    const double f = sx == sy ? ax : std::min(ax, ay);
    width *= f;
    height *= f;
  } else {
    width *= ax;
    height *= ay;
  }
  ReportGeomChanges(old);
}

void GxDbImageRef::Rotate(const CGePoint& base, double angle) {
  const Geom old = CurrentGeom();
  // The centre turns about the base and the picture turns by the same angle, so its place relative
  // to the base is kept.
  RotatePoint(centre, base, angle);
  rotation = NormalizeAngle(rotation + angle);
  ReportGeomChanges(old);
}

void GxDbImageRef::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const Geom old = CurrentGeom();
  CGePoint c = centre;
  // A second point along the width carries the direction through the mirroring, and the new
  // rotation is read from it. A picture at (5, 0) mirrored about the y axis has its centre at (-5,
  // 0) and the point at (-105, 0), which gives half a turn.
  CGePoint p{centre.x + 100 * std::cos(rotation), centre.y + 100 * std::sin(rotation)};
  MirrorPointAboutLine(c, p1, p2);
  MirrorPointAboutLine(p, p1, p2);
  centre = c;
  rotation = NormalizeAngle(std::atan2(p.y - c.y, p.x - c.x));
  // A rotation cannot express a reflection, so the flip supplies it: half a turn with a vertical
  // flip equals a left-right mirror image.
  flipVertical = !flipVertical;
  ReportGeomChanges(old);
}

// ---- Properties (values only; the sheet rows come with the property window) -----------

int GxDbImageRef::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 belong to the base entity. The result is 1 for an answered id and 0 for an
  // unknown one.
  if (id < 5100) return GetBaseProp(id, v);
  switch (id) {
    case 5551:
      // Carries id, name and record pointer together. SetImageByHandle needs the pointer to take
      // such a value back.
      v = GxPropValue::Ref(image_ ? image_->Id() : 0);
      v.s = image_ ? image_->Name() : std::u16string();
      v.object = image_;
      return 1;
    case 5552:
      v = GxPropValue::Double(centre.x);
      return 1;
    case 5553:
      v = GxPropValue::Double(centre.y);
      return 1;
    case 5554:
      v = GxPropValue::Double(width);
      return 1;
    case 5555:
      v = GxPropValue::Double(height);
      return 1;
    case 5556:
      v = GxPropValue::Int(EffectivePixelWidth());
      return 1;
    case 5557:
      v = GxPropValue::Int(EffectivePixelHeight());
      return 1;
    // Both ids read the horizontal pixel size; they differ in SetProp, where 5558 sets both
    // directions and keeps the ratio from then on.
    case 5558:
    case 5560:
      v = GxPropValue::Double(PixelSizeX());
      return 1;
    case 5561:
      v = GxPropValue::Double(PixelSizeY());
      return 1;
    case 5562:
      v = GxPropValue::Bool(keepRatio);
      return 1;
    case 5564:
      v = GxPropValue::Double(rotation);
      return 1;
    case 5565:
      v = GxPropValue::Bool(border);
      return 1;
    case 5566:
      v = GxPropValue::Int(transparency);
      return 1;
    case 5567:
      v = GxPropValue::Int(transparentColour);
      return 1;
    case 5568:
      v = GxPropValue::Int(alpha);
      return 1;
    case 5569:
      v = GxPropValue::Bool(grey);
      return 1;
    case 5570:
      v = GxPropValue::Bool(flipHorizontal);
      return 1;
    case 5571:
      v = GxPropValue::Bool(flipVertical);
      return 1;
    // Results of the last GetPixel call, zero after a failed one. SetProp does not accept these
    // ids.
    case 5574:
      v = GxPropValue::Double(lastX);
      return 1;
    case 5575:
      v = GxPropValue::Double(lastY);
      return 1;
    case 5576:
      v = GxPropValue::Int(greyQuery ? lastGrey : lastColour);
      return 1;
    case 5577:
      v = GxPropValue::Bool(greyQuery);
      return 1;
    case 5578:
      v = GxPropValue::Bool(unscaled);
      return 1;
    case 5579:
      v = GxPropValue::Double(unscaledScale);
      return 1;
    case 5580:
      v = GxPropValue::Int(unscaledAlign);
      return 1;
    default:
      return 0;
  }
}

// A handle put: only an image record of this reference's own drawing (ids alone
// are not unique across tables, so the object must be that record).
int GxDbImageRef::SetImageByHandle(const GxPropValue& v) {
  if (v.type != kPropTypeInt64 || v.object == nullptr) return 0;
  GxDrawing* d = Drawing();
  if (!d) return 0;
  for (GxDbTableRecord* r = d->Images().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    // The object is only compared by address until it is found in the table, so a pointer from
    // elsewhere is not followed.
    if (r != v.object) continue;
    SetImage(static_cast<GxDbImage*>(r));
    return 1;
  }
  return 0;
}

int GxDbImageRef::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case 5551:
      // A string is looked up as a record name; other types go through the handle check.
      return v.type == kPropTypeStr ? SetImageByName(v.s) : SetImageByHandle(v);
    case 5552:
      SetCenterX(v.d);
      return 1;
    case 5553:
      SetCenterY(v.d);
      return 1;
    case 5554:
      // The setter's bool becomes the result, so a refused value gives 0 just like an unknown id.
      return SetWidth(v.d);
    case 5555:
      return SetHeight(v.d);
    case 5558:
      return SetPixelSize(v.d);
    case 5560:
      return SetPixelSizeX(v.d);
    case 5561:
      return SetPixelSizeY(v.d);
    case 5562:
      // Accepts the value as a bool or as a nonzero integer, here and for the other flags.
      SetKeepRatio(v.b || v.i != 0);
      return 1;
    case 5564:
      SetRotation(v.d);
      return 1;
    case 5565:
      SetBorder(v.b || v.i != 0);
      return 1;
    case 5566:
      return SetTransparency(v.i);
    case 5567:
      SetTransparentColor(v.i);
      return 1;
    case 5568:
      return SetAlpha(v.i);
    case 5569:
      SetGrey(v.b || v.i != 0);
      return 1;
    case 5570:
      SetFlipHorizontal(v.b || v.i != 0);
      return 1;
    case 5571:
      SetFlipVertical(v.b || v.i != 0);
      return 1;
    case 5577:
      // Only selects which remembered value is answered, so nothing is marked stale.
      greyQuery = v.b || v.i != 0;
      return 1;
    case 5578:
      SetUnscaled(v.b || v.i != 0);
      return 1;
    case 5579:
      return SetUnscaledScale(v.d);
    case 5580:
      return SetUnscaledAlign(v.i);
    default:
      return 0;
  }
}

// ---- Adding references ------------------------------------------------------------------------------

namespace {
// The block owns the new reference; the pointer returned is for filling it in.
GxDbImageRef* NewRef(GxDbBlock* block) {
  return static_cast<GxDbImageRef*>(block->AppendEntity(std::make_unique<GxDbImageRef>(block)));
}
}  // namespace

// Places the picture with its left-bottom corner at `at`. One of the two sizes may be zero or less
// and is then worked out from the picture, or made equal to the other when no pixels are at hand.
GxDbImageRef* AddImageRef(GxDbBlock* block, GxDbImage* image, const CGePoint& at, double w, double h, bool border) {
  if (!block || (!(w > 0) && !(h > 0))) return nullptr;
  GxDbImageRef* r = nullptr;
  {
    // Undo and events stay off until the end of this block, so the half-built steps are not
    // recorded or reported. The block must close before AnnounceAdded.
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    r = NewRef(block);
    if (!r) return nullptr;
    r->SetImage(image);
    const CQvDib* p = PictureOf(image);
    if (p && p->IsValid()) {
      const int pw = p->Width(), ph = int(p->RowCount());
      const double g = ph ? double(pw) / ph : 1e9;
      const bool both = w > 0 && h > 0;
      // A size that disagrees with the picture's shape switches the ratio off, which SetSize
      // requires. For 400 by 200 pixels the shape is 2, so 100 by 80, at 1.25, is kept as given.
      if (both && std::fabs(w / h - g) > 0.001) {
        r->keepRatio = false;
        r->SetSize(w, h);
      } else {
        r->keepRatio = true;
        if (both || !(h > 0))
          h = w / g;
        else
          w = g * h;
        // For 400 by 200 pixels and a width of 100 the height becomes 50 and the pixel size 100 /
        // 400 = 0.25. SetPixelSize works here because SetImage has already built the display.
        r->SetPixelSize(ph < pw ? w / pw : h / ph);
      }
    } else {
      if (!(w > 0)) w = h;
      if (!(h > 0)) h = w;
      r->keepRatio = false;
      r->SetSize(w, h);
    }
    r->SetBorder(border);
    r->SetCenter({at.x + r->width / 2, at.y + r->height / 2});
    // Run last, so the extents are right when the block announces the reference.
    r->UpdateExtents();
  }
  block->AnnounceAdded(r);
  return r;
}

GxDbImageRef* AddImageRefUns(GxDbBlock* block, GxDbImage* image, const CGePoint& at, double scale, int align,
                             bool border) {
  if (!block) return nullptr;
  GxDbImageRef* r = nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    r = NewRef(block);
    if (!r) return nullptr;
    r->SetImage(image);
    // The point is the anchor that the alignment refers to, not a corner as in AddImageRef.
    r->SetCenter(at);
    r->unscaled = true;
    // A scale or alignment outside its range does not fail the call: the scale becomes 1 and the
    // alignment keeps its default.
    r->unscaledScale = scale > 0 ? scale : 1.0;
    if (align >= 0 && align <= 4) r->unscaledAlign = std::uint8_t(align);
    r->border = border;
    r->UpdateExtents();
  }
  block->AnnounceAdded(r);
  return r;
}

GxDbImageRef* AddImagePlace(GxDbBlock* block, std::int32_t place, const CGePoint& at, double w, double h, bool border) {
  // Place 0 is refused because it means no host picture, both in the file and in GetRasterInfo.
  // Both sizes are required, as no picture is there to supply a missing one.
  if (!block || place == 0 || !(w > 0) || !(h > 0)) return nullptr;
  GxDbImageRef* r = nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    EventsOff off;
    r = NewRef(block);
    if (!r) return nullptr;
    r->placeNumber = place;
    r->keepRatio = false;
    r->width = w;
    r->height = h;
    r->centre = {at.x + w / 2, at.y + h / 2};
    r->SetBorder(border);
    r->UpdateExtents();
  }
  block->AnnounceAdded(r);
  return r;
}

GxDbImageRef* AddImageRefFromRecord(GxDbBlock* block, GxDbImage* image, const CGePoint& at, double dpi, bool border) {
  const CQvDib* p = PictureOf(image);
  if (!p || !p->IsValid() || !(dpi > 0)) return nullptr;
  // Takes a drawing unit as a millimetre: 600 pixels at 300 dpi are 2 inches, or 50.8 units.
  return AddImageRef(block, image, at, p->Width() / dpi * 25.4, p->RowCount() / dpi * 25.4, border);
}

// Ties the type to its factory, to the function that names the record it uses and to the size
// functions, so code that handles plain entities can reach them without knowing this class.
void RegisterImageRefEntity() {
  RegisterEntityType(gx::kTypeImageRef, &CreateImageRef);
  RegisterRecordUses(gx::kTypeImageRef, &RefUsesImage);
  GxImageRefOps ops;
  ops.image = &ImageOfRef;
  ops.getSize = &SizeOfRef;
  ops.setSize = &StoreRefSize;
  RegisterImageRefOps(ops);
}
