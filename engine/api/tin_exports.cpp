// The gxTIN_ family: a host's access to the engine's one TIN surface. Every point,
// triangle, isoline and vertex handle is checked before use (the model's own
// objects, which a host may hold after they were deleted); a bad one gives the
// empty result.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/tin_hooks.h"
#include "engine/api/vextral64.h"
#include "engine/database/db_constants.h"
#include "engine/entities/polyline.h"
#include "engine/tin/tin_labels.h"
#include "engine/tin/tin_model.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_polyline.h"

using gx::tin::CTinIsoline;
using gx::tin::CTinIsoVertex;
using gx::tin::CTinModel;
using gx::tin::CTinPoint;
using gx::tin::CTinTrian;
using gx::tin::TheTinModel;

namespace gx {

namespace {
// Empty slots are null. Each export that uses one tests both the window and the slot, and falls
// back to the model's own operation when either is missing.
TinWindowOps g_windowOps;
TinFillImageBuilder g_fillBuilder = nullptr;

// The host's boundary outline, turned into the model's boundary by gxTIN_BndUpdate.
std::vector<tin::TinOutlineVertex>& HostOutline() {
  // The outline outlives the calls that build it. gxTIN_Clear does not touch it; gxTIN_BndClear is
  // the call that empties it before a new outline is started.
  static std::vector<tin::TinOutlineVertex> outline;
  return outline;
}

// A vertex repeating the last one within the kernel's point tolerance is refused.
constexpr double kOutlineTolerance = 1e-7;
}  // namespace

// The whole set is replaced: a slot left null in ops also clears the one that was there, so a
// provider has to pass all its operations at once.
void SetTinWindowOps(const TinWindowOps& ops) { g_windowOps = ops; }
void SetTinFillImageBuilder(TinFillImageBuilder builder) { g_fillBuilder = builder; }

// Resolving proves that the handle names a live point, not that the point belongs to the engine's
// surface. Callers that walk or link points therefore ask HasPoint as well. The cast passes
// through CQvObject so that the step down to CTinPoint adjusts the address correctly.
CTinPoint* TinPointOfHandle(const void* handle) {
  return static_cast<CTinPoint*>(static_cast<CQvObject*>(ResolveHandle(ObjectKind::kTinPoint, handle)));
}
CTinTrian* TinTrianOfHandle(const void* handle) {
  return static_cast<CTinTrian*>(static_cast<CQvObject*>(ResolveHandle(ObjectKind::kTinTriangle, handle)));
}
// Null passes through as the empty handle, which lets the exports wrap a failed lookup or the end
// of a list without testing it first.
GXHANDLE TinPointHandle(const CTinPoint* p) { return p ? HandleOf(ObjectKind::kTinPoint, p) : nullptr; }
GXHANDLE TinTrianHandle(const CTinTrian* t) { return t ? HandleOf(ObjectKind::kTinTriangle, t) : nullptr; }

namespace {
// Isolines make and resolve their own handles rather than going through ResolveHandle, so the
// isoline exports rely on FromHandle returning null for a bad one.
CTinIsoline* IsoOf(GXHANDLE h) { return CTinIsoline::FromHandle(h); }
GXHANDLE IsoHandle(const CTinIsoline* iso) { return iso ? iso->Handle() : nullptr; }

// The window when the handle names a live one (error code 0), else null (error code 1).
void* TinWindow(GXHANDLE window) { return CheckWindow(window, Report::kYes); }

// Null, empty and the exact text "<Dialog>" all ask for a file dialog. The null test has to stand
// first, since the other two read the string. Callers without a window operation answer 0 for such
// names, having nothing to show a dialog with.
bool IsDialogName(const char16_t* name) {
  return !name || !*name || std::u16string_view(name) == u"<Dialog>";
}
}  // namespace

}  // namespace gx


// ---- points -------------------------------------------------------------------------

GX_API GXHANDLE gxTIN_AddPoint(double x, double y, double z) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, z);
  return gx::TinPointHandle(TheTinModel().AddPointXYZ(x, y, z));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_AddPoint2(double x, double y, double z, const char16_t* name, const char16_t* note, int type) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, z);
  // The type is narrowed to one byte, so 256 arrives as 0 and -1 as 255. Null name and note become
  // empty text.
  return gx::TinPointHandle(TheTinModel().AddPoint(name ? std::u16string_view(name) : std::u16string_view(), x, y, z,
                                               static_cast<std::uint8_t>(type),
                                               note ? std::u16string_view(note) : std::u16string_view()));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetFirstPoint(void) try {
  GX_ENTRY_GUARD();
  return gx::TinPointHandle(TheTinModel().FirstPoint());
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetNextPoint(GXHANDLE point) try {
  GX_ENTRY_GUARD();
  CTinPoint* p = gx::TinPointOfHandle(point);
  // A null answer means either a bad handle or the last point. A host that deletes while walking
  // has to fetch the next handle before it deletes the current point, whose handle stops
  // resolving.
  return p && TheTinModel().HasPoint(p) ? gx::TinPointHandle(p->NextPoint()) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetPointI(int number) try {
  GX_ENTRY_GUARD();
  // The search is by the point's own number, the one property 701 reports, and not by its position
  // in the list.
  return gx::TinPointHandle(TheTinModel().FindPointByNumber(number));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetNearPoint(double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  return gx::TinPointHandle(TheTinModel().NearestPoint(x, y));
} GX_EXPORT_CATCH()

GX_API int gxTIN_DelPoint(GXHANDLE point) try {
  GX_ENTRY_GUARD();
  CTinPoint* p = gx::TinPointOfHandle(point);
  return p && TheTinModel().DeletePoint(p) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_DelDupPoints(double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(tolerance);
  return TheTinModel().DeleteDuplicatePoints(tolerance);
} GX_EXPORT_CATCH()

GX_API int gxTIN_LoadPoints(const char16_t* fileName, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  void* w = gx::TinWindow(window);
  // A live window with this operation takes over completely, including the meaning of a null or
  // "<Dialog>" name, so this test has to come before the name is refused below.
  if (w && gx::g_windowOps.loadPoints) return gx::g_windowOps.loadPoints(w, fileName);
  if (gx::IsDialogName(fileName)) return 0;
  // fopen needs a narrow path: the name goes from UTF-16 to UTF-8 and then through MapPath. A name
  // that does not convert gives 0 before any file is touched.
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(fileName);
  if (!utf8) return 0;
  std::FILE* file = std::fopen(platform::MapPath(*utf8).c_str(), "r");
  if (!file) return 0;
  CTinModel& m = TheTinModel();
  const std::size_t before = m.PointCount();
  if (!m.ReadPointsText(file)) return 0;
  // The answer is the growth of the model, not its size: 120 points before and 150 after give 30.
  return static_cast<int>(m.PointCount() - before);
} GX_EXPORT_CATCH()

// ---- triangles ----------------------------------------------------------------------

GX_API GXHANDLE gxTIN_AddTrian(GXHANDLE p1, GXHANDLE p2, GXHANDLE p3) try {
  GX_ENTRY_GUARD();
  CTinModel& m = TheTinModel();
  CTinPoint* a = gx::TinPointOfHandle(p1);
  CTinPoint* b = gx::TinPointOfHandle(p2);
  CTinPoint* c = gx::TinPointOfHandle(p3);
  // Points of a copy the engine holds elsewhere (a bounded part) are not this model's.
  if (!a || !b || !c || !m.HasPoint(a) || !m.HasPoint(b) || !m.HasPoint(c)) return nullptr;
  return gx::TinTrianHandle(m.AddTriangle(a, b, c, true));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_AddTrianI(int n1, int n2, int n3) try {
  GX_ENTRY_GUARD();
  CTinModel& m = TheTinModel();
  CTinPoint* a = m.FindPointByNumber(n1);
  CTinPoint* b = m.FindPointByNumber(n2);
  CTinPoint* c = m.FindPointByNumber(n3);
  // FindPointByNumber searches this model, so the points need no HasPoint test as in
  // gxTIN_AddTrian. One unknown number refuses the whole triangle.
  if (!a || !b || !c) return nullptr;
  return gx::TinTrianHandle(m.AddTriangle(a, b, c, true));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetFirstTrian(void) try {
  GX_ENTRY_GUARD();
  return gx::TinTrianHandle(TheTinModel().FirstTrian());
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetNextTrian(GXHANDLE triangle) try {
  GX_ENTRY_GUARD();
  CTinTrian* t = gx::TinTrianOfHandle(triangle);
  return t && TheTinModel().HasTriangle(t) ? gx::TinTrianHandle(t->NextTrian()) : nullptr;
} GX_EXPORT_CATCH()

GX_API int gxTIN_DelTrian(GXHANDLE triangle) try {
  GX_ENTRY_GUARD();
  CTinTrian* t = gx::TinTrianOfHandle(triangle);
  return t && TheTinModel().DeleteTriangle(t) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_DelTriansByPline(GXHANDLE polyline) try {
  GX_ENTRY_GUARD();
  // A handle that is not a polyline gives 0 without a report, unlike the block checks of the text
  // exports, which ask for one.
  auto* p = static_cast<GxDbPolyline*>(gx::CheckEntity(polyline, gx::kTypePolyline, gx::Report::kNo));
  if (!p) return 0;
  CGePolyline drawn;
  // The outline is taken from the fitted points rather than the stored vertices, so the deletion
  // works with the shape BuildFitPoints delivers. Only x and y are carried over; whether the last
  // vertex joins the first travels separately as IsClosed.
  p->BuildFitPoints(drawn, false, false);
  std::vector<std::array<double, 2>> vertices;
  for (CGeVertex* v = drawn.First(); v; v = static_cast<CGeVertex*>(v->Next())) vertices.push_back({v->x, v->y});
  return TheTinModel().DeleteTrianglesByPolyline(vertices, drawn.IsClosed());
} GX_EXPORT_CATCH()

GX_API int gxTIN_Triangulate(void) try {
  GX_ENTRY_GUARD();
  return TheTinModel().Triangulate(nullptr, nullptr) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_NormTrians(void) try {
  GX_ENTRY_GUARD();
  TheTinModel().NormalizeTriangles();
  // The fixed 1 only says that the call ran; it does not tell whether anything changed.
  // gxTIN_Update and gxTIN_Clear answer in the same way.
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxTIN_Update(void) try {
  GX_ENTRY_GUARD();
  TheTinModel().Update();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxTIN_Clear(void) try {
  GX_ENTRY_GUARD();
  TheTinModel().Clear();
  return 1;
} GX_EXPORT_CATCH()

// ---- surface queries ----------------------------------------------------------------

GX_API int gxTIN_GetZ(double x, double y, double* z) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  CTinTrian* t = TheTinModel().TriangleAt(x, y);
  // Outside the triangles the answer is 0 and the caller's z keeps its old value. A null z is
  // allowed and turns the call into a test for coverage.
  if (!t) return 0;
  if (z) *z = t->ZAt(x, y);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxTIN_InterLine(double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  // The hits stay with the model, and gxTIN_InterGetPoint then reads them by index, so this call
  // has to come first.
  return TheTinModel().IntersectLine(x1, y1, x2, y2);
} GX_EXPORT_CATCH()

GX_API int gxTIN_InterGetPoint(int index, double* x, double* y, double* z) try {
  GX_ENTRY_GUARD();
  // The outputs are written on failure too, so the locals start at zero to give them a defined
  // value. The return value decides whether they count.
  double px = 0, py = 0, pz = 0;
  const bool ok = TheTinModel().GetIntersection(index, px, py, pz);
  if (x) *x = px;
  if (y) *y = py;
  if (z) *z = pz;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

// ---- boundary -----------------------------------------------------------------------

GX_API int gxTIN_BndAddPoint(GXHANDLE point) try {
  GX_ENTRY_GUARD();
  CTinPoint* p = gx::TinPointOfHandle(point);
  if (!p || !TheTinModel().HasPoint(p)) return 0;
  auto& outline = gx::HostOutline();
  // Only the last vertex is compared, each axis on its own, so an outline may return to an earlier
  // point. A point 0.00000005 away in both x and y is refused; one 0.000001 away in x is taken.
  // The 0 for a repeat looks the same to the host as the 0 for a bad handle.
  if (!outline.empty() && std::fabs(outline.back().x - p->x) <= gx::kOutlineTolerance &&
      std::fabs(outline.back().y - p->y) <= gx::kOutlineTolerance)
    return 0;
  // Coordinates and number are copied, so moving or deleting the point later does not alter the
  // outline already collected.
  outline.push_back({p->x, p->y, p->number});
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxTIN_BndUpdate(void) try {
  GX_ENTRY_GUARD();
  return TheTinModel().SetBoundaryFromPolyline(gx::HostOutline()) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_BndClear(void) try {
  GX_ENTRY_GUARD();
  // Both are emptied together: with the outline left in place, the next gxTIN_BndUpdate would
  // bring the old boundary back.
  gx::HostOutline().clear();
  TheTinModel().ClearBoundary();
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_BndGetPoint(int index) try {
  GX_ENTRY_GUARD();
  return gx::TinPointHandle(TheTinModel().GetBoundaryVertex(index));
} GX_EXPORT_CATCH()

GX_API int gxTIN_BndAuto(double distance, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GX_FINITE(distance);
  void* w = gx::TinWindow(window);
  if (w && gx::g_windowOps.autoBoundary) return gx::g_windowOps.autoBoundary(w, distance);
  return TheTinModel().AutoBoundary(distance) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_BndOffset(double dx, double dy, double dz) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy, dz);
  return TheTinModel().MoveBoundedPart(dx, dy, dz);
} GX_EXPORT_CATCH()

GX_API int gxTIN_BndFileSave(const char16_t* fileName, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  void* w = gx::TinWindow(window);
  if (w && gx::g_windowOps.saveBoundedPart) return gx::g_windowOps.saveBoundedPart(w, fileName);
  if (gx::IsDialogName(fileName)) return 0;
  // The 1 selects the bounded part; gxTIN_FileSave passes 0 for the whole surface.
  return TheTinModel().SaveFile(fileName, 1) ? 1 : 0;
} GX_EXPORT_CATCH()

// ---- isolines -----------------------------------------------------------------------

GX_API int gxTIN_GenIsolines(void) try {
  GX_ENTRY_GUARD();
  return TheTinModel().GenerateIsolines();
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetFirstIso(void) try {
  GX_ENTRY_GUARD();
  return gx::IsoHandle(TheTinModel().FirstIso());
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_GetNextIso(GXHANDLE isoline) try {
  GX_ENTRY_GUARD();
  CTinIsoline* iso = gx::IsoOf(isoline);
  return gx::IsoHandle(iso ? iso->NextIso() : nullptr);
} GX_EXPORT_CATCH()

GX_API double gxTIN_IsoGetHeight(GXHANDLE isoline) try {
  GX_ENTRY_GUARD();
  CTinIsoline* iso = gx::IsoOf(isoline);
  // A bad handle also gives 0.0, which is a valid level, so a host that has to tell the two apart
  // should test the handle another way, for example by its vertex count.
  return iso ? iso->level : 0.0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_IsoIsClosed(GXHANDLE isoline) try {
  GX_ENTRY_GUARD();
  CTinIsoline* iso = gx::IsoOf(isoline);
  return iso && iso->closed ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_IsoGetNumVers(GXHANDLE isoline) try {
  GX_ENTRY_GUARD();
  CTinIsoline* iso = gx::IsoOf(isoline);
  return iso ? static_cast<int>(iso->Vertices().size()) : 0;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_IsoGetFirstVer(GXHANDLE isoline) try {
  GX_ENTRY_GUARD();
  CTinIsoline* iso = gx::IsoOf(isoline);
  return iso ? iso->VertexHandle(0) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxTIN_IsoGetNextVer(GXHANDLE isoline, GXHANDLE vertex) try {
  GX_ENTRY_GUARD();
  CTinIsoline* iso = gx::IsoOf(isoline);
  std::size_t index = 0;
  // The vertex handle leads back to its isoline and fills index; it must belong to the isoline
  // passed in, otherwise the walk would cross into another line. From vertex 3 the answer is the
  // handle of vertex 4, and stopping after the last one is left to VertexHandle.
  if (!iso || CTinIsoline::FromVertexHandle(vertex, index) != iso) return nullptr;
  return iso->VertexHandle(index + 1);
} GX_EXPORT_CATCH()

GX_API int gxTIN_IsoGetVerXY(GXHANDLE vertex, double* x, double* y) try {
  GX_ENTRY_GUARD();
  std::size_t index = 0;
  const CTinIsoline* iso = CTinIsoline::FromVertexHandle(vertex, index);
  // Both outputs are set to 0.0 for a bad handle. The subscript has no bounds check, so it depends
  // on FromVertexHandle returning an isoline only together with a valid index.
  if (x) *x = iso ? iso->Vertices()[index].x : 0.0;
  if (y) *y = iso ? iso->Vertices()[index].y : 0.0;
  return iso ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_IsoMakeLabels(GXHANDLE isoline) try {
  GX_ENTRY_GUARD();
  CTinIsoline* iso = gx::IsoOf(isoline);
  if (!iso) return 0;
  // The labels go into a list shared by all isolines. gxTIN_GetIsoLabel reads it by index alone,
  // with no isoline handle to tell whose labels they are.
  return gx::tin::TinMakeIsolineLabels(iso->Vertices(), iso->closed);
} GX_EXPORT_CATCH()

GX_API int gxTIN_GetIsoLabel(int index, double* x, double* y, double* angle, int* alignment) try {
  GX_ENTRY_GUARD();
  // With 5 labels, indexes 0 to 4 are valid. Outside that range an empty label supplies the output
  // values, so the list is never read out of bounds.
  const bool ok = index >= 0 && index < gx::tin::TinLabelCount();
  const gx::tin::TinIsolineLabel label = ok ? gx::tin::TinLabels()[index] : gx::tin::TinIsolineLabel{};
  if (x) *x = label.x;
  if (y) *y = label.y;
  if (angle) *angle = label.angle;
  if (alignment) *alignment = label.alignment;
  return ok ? 1 : 0;
} GX_EXPORT_CATCH()

// ---- fill and files -----------------------------------------------------------------

GX_API int gxTIN_GenFill(GXHANDLE window, double bandStep, double pixelSize) try {
  GX_ENTRY_GUARD();
  GX_FINITE(bandStep, pixelSize);
  void* w = gx::TinWindow(window);
  // A fill belongs to a window, so unlike the load and save exports this one has no form without
  // it.
  if (!w) return 0;
  CTinModel& m = TheTinModel();
  if (!m.FirstPoint()) {
    if (gx::g_windowOps.message) gx::g_windowOps.message(w, u"TIN_NOTRI");
    return 0;
  }
  // Written as a negated comparison so that NaN fails along with zero and negative sizes.
  if (!(bandStep > 0) || !(pixelSize > 0)) return 0;
  // The settings are stored before the two steps that depend on them: BuildFillBands below, and
  // the builder, which gets the model rather than separate sizes. They stay stored even if the
  // builder then fails.
  m.fillStep = bandStep;
  m.fillPixelSize = pixelSize;
  m.bandStep = bandStep;
  m.BuildFillBands();
  // The fill picture is a big tiled raster image, which the raster images provide:
  // without their builder nothing is drawn and the answer is no.
  if (!gx::g_fillBuilder || !gx::g_fillBuilder(w, m)) return 0;
  // The fill is switched on only once the picture exists. This is the same switch as property
  // 1828, since 1828 - 1821 is 7.
  m.display[7] = 1;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxTIN_FileLoad(const char16_t* fileName, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  void* w = gx::TinWindow(window);
  // As in gxTIN_LoadPoints, the window operation comes first because only it can serve a dialog
  // name. Without it the UTF-16 name goes to the model unconverted.
  if (w && gx::g_windowOps.loadFile) return gx::g_windowOps.loadFile(w, fileName);
  if (gx::IsDialogName(fileName)) return 0;
  return TheTinModel().LoadFile(fileName) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxTIN_FileSave(const char16_t* fileName, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  void* w = gx::TinWindow(window);
  if (w && gx::g_windowOps.saveFile) return gx::g_windowOps.saveFile(w, fileName);
  if (gx::IsDialogName(fileName)) return 0;
  return TheTinModel().SaveFile(fileName, 0) ? 1 : 0;
} GX_EXPORT_CATCH()
