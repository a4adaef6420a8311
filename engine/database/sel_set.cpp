/*
 * Keeps a block's selection and derives its grips. Membership is held twice, as a list item and as
 * the selected flag on the entity; Add, Remove and Clear change both together with the count,
 * while Contains reads the flag alone. BuildGrips turns the members into grips, through a builder
 * registered for the entity's type or the entity's own GetGrip, and HitGrip searches the result.
 * Adding an entity does not refresh the grips, so BuildGrips has to run afterwards.
 */
#include "engine/database/sel_set.h"

#include <map>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/grip_builders.h"

// Lays the handle off from the grip point along its angle, at a distance set by the kind. With s
// 0.5 and g 4, kind 2 gives (4 + 12) * 0.5 = 8 and kind 1 gives 16 whatever g is; kinds not listed
// keep the handle on the point itself.
CGePoint GxGrip::GetHandlePoint(double s, int g) const {
  double d = 0.0;
  switch (kind) {
    case 1: d = 32.0 * s; break;
    case 2: d = (g + 12) * s; break;
    case 3: d = (g + 25) * s; break;
    case 7: d = (g + 10) * s; break;
    default: return point;
  }
  CGePoint out;
  return point.GetPolarPoint(out, angle, d);
}

namespace {
// A function-local static is built on first use, so a builder can be registered during static
// initialization of another source file.
std::map<std::int16_t, GxGripBuilder>& GripBuilders() {
  static std::map<std::int16_t, GxGripBuilder> builders;
  return builders;
}
}  // namespace

void RegisterGripBuilder(std::int16_t typeCode, GxGripBuilder builder) {
  if (builder) {
    GripBuilders()[typeCode] = builder;
  } else {
    GripBuilders().erase(typeCode);
  }
}

GxGripBuilder FindGripBuilder(std::int16_t typeCode) {
  auto own = GripBuilders().find(typeCode);
  return own == GripBuilders().end() ? nullptr : own->second;
}

bool GxSelSet::Contains(const GxDbEntity* e) const { return e && (e->flags & gx::kEntSelected); }

bool GxSelSet::Add(GxDbEntity* e) {
  if (!e || Contains(e)) return false;
  list.Append(std::make_unique<GxEntPtr>(e));
  e->flags |= gx::kEntSelected;
  ++count;
  ++changes;
  return true;
}

bool GxSelSet::Remove(GxDbEntity* e) {
  if (!e) return false;
  for (CQvObject* o = list.Head(); o; o = o->Next()) {
    if (static_cast<GxEntPtr*>(o)->entity == e) {
      // The loop returns after this deletion, so it never steps on from the deleted item.
      list.Delete(o);
      e->flags &= ~static_cast<std::uint32_t>(gx::kEntSelected);
      --count;
      ++changes;
      // Grips of the removed entity would point at it.
      std::erase_if(grips, [e](const GxGrip& g) { return g.owner == e; });
      return true;
    }
  }
  return false;
}

void GxSelSet::Clear() {
  // The flags are reached through the list items, so they must be cleared before DeleteAll.
  for (CQvObject* o : list) static_cast<GxEntPtr*>(o)->entity->flags &= ~static_cast<std::uint32_t>(gx::kEntSelected);
  list.DeleteAll();
  count = 0;
  ++changes;
  grips.clear();
  currentGrip = -1;
  boxMode = 0;
}

std::vector<GxDbEntity*> GxSelSet::Entities() const {
  std::vector<GxDbEntity*> out;
  for (CQvObject* o : list) out.push_back(static_cast<GxEntPtr*>(o)->entity);
  return out;
}

void GxSelSet::BuildGrips(bool box) {
  // Cleared before any early return, so disabled grips, a missing box or too many entities leave
  // no old grips behind.
  grips.clear();
  currentGrip = -1;
  const EngineContext& ctx = EngineCtx();
  const GxDrawing* d = block_ ? block_->Drawing() : nullptr;
  if (!ctx.selOptions.enableGrips || (d && !d->gripsEnabled)) return;
  if (box || boxMode) {
    // Box mode sticks: later calls with box false still build box grips until Clear resets it.
    boxMode = 1;
    GxExtents b;
    if (!block_ || !block_->GetSelectionBox(b)) return;
    const double xm = (b.xMin + b.xMax) / 2;
    const double ym = (b.yMin + b.yMax) / 2;
    // Points 0 and 1 are both the centre; the rest run from the lower left corner up, across the
    // top, down and back to the bottom middle. Only grip 1 has kind 1, whose handle stands off the
    // point, which keeps the two centre grips apart.
    const CGePoint pts[10] = {{xm, ym},       {xm, ym},       {b.xMin, b.yMin}, {b.xMin, ym}, {b.xMin, b.yMax},
                              {xm, b.yMax},   {b.xMax, b.yMax}, {b.xMax, ym},   {b.xMax, b.yMin}, {xm, b.yMin}};
    for (int k = 0; k < 10; ++k) {
      GxGrip g;
      g.key = k;
      g.point = pts[k];
      g.basePoint = pts[0];
      g.kind = k == 1 ? 1 : 0;
      grips.push_back(g);
    }
    return;
  }
  // With the default limit of 10, ten entities show grips and eleven show none at all.
  if (count > ctx.selOptions.gripEntityLimit) return;
  for (GxDbEntity* e : Entities()) {
    if (e->IsLocked()) continue;
    GxGripBuilder own = FindGripBuilder(e->TypeCode());
    // A builder that answers false leaves the entity to the general loop below.
    if (own && own(e, grips)) continue;
    // An entity reports grips for keys 0, 1, 2 ... until it reports none.
    for (int k = 0; k < 1000000; ++k) {
      GxGrip g;
      if (!e->GetGrip(k, g)) break;
      g.owner = e;
      g.key = k;
      grips.push_back(g);
    }
  }
}

int GxSelSet::HitGrip(const GxExtents& box, double scale, int gripSize, CGePoint* handle) const {
  for (std::size_t i = 0; i < grips.size(); ++i) {
    const CGePoint h = grips[i].GetHandlePoint(scale, gripSize);
    if (h.x > box.xMin && h.x < box.xMax && h.y > box.yMin && h.y < box.yMax) {
      if (handle) *handle = h;
      return static_cast<int>(i);
    }
  }
  return -1;
}
