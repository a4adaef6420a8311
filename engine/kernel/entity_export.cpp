/*
 * Turns one entity into a process-wide list of open polylines and hands them out point by point.
 * ExpEntity refills the list, from the registered dash callback for a hatch and otherwise from the
 * entity's tessellation, then opens closed outlines and clears both cursors. ExpGetPline then
 * steps from polyline to polyline, and ExpGetVertex walks the one it stopped on. All of them share
 * the one static list, so a new export replaces the previous one.
 */
#include "engine/kernel/entity_export.h"

#include "engine/database/engine_context.h"
#include "engine/database/db_constants.h"
#include "engine/database/entity.h"
#include "engine/database/image_filling.h"
#include "engine/database/paint_buf.h"
#include "engine/kernel/hatch_lines.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/item_line_list.h"

GxExportList& ExpList() {
  static GxExportList list;
  return list;
}

void ResetExportList() {
  GxExportList& e = ExpList();
  e.plines.DeleteAll();
  e.current = nullptr;
  e.vertex = nullptr;
}

void ExpListAppend(const CItemPline& item) { ExpList().plines.AddPline(item, item.userValue); }

void ExpListOpenClosed() {
  for (CItemPline* p = ExpList().plines.First(); p; p = p->NextPline()) {
    // Opening clears the closed flag, so a second pass over the same list adds no further vertex.
    if (!p->IsClosed()) continue;
    p->SetClosed(false);
    if (const CGeVertex* first = p->First()) p->AddVertex(first->Point(), first->flags, first->bulge, first->data);
  }
}

namespace {
GxHatchDashExporter& HatchExporter() {
  static GxHatchDashExporter exporter = nullptr;
  return exporter;
}

// The fill hatching of one run record as two-vertex polylines (user value 0).
void ExportFillHatching(const GxDbFilling& filling, const PaintRunRecord& record) {
  for (const GxDbFilling::Line& line : filling.lines) {
    if (!line.on) continue;
    FillWork work;
    work.SetParams(line.spacing, line.angle, line.offset);
    CItemLineList pieces;
    HatchBufferOutlines(work, record, pieces);
    for (const CItemLine* l = pieces.First(); l; l = l->NextLine()) ExpList().plines.AddSegment(l->Start(), l->End());
  }
}
}  // namespace

void RegisterHatchDashExporter(GxHatchDashExporter exporter) { HatchExporter() = exporter; }

int ExpEntity(GxDbEntity* entity, int flags) {
  GxExportList& exp = ExpList();
  exp.plines.DeleteAll();
  if (flags != 0 && entity && entity->TypeCode() == gx::kTypeHatch && HatchExporter()) {
    // A hatch hands out its dashes; the flags play no further part.
    HatchExporter()(*entity, exp.plines);
  } else if (flags != 0 && entity) {
    // The buffer belongs to the engine context and is reused, so it has to be reset before the
    // entity draws into it.
    GxPaintBuf& buf = EngineCtx().PaintBuf();
    buf.Reset();
    entity->Tessellate(buf);
    ForEachRunRecord(buf, [&](const PaintRunRecord& record) {
      CItemPlineList runs;
      PaintToPlineList(record, runs);
      for (const CItemPline* p = runs.First(); p; p = p->NextPline()) {
        // User value 1 marks an export-class run. With flags 2 a run of value 1 passes and one of
        // value 0 is dropped; with flags 3 both pass.
        const bool wanted = p->userValue == 1 ? (flags & kExpSpecial) : (flags & kExpRuns);
        if (wanted) ExpListAppend(*p);
      }
    });
    // This walks the same buffer a second time, so nothing may reset it after Tessellate. The
    // hatch pieces land behind the runs in the list.
    if ((flags & kExpSpecial) && entity->filling)
      ForEachRunRecord(buf, [&](const PaintRunRecord& record) { ExportFillHatching(*entity->filling, record); });
  }
  ExpListOpenClosed();
  // Both cursors may still point into the polylines deleted above; null makes the next ExpGetPline
  // start at the first one.
  exp.current = nullptr;
  exp.vertex = nullptr;
  int n = 0;
  for (const CItemPline* p = exp.plines.First(); p; p = p->NextPline()) ++n;
  return n;
}

std::uint64_t ExpGetPline(double t) {
  GxExportList& exp = ExpList();
  // A null cursor means "before the first", and stepping past the last polyline yields null too,
  // hence the restart after a 0.
  exp.current = exp.current ? exp.current->NextPline() : exp.plines.First();
  exp.vertex = nullptr;
  if (!exp.current) return 0;
  if (exp.current->Count() > 2 && t > 0.0) {
    CGePolyline simple;
    SimplifyPolyline(*exp.current, simple, t);
    // The simplified points replace the list's own polyline, so a second round through the list
    // simplifies the result again.
    exp.current->CopyFrom(simple);
    exp.current->SetClosed(false);
    exp.current->secondValue = 0;
  }
  return exp.current->Count();
}

int ExpGetVertex(double& x, double& y) {
  GxExportList& exp = ExpList();
  // ExpGetPline nulls this cursor, so reading begins at the first vertex. It also becomes null
  // after the last one, and the call after that 0 starts over.
  if (exp.current) exp.vertex = exp.vertex ? exp.vertex->NextVertex() : exp.current->First();
  if (exp.current && exp.vertex) {
    x = exp.vertex->x;
    y = exp.vertex->y;
    return 1;
  }
  x = y = 0.0;
  return 0;
}

// Greedy walk: the candidate moves ahead while the outline from the anchor stays straight within
// t. When it fails, the last good vertex is kept and becomes the new anchor. The target is
// appended to, not cleared, and a vertex that AddVertex refuses is not counted.
int SimplifyPolyline(const CGePolyline& source, CGePolyline& target, double t) {
  const CGeVertex* anchor = source.First();
  if (!anchor) return 0;
  int added = target.AddVertex(anchor->Point()) ? 1 : 0;
  const CGeVertex* good = anchor->NextVertex();
  if (!good) return added;
  const CGeVertex* candidate = good->NextVertex();
  for (;;) {
    if (!candidate) {
      if (target.AddVertex(good->Point())) ++added;
      return added;
    }
    if (source.IsStraightBetween(anchor, candidate, t)) {
      good = candidate;
      candidate = candidate->NextVertex();
      continue;
    }
    if (target.AddVertex(good->Point())) ++added;
    anchor = good;
    // Cannot be null: the old good vertex had the failed candidate behind it, and that candidate
    // is now the good one.
    good = anchor->NextVertex();
    candidate = good->NextVertex();
  }
}
