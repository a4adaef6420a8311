#include "engine/view/active_vport.h"

#include <algorithm>
#include <cmath>

#include "engine/database/entity.h"

namespace {

CGePoint Rotate(const CGePoint& p, const CGePoint& about, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = p.x - about.x;
  const double dy = p.y - about.y;
  return {about.x + dx * c - dy * s, about.y + dx * s + dy * c};
}

double Cross(const CGePoint& o, const CGePoint& a, const CGePoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

void ViewportModelCorners(const GxViewportInfo& vp, CGePoint out[4]) {
  // Paper maps to model as m = centre + a * R(-rotation) * (p - paper centre).
  const GxExtents& r = vp.paperRect;
  const CGePoint pc{(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2};
  const CGePoint paper[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
  for (int i = 0; i < 4; ++i) {
    const CGePoint d{(paper[i].x - pc.x) * vp.zoom, (paper[i].y - pc.y) * vp.zoom};
    out[i] = Rotate({vp.modelCentre.x + d.x, vp.modelCentre.y + d.y}, vp.modelCentre, -vp.rotation);
  }
}

GxExtents ViewportViewExtents(const GxViewportInfo& vp) {
  CGePoint c[4];
  ViewportModelCorners(vp, c);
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

void GxActVport::Compute() {
  const auto* src = dynamic_cast<const GxViewportSource*>(viewport);
  if (!src) return;
  const GxViewportInfo vp = src->GetViewportInfo();
  ViewportModelCorners(vp, corners);
  centre = vp.modelCentre;
  // The rotation handle sits beyond the middle of the right edge, joined to the
  // centre through the pivot on that edge.
  pivot = {(corners[1].x + corners[2].x) / 2, (corners[1].y + corners[2].y) / 2};
  rotationHandle = {pivot.x + (pivot.x - centre.x) * 0.25, pivot.y + (pivot.y - centre.y) * 0.25};
  box = ViewportViewExtents(vp);
  box.xMin = std::min(box.xMin, rotationHandle.x);
  box.yMin = std::min(box.yMin, rotationHandle.y);
  box.xMax = std::max(box.xMax, rotationHandle.x);
  box.yMax = std::max(box.yMax, rotationHandle.y);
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
  const CGePoint& o = corners[(corner + 2) % 4];
  const double from = std::hypot(corners[corner].x - o.x, corners[corner].y - o.y);
  const double to = std::hypot(point.x - o.x, point.y - o.y);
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
  return !(pos && neg);
}
