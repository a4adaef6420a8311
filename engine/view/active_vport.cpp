/*
 * Keeps the model-space frame of an active paper viewport in step with the viewport and turns
 * handle drags into view changes. Compute derives seven points from the viewport, and Publish
 * copies them to the named fields and the box. A drag starts in HitActVportGrip, which stores the
 * handle, and DragGrip then passes the cursor to a move, turn or scale that updates the points
 * first and the viewport through SetView after. The free functions at the end manage the model
 * block's list, which owns the records.
 */
#include "engine/view/active_vport.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/entity.h"
#include "shared/geometry/ge_point.h"

namespace {

// A positive angle turns counter-clockwise.
CGePoint Rotate(const CGePoint& p, const CGePoint& about, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = p.x - about.x;
  const double dy = p.y - about.y;
  return {about.x + dx * c - dy * s, about.y + dx * s + dy * c};
}

// A quarter turn: the height handle lies along the record's own y axis.
constexpr double kHalfTurn = 1.5707963267948966;

// Positive when b lies to the left of the line from o to a: with o (0,0), a (1,0) and b (0,1) the
// result is 1.
double Cross(const CGePoint& o, const CGePoint& a, const CGePoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

void ViewportModelCorners(const GxViewportInfo& vp, CGePoint out[4]) {
  // Paper maps to model as m = centre + a * R(-rotation) * (p - paper centre).
  const GxExtents& r = vp.paperRect;
  const CGePoint pc{(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
  // Counter-clockwise from the lower left. The record's own corners run clockwise from there, so
  // indexes 1 and 3 mean different corners in the two arrays.
  const CGePoint paper[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
  for (int i = 0; i < 4; ++i) {
    // Zoom is model units per paper unit: a 4 x 2 rectangle at zoom 10 about (100,50) has its
    // untwisted lower left corner at (80,40).
    const CGePoint d{(paper[i].x - pc.x) * vp.zoom, (paper[i].y - pc.y) * vp.zoom};
    out[i] = Rotate({vp.modelCentre.x + d.x, vp.modelCentre.y + d.y}, vp.modelCentre, -vp.rotation);
  }
}

GxExtents ViewportViewExtents(const GxViewportInfo& vp) {
  CGePoint c[4];
  ViewportModelCorners(vp, c);
  // Starts from a real corner rather than zero, so a view far from the origin does not stretch the
  // box to it.
  GxExtents e{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const CGePoint& p : c) {
    e.xMin = std::min(e.xMin, p.x);
    e.yMin = std::min(e.yMin, p.y);
    e.xMax = std::max(e.xMax, p.x);
    e.yMax = std::max(e.yMax, p.y);
  }
  return e;
}

GxActVport::GxActVport(GxDbEntity* vp) : viewport(vp) { Compute(); }

// A 4 x 2 viewport at zoom 10, untwisted about (0,0), gives corners at ±20 and ±10, the turn
// handle at (10,0) and the height handle at (0,2.5).
void GxActVport::Compute() {
  const auto* src = dynamic_cast<const GxViewportSource*>(viewport);
  // Without a viewport source the previous points stay as they were.
  if (!src) return;
  const GxViewportInfo vp = src->GetViewportInfo();
  const double w = vp.paperRect.Width() * vp.zoom, h = vp.paperRect.Height() * vp.zoom;
  const CGePoint c = vp.modelCentre;
  // Paper turns model space by the twist: the area it shows turns back by -t.
  const double t = -vp.rotation;
  const CGePoint own[4] = {{-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}};
  points[kCentre] = c;
  for (int i = 0; i < 4; ++i) points[kFirstCorner + i] = Rotate({c.x + own[i].x, c.y + own[i].y}, c, t);
  points[kTurnHandle] = {c.x + w / 4 * std::cos(t), c.y + w / 4 * std::sin(t)};
  points[kHeightHandle] = {c.x + h / 8 * std::cos(kHalfTurn + t), c.y + h / 8 * std::sin(kHalfTurn + t)};
  Publish();
}

void GxActVport::Reset() {
  viewport = nullptr;
  dragHandle = -1;
  for (CGePoint& p : points) p = {};
  // Needed so the named copies and the box do not keep showing the old frame.
  Publish();
}

void GxActVport::UpdateBox() {
  box = {points[kFirstCorner].x, points[kFirstCorner].y, points[kFirstCorner].x, points[kFirstCorner].y};
  for (int i = 1; i < 4; ++i) box.Grow(points[kFirstCorner + i]);
}

// Must follow every change to `points`. Grips and edits read that array, while previews, hit tests
// on the quad and the drawing info read the copies made here.
void GxActVport::Publish() {
  centre = points[kCentre];
  rotationHandle = points[kTurnHandle];
  pivot = points[kHeightHandle];
  for (int i = 0; i < 4; ++i) corners[i] = points[kFirstCorner + i];
  UpdateBox();
}

GxActVportInfo GxActVport::GetActVportInfo() const {
  GxActVportInfo i;
  std::copy(corners, corners + 4, i.corners);
  i.centre = centre;
  i.rotationHandle = rotationHandle;
  i.pivot = pivot;
  i.box = box;
  return i;
}

bool GxActVport::ZoomLocked() const {
  const auto* src = dynamic_cast<const GxViewportSource*>(viewport);
  return src && src->GetViewportInfo().zoomLocked;
}

void GxActVport::PreviewMove(const CGePoint& point, CGePoint out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = {corners[i].x + point.x - centre.x, corners[i].y + point.y - centre.y};
}

void GxActVport::PreviewRotate(const CGePoint& point, CGePoint out[4]) const {
  // The difference may fall outside ±π, which does no harm because it is only used through sine
  // and cosine.
  const double a = std::atan2(point.y - centre.y, point.x - centre.x) -
                   std::atan2(rotationHandle.y - centre.y, rotationHandle.x - centre.x);
  for (int i = 0; i < 4; ++i) out[i] = Rotate(corners[i], centre, a);
}

void GxActVport::PreviewScale(int corner, const CGePoint& point, CGePoint out[4]) const {
  corner = std::clamp(corner, 0, 3);
  if (ZoomLocked()) {
    // A fixed zoom cannot change the frame's size: the frame follows the corner.
    const CGePoint d{point.x - corners[corner].x, point.y - corners[corner].y};
    for (int i = 0; i < 4; ++i) out[i] = {corners[i].x + d.x, corners[i].y + d.y};
    return;
  }
  // Two places on is the opposite corner: 3 gives 5 % 4 = 1. It stays fixed here, whereas ScaleTo
  // holds the centre.
  const CGePoint& o = corners[(corner + 2) % 4];
  const double from = std::hypot(corners[corner].x - o.x, corners[corner].y - o.y);
  const double to = std::hypot(point.x - o.x, point.y - o.y);
  // A frame with no diagonal keeps its size instead of dividing by zero.
  const double k = from > 0 ? to / from : 1.0;
  for (int i = 0; i < 4; ++i) out[i] = {o.x + (corners[i].x - o.x) * k, o.y + (corners[i].y - o.y) * k};
}

bool GxActVport::Contains(const CGePoint& p) const {
  // The corners run round the quad in one sense: inside means on the same side of every edge.
  bool pos = false;
  bool neg = false;
  for (int i = 0; i < 4; ++i) {
    const double c = Cross(corners[i], corners[(i + 1) % 4], p);
    pos = pos || c > 0;
    neg = neg || c < 0;
  }
  // A zero product sets neither flag, so a point on the outline still counts as inside.
  return !(pos && neg);
}

bool GxActVport::ContainsPoint(const CGePoint& p) const {
  // Strictly inside: on the same side of every edge, and on none of them.
  bool pos = false;
  bool neg = false;
  for (int i = 0; i < 4; ++i) {
    const double c = Cross(corners[i], corners[(i + 1) % 4], p);
    // Zero also occurs on the extension of an edge beyond its ends, but such a point is outside a
    // convex quad anyway.
    if (c == 0) return false;
    pos = pos || c > 0;
    neg = neg || c < 0;
  }
  return !(pos && neg);
}

// ---- Edits from the model side ----------------------------------------------------------------

void GxActVport::SetView(const CGePoint& c, double zoomFactor, const double* rotation) {
  // The factor applies to the zoom the viewport has now, so 1.0 leaves it alone. A null rotation
  // keeps the twist.
  auto* src = dynamic_cast<GxViewportSource*>(viewport);
  if (!src) return;
  const GxViewportInfo vp = src->GetViewportInfo();
  const double zoom = vp.zoom * zoomFactor;
  // A product that is not above zero is dropped and the present zoom is kept.
  src->SetViewportView(c, zoom > 0 ? zoom : vp.zoom, rotation ? *rotation : vp.rotation);
}

void GxActVport::MoveTo(const CGePoint& q, CGePoint* preview) {
  const CGePoint d{q.x - points[kCentre].x, q.y - points[kCentre].y};
  CGePoint moved[kPointCount];
  // All seven points shift together, so the handles keep their place in the frame.
  for (int i = 0; i < kPointCount; ++i) moved[i] = {points[i].x + d.x, points[i].y + d.y};
  if (preview) {
    std::copy(moved, moved + kPointCount, preview);
    return;
  }
  std::copy(moved, moved + kPointCount, points);
  Publish();
  SetView(q, 1.0, nullptr);
}

void GxActVport::TurnTo(const CGePoint& q, CGePoint* preview) {
  const CGePoint c = points[kCentre];
  const double a = c.AngleTo(q);
  const double b = c.AngleTo(points[kTurnHandle]);
  CGePoint turned[kPointCount];
  std::copy(points, points + kPointCount, turned);
  // Starts at 1 because the centre is the pivot. Turning by a - b brings the turn handle from its
  // present direction b to a, at an unchanged distance.
  for (int i = 1; i < kPointCount; ++i) RotatePoint(turned[i], c, a - b);
  if (preview) {
    std::copy(turned, turned + kPointCount, preview);
    return;
  }
  std::copy(turned, turned + kPointCount, points);
  Publish();
  // Compute places the turn handle at minus the viewport's rotation, so a handle pointing at a
  // means a rotation of -a. Dragging it straight up, to π/2, asks for -π/2.
  const double twist = NormalizeAngle(-a);
  SetView(c, 1.0, &twist);
}

void GxActVport::ScaleTo(const CGePoint& q, CGePoint* preview) {
  const CGePoint c = points[kCentre];
  const double to = c.DistanceTo(q);
  const double from = c.DistanceTo(points[kFirstCorner]);
  // A collapsed frame has no size to scale from.
  if (!(to > 0) || !(from > 0)) return;
  // A corner 5 from the centre dragged to 10 gives 2, which doubles both the frame and the
  // viewport's zoom.
  const double k = to / from;
  CGePoint scaled[kPointCount];
  scaled[kCentre] = c;
  for (int i = 1; i < kPointCount; ++i)
    scaled[i] = {c.x + (points[i].x - c.x) * k, c.y + (points[i].y - c.y) * k};
  if (preview) {
    std::copy(scaled, scaled + kPointCount, preview);
    return;
  }
  std::copy(scaled, scaled + kPointCount, points);
  Publish();
  SetView(c, k, nullptr);
}

bool GxActVport::DragGrip(const CGePoint& q) {
  switch (dragHandle) {
    case kCentre: MoveTo(q); return true;
    case kTurnHandle: TurnTo(q); return true;
    case 2: case 3: case 4: case 5: {
      if (ZoomLocked()) {
        // A locked scale: the frame follows the dragged corner instead.
        const CGePoint& corner = points[dragHandle];
        // Moves the centre by the corner's offset to q. The target is worked out before MoveTo
        // rewrites the points that `corner` refers to.
        MoveTo({points[kCentre].x + q.x - corner.x, points[kCentre].y + q.y - corner.y});
      } else {
        ScaleTo(q);
      }
      return true;
    }
    // Covers -1, when nothing is dragged, and the height handle, 6.
    default: return false;
  }
}

// ---- The model block's list of records -------------------------------------------------------

GxActVport* FindActVport(const GxDbBlock& model, const GxDbEntity* viewport) {
  for (CQvObject* o = model.activeViewports.Head(); o; o = o->Next())
    if (auto* r = dynamic_cast<GxActVport*>(o); r && r->viewport == viewport) return r;
  return nullptr;
}

void SetVportActive(GxDbBlock& model, GxDbEntity* viewport, bool on) {
  if (!viewport) {
    if (on) return;
    // The flags are cleared while the records still exist, as they are the only link here to the
    // viewports.
    for (CQvObject* o = model.activeViewports.Head(); o; o = o->Next())
      if (auto* r = dynamic_cast<GxActVport*>(o))
        if (auto* src = dynamic_cast<GxViewportSource*>(r->viewport)) src->SetViewportActive(false);
    model.activeViewports.DeleteAll();
    return;
  }
  auto* src = dynamic_cast<GxViewportSource*>(viewport);
  if (!src) return;
  if (GxActVport* r = FindActVport(model, viewport)) {
    // Already active: adding again would give the viewport a second record.
    if (on) return;
    model.activeViewports.Delete(r);
    // Uses the source found from the argument, since the record is gone by now.
    src->SetViewportActive(false);
    return;
  }
  if (!on) return;
  // The list takes ownership, and r is only a borrowed pointer that ends with the record.
  GxActVport* r = model.activeViewports.Append(std::make_unique<GxActVport>(viewport));
  src->SetViewportActive(true);
  // The constructor has computed the points once; this reads the viewport again now that it is
  // marked active.
  UpdateActVport(model, viewport, r);
}

void UpdateActVport(GxDbBlock& model, GxDbEntity* viewport, GxActVport* record) {
  if (!record) record = FindActVport(model, viewport);
  if (record) record->Compute();
}

GxActVport* FindActVportAt(const GxDbBlock& model, const CGePoint& p) {
  for (CQvObject* o = model.activeViewports.Head(); o; o = o->Next())
    if (auto* r = dynamic_cast<GxActVport*>(o); r && r->ContainsPoint(p)) return r;
  return nullptr;
}

bool HasActVports(const GxDbBlock& model) { return !model.activeViewports.IsEmpty(); }

GxActVport* GetDraggedActVport(const GxDbBlock& model) {
  for (CQvObject* o = model.activeViewports.Head(); o; o = o->Next())
    if (auto* r = dynamic_cast<GxActVport*>(o); r && r->dragHandle >= 0) return r;
  return nullptr;
}

bool HitActVportGrip(GxDbBlock& model, CGePoint& point, double d, bool start) {
  for (CQvObject* o = model.activeViewports.Head(); o; o = o->Next()) {
    auto* r = dynamic_cast<GxActVport*>(o);
    if (!r) continue;
    // Stops at 5, so the height handle cannot be picked. The centre is tried first and wins where
    // handles overlap.
    for (int i = 0; i <= 5; ++i) {
      const CGePoint& h = r->points[i];
      // The reach is a square, not a circle: with d = 2 a handle off by 2 in both x and y still
      // hits.
      if (std::fabs(h.x - point.x) > d || std::fabs(h.y - point.y) > d) continue;
      // The handle being dragged does not snap the point to itself, otherwise the cursor would be
      // pulled back to where the handle already is.
      if (r->dragHandle != i) point = h;
      // The check covers every record in the list, so at most one drag is started through here at
      // a time.
      if (start && !GetDraggedActVport(model)) r->dragHandle = i;
      return true;
    }
  }
  return false;
}

GxDbEntity* FindViewportAt(const GxDbBlock& block, const CGePoint& p) {
  for (GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->TypeCode() != gx::kTypeViewport || e->IsErased()) continue;
    const auto* src = dynamic_cast<const GxViewportSource*>(e);
    // Tests the rectangle on paper, not the model-space frame, so `p` is a paper point and the
    // twist plays no part.
    if (src && src->GetViewportInfo().paperRect.ContainsPointStrictly(p)) return e;
  }
  return nullptr;
}
