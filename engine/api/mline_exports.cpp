// The multi-line exports: adding one to a block and walking and editing its
// vertices. Like the polyline family they leave the error code alone, except the
// block check of the add: a refused handle only gives the failure result.
#include "engine/api/made_undo.h"
#include "engine/api/vextral64.h"

#include "engine/api/api_state.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/entities/mline.h"

namespace {

GxDbMline* CheckMline(GXHANDLE h) {
  return static_cast<GxDbMline*>(gx::CheckEntity(h, gx::kTypeMline, gx::Report::kNo));
}

// A live vertex of this multi-line's list; any other handle is refused unread.
GxVertex* FindMlineVertex(GxDbMline* m, GXHANDLE h) {
  h = gx::ResolveHandle(gx::ObjectKind::kVertex, h);
  if (!h) return nullptr;
  auto* v = static_cast<GxVertex*>(static_cast<CQvObject*>(h));
  return v->owner == m && m->Holds(v) ? v : nullptr;
}

GXHANDLE MlineVertexHandle(GxVertex* v) { return gx::HandleOf(gx::ObjectKind::kVertex, static_cast<CQvObject*>(v)); }

// The multi-line whose vertices gxMlineGetSeg was last asked about.
GXHANDLE g_mlineSegmentSource = nullptr;

}  // namespace

GX_API GXHANDLE gxBlockAddMline(GXHANDLE blockHandle, int fitType, int closed) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  GxDbMline* m = BlockAddMline(block, fitType, closed != 0);
  if (m && block->Drawing()) block->Drawing()->SetModified(true);
  return gx::Handle(m);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineAddVer(GXHANDLE mline, GXHANDLE previous, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxDbMline* m = CheckMline(mline);
  if (!m) return nullptr;
  if (!previous) return MlineVertexHandle(gx::EditState(*m, [&] { return m->AddVertex({x, y}); }));
  GxVertex* after = FindMlineVertex(m, previous);
  if (!after) return nullptr;
  return MlineVertexHandle(gx::EditState(*m, [&] { return m->InsertVertex(after->NextVertex(), {x, y}); }));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineAddVerDir(GXHANDLE mline, GXHANDLE base, double angle, double distance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(angle, distance);
  GxDbMline* m = CheckMline(mline);
  if (!m) return nullptr;
  const GxVertex* from = base ? FindMlineVertex(m, base) : m->Last();
  if (!from) return nullptr;
  CGePoint at;
  from->Point().GetPolarPoint(at, angle, distance);
  return MlineVertexHandle(gx::EditState(*m, [&] { return m->AddVertex(at); }));
} GX_EXPORT_CATCH()

GX_API int gxMlineDeleteVer(GXHANDLE mline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbMline* m = CheckMline(mline);
  GxVertex* v = m ? FindMlineVertex(m, vertex) : nullptr;
  return v && gx::EditState(*m, [&] { return m->DeleteVertex(v); }) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineGetFirstVer(GXHANDLE mline) try {
  GX_ENTRY_GUARD();
  GxDbMline* m = CheckMline(mline);
  return m ? MlineVertexHandle(m->First()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineGetLastVer(GXHANDLE mline) try {
  GX_ENTRY_GUARD();
  GxDbMline* m = CheckMline(mline);
  return m ? MlineVertexHandle(m->Last()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineGetNextVer(GXHANDLE mline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbMline* m = CheckMline(mline);
  GxVertex* v = m ? FindMlineVertex(m, vertex) : nullptr;
  return v ? MlineVertexHandle(v->NextVertex()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineGetPrevVer(GXHANDLE mline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  GxDbMline* m = CheckMline(mline);
  GxVertex* v = m ? FindMlineVertex(m, vertex) : nullptr;
  return v ? MlineVertexHandle(v->PrevVertex()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineGetVer(GXHANDLE mline, int index) try {
  GX_ENTRY_GUARD();
  GxDbMline* m = CheckMline(mline);
  return m ? MlineVertexHandle(m->GetVertex(index)) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxMlineGetVerPt(GXHANDLE mline, double x, double y, double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, tolerance);
  GxDbMline* m = CheckMline(mline);
  return m ? MlineVertexHandle(m->FindVertexNear({x, y}, tolerance)) : nullptr;
} GX_EXPORT_CATCH()

GX_API int gxMlineReverse(GXHANDLE mline) try {
  GX_ENTRY_GUARD();
  GxDbMline* m = CheckMline(mline);
  if (!m) return 0;
  gx::EditState(*m, [&] {
    m->Reverse();
    return true;
  });
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxMlineGetSeg(GXHANDLE mline) try {
  GX_ENTRY_GUARD();
  if (CheckMline(mline)) g_mlineSegmentSource = mline;
  return 0;
} GX_EXPORT_CATCH()
