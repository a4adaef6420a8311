// The snap chain every command and grip point passes through: active-viewport
// handles, the host, the drawing's snap points, grips, object snap, polar
// tracking, ortho, the work-area edge and the grid; and the marker, aperture box
// and tracking line that show what was found.

#include <cmath>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/tin/tin_model.h"
#include "engine/view/active_vport.h"
#include "engine/view/snap_marks.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

namespace {

using gxview::StrictlyInside;

constexpr std::uint32_t kSnapNode = 1;
constexpr std::uint32_t kSnapIntersection = 32;
// Compared as a whole one-shot value, not as a bit in the modes: it turns object snap off even
// while standing modes are set.
constexpr std::uint32_t kNoSnap = 1024;
// Limits how many entities a cursor position gathers. It also bounds the pair search for crossings
// to 8 * 7 / 2 = 28 tests.
constexpr int kMaxCandidates = 8;
constexpr std::uint32_t kLayerNoSnap = 0x800;

// Node snap onto the points of the TIN a window shows: the first one strictly
// inside the box around the cursor.
bool SnapToShownTinPoint(bool tinShown, std::uint32_t modes, CGePoint& point, double r, std::uint32_t& kind,
                         bool& within) {
  // On failure the point and the other outputs are left untouched, so callers can go on with their
  // own values.
  if (!tinShown || !(modes & kSnapNode)) return false;
  const gx::tin::CTinModel& m = gx::tin::TheTinModel();
  for (const gx::tin::CTinPoint* t = m.FirstPoint(); t; t = t->NextPoint()) {
    if (!(t->x > point.x - r && t->x < point.x + r && t->y > point.y - r && t->y < point.y + r)) continue;
    // The distance has to be taken before the next line overwrites the cursor position.
    const double distance = point.DistanceTo({t->x, t->y});
    point = {t->x, t->y};
    kind = kSnapNode;
    // The box reaches farther than the radius at its corners: an offset of 0.9 r on both axes lies
    // inside the box but about 1.27 r away, so the point is found with `within` false.
    within = r >= distance;
    return true;
  }
  return false;
}

// Rounds half away from zero.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// A segment entity the ray search of the block takes as its probe.
class RaySegment : public GxDbEntity {
 public:
  // The extents are sorted by coordinate, whichever way the segment runs: from (5, 0) to (1, 3)
  // they are 1, 0, 5, 3.
  RaySegment(GxDbBlock* block, const CGePoint& a, const CGePoint& b) : GxDbEntity(block, 0, gx::kTypeLine), a_(a), b_(b) {
    extents = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  const CGePoint& A() const { return a_; }
  const CGePoint& B() const { return b_; }

 private:
  CGePoint a_;
  CGePoint b_;
};

}  // namespace

// A one-shot mode takes precedence over the standing settings. kNoSnap switches snapping off, any
// other non-zero one-shot switches it on even when `on` is false, and without a one-shot both `on`
// and at least one mode are needed.
bool GxWindow::ObjectSnapOff() const {
  const GxOsnapPrm& o = *osnapPrm;
  if (o.oneShot == kNoSnap) return true;
  return o.oneShot == 0 && (!o.on || o.modes == 0);
}

void GxWindow::ResetTracking() {
  GxPolarPrm& p = *polarPrm;
  // Only a valid line is saved, so a second reset in a row does not overwrite the saved one with
  // stale points.
  if (p.trackValid) prevTrack = {true, p.trackPoints[0], p.trackPoints[1]};
  p.trackValid = 0;
}

// Tries the stages in a fixed order, and the first one that succeeds decides the point. `out` is
// written only on success, so after false the caller still has its earlier value. On the way,
// lastSnapPoint, lastSnapKind and the tracking points are updated, and DrawSnapOverlay reads them
// to show the result.
bool GxWindow::SnapPoint(const CGePoint& in, CGePoint& out, bool click) {
  // Scale turns the pixel size into drawing units: a pick box of 4 at a scale of 0.5 gives a reach
  // of (4 + 1) * 0.5 = 2.5 on each side.
  const double f = (EngineCtx().selOptions.pickBoxSize + 1) * Scale();
  const GxExtents box{in.x - f, in.y - f, in.x + f, in.y + f};

  // 1. Active-viewport handles while no frame is dragged: nothing else applies.
  if (block_ && HasActiveVports() && !(dragVport_ && dragVport_->dragHandle >= 0)) {
    for (CQvObject* o = block_->activeViewports.Head(); o; o = o->Next()) {
      auto* r = dynamic_cast<GxActVport*>(o);
      if (!r) continue;
      const CGePoint handles[6] = {r->centre, r->rotationHandle, r->corners[0], r->corners[1], r->corners[2],
                                   r->corners[3]};
      for (const CGePoint& h : handles) {
        if (std::fabs(h.x - in.x) <= f && std::fabs(h.y - in.y) <= f) {
          out = h;
          return true;
        }
      }
    }
    // Missing the handles ends the chain, so neither grips nor the grid can attract the point in
    // this mode.
    return false;
  }
  // 2. The host.
  if (GxEvent* ev = GetEventRec(114); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->drawing = GetDrawing();
    ev->block = block_;
    ev->ints[1] = cursorPixel.x;
    ev->ints[2] = cursorPixel.y;
    ev->ints[3] = click ? 1 : 0;
    ev->doubles[0] = in.x;
    ev->doubles[1] = in.y;
    ev->doubles[2] = f;
    // The doubles went in holding the cursor point, so a host that returns non-zero without
    // changing them fixes the point where it is.
    if (ev->Raise() != 0) {
      out = {ev->doubles[0], ev->doubles[1]};
      return true;
    }
  }
  // 3. and 4. The drawing's snap points, then grips.
  if (SnapToDrawingPoints(box, out)) return true;
  if (SnapToGrip(box, out)) return true;

  // 5. Object snap, tracking and ortho serve commands and drags only.
  const bool drag = dragVport_ && dragVport_->dragHandle >= 0;
  if ((running_ && running_->acceptsSnap) || drag || gripPicked_) {
    GxOsnapPrm& o = *osnapPrm;
    const bool osnapOn = !ObjectSnapOff();
    if (osnapOn) {
      // The previous point is handed over as the reference, which FindObjectSnap passes on to the
      // entities as the query's `from`.
      o.refPoint = lastPoint;
      o.refValid = lastPointValid ? 1 : 0;
      CGePoint p = in;
      std::uint32_t kind = 0;
      bool within = false;
      if (FindObjectSnap(p, gx::Library().osnapApertureSize * Scale(), kind, within)) {
        // The candidate is stored before the aperture test, so the overlay can mark it even when
        // the point itself is not pulled. The return below then also skips tracking, ortho and the
        // grid.
        lastSnapPoint = p;
        lastSnapKind = kind;
        // A candidate outside the aperture shows its marker but pulls only a click.
        if (!click && !within) return false;
        out = p;
        return true;
      }
    }
    if (lastPointValid) {
      const std::uint32_t wanted = o.oneShot ? o.oneShot : o.modes;
      // Passed by reference in two roles: going in, it asks for intersections with entities;
      // coming back, it tells whether one was hit.
      bool intersection = osnapOn && (wanted & kSnapIntersection);
      CGePoint p = in;
      if (PolarTrack(p, 2 * f, intersection)) {
        if (intersection) {
          lastSnapPoint = p;
          lastSnapKind = kSnapIntersection;
        }
        out = p;
        return true;
      }
      if (orthoPrm->on) {
        const double dx = in.x - lastPoint.x;
        const double dy = in.y - lastPoint.y;
        // The larger offset from the last point picks the axis; equal offsets count as horizontal.
        const bool vertical = std::fabs(dy) > std::fabs(dx);
        double free = vertical ? dy : dx;
        const GxPolarPrm& polar = *polarPrm;
        if (polar.distanceStep && polar.step > 0) {
          // Rounds to the nearest whole step, symmetrically about zero. With a step of 10, an
          // offset of -14 gives -floor(0.5 + 1.4) = -1 and so -10.
          const double n = free > 0 ? std::floor(free / polar.step + 0.5) : -std::floor(0.5 - free / polar.step);
          free = n * polar.step;
        }
        out = vertical ? CGePoint{lastPoint.x, lastPoint.y + free} : CGePoint{lastPoint.x + free, lastPoint.y};
        return true;
      }
    }
  }
  // 6. The work-area edge, else the grid.
  CGePoint p = in;
  // With the edge switch on, the grid is not tried, even if the edge is out of reach.
  if (workArea.snapToEdge) {
    if (SnapToLimits(p)) {
      out = p;
      return true;
    }
    return false;
  }
  if (gridPrm->snapOn && SnapToGrid(p)) {
    out = p;
    return true;
  }
  return false;
}

// Gathers the entities near the cursor, looks for a crossing of two of them, then for the nearest
// point offered by a single one, and last for a TIN point. The caller gets the position in
// `point`; `within` tells whether it lies inside the aperture radius. Without a block only the TIN
// can answer.
bool GxWindow::FindObjectSnap(CGePoint& point, double r, std::uint32_t& kind, bool& within) {
  kind = 0;
  within = false;
  const GxOsnapPrm& o = *osnapPrm;
  const std::uint32_t modes = o.oneShot ? o.oneShot : o.modes;
  if (!block_) return SnapToShownTinPoint(options.tinShown, modes, point, r, kind, within);
  const GxExtents box{point.x - r, point.y - r, point.x + r, point.y + r};
  GxOsnapQuery q;
  q.modes = o.oneShot ? o.oneShot : o.modes;
  q.cursor = point;
  q.hasFrom = o.refValid;
  q.from = o.refPoint;
  q.aperture = r;
  q.settings = o.settings;
  SetViewPixelSize(Scale());
  std::vector<GxDbEntity*> candidates;
  // Entities are taken in block order, and the walk stops after eight hits, so later ones under a
  // crowded cursor are not considered.
  for (GxDbEntity* e = block_->FirstEntity(); e && static_cast<int>(candidates.size()) < kMaxCandidates;
       e = GxDbBlock::NextOf(e)) {
    if (e->IsErased()) continue;
    // The entity a command is still placing would pull clicks onto itself.
    if (e->flags & gx::kEntHidden) continue;
    if (e->layer && (e->layer->flags & kLayerNoSnap)) continue;
    // The hit test that follows needs current extents, so a changed entity refreshes them first.
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    if (!e->HitTest(box, true, false)) continue;
    candidates.push_back(e);
  }
  // Two crossing entities under the aperture win over any point of one of them.
  if (candidates.size() > 1 && (q.modes & kSnapIntersection)) {
    // The first crossing pair in block order wins, not the nearest. No distance is measured:
    // `within` is simply set, so a crossing pulls a mere cursor move too.
    for (std::size_t j = 0; j < candidates.size(); ++j) {
      for (std::size_t k = j + 1; k < candidates.size(); ++k) {
        CGePoint x;
        if (candidates[j]->GetInterPtInBox(*candidates[k], box, x)) {
          point = x;
          kind = kSnapIntersection;
          within = true;
          return true;
        }
      }
    }
  }
  bool found = false;
  double best = 0.0;
  CGePoint bestPoint;
  std::uint32_t bestKind = 0;
  GxDbEntity* deferred = nullptr;
  for (GxDbEntity* e : candidates) {
    // This type offers no points of its own here, though it did take part in the crossing search
    // above.
    if (e->TypeCode() == gx::kTypeBri) continue;
    // Each entity gets a fresh copy, because GetSnapPoints writes its answer into the query.
    GxOsnapQuery one = q;
    if (!e->GetSnapPoints(one)) {
      // An entity may return false and still name a deferred object. Only the first of these is
      // noted in pendingSnap, and it does not count as found.
      if (one.deferred && !deferred) {
        deferred = one.deferred;
        pendingSnap = {true, one.distance, one.kind, one.point};
      }
      continue;
    }
    // The comparison is strict, so at equal distances the earlier entity keeps its place.
    if (!found || one.distance < best) {
      found = true;
      best = one.distance;
      bestPoint = one.point;
      bestKind = one.kind;
    }
  }
  if (found) {
    point = bestPoint;
    kind = bestKind;
    within = r >= best;
    return true;
  }
  return SnapToShownTinPoint(options.tinShown, modes, point, r, kind, within);
}

// Splits the offset from the last point into u along a tracking direction and v across it, and
// accepts the first listed angle with the cursor ahead and |v| below x. From (0, 0) at angle 0,
// with x = 0.5, the cursor (10, 0.3) gives u = 10 and v = 0.3 and moves to (10, 0). With a
// distance step of 4, u becomes floor(2.5 + 0.5) * 4 = 12.
bool GxWindow::PolarTrack(CGePoint& point, double x, bool& objectIntersection) {
  const bool wantIntersection = objectIntersection;
  objectIntersection = false;
  GxPolarPrm& polar = *polarPrm;
  if (!polar.on || polar.angles.empty()) return false;
  const CGePoint b = lastPoint;
  double base = 0.0;
  // Relative angles are counted from the direction of the previous segment; without a previous
  // point they are counted from the x axis.
  if (polar.relative && prevPointValid) base = std::atan2(lastPoint.y - prevPoint.y, lastPoint.x - prevPoint.x);
  for (double t : polar.angles) {
    const double c = std::cos(base + t);
    const double s = std::sin(base + t);
    const double dx = point.x - b.x;
    const double dy = point.y - b.y;
    double u = dx * c + dy * s;
    const double v = -dx * s + dy * c;
    if (!(u > 0 && std::fabs(v) < x)) continue;
    if (wantIntersection && block_) {
      const CGePoint foot{b.x + u * c, b.y + u * s};
      // Only a short piece of the tracking ray is tested, 2x to either side of the cursor's foot
      // point, so distant entities do not attract it.
      const RaySegment ray(block_, {b.x + (u - 2 * x) * c, b.y + (u - 2 * x) * s},
                           {b.x + (u + 2 * x) * c, b.y + (u + 2 * x) * s});
      const GxExtents box{foot.x - x, foot.y - x, foot.x + x, foot.y + x};
      CGePoint hit;
      if (block_->IntersectRayWithEnts(ray, box, hit)) {
        point = hit;
        objectIntersection = true;
        polar.trackPoints[0] = b;
        polar.trackPoints[1] = hit;
        polar.trackValid = 1;
        return true;
      }
    }
    // Reached only when no intersection was taken, so a point on an entity is not shifted to a
    // whole step.
    if (polar.distanceStep && polar.step > 0) u = std::floor(u / polar.step + 0.5) * polar.step;
    point = {b.x + u * c, b.y + u * s};
    polar.trackPoints[0] = b;
    polar.trackPoints[1] = point;
    polar.trackValid = 1;
    return true;
  }
  return false;
}

bool GxWindow::SnapToGrip(const GxExtents& rect, CGePoint& out) {
  const double s = Scale();
  const int g = EngineCtx().selOptions.gripSize;
  for (const GxHostGrip& grip : hostGrips_) {
    // A hot grip is passed over, so it cannot pull the point onto itself. The current grip of the
    // selection is excluded in the same way below.
    if (grip.hot) continue;
    // The host's grip is copied into a GxGrip, because the handle position depends on scale, size,
    // kind and angle and is computed there.
    GxGrip probe;
    probe.point = grip.point;
    probe.kind = static_cast<std::uint8_t>(grip.kind);
    probe.angle = grip.angle;
    const CGePoint h = probe.GetHandlePoint(s, g);
    if (StrictlyInside(rect, h)) {
      out = h;
      return true;
    }
  }
  if (!block_) return false;
  const GxSelSet& sel = block_->Selection();
  CGePoint h;
  const int i = sel.HitGrip(rect, s, g, &h);
  if (i < 0 || i == sel.currentGrip) return false;
  out = h;
  return true;
}

// Takes the first listed point strictly inside the box, not the nearest one; a point exactly on
// the box edge does not count.
bool GxWindow::SnapToDrawingPoints(const GxExtents& rect, CGePoint& out) {
  for (const CGePoint& p : snapPoints) {
    if (StrictlyInside(rect, p)) {
      out = p;
      return true;
    }
  }
  return false;
}

void GxWindow::ClearDrawingSnapPoints() {
  if (block_) snapPoints.clear();
}

// Pulls a point from a band 50 pixels wide outside the work area onto its edge; points strictly
// inside or beyond the band are refused. With an area from 0 to 100 on both axes and a scale of
// 0.1, the band is 5 units: (103, 50) becomes (100, 50), (103, -2) becomes the corner (100, 0),
// and (106, 50) is refused.
bool GxWindow::SnapToLimits(CGePoint& p) {
  const GxExtents& r = workArea.rect;
  const double a = 50 * Scale();
  if (StrictlyInside(r, p)) return false;
  if (p.x < r.xMin - a || p.x > r.xMax + a || p.y < r.yMin - a || p.y > r.yMax + a) return false;
  bool xMoved = false;
  if (p.x <= r.xMin && p.x >= r.xMin - a) {
    p.x = r.xMin;
    xMoved = true;
  } else if (p.x >= r.xMax && p.x <= r.xMax + a) {
    p.x = r.xMax;
    xMoved = true;
  }
  if (p.y <= r.yMin && p.y >= r.yMin - a) {
    p.y = r.yMin;
  } else if (p.y >= r.yMax && p.y <= r.yMax + a) {
    p.y = r.yMax;
  } else if (!xMoved) {
    return false;
  }
  return true;
}

bool GxWindow::SnapToGrid(CGePoint& p) {
  const GxGridPrm& g = *gridPrm;
  const GxExtents& v = VisibleRect();
  // A step of a quarter of the longer visible side or more is ignored: in a view 100 units wide
  // and less high, a step of 24 snaps and one of 25 does not.
  const double q = std::max(v.Width(), v.Height()) / 4;
  bool snapped = false;
  // The axes are handled separately, so one can snap while the other stays free. With origin 2 and
  // step 10, x = 18 is 1.6 steps away, rounds to 2 and becomes 22.
  if (g.stepX > 0 && g.stepX < q) {
    p.x = g.x0 + RoundHalfAway((p.x - g.x0) / g.stepX) * g.stepX;
    snapped = true;
  }
  if (g.stepY > 0 && g.stepY < q) {
    p.y = g.y0 + RoundHalfAway((p.y - g.y0) / g.stepY) * g.stepY;
    snapped = true;
  }
  return snapped;
}

void GxWindow::DrawTrackingLine(GxPaintDevice& dc, const CGePoint& b, const CGePoint& t, GxRgb color) {
  const GxExtents& v = VisibleRect();
  // The view's diagonal is added beyond the target, which is enough to run out of the view from
  // any target inside it.
  const double len = std::hypot(v.Width(), v.Height());
  const double d = b.DistanceTo(t);
  // Coinciding points have no direction, and the division below would fail. Tracking with a
  // distance step can produce this when u rounds to zero.
  if (d <= 0) return;
  const CGePoint far{t.x + (t.x - b.x) / d * len, t.y + (t.y - b.y) / d * len};
  DrawDottedLine(dc, b, far, color);
}

// ---- Markers -------------------------------------------------------------------------------------

void DrawSnapGlyph(GxPaintDevice& dc, GxPixel m, std::uint32_t kind, int a, GxRgb color, bool dialog) {
  // The caller's pen is saved here and put back at the end, so drawing a glyph leaves no trace in
  // the device state.
  const GxPen keep = dc.Pen();
  dc.SetPen(dialog ? GxPen{0, 1, GxPenStyle::kSolid} : GxPen{color, 2, GxPenStyle::kSolid});
  const int x = m.x;
  const int y = m.y;
  auto poly = [&dc](std::initializer_list<GxPixel> pts) { dc.Polyline(pts.begin(), static_cast<int>(pts.size())); };
  auto circle = [&](double radius) {
    // Sixteen chords need seventeen points: the last one, at a full turn, repeats the first and
    // closes the outline.
    GxPixel pts[17];
    for (int i = 0; i <= 16; ++i) {
      const double t = i * 2 * M_PI / 16;
      pts[i] = {x + static_cast<int>(std::lround(radius * std::cos(t))),
                y + static_cast<int>(std::lround(radius * std::sin(t)))};
    }
    dc.Polyline(pts, 17);
  };
  bool dot = false;
  // The kind must be exactly one mode bit; a combination or an unknown value draws no shape.
  switch (kind) {
    case 1:
      circle(0.9 * a);
      poly({{x - a, y - a}, {x + a + 1, y + a + 1}});
      poly({{x - a, y + a}, {x + a + 1, y - a - 1}});
      break;
    case 2:
      poly({{x - a, y - a}, {x + a, y - a}, {x + a, y + a}, {x - a, y + a}, {x - a, y - a}});
      dot = true;
      break;
    case 4:
      poly({{x, y - a}, {x - a, y + a}, {x + a, y + a}, {x, y - a}});
      dot = true;
      break;
    case 8:
      circle(a);
      dot = true;
      break;
    case 16:
      poly({{x - a, y - a}, {x + a, y - a}, {x - a, y + a}, {x + a, y + a}, {x - a, y - a}});
      break;
    case 32:
      poly({{x - a, y - a}, {x + a + 1, y + a + 1}});
      poly({{x - a, y + a}, {x + a + 1, y - a - 1}});
      break;
    case 64:
      poly({{x - a, y - a}, {x - a, y + a}, {x + a, y + a}});
      poly({{x - a, y}, {x, y}, {x, y + a}});
      break;
    case 128:
      circle(a);
      poly({{x - a, y - a}, {x + a + 1, y - a}});
      dot = true;
      break;
    case 256:
      poly({{x - a, y}, {x, y + a}, {x + a, y}, {x, y - a}, {x - a, y}});
      dot = true;
      break;
    case 512: {
      // The inset makes the outline of two overlapping squares: with a = 10, f is 2, and the
      // squares share the area from -2 to 2 around the centre.
      const int f = static_cast<int>(0.2 * a);
      poly({{x - a, y - a}, {x + f, y - a}, {x + f, y - f}, {x + a, y - f}, {x + a, y + a}, {x - f, y + a},
            {x - f, y + f}, {x - a, y + f}, {x - a, y - a}});
      break;
    }
    default: break;
  }
  // Marks the exact point with a cross of five pixels, on the drawing only and not in a dialog.
  if (dot && !dialog) {
    for (const GxPixel p : {GxPixel{x - 1, y}, GxPixel{x, y}, GxPixel{x + 1, y}, GxPixel{x, y - 1}, GxPixel{x, y + 1}})
      dc.SetPixel(p.x, p.y, color);
  }
  dc.SetPen(keep);
}

// Draws four corner ticks instead of a full box, each reaching outwards by 2 pixels sideways and 3
// pixels up or down, so the area under the cursor stays clear.
void DrawApertureBox(GxPaintDevice& dc, GxPixel m, int a) {
  const int x = m.x;
  const int y = m.y;
  const GxPixel corners[4][3] = {
      {{x + a + 2, y + a}, {x + a, y + a}, {x + a, y + a + 3}},
      {{x + a + 2, y - a}, {x + a, y - a}, {x + a, y - a - 3}},
      {{x - a - 2, y - a}, {x - a, y - a}, {x - a, y - a - 3}},
      {{x - a - 2, y + a}, {x - a, y + a}, {x - a, y + a + 3}},
  };
  for (const auto& c : corners) dc.Polyline(c, 3);
}

bool GxWindow::DrawSnapOverlay(GxPaintDevice& dc, GxRgb color, const CGePoint& point, int px, int py, bool draw) {
  // The dragged frame is drawn even when the caller wants no overlay, so this has to come before
  // the test of `draw`.
  if (dragVport_ && dragVport_->dragHandle >= 0) DrawVportDragFrame(dc, {px, py});
  if (!draw) return false;
  if (GxEvent* ev = GetEventRec(166); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->drawing = GetDrawing();
    ev->block = block_;
    ev->handle2 = &dc;
    ev->ints[1] = px;
    ev->ints[2] = py;
    ev->doubles[0] = point.x;
    ev->doubles[1] = point.y;
    // The host draws its own cursor through the paint interface on this device.
    GxPaintDevice* const outer = paintingDevice_;
    // The earlier device is remembered and restored after the event, so an overlay drawn in the
    // middle of another paint does not lose the outer target.
    paintingDevice_ = &dc;
    const GxHostPaint::Made before = hostPaint.Tally();
    const std::int32_t rc = ev->Raise();
    // The cursor is drawn at every mouse move: its pens and brushes go with it.
    hostPaint.EndEvent(before);
    paintingDevice_ = outer;
    // A non-zero answer replaces the whole built-in overlay, and the tracking line stays pending
    // because trackValid is not cleared.
    if (rc != 0) return true;
  }
  const gx::LibrarySettings& lib = gx::Library();
  if (!ObjectSnapOff() && (!running_ || running_->acceptsSnap)) {
    if (lib.osnapAperture) DrawApertureBox(dc, {px, py}, lib.osnapApertureSize);
    // The marker uses the snap point stored by SnapPoint, which may lie away from the cursor when
    // the candidate was outside the aperture.
    if (lib.osnapMarker && lastSnapKind) {
      const GxPixel m = WorldToPixel(lastSnapPoint);
      DrawSnapGlyph(dc, m, lastSnapKind, lib.osnapMarkerSize, static_cast<GxRgb>(lib.osnapMarkerColor) & 0xFFFFFF,
                    false);
      lastMarkerPixel = m;
      lastMarkerKind = lastSnapKind;
    }
  }
  GxPolarPrm& polar = *polarPrm;
  if (polar.trackValid) {
    DrawTrackingLine(dc, polar.trackPoints[0], polar.trackPoints[1], color);
    // The drawn line is kept in prevTrack and its flag cleared, so each tracking result is drawn
    // once and the next overlay shows a line only after PolarTrack has succeeded again.
    prevTrack = {true, polar.trackPoints[0], polar.trackPoints[1]};
    polar.trackValid = 0;
  }
  return true;
}
