// The window side of selection and grip editing: picking, window and crossing
// selection with its tinted rubber band, the ghost of a transformed selection,
// grip hits, the live preview of a grip drag with its label, and the drop.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/entities/circle.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/view/entity_sources.h"
#include "engine/view/key_state.h"
#include "engine/view/paint_state.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"

namespace {

using gxview::StrictlyInside;

// The angle in radians of the direction from one point to the other, counted from 0 up to a full
// turn. atan2 answers between -π and π, so a negative result gets 2π added: straight down comes
// out as 3π/2, not -π/2. Two equal points give 0.
double AngleOf(const CGePoint& from, const CGePoint& to) {
  double a = std::atan2(to.y - from.y, to.x - from.x);
  if (a < 0) a += 2 * M_PI;
  return a;
}

// Geometry, extents and flags of an entity kept while a preview transforms it.
class SavedEntity {
 public:
  // The geometry is copied out as raw bytes of the length the entity itself states; a negative
  // length counts as zero. hasGeom_ turns true only if there were bytes to copy and GetGeom filled
  // them.
  explicit SavedEntity(GxDbEntity* e)
      : e_(e), extents_(e->extents), size_(e->extSize), flags_(e->flags), geom_(static_cast<std::size_t>(std::max(0, e->GetGeomSize()))) {
    hasGeom_ = !geom_.empty() && e->GetGeom(geom_.data());
  }
  bool HasGeom() const { return hasGeom_; }
  // The geometry goes back first and the plain fields after it, so anything SetGeom does to
  // extents, size or flags is overwritten by the saved values.
  ~SavedEntity() {
    if (hasGeom_) e_->SetGeom(geom_.data());
    e_->extents = extents_;
    e_->extSize = size_;
    e_->flags = flags_;
  }
  SavedEntity(const SavedEntity&) = delete;
  SavedEntity& operator=(const SavedEntity&) = delete;

 private:
  GxDbEntity* e_;
  GxExtents extents_;
  double size_;
  std::uint32_t flags_;
  std::vector<std::uint8_t> geom_;
  bool hasGeom_ = false;
};

// The block draws previews: setters store values without reports or undo.
class PreviewScope {
 public:
  // The earlier value is kept rather than assumed to be 0, because scopes nest: a drag of a box
  // grip opens one and then calls DrawSelectionGhost, which opens another on the same block. The
  // inner one must leave reports suspended for the outer one.
  explicit PreviewScope(GxDbBlock* b) : b_(b), saved_(b->reportsSuspended) { b->reportsSuspended = 1; }
  ~PreviewScope() { b_->reportsSuspended = saved_; }
  PreviewScope(const PreviewScope&) = delete;
  PreviewScope& operator=(const PreviewScope&) = delete;

 private:
  GxDbBlock* b_;
  std::uint8_t saved_;
};

// Without a drawing to give the linear precision, 4 is used.
std::u16string LengthText(const GxDrawing* d, double v) { return FormatGripNumber(v, d ? d->linearPrec : 4); }

}  // namespace

// ---- Picking ----------------------------------------------------------------------------------

int GxWindow::SelectAtPoint(const GxExtents& pick, bool shift, bool control) {
  // With no block the host decides what the pick hits: it receives the window, both keys and the
  // pick box, and a non-zero result of the event counts as a hit.
  if (!block_) {
    GxEvent* ev = GetEventRec(161);
    if (!ev || !ev->Prepare(true)) return 0;
    ev->window = this;
    ev->ints[1] = shift ? 1 : 0;
    ev->ints[2] = control ? 1 : 0;
    ev->doubles[0] = pick.xMin;
    ev->doubles[1] = pick.yMin;
    ev->doubles[2] = pick.xMax;
    ev->doubles[3] = pick.yMax;
    return ev->Raise() != 0 ? 1 : 0;
  }
  // The pick box size is multiplied by the window's scale to get a size in drawing units: 5 at a
  // scale of 0.2 reaches 1 unit.
  SetViewPixelSize(Scale());
  GxDbEntity* e = block_->GetEntAtPoint(pick, EngineCtx().selOptions.pickBoxSize * Scale());
  // RefusedPick is a marker pointer and not an entity, so it has to be ruled out before anything
  // reads through e. The caller can tell the results apart: 2 for a refused pick, 0 for nothing
  // there, 1 for a hit.
  if (e == GxDbBlock::RefusedPick()) return 2;
  if (!e) return 0;
  GxSelSet& sel = block_->Selection();
  const bool wasSelected = (e->flags & gx::kEntSelected) != 0;
  bool select;
  // With pickAdd on, a click leaves the other entities selected: a plain one adds, one with Shift
  // removes. With it off, Shift toggles the entity and a plain click replaces the selection.
  if (EngineCtx().selOptions.pickAdd) {
    select = !shift;
  } else if (shift) {
    select = !wasSelected;
  } else {
    // Only what else is selected goes: a click on the one selected entity
    // changes nothing and reports nothing.
    if (sel.count > 0 && !(sel.count == 1 && wasSelected)) block_->UnselectAll();
    select = true;
  }
  // If SelectEntity reports false the pick still counts as a hit, but the redraw, the new
  // selection centre and the property sheet update are skipped.
  if (!block_->SelectEntity(e, select)) return 1;
  Redraw();
  GxExtents box;
  if (block_->GetSelExtents(box)) selectionCentre = box.Centre();
  UpdatePropSheet(true);
  return 1;
}

// Selects in two passes: MarkEntsInRect flags what the rectangle takes, then ApplyMarkedSelection
// turns the marks into a selection according to Shift and pickAdd. Without a block the rectangle
// is handed to the host as event 162 instead.
void GxWindow::SelectByRect(const GxExtents& rect, bool crossing, bool shift, bool control) {
  if (!block_) {
    GxEvent* ev = GetEventRec(162);
    if (!ev || !ev->Prepare(true)) return;
    ev->window = this;
    ev->ints[1] = shift ? 1 : 0;
    ev->ints[2] = control ? 1 : 0;
    ev->ints[3] = crossing ? 1 : 0;
    ev->doubles[0] = rect.xMin;
    ev->doubles[1] = rect.yMin;
    ev->doubles[2] = rect.xMax;
    ev->doubles[3] = rect.yMax;
    ev->Raise();
    return;
  }
  // Marks left from earlier work are cleared first, or entities outside this rectangle could be
  // taken along with it.
  for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    e->flags &= ~static_cast<std::uint32_t>(gx::kEntMarked);
  SetViewPixelSize(Scale());
  const bool add = EngineCtx().selOptions.pickAdd;
  // A rectangle that takes nothing clears the selection unless pickAdd is on. Shift makes no
  // difference to that.
  if (block_->MarkEntsInRect(rect, crossing) > 0) {
    block_->ApplyMarkedSelection(shift, add);
  } else if (!add && block_->Selection().count > 0) {
    block_->UnselectAll();
  }
  Redraw();
  GxExtents box;
  if (block_->GetSelExtents(box)) selectionCentre = box.Centre();
  UpdatePropSheet(true);
}

void GxWindow::DrawSelRect(GxPaintDevice& dc, const GxExtents& rect, bool crossing, GxRgb color) {
  // Pixel rows count downward while world y grows upward, so the top left pixel comes from xMin
  // and yMax.
  const GxPixel a = WorldToPixel(rect.xMin, rect.yMax);
  const GxPixel b = WorldToPixel(rect.xMax, rect.yMin);
  const GxPixel outline[5] = {a, {b.x, a.y}, b, {a.x, b.y}, a};
  if (crossing) {
    // The crossing outline sets its own dotted pen and puts the old one back; the window outline
    // is drawn with the pen the device already has.
    const GxPen keep = dc.Pen();
    dc.SetPen({color, 1, GxPenStyle::kDot});
    dc.SetBackground(background, false);
    dc.Polyline(outline, 5);
    dc.SetPen(keep);
  } else {
    dc.Polyline(outline, 5);
  }
  // The pixels between the two edges, border excluded: corners at 100 and 104 leave 3 and get the
  // tint, corners at 100 and 103 leave 2 and get the outline alone.
  const int w = b.x - a.x - 1;
  const int h = b.y - a.y - 1;
  if (w <= 2 || h <= 2) return;
  // The inside is tinted green (crossing) or blue (window) at alpha 61 of 255.
  const GxBrush keep = dc.Brush();
  dc.SetBrush({crossing ? MakeRgb(0, 255, 63) : MakeRgb(0, 127, 255), 0, 0x3D});
  const GxPixel inner[4] = {{a.x + 1, a.y + 1}, {a.x + 1 + w, a.y + 1}, {a.x + 1 + w, a.y + 1 + h}, {a.x + 1, a.y + 1 + h}};
  const int count = 4;
  dc.FillPath(inner, &count, 1, false);
  dc.SetBrush(keep);
}

// Draws the selection as it would look after a move, turn, scaling or mirroring. No copies are
// made: each entity is transformed in place, drawn, and set back before the next one. Locked
// entities are left out, and a locked drawing shows no ghost at all.
void GxWindow::DrawSelectionGhost(GxPaintDevice& dc, const GhostRequest& r) {
  if (!block_) return;
  PreviewScope preview(block_);
  ps_->batch.Clear();
  const GxDrawing* d = GetDrawing();
  if (d && d->IsLocked()) return;
  for (GxDbEntity* e : block_->Selection().Entities()) {
    if (e->IsLocked()) continue;
    // Lives for one pass of the loop, so the entity has to be drawn before the pass ends. One
    // whose geometry could not be saved is drawn untransformed, as there would be nothing to set
    // it back with.
    SavedEntity saved(e);
    // A big raster image is drawn where it stands.
    if (e->TypeCode() != gx::kTypeBri && saved.HasGeom()) {
      // What r.a means depends on the kind: a displacement for a move, the fixed point for a turn
      // or a scaling, and one of the two axis points for a mirroring.
      switch (r.kind) {
        case 1: e->Move({r.a.x, r.a.y}); break;
        case 2: e->Rotate(r.a, r.value); break;
        case 3: e->Scale(r.a, r.value, r.value); break;
        case 4: e->Mirror(r.a, r.b); break;
        default: break;
      }
      e->UpdateExtents();
    }
    DrawEntity(dc, e, true, nullptr);
  }
  FlushBatch(dc);
}

// ---- Grip hits --------------------------------------------------------------------------------

bool GxWindow::HitSelGrips(const GxExtents& rect) {
  // Makes the selection's grips inside the rectangle hot and the first of them, in list order, the
  // current one. The handle and the current grip are reset up front, so a miss leaves neither from
  // an earlier pick; lastPoint changes only on a hit.
  gripHandle_ = {};
  if (!block_) return false;
  GxSelSet& sel = block_->Selection();
  sel.currentGrip = -1;
  const double s = Scale();
  const int g = EngineCtx().selOptions.gripSize;
  std::vector<const GxDbEntity*> owners;
  constexpr std::size_t kMaxHotOwners = 100;
  int first = -1;
  for (GxGrip& grip : sel.grips) grip.hot = 0;
  for (std::size_t i = 0; i < sel.grips.size(); ++i) {
    GxGrip& grip = sel.grips[i];
    if (grip.passive) continue;
    // The hit is tested on the drawn handle, whose place depends on scale and grip size, and not
    // on grip.point.
    const CGePoint h = grip.GetHandlePoint(s, g);
    if (!StrictlyInside(rect, h)) continue;
    // The grips of a box around the selection have no owner, so the limits per entity do not apply
    // to them.
    if (grip.owner) {
      // One grip per entity, and at most a hundred entities per pick.
      if (owners.size() >= kMaxHotOwners) continue;
      if (std::find(owners.begin(), owners.end(), grip.owner) != owners.end()) continue;
      if (const auto* ref = dynamic_cast<const GxBlockRefSource*>(grip.owner)) {
        GxBlockRefInfo info;
        // Such a reference can be held only by the grip with key 0. Its other grips are passed
        // over before the owner is noted, so they do not use up the entity's one hot grip.
        if (ref->GetBlockRefInfo(info) && info.block && info.block->insertOnlyGrip) {
          if (grip.key != 0) continue;
          snapPoints.clear();
        }
      }
      owners.push_back(grip.owner);
    }
    grip.hot = 1;
    if (first < 0) {
      first = static_cast<int>(i);
      gripHandle_ = h;
    }
  }
  if (first < 0) return false;
  sel.currentGrip = first;
  // The last point moves to prevPoint before the base of the picked grip replaces it.
  if (lastPointValid) {
    prevPoint = lastPoint;
    prevPointValid = true;
  }
  lastPoint = sel.grips[static_cast<std::size_t>(first)].basePoint;
  lastPointValid = true;
  return true;
}

// The selection's grips come first: if one is hit, the host's grips are neither tested nor reset.
// Otherwise every host grip inside the rectangle becomes hot, or just the first with stopAtFirst,
// and gripHandle_ takes the first one's handle.
bool GxWindow::HitGrips(const GxExtents& rect, bool stopAtFirst) {
  if (block_ && HitSelGrips(rect)) return true;
  if (hostGrips_.empty()) return false;
  const double s = Scale();
  const int g = EngineCtx().selOptions.gripSize;
  bool any = false;
  for (GxHostGrip& grip : hostGrips_) grip.hot = 0;
  for (GxHostGrip& grip : hostGrips_) {
    // A temporary grip carries the host grip's point, kind and angle, so that both sorts of grip
    // get their handle place from the same GetHandlePoint.
    GxGrip probe;
    probe.point = grip.point;
    probe.kind = static_cast<std::uint8_t>(grip.kind);
    probe.angle = grip.angle;
    const CGePoint h = probe.GetHandlePoint(s, g);
    if (!StrictlyInside(rect, h)) continue;
    grip.hot = 1;
    if (!any) gripHandle_ = h;
    any = true;
    if (stopAtFirst) break;
  }
  return any;
}

// Owner and key together identify a host grip. The result points into hostGrips_, so a change made
// through it reaches the window's own grip; with no match it is null.
GxHostGrip* GxWindow::FindHostGrip(std::int64_t owner, int key) {
  for (GxHostGrip& g : hostGrips_)
    if (g.owner == owner && g.key == key) return &g;
  return nullptr;
}

// ---- Grip drag preview --------------------------------------------------------------------------

void GxWindow::DrawGripDrag(GxPaintDevice& dc, GxRgb color, const CGePoint& cursor, bool shift, bool control) {
  // Hosts paint their own preview through the paint interface on this device while
  // any grip, an entity's or their own, is dragged.
  GxPaintDevice* const outer = paintingDevice_;
  // The device painted on before is kept and put back afterwards, so a preview drawn in the middle
  // of another paint does not leave its own device behind.
  paintingDevice_ = &dc;
  const GxHostPaint::Made before = hostPaint.Tally();
  DrawGripDragOn(dc, color, cursor, shift, control);
  // What the host made for this step goes with it: a drag runs many steps.
  hostPaint.EndEvent(before);
  paintingDevice_ = outer;
}

void GxWindow::DrawGripDragOn(GxPaintDevice& dc, GxRgb color, const CGePoint& cursor, bool shift, bool control) {
  if (block_) DrawSelGripDrag(dc, cursor, color, shift, control);
  GxEvent* ev = GetEventRec(164);
  for (const GxHostGrip& grip : hostGrips_) {
    if (!grip.hot || !ev || !ev->Prepare(true)) continue;
    ev->window = this;
    // The owner is a number chosen by the host and merely carried in the pointer field; it must
    // not be followed as an entity.
    ev->entity = reinterpret_cast<GxDbEntity*>(static_cast<std::intptr_t>(grip.owner));
    ev->handle2 = &dc;
    ev->ints[1] = grip.key;
    ev->ints[2] = grip.kind;
    ev->ints[3] = shift ? 1 : 0;
    ev->ints[4] = control ? 1 : 0;
    ev->ints[5] = static_cast<std::int32_t>(color);
    ev->doubles[0] = cursor.x;
    ev->doubles[1] = cursor.y;
    // Kinds 1, 2 and 6 are measured from the grip's base point, the others from the handle that
    // was picked. With the base at 0,0 and the cursor at 3,4, kind 6 reports the distance 5, kinds
    // 1 and 2 the angle, about 0.927.
    const bool based = grip.kind == 1 || grip.kind == 2 || grip.kind == 6;
    ev->doubles[2] = based ? grip.basePoint.x : gripHandle_.x;
    ev->doubles[3] = based ? grip.basePoint.y : gripHandle_.y;
    if (grip.kind == 6) ev->doubles[4] = grip.basePoint.DistanceTo(cursor);
    if (grip.kind == 1 || grip.kind == 2) ev->doubles[4] = AngleOf(grip.basePoint, cursor);
    ev->Raise();
  }
}

// Shows where the hot grips would take their entities if dropped at p. An ownerless box grip
// transforms the whole selection through DrawSelectionGhost; an entity's own grip is put to the
// new place on the entity itself, drawn, and taken back.
void GxWindow::DrawSelGripDrag(GxPaintDevice& dc, const CGePoint& p, GxRgb color, bool shift, bool control) {
  GxSelSet& sel = block_->Selection();
  if (sel.grips.empty()) return;
  ResetEntityPen();
  PreviewScope preview(block_);
  ps_->batch.Clear();
  const GxPen keep = dc.Pen();
  dc.SetPen({color, 1, GxPenStyle::kSolid});
  GxDrawing* d = GetDrawing();
  const int hot = static_cast<int>(std::count_if(sel.grips.begin(), sel.grips.end(), [](const GxGrip& g) { return g.hot; }));
  const CGePoint m = sel.grips.front().point;
  // Starting at the cursor gives the rubber line no length if no grip turns out to be hot.
  CGePoint lastBase = p;
  // A copy: a host's grip callback may rebuild the list meanwhile.
  const std::vector<GxGrip> grips = sel.grips;
  for (const GxGrip& g : grips) {
    if (!g.hot) continue;
    const CGePoint b = g.basePoint;
    lastBase = b;
    const double a = AngleOf(b, p);
    if (!g.owner && sel.count > 0 && sel.boxMode) {
      GhostRequest ghost;
      std::u16string label;
      const CGePoint q = g.point;
      // Key 0 moves the selection by the cursor's offset from the grip, key 1 turns it about the
      // grip's base point, and the remaining keys scale it about the first grip's point.
      if (g.key == 0) {
        ghost.kind = 1;
        ghost.a = {p.x - q.x, p.y - q.y};
        label = LengthText(d, p.x - q.x) + u", " + LengthText(d, p.y - q.y);
      } else if (g.key == 1) {
        ghost.kind = 2;
        ghost.a = b;
        ghost.value = a;
        label = u"A=" + (d ? d->FormatAngle(a, -1, false) : FormatGripNumber(a, 4));
      } else {
        // The factor is a ratio of distances from the centre: a grip 30 away dragged to 60 gives
        // 2. A grip lying on the centre would divide by zero, so it gives 1.
        const double from = q.DistanceTo(m);
        ghost.kind = 3;
        ghost.a = m;
        ghost.value = from > 0 ? p.DistanceTo(m) / from : 1.0;
        label = u"S=" + FormatGripNumber(ghost.value, 5);
      }
      DrawSelectionGhost(dc, ghost);
      SetCursorText(label);
      break;
    }
    if (!g.owner) continue;
    CGePoint to = p;
    double angle = a;
    if (d && NotifyGripMoving(d, g, to, angle, shift, control) == 1) continue;
    GxDbEntity* e = g.owner;
    // Saved before PutGrip, which changes the entity itself; the saved state also returns when
    // PutGrip refuses and the pass is cut short.
    SavedEntity saved(e);
    if (!e->PutGrip(g.key, to, angle, 0)) continue;
    e->UpdateExtents();
    DrawEntity(dc, e, true, nullptr);
    std::u16string label;
    bool own = false;
    // A line or circle can supply its own label only while a single grip is hot. With several, or
    // for a circle's grip 0, the offset from the base point is shown.
    if (hot == 1) {
      if (e->TypeCode() == gx::kTypeLine) {
        own = static_cast<const GxDbLine*>(e)->GetGripLabel(g.key, label);
      } else if (e->TypeCode() == gx::kTypeCircle && g.key >= 1) {
        CGePoint centre;
        own = static_cast<const GxDbCircle*>(e)->GetGripLabel(label, centre);
      }
    }
    if (!own) label = u"@ " + LengthText(d, to.x - b.x) + u", " + LengthText(d, to.y - b.y);
    SetCursorText(label);
  }
  FlushBatch(dc);
  // The rubber line from the grip's base to the cursor.
  const GxPixel line[2] = {WorldToPixel(lastBase), WorldToPixel(p)};
  dc.Polyline(line, 2);
  dc.SetPen(keep);
  ResetEntityPen();
}

// ---- Drop ----------------------------------------------------------------------------------------

void GxWindow::DropGrips(const CGePoint& point, bool shift, bool control) {
  if (block_) {
    // Holding C drops copies.
    const bool copy = KeyState().IsDown('C');
    // The block carries out the change; what follows brings the window up to date and ends the
    // drag.
    block_->DragGrip(point, shift, copy);
    // A block with empty extents gets a square of 100 by 100 units.
    SetDrawingExtents(block_->extents.IsEmpty() ? GxExtents{0, 0, 100, 100} : block_->extents, true);
    gripHandle_ = {};
    block_->Selection().currentGrip = -1;
    // Forgets the points that HitSelGrips set when the grip was picked.
    lastPointValid = false;
    prevPointValid = false;
    osnapPrm->oneShot = 0;
    ResetTracking();
    snapPoints.clear();
    Redraw();
    UpdatePropSheet(true);
    return;
  }
  auto it = std::find_if(hostGrips_.begin(), hostGrips_.end(), [](const GxHostGrip& g) { return g.hot; });
  if (it == hostGrips_.end()) return;
  GxHostGrip& grip = *it;
  // Kinds 1 and 2 turn: they stay in place and take the angle from their base to the drop point,
  // so a drop straight above the base stores π/2. The others move to the point.
  const bool based = grip.kind == 1 || grip.kind == 2;
  if (GxEvent* ev = GetEventRec(163); ev && ev->Prepare(true)) {
    ev->window = this;
    ev->entity = reinterpret_cast<GxDbEntity*>(static_cast<std::intptr_t>(grip.owner));
    ev->ints[1] = grip.key;
    ev->ints[2] = grip.kind;
    ev->ints[3] = shift ? 1 : 0;
    ev->ints[4] = control ? 1 : 0;
    ev->doubles[0] = point.x;
    ev->doubles[1] = point.y;
    ev->doubles[2] = based ? grip.basePoint.x : gripHandle_.x;
    ev->doubles[3] = based ? grip.basePoint.y : gripHandle_.y;
    if (based) ev->doubles[4] = AngleOf(grip.basePoint, point);
    ev->Raise();
  }
  if (based) {
    grip.angle = AngleOf(grip.basePoint, point);
  } else {
    grip.point = point;
  }
  grip.hot = 0;
  Redraw();
}
