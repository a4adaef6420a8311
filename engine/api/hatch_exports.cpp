// The hatch exports: hatches over the selection, shape fills, patterns built family
// by family, boundaries built point by point, and the loops and boundary entities
// read back. Only the block checks and gxHatchBoundEntity's entity check set the
// error code; the others only refuse.
#include "engine/api/hatch_exports.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/database/block.h"
#include "engine/entities/hatch.h"

namespace {

GxDbHatch* HatchOf(GXHANDLE h) {
  return static_cast<GxDbHatch*>(gx::CheckEntity(h, gx::kTypeHatch, gx::Report::kNo));
}

GXHANDLE Handle(GxDbEntity* e) { return gx::HandleOf(static_cast<CQvObject*>(e)); }

std::u16string_view Text(const char16_t* s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// The boundary-entity cursor of gxHatchGetEnt: the hatch (by address and id) and a
// position, so that it never points at a list item or entity that may be gone.
struct BoundaryCursor {
  const GxDbHatch* hatch = nullptr;
  std::int64_t hatchId = 0;
  std::size_t next = 0;
};

BoundaryCursor& Cursor() {
  static BoundaryCursor cursor;
  return cursor;
}

GXHANDLE AddHatchShape(GXHANDLE blockHandle, double spacing, double angle, int mode) {
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  for (GxDbEntity* e : block->Selection().Entities())
    if (e->TypeCode() == gx::kTypeShape) return Handle(block->HatchShape(e, spacing, angle, mode));
  return nullptr;
}

}  // namespace

GX_API GXHANDLE gxBlockAddHatch(GXHANDLE blockHandle, const char16_t* file, const char16_t* nameOrText, double scale,
                                double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(scale, angle);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  return Handle(BlockAddHatch(block, Text(file), Text(nameOrText), scale, angle));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddHatchShape(GXHANDLE block, double spacing, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(spacing, angle);
  return AddHatchShape(block, spacing, angle, 2);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddHatchShape2(GXHANDLE block, double spacing, double angle, int mode) try {
  GX_ENTRY_GUARD();
  GX_FINITE(spacing, angle);
  return AddHatchShape(block, spacing, angle, mode);
} GX_EXPORT_CATCH()

namespace {
// A pattern or boundary given line by line is one undo step from its start call to
// its end call: the hatch's state at the start, by hatch (and its id, so that a
// deleted hatch's entry is never taken for a new one at the same address).
struct PendingHatchState {
  std::int64_t id = 0;
  gx::EntityState before;
};
std::map<const GxDbHatch*, PendingHatchState>& PendingHatchStates() {
  static std::map<const GxDbHatch*, PendingHatchState> pending;
  return pending;
}
void BeginHatchStep(const GxDbHatch& h) {
  gx::EntityState before = gx::EntityStateStep::Begin(h);
  if (before.empty()) PendingHatchStates().erase(&h);
  else PendingHatchStates()[&h] = {h.Id(), std::move(before)};
}
// `updated`: the step keeps the hatch as its next update makes it.
void EndHatchStep(GxDbHatch& h, bool updated = false) {
  auto it = PendingHatchStates().find(&h);
  if (it == PendingHatchStates().end()) return;
  PendingHatchState state = std::move(it->second);
  PendingHatchStates().erase(it);
  if (state.id != h.Id()) return;
  if (updated) gx::EntityStateStep::EndUpdated(h, std::move(state.before));
  else gx::EntityStateStep::End(h, std::move(state.before));
}
}  // namespace

GX_API int gxHatchSetPattern(GXHANDLE hatch, const char16_t* file, const char16_t* nameOrText, double scale,
                             double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(scale, angle);
  GxDbHatch* h = HatchOf(hatch);
  return h && gx::EditState(*h, [&] { return h->SetPattern(Text(file), Text(nameOrText), scale, angle); }) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxHatchPatStart(GXHANDLE hatch) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  if (!h) return 0;
  BeginHatchStep(*h);
  h->BeginPatternLines();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxHatchPatLine(GXHANDLE hatch, double angle, double originX, double originY, double shift, double spacing,
                          int dashCount, double dash1, double dash2, double dash3, double dash4, double dash5,
                          double dash6, double dash7, double dash8) try {
  GX_ENTRY_GUARD();
  GX_FINITE(angle, originX, originY, shift, spacing, dash1, dash2, dash3, dash4, dash5, dash6, dash7, dash8);
  GxDbHatch* h = HatchOf(hatch);
  if (!h) return 0;
  const double dashes[8] = {dash1, dash2, dash3, dash4, dash5, dash6, dash7, dash8};
  return h->AddPatternLine(angle, originX, originY, shift, spacing, dashCount, dashes) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxHatchPatEnd(GXHANDLE hatch) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  if (!h) return 0;
  h->EndPatternLines();
  // The new families take effect at the hatch's next update, which the host makes;
  // redo gives the hatch as that update leaves it.
  EndHatchStep(*h, true);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxHatchBoundStart(GXHANDLE hatch) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  if (!h) return 0;
  BeginHatchStep(*h);
  h->BeginBoundary();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxHatchBoundPoint(GXHANDLE hatch, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbHatch* h = HatchOf(hatch);
  return h && h->AddBoundaryPoint({x, y}) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxHatchBoundEntity(GXHANDLE hatch, GXHANDLE entity) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  if (!h) return 0;
  GxDbEntity* e = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kYes);
  return e && h->AddBoundaryPart(e) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxHatchBoundEndLoop(GXHANDLE hatch) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  return h && h->EndLoop() ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxHatchBoundEnd(GXHANDLE hatch) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  if (!h) return 0;
  h->EndBoundary();
  // Filled at once, as undo and redo fill it.
  h->UpdateExtents();
  EndHatchStep(*h);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxHatchGetPoint(GXHANDLE hatch, int index, double* x, double* y) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  CGePoint p;
  if (!h || index < 0 || !h->GetPoint(static_cast<std::uint32_t>(index), p)) return 0;
  if (x) *x = p.x;
  if (y) *y = p.y;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxHatchGetLoopSize(GXHANDLE hatch, int index) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  if (!h || index < 0) return 0;
  return static_cast<int>(h->GetLoopSize(static_cast<std::uint32_t>(index)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxHatchGetEnt(GXHANDLE hatch, int next) try {
  GX_ENTRY_GUARD();
  GxDbHatch* h = HatchOf(hatch);
  BoundaryCursor& c = Cursor();
  if (!h || !h->IsAssociative()) {
    c = BoundaryCursor{};
    return nullptr;
  }
  if (!next) {
    c = BoundaryCursor{h, h->Id(), 0};
  } else if (c.hatch != h || c.hatchId != h->Id()) {
    return nullptr;  // no walk over this hatch was started
  }
  // Entities deleted since are passed over.
  while (c.next < h->BoundaryEntityCount()) {
    GxDbEntity* e = h->BoundaryEntity(c.next++);
    if (e) return Handle(e);
  }
  return nullptr;
} GX_EXPORT_CATCH()
