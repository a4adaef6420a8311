/*
 * Caches a multipolygon's extents, keeps the shared list of multipolygons, answers property reads
 * about those extents and turns a boundary into hatch segments. A property read runs from the
 * handle check through the cached extents into the shared property register. The dispatcher gets
 * that handler from InstallMultipolygonProps.
 */
#include "engine/api/multipolygon.h"

#include "engine/api/prop_dispatch.h"
#include "engine/api/prop_register.h"
#include "engine/core/object_registry.h"
#include "engine/kernel/hatch_lines.h"
#include "shared/geometry/item_line_list.h"

CMpgon::~CMpgon() = default;

const GxExtents& CMpgon::Extents() {
  if (!extentsValid_) {
    extents_ = GxExtents();
    polylines_.GetExtents(extents_);
    extentsValid_ = true;
  }
  // The reference is to the member itself, so a recomputation after a change overwrites what a
  // caller still holds.
  return extents_;
}

namespace gx {

CQvList& Multipolygons() {
  static CQvList list;
  return list;
}

CMpgon* CheckMultipolygon(void* handle) {
  handle = ResolveHandle(ObjectKind::kMultipolygon, handle);
  if (!handle) return nullptr;
  return static_cast<CMpgon*>(static_cast<CQvObject*>(handle));
}

void ReleaseMultipolygons() { Multipolygons().DeleteAll(); }

namespace {

// Ids 631-638: the extents, their centre and their size.
int GetMultipolygonProp(void* handle, int id, int type) {
  CMpgon* m = CheckMultipolygon(handle);
  if (!m || type != kPropDouble || id < 631 || id > 638) return 0;
  const GxExtents& e = m->Extents();
  double value = 0;
  switch (id) {
    case 631: value = e.xMin; break;
    case 632: value = e.yMin; break;
    case 633: value = e.xMax; break;
    case 634: value = e.yMax; break;
    case 635: value = e.Centre().x; break;
    case 636: value = e.Centre().y; break;
    case 637: value = e.Width(); break;
    default: value = e.Height(); break;
  }
  // The result travels in the register and the return value only says it is there; a refused read
  // leaves the register untouched.
  PropRegister().doubleValue = value;
  return 1;
}

}  // namespace

void InstallMultipolygonProps() { SetPropHandlers(PropOwner::kMultipolygon, &GetMultipolygonProp, nullptr); }

std::size_t GenerateHatchLines(const CItemPlineList& boundary, double spacing, double angle, double lineWidth,
                               CItemPlineList& out) {
  // The generator steps upwards by the spacing: anything else would never end.
  if (!(spacing > 0)) return 0;
  FillWork work;
  // A zero, negative or NaN width becomes 0.
  work.SetParams(spacing, angle, lineWidth > 0 ? lineWidth : 0.0);
  CItemLineList pieces;
  const std::size_t count = HatchPlineListOutlines(work, boundary, pieces);
  // Appends to `out` without clearing it, so segments already there stay.
  for (const CItemLine* l = pieces.First(); l; l = l->NextLine()) out.AddSegment(l->Start(), l->End());
  return count;
}

}  // namespace gx
