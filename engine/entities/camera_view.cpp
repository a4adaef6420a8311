/*
 * Keeps an axis-parallel frame as four edge coordinates and makes it a drawing entity that can be
 * stored, drawn, picked, edited and listed by properties. Width and height are derived from the
 * edges, so a size change moves the right or top edge. Grips, scaling and rotation compute a new
 * rectangle and pass it to SetFrame, which reports the differences; moves and the single-property
 * setters report for themselves. New frames are appended to their block through one helper, shared
 * by the type factory and the block's add function.
 */
#include "engine/entities/camera_view.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_stream.h"

namespace {
// These ids tie together the row table, the change events and the property getters and setters, so
// a new property needs an entry in each.
enum CameraProp : int {
  kCameraLeft = 5621,
  kCameraBottom = 5622,
  kCameraWidth = 5623,
  kCameraHeight = 5624,
};

// The first row is a heading: it has no id and no value type, but counts as a row.
const GxPropRowDef kCameraRows[] = {
    {0, kPropTypeNone, u"PROP_CAMERA", 0, 0},
    {kCameraLeft, kPropTypeDouble, u"PROP_LEFT", kEditValue, 0},
    {kCameraBottom, kPropTypeDouble, u"PROP_BOTTOM", kEditValue, 0},
    {kCameraWidth, kPropTypeDouble, u"PROP_WIDTH", kEditValue, 0},
    {kCameraHeight, kPropTypeDouble, u"PROP_HEIGHT", kEditValue, 0},
};
constexpr int kCameraRowCount = static_cast<int>(std::size(kCameraRows));

// The frame's corners, counter-clockwise from the lower left.
void CameraCorners(const GxDbCamera& c, CGePoint out[4]) {
  out[0] = {c.left, c.bottom};
  out[1] = {c.right, c.bottom};
  out[2] = {c.right, c.top};
  out[3] = {c.left, c.top};
}

// New returns a unique_ptr, so ownership passes to the block on append; the returned pointer is
// only a reference to the block's entity.
GxDbCamera* NewCameraIn(GxDbBlock* block) {
  return block ? static_cast<GxDbCamera*>(block->AppendEntity(GxDbCamera::New(block))) : nullptr;
}
}  // namespace

GxDbCamera::GxDbCamera(GxDbBlock* block) : GxDbEntity(block, 0, kTypeCamera) {
  flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbCamera::SaveData(CQvStream& s) const {
  // Base data first, then left, bottom, right, top. LoadData reads the same order, so the two must
  // change together.
  if (!SaveBase(s)) return false;
  s.WriteDouble(left);
  s.WriteDouble(bottom);
  s.WriteDouble(right);
  s.WriteDouble(top);
  return !s.HasError();
}

bool GxDbCamera::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  // Read into locals first because stored corners may be reversed: x values of 50 and 10 load as
  // left 10 and right 50.
  double l = 0, b = 0, r = 0, t = 0;
  s.ReadDouble(l);
  s.ReadDouble(b);
  s.ReadDouble(r);
  s.ReadDouble(t);
  left = std::min(l, r);
  right = std::max(l, r);
  bottom = std::min(b, t);
  top = std::max(b, t);
  // Cleared after LoadBase, so whatever the base load did to the closed bit, a loaded frame never
  // carries it.
  flags &= ~static_cast<std::uint32_t>(gx::kEntClosed);
  return !s.HasError();
}

// The clone is not appended to the target here; the caller receives the bare entity.
GxDbEntity* GxDbCamera::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbCamera(target);
  c->left = left;
  c->bottom = bottom;
  c->right = right;
  c->top = top;
  return c;
}

// ---- Drawing, extents, picking ----------------------------------------------------------------

void GxDbCamera::Tessellate(GxPaintBuf& buf) const {
  CGePoint pts[4];
  CameraCorners(*this, pts);
  buf.AddRun(pts, 4, 1);  // the outline only: the picture inside is the view's
  FinishTessellation(buf);
}

double GxDbCamera::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  return StoreExtents(*this, Frame());
}

// Three ways to hit, tried in turn: the box contains the whole frame; inside picking is on and the
// box's centre lies in the frame; or crossing is on and the box touches a side. A small box in the
// middle of the frame is therefore no crossing hit.
bool GxDbCamera::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  const GxExtents frame = Frame();
  if (rect.Contains(frame)) return true;
  if (inside && EngineCtx().selOptions.pickInImage) {
    const CGePoint c{(rect.xMin + rect.xMax) / 2, (rect.yMin + rect.yMax) / 2};
    if (c.x >= left && c.x <= right && c.y >= bottom && c.y <= top) return true;
  }
  // The overlap test is a cheap way out before the four sides are checked one by one.
  if (crossing && frame.Overlaps(rect)) {
    CGePoint p[4];
    CameraCorners(*this, p);
    // The modulo joins corner 3 back to corner 0 for the last side.
    for (int i = 0; i < 4; ++i)
      if (rect.HitSegment(CGeLine(p[i], p[(i + 1) % 4]))) return true;
  }
  return false;
}

bool GxDbCamera::GetGeom(void* buffer) const {
  PutGeomDoubles(buffer, {left, bottom, right, top});
  return true;
}

bool GxDbCamera::SetGeom(const void* buffer) {
  // The order must match GetGeom. The values go straight into the fields, without the property
  // reports that SetFrame makes.
  TakeGeomDoubles(buffer, {&left, &bottom, &right, &top});
  return true;
}

// ---- Grips ----------------------------------------------------------------------------------

bool GxDbCamera::GetGrip(int key, GxGrip& grip) const {
  if (key < 0 || key > 4) return false;
  StartGrip(*this, key, grip);
  // Grip keys run clockwise from the lower left, with 4 for the centre. CameraCorners runs
  // counter-clockwise, so the two numberings cannot be swapped.
  const CGePoint pts[5] = {
      {left, bottom}, {left, top}, {right, top}, {right, bottom}, {(left + right) / 2, (bottom + top) / 2}};
  SetPointGrip(*this, key, pts[key], grip);
  return true;
}

// True means the key exists, not that the frame changed.
bool GxDbCamera::PutGrip(int key, const CGePoint& p, double, int) {
  if (key < 0 || key > 4) return false;
  if (key == 4) {
    const double hw = Width() / 2, hh = Height() / 2;
    SetFrame(p.x - hw, p.y - hh, p.x + hw, p.y + hh);
    return true;
  }
  // Corner grips keep the aspect ratio; the corner opposite the grip stays.
  double dx = 0, dy = 0;
  // dx and dy are the distances from the fixed corner to the dragged point, positive while the
  // point stays on its own side of that corner.
  switch (key) {
    case 0: dx = right - p.x; dy = top - p.y; break;
    case 1: dx = right - p.x; dy = p.y - bottom; break;
    case 2: dx = p.x - left; dy = p.y - bottom; break;
    default: dx = p.x - left; dy = top - p.y; break;
  }
  // On or past the fixed corner the frame would collapse or turn over, so it is left as it is.
  if (dx <= 0.0 || dy <= 0.0) return true;
  const double r = Height() > 0.0 ? Width() / Height() : 1e9;
  double w = dy * r, h = dy;
  // The dimension that asks for the larger frame wins. For 100 by 70 the ratio is about 1.43;
  // dragging key 2 to (200, 70) gives 200 / 70, about 2.86, so the width becomes 200 and the
  // height 200 / 1.43 = 140.
  if (dx / dy > r) {
    w = dx;
    h = dx / r;
  }
  switch (key) {
    case 0: SetFrame(right - w, top - h, right, top); break;
    case 1: SetFrame(right - w, bottom, right, bottom + h); break;
    case 2: SetFrame(left, bottom, left + w, bottom + h); break;
    default: SetFrame(left, top - h, left + w, top); break;
  }
  return true;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbCamera::ReportChanges(const GxExtents& old) {
  // The fields must already hold the new frame. Comparison is exact, so even a rounding difference
  // counts as a change.
  GxDrawing* d = Drawing();
  const double ow = old.xMax - old.xMin, oh = old.yMax - old.yMin;
  if (old.xMin != left) NotifyEntPropDouble(d, this, kCameraLeft, old.xMin, left);
  if (old.yMin != bottom) NotifyEntPropDouble(d, this, kCameraBottom, old.yMin, bottom);
  if (ow != Width()) NotifyEntPropDouble(d, this, kCameraWidth, ow, Width());
  if (oh != Height()) NotifyEntPropDouble(d, this, kCameraHeight, oh, Height());
}

void GxDbCamera::SetFrame(double l, double b, double r, double t) {
  if (l == 0.0 && b == 0.0 && r == 0.0 && t == 0.0) return;
  // Taken before the edges are overwritten, since the report needs the old values.
  const GxExtents old = Frame();
  left = l;
  bottom = b;
  right = r;
  top = t;
  if (!ReportsSuspended()) ReportChanges(old);
}

// Only left and bottom are reported: a move keeps the size, and comparing widths could pick up a
// rounding difference.
void GxDbCamera::Move(const CGePoint& v) {
  const GxExtents old = Frame();
  left += v.x;
  right += v.x;
  bottom += v.y;
  top += v.y;
  if (ReportsSuspended()) return;
  GxDrawing* d = Drawing();
  if (old.xMin != left) NotifyEntPropDouble(d, this, kCameraLeft, old.xMin, left);
  if (old.yMin != bottom) NotifyEntPropDouble(d, this, kCameraBottom, old.yMin, bottom);
}

void GxDbCamera::Scale(const CGePoint& base, double sx, double sy) {
  if (sx == 0.0 || sy == 0.0) return;
  // The centre is scaled about the base and the half sizes separately. A 100 by 70 frame at the
  // origin scaled by (2, 0.5) gets centre (100, 17.5) and half sizes 100 and 17.5, so it spans 0
  // to 200 and 0 to 35.
  const CGePoint c{base.x + ((left + right) / 2 - base.x) * sx, base.y + ((bottom + top) / 2 - base.y) * sy};
  const double hw = Width() * sx / 2, hh = Height() * sy / 2;
  SetFrame(c.x - hw, c.y - hh, c.x + hw, c.y + hh);
}

void GxDbCamera::Rotate(const CGePoint& centre, double angle) {
  if (angle == 0.0) return;
  // The picture stays upright: only the frame's centre turns.
  CGePoint c{(left + right) / 2, (bottom + top) / 2};
  // Turns c in place. A quarter turn about the origin takes the centre (50, 35) to (-35, 50).
  RotatePoint(c, centre, angle);
  const double hw = Width() / 2, hh = Height() / 2;
  SetFrame(c.x - hw, c.y - hh, c.x + hw, c.y + hh);
}

// ---- Setters ---------------------------------------------------------------------------------

void GxDbCamera::SetLeft(double l) {
  if (l == left) return;
  const double old = left;
  // The shift uses the old left, so the right edge has to move before left is overwritten.
  right += l - left;
  left = l;
  ReportDouble(this, kCameraLeft, old, l);
}

void GxDbCamera::SetBottom(double b) {
  if (b == bottom) return;
  const double old = bottom;
  top += b - bottom;
  bottom = b;
  ReportDouble(this, kCameraBottom, old, b);
}

// The left edge stays. While reports are suspended the result is true even if the width was not
// usable; otherwise it tells whether the width changed.
bool GxDbCamera::SetWidth(double w) {
  const double old = Width();
  if (ReportsSuspended()) {
    if (w > 0.0) right = left + w;
    return true;
  }
  // Written as a negated comparison so that NaN is refused along with 0 and negative widths.
  if (!(w > 0.0) || w == old) return false;
  right = left + w;
  NotifyEntPropDouble(Drawing(), this, kCameraWidth, old, w);
  return true;
}

// Works like SetWidth, with the bottom edge staying in place.
bool GxDbCamera::SetHeight(double h) {
  const double old = Height();
  if (ReportsSuspended()) {
    if (h > 0.0) top = bottom + h;
    return true;
  }
  if (!(h > 0.0) || h == old) return false;
  top = bottom + h;
  NotifyEntPropDouble(Drawing(), this, kCameraHeight, old, h);
  return true;
}

// ---- Properties ---------------------------------------------------------------------------

int GxDbCamera::GetPropCount() const { return kCameraRowCount; }

bool GxDbCamera::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kCameraRows, kCameraRowCount, row, out);
}

bool GxDbCamera::GetRowInfo(int row, GxPropRowInfo& out) const {
  return FillPropRowInfo(kCameraRows, kCameraRowCount, row, out);
}

int GxDbCamera::GetProp(int id, GxPropValue& v) const {
  // Ids below 5100 are the properties common to entities and go to the base.
  if (id < 5100) return GetBaseProp(id, v);
  v = GxPropValue{};
  v.type = kPropTypeDouble;
  switch (id) {
    case kCameraLeft: v.d = left; return 1;
    case kCameraBottom: v.d = bottom; return 1;
    case kCameraWidth: v.d = Width(); return 1;
    case kCameraHeight: v.d = Height(); return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

int GxDbCamera::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    // Left and bottom count as handled even when the value is unchanged; width and height return 0
    // when their setter refuses.
    case kCameraLeft: SetLeft(v.d); return 1;
    case kCameraBottom: SetBottom(v.d); return 1;
    case kCameraWidth: return SetWidth(v.d) ? 1 : 0;
    case kCameraHeight: return SetHeight(v.d) ? 1 : 0;
    default: return 0;
  }
}

bool GxDbCamera::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kCameraLeft: out = FormatLengthOf(*this, left); return true;
    case kCameraBottom: out = FormatLengthOf(*this, bottom); return true;
    case kCameraWidth: out = FormatLengthOf(*this, Width()); return true;
    case kCameraHeight: out = FormatLengthOf(*this, Height()); return true;
    default: return false;
  }
}

// The result tells whether the id is known, not whether the value was taken: a height of "-1" is
// refused by SetHeight but still returns true.
bool GxDbCamera::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kCameraLeft: SetLeft(LeadingDouble(text)); return true;
    case kCameraBottom: SetBottom(LeadingDouble(text)); return true;
    case kCameraWidth: SetWidth(LeadingDouble(text)); return true;
    case kCameraHeight: SetHeight(LeadingDouble(text)); return true;
    default: return false;
  }
}

// ---- Block add, registration ---------------------------------------------------------------

GxDbCamera* BlockAddCamera(GxDbBlock* block, double l, double b, double w, double h) {
  // Checked before the entity is created, so a refused call adds nothing to the block.
  if (!block || !(w > 0.0) || !(h > 0.0)) return nullptr;
  GxDbCamera* c = NewCameraIn(block);
  if (!c) return nullptr;
  // Both guards last until the return, so replacing the default 100 by 70 frame is neither
  // recorded for undo nor sent out as events.
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  c->SetFrame(l, b, l + w, b + h);
  return c;
}

void RegisterCameraEntity() {
  // The factory also appends, so an entity created by type code is already in its block.
  RegisterEntityType(kTypeCamera, [](GxDbBlock* b) -> GxDbEntity* { return NewCameraIn(b); });
}
