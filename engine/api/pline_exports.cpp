// The polyline exports: building a polyline vertex by vertex, walking its vertices,
// and taking entities out as point polylines. Unlike most families they leave the
// error code alone: a refused handle only gives the failure result (a refused number
// or count sets code 11, as in every family).
#include "engine/api/made_undo.h"
#include "engine/api/vextral64.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/api/api_state.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/polyline_self_split.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/kernel/entity_export.h"
#include "engine/tin/tin_model.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

// Fit type reserved for the stored contour-line list.
constexpr int kFitContourLines = 123123;

GxDbPolyline* CheckPline(GXHANDLE h, gx::Report report = gx::Report::kNo) {
  return static_cast<GxDbPolyline*>(gx::CheckEntity(h, gx::kTypePolyline, report));
}

// A live vertex handle of this polyline's list; anything else (a foreign pointer,
// a vertex of another polyline, a freed vertex) is refused without being read.
GxVertex* FindVertex(GxDbPolyline* p, GXHANDLE h) {
  h = gx::ResolveHandle(gx::ObjectKind::kVertex, h);
  if (!h) return nullptr;
  auto* v = static_cast<GxVertex*>(static_cast<CQvObject*>(h));
  return v->owner == p && v->Owner() == &p->VertexList() ? v : nullptr;
}

// Whether `more` vertices fit the polyline: the file keeps a polyline's vertex count
// as a 32-bit number, and room beyond the machine's memory cannot be had, so a
// count that would take more is refused instead of running the system out of
// memory. The vertices go in as plain values while the list has no vertex objects,
// else each becomes an object of its own.
bool RoomForVertices(const GxDbPolyline& p, std::size_t more) {
  const std::size_t total = static_cast<std::size_t>(p.Count()) + more;
  if (total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  const std::size_t each = p.Count() == 0 || p.IsCompact() ? sizeof(FitVertex) : sizeof(GxVertex);
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return true;  // unknown memory: the count's own bound only
  const std::size_t memory = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
  return more <= memory / each;
}

GXHANDLE VertexHandle(GxVertex* v) { return gx::HandleOf(gx::ObjectKind::kVertex, static_cast<CQvObject*>(v)); }

// The value a host passes in place of the previous vertex to empty the pending list.
GXHANDLE ClearPendingMark() { return reinterpret_cast<GXHANDLE>(std::uintptr_t{1}); }

GXHANDLE AddVer(GXHANDLE polyline, GXHANDLE vertex, double x, double y, double bulge, double sw, double ew) {
  GxDbPolyline* p = polyline ? CheckPline(polyline) : &gx::PendingVertices();
  if (!p) return nullptr;
  if (!vertex) return VertexHandle(p->AddVertex({x, y}, bulge, sw, ew));
  // The new vertex follows the given one, which must be a live vertex of the same
  // list (the pending list included).
  GxVertex* previous = FindVertex(p, vertex);
  if (!previous) return nullptr;
  return VertexHandle(p->InsertVertex(previous->NextVertex(), {x, y}, bulge, sw, ew));
}

// One plain polyline per isoline of the TIN, its level as the elevation (property
// 5051); neither announced nor recorded for undo.
void AddIsolinePolylines(GxDbBlock* block) {
  for (const gx::tin::CTinIsoline* iso = gx::tin::TheTinModel().FirstIso(); iso; iso = iso->NextIso()) {
    GxDbPolyline* p = nullptr;
    {
      UndoSuspend quiet(block->Drawing());
      p = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
      if (!p) return;
      p->SetClosed(iso->closed);
      for (const gx::tin::CTinIsoVertex& v : iso->Vertices()) p->AddVertex({v.x, v.y});
    }
    p->z = iso->level;
    p->UpdateExtents();
  }
}

}  // namespace

GX_API GXHANDLE gxBlockAddPolyline(GXHANDLE blockHandle, int fitType, int closed, int filled) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  GxDbPolyline& collected = gx::PendingVertices();
  // The contour-line form adds the isolines of the engine's TIN as polylines and
  // hands back nothing; the pending vertices stay for the next call.
  if (block && fitType == kFitContourLines) {
    AddIsolinePolylines(block);
    return nullptr;
  }
  if (!block) {
    collected.Clear();
    return nullptr;
  }
  GxDbPolyline* p = nullptr;
  if (collected.Count() < 2) {
    p = BlockAddPolyline(block, fitType, closed != 0, nullptr);
  } else {
    p = BlockAddPolyline(block, fitType, closed != 0, &collected);
    if (p && p->UpdateExtents() < 0.0) p = nullptr;
  }
  collected.Clear();
  if (!p) return nullptr;
  if (closed && filled) {
    p->flags |= gx::kEntFilled;
    if (GxDrawing* d = block->Drawing()) p->fillColor = d->curFillColor;
  }
  // The entity-added undo record comes with its announcement (at once with
  // collected vertices, from gxPlineEnd otherwise).
  return gx::HandleOf(static_cast<CQvObject*>(p));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineAddVer(GXHANDLE polyline, GXHANDLE vertex, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  if (!polyline && vertex == ClearPendingMark() && x == 0.0 && y == 0.0) {
    gx::PendingVertices().Clear();
    return nullptr;
  }
  return AddVer(polyline, vertex, x, y, 0.0, 0.0, 0.0);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineAddVer2(GXHANDLE polyline, GXHANDLE vertex, double x, double y, double bulge,
                               double startWidth, double endWidth) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, bulge, startWidth, endWidth);
  return AddVer(polyline, vertex, x, y, bulge, startWidth, endWidth);
} GX_EXPORT_CATCH()

GX_API int gxPlineAddVers(GXHANDLE polyline, int count, const double* xyBulge) try {
  GX_ENTRY_GUARD();
  if (count < 1 || !xyBulge) return 0;
  GxDbPolyline* p = polyline ? CheckPline(polyline) : &gx::PendingVertices();
  if (!p) return 0;
  // Checked before a single value is read: the array is the host's and only the
  // count says how long it is.
  if (!RoomForVertices(*p, static_cast<std::size_t>(count))) {
    gx::RefuseArgument(__func__, "the polyline cannot hold that many vertices");
    return 0;
  }
  if (!gx::FiniteArray(__func__, xyBulge, static_cast<std::size_t>(count) * 3)) return 0;
  return static_cast<int>(p->AppendVertices(xyBulge, static_cast<std::size_t>(count)));
} GX_EXPORT_CATCH()

GX_API int gxPlineEnd(GXHANDLE polyline) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  if (!p) return 0;
  FinishPolyline(p);
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineGetFirstVer(GXHANDLE polyline) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  return p ? VertexHandle(p->First()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineGetNextVer(GXHANDLE polyline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  GxVertex* v = p ? FindVertex(p, vertex) : nullptr;
  return v ? VertexHandle(v->NextVertex()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineGetVer(GXHANDLE polyline, int index) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  return p ? VertexHandle(p->GetVertexAt(index)) : nullptr;
} GX_EXPORT_CATCH()

GX_API int gxPlineReverse(GXHANDLE polyline) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  if (!p) return 0;
  // As a whole state: reversing back is not the polyline before (the unused end
  // widths of an open polyline's last vertex would move).
  gx::EntityStateStep step(*p);
  p->Reverse();
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPlineSetStartVer(GXHANDLE polyline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  GxVertex* v = p ? FindVertex(p, vertex) : nullptr;
  return v && p->SetStartVertex(v) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPlineGetPoint(GXHANDLE polyline, double distance, double* x, double* y, double* angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(distance);
  GxDbPolyline* p = CheckPline(polyline);
  if (!p) return 0;
  CGePoint at;
  double a = 0.0;
  const bool ok = p->GetPointAtDistance(distance, at, &a);
  if (x) *x = at.x;
  if (y) *y = at.y;
  if (angle) *angle = a;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPlineContainPoint(GXHANDLE polyline, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbPolyline* p = CheckPline(polyline);
  return p && p->ContainsPoint({x, y}) != 0 ? 1 : 0;  // a point on the outline counts as inside
} GX_EXPORT_CATCH()

GX_API int gxExpEntity(GXHANDLE entity, int flags) try {
  GX_ENTRY_GUARD();
  gx::Api().lastExportHandle = entity;  // remembered before the check, so an invalid one too
  GxDbEntity* e = gx::CheckEntity(entity, gx::kAnySubKind, gx::Report::kYes);
  return ExpEntity(e, flags);
} GX_EXPORT_CATCH()

GX_API int gxExpGetPline(double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(tolerance);
  return static_cast<int>(ExpGetPline(tolerance));
} GX_EXPORT_CATCH()

GX_API int gxExpGetVertex(double* x, double* y) try {
  GX_ENTRY_GUARD();
  double vx = 0.0, vy = 0.0;
  const int got = ExpGetVertex(vx, vy);
  if (x) *x = vx;
  if (y) *y = vy;
  return got;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineGetLastVer(GXHANDLE polyline) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  return p ? VertexHandle(p->Last()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineGetPrevVer(GXHANDLE polyline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  GxVertex* v = p ? FindVertex(p, vertex) : nullptr;
  return v ? VertexHandle(v->PrevVertex()) : nullptr;
} GX_EXPORT_CATCH()

GX_API int gxPlineDeleteVer(GXHANDLE polyline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  if (!p) return 0;
  if (!vertex) {
    p->Clear();
    p->flags |= gx::kEntChanged;
    return 1;
  }
  GxVertex* v = FindVertex(p, vertex);
  return v && p->DeleteVertex(v) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineAddVerDir(GXHANDLE polyline, GXHANDLE base, double angle, double distance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(angle, distance);
  GxDbPolyline* p = polyline ? CheckPline(polyline) : &gx::PendingVertices();
  if (!p) return nullptr;
  const GxVertex* from = base ? FindVertex(p, base) : p->Last();
  if (!from) return nullptr;
  CGePoint at;
  from->Point().GetPolarPoint(at, angle, distance);
  return VertexHandle(p->AddVertex(at));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineGetVerPt(GXHANDLE polyline, double x, double y, double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, tolerance);
  GxDbPolyline* p = CheckPline(polyline);
  if (!p) return nullptr;
  for (GxVertex* v = p->First(); v; v = v->NextVertex())
    if (v->x > x - tolerance && v->x < x + tolerance && v->y > y - tolerance && v->y < y + tolerance)
      return VertexHandle(v);
  return nullptr;
} GX_EXPORT_CATCH()

GX_API double gxPlineGetDist(GXHANDLE polyline, double x, double y, double* nx, double* ny, double* along) try {
  GX_ENTRY_GUARD_OR(-1.0);
  GX_FINITE_OR(-1.0, x, y);
  GxDbPolyline* p = CheckPline(polyline);
  if (!p) return -1.0;
  CGePoint nearest{x, y};
  double at = 0.0;
  const double d = p->GetClosestPoint({x, y}, &nearest, &at);
  if (nx) *nx = nearest.x;
  if (ny) *ny = nearest.y;
  if (along) *along = at;
  return d;
} GX_EXPORT_CATCH_OR(-1.0)

GX_API int gxPlineGetRoundPrm(GXHANDLE polyline, GXHANDLE vertex, double* x1, double* y1, double* bulge, double* x2,
                              double* y2) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  GxVertex* v = p ? FindVertex(p, vertex) : nullptr;
  if (!v) return 0;
  CGePoint t1, t2;
  double b = 0.0;
  const bool ok = p->GetRoundParams(v, t1, b, t2);
  if (x1) *x1 = t1.x;
  if (y1) *y1 = t1.y;
  if (bulge) *bulge = b;
  if (x2) *x2 = t2.x;
  if (y2) *y2 = t2.y;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxPlineMakeArrow(GXHANDLE polyline, double shaftWidth, double headWidth) try {
  GX_ENTRY_GUARD();
  GX_FINITE(shaftWidth, headWidth);
  GxDbPolyline* p = CheckPline(polyline);
  if (!p) return 0;
  gx::EntityStateStep step(*p);
  const bool made = p->MakeArrow(shaftWidth, headWidth);
  step.Record();
  return made ? 1 : 0;
} GX_EXPORT_CATCH()

namespace {
struct PointFile {
  std::vector<CGePoint> points;
  std::vector<double> z;  // one per point, 0 where the line had two numbers
};

// Points of a point file: per line the first three numbers (runs of '-', '.' and
// digits) are x, y, z; lines with fewer than two numbers are skipped; a run longer
// than 15 characters ends the reading.
PointFile ReadPointFile(const std::filesystem::path& path) {
  PointFile pts;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return pts;
  char line[256];
  bool stop = false;
  while (!stop && std::fgets(line, sizeof(line), f)) {
    double values[3] = {0, 0, 0};
    int count = 0;
    std::string run;
    auto endRun = [&] {
      if (run.size() > 15) {
        stop = true;
      } else if (!run.empty() && count < 3) {
        values[count++] = platform::StrtodC(run.c_str(), nullptr);
      }
      run.clear();
    };
    for (const char* c = line; *c && *c != '\n' && *c != '\r' && !stop; ++c) {
      if (*c == '-' || *c == '.' || (*c >= '0' && *c <= '9')) run.push_back(*c);
      else endRun();
    }
    if (!stop) endRun();
    if (!stop && count >= 2) {
      pts.points.push_back({values[0], values[1]});
      pts.z.push_back(values[2]);
    }
  }
  std::fclose(f);
  return pts;
}
}  // namespace

GX_API int gxPlineFromFile(GXHANDLE polyline, const char16_t* fileName) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  if (!p || !fileName) return 0;
  const std::optional<std::string> name = platform::Utf16ToUtf8(fileName);
  if (!name) return 0;
  const PointFile pts = ReadPointFile(platform::MapPath(*name));
  if (pts.points.size() < 2) return 0;
  gx::EntityStateStep step(*p);
  p->Clear();
  p->AppendPoints(pts.points.data(), static_cast<int>(pts.points.size()));
  std::size_t i = 0;
  for (GxVertex* v = p->First(); v && i < pts.z.size(); v = v->NextVertex(), ++i) v->z = pts.z[i];
  p->UpdateExtents();
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockAddRPolygon(GXHANDLE blockHandle, int sides, double cx, double cy, double radius,
                                   double startAngle, int inscribed, int filled) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, radius, startAngle);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  gx::PendingVertices().Clear();
  if (!block) return nullptr;
  GxDbPolyline* p = BlockAddPolyline(block, 0, true, nullptr);
  if (!p) return nullptr;
  {
    UndoSuspend quiet(block->Drawing());
    p->MakeRegularPolygon({cx, cy}, sides, radius, startAngle, inscribed != 0);
  }
  if (filled) {
    p->flags |= gx::kEntFilled;
    if (GxDrawing* d = block->Drawing()) p->fillColor = d->curFillColor;
  }
  p->UpdateExtents();
  // Not announced until the host finishes it with gxPlineEnd, but undone with the
  // host's undo group like any other add.
  if (GxDrawing* d = block->Drawing()) {
    if (d->Undo().CanRecord()) d->Undo().AddEntity(p);
    d->SetModified(true);
  }
  return gx::HandleOf(static_cast<CQvObject*>(p));
} GX_EXPORT_CATCH()

GX_API int gxPlineGetPointOpp(GXHANDLE polyline, double distance, double* x1, double* y1, double* /*unused*/,
                              double* x2, double* y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(distance);
  GxDbPolyline* p = CheckPline(polyline);
  if (!p || !p->IsClosed()) return 0;
  CGePoint at, opposite;
  // A probe length of 0 asks for twice the diagonal of the extents.
  if (!p->GetOppositePoint(distance, 0.0, opposite, &at)) return 0;
  if (x1) *x1 = at.x;
  if (y1) *y1 = at.y;
  if (x2) *x2 = opposite.x;
  if (y2) *y2 = opposite.y;
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxPlineSplitBySI(GXHANDLE polyline, int select, int erase) try {
  GX_ENTRY_GUARD();
  GxDbPolyline* p = CheckPline(polyline);
  GxDbBlock* block = p ? p->Block() : nullptr;
  if (!block) return nullptr;
  gx::MadeEntitiesStep step(*block);
  GxDbPolyline* first = gx::SplitPolylineBySelfIntersections(block, p);
  if (!first) return nullptr;
  if (erase) {
    p->SetErased(true);
    block->UnselectAll();
  } else if (select) {
    block->UnselectAll();
  }
  step.Record({p});
  block->UpdateExtents(nullptr);
  if (select)
    for (GxDbEntity* e = first; e; e = GxDbBlock::NextOf(e)) block->SelectEntity(e, true);
  return gx::HandleOf(static_cast<CQvObject*>(first));
} GX_EXPORT_CATCH()

GX_API int gxPlineGetSeg(GXHANDLE polyline) try {
  GX_ENTRY_GUARD();
  // The resolutions are set for the call and put back only where they were
  // valid, which leaves a drawing with invalid ones at the defaults.
  if (GxDbPolyline* p = CheckPline(polyline)) p->NormalizeResolutions();
  return 0;
} GX_EXPORT_CATCH()
