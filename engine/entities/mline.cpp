/*
 * Keeps a multi-line as a linked list of vertices and draws it as parallel copies of one fitted
 * path, one for each element of its style. Vertex edits and most setters raise kEntChanged;
 * UpdateExtents clears it and works out the stored box again. Drawing runs from FitPath, which
 * leaves the path in a shared fit buffer, to Tessellate, which offsets it into a paint buffer that
 * UpdateExtents and HitTest then read. What a vertex's value means depends on fitType: a bulge for
 * the segment that follows it, or a rounding radius at the corner. Property rows edit the vertex
 * held in current_.
 */
#include "engine/entities/mline.h"

#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/pline_vertex_ops.h"
#include "engine/geometry/polyline_fit.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_corner.h"
#include "shared/geometry/insert_xform.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {

// The offsets, caps and joints a multi-line draws with: its style's, or the two
// elements ±0.5 of a new style when it has none.
struct MlineLook {
  std::vector<double> offsets{0.5, -0.5};
  double minOffset = -0.5;
  double maxOffset = 0.5;
  std::uint32_t flags = 0;
};

// Copies the style into plain values, so drawing code needs no null test. The loop stops at
// kMaxElements as well as at count, so a larger count cannot index past the elements array. A
// style with count 0 yields no offsets, and Tessellate then adds no runs.
MlineLook MlineLookOf(const GxDbMlineStyle* s) {
  MlineLook look;
  if (!s) return look;
  look.offsets.clear();
  for (int i = 0; i < s->count && i < GxDbMlineStyle::kMaxElements; ++i)
    look.offsets.push_back(s->elements[static_cast<std::size_t>(i)].offset);
  look.minOffset = s->minOffset;
  look.maxOffset = s->maxOffset;
  look.flags = s->flags;
  return look;
}

// The engine context owns this buffer and UpdateExtents and HitTest both refill it, so runs left
// in it must not be relied on after another such call.
GxPaintBuf& MlineSharedBuf() { return EngineCtx().PaintBuf(); }

// Tells the two fits that build arcs from vertex values apart from the spline fits; UpdateExtents
// and HitTest choose their curve resolution by it.
bool MlineArcFit(int fit) { return fit == kFitBulge || fit == kFitRound; }

// Points of one cap arc: centre M between the two element ends, from `from` by
// `sweep`; coarse steps as the style's caps always drew.
void AddMlineCapArc(GxPaintBuf& buf, const CGePoint& a, const CGePoint& b, bool atStart) {
  const CGePoint m{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const double u = a.DistanceTo(b) / 2;
  // Coincident element ends leave a zero radius, so there is no cap to draw.
  if (u <= 0.0) return;
  const double da = m.AngleTo(a), db = m.AngleTo(b);
  // The sweep is measured from a to b in one direction for the start cap and in the other for the
  // end cap, so the two bow away from the line. With a at (0, 1) and b at (0, -1) both sweeps come
  // to half a turn: the start cap passes through (-1, 0) and the end cap through (1, 0).
  double v = atStart ? db - da : da - db;
  v = std::fmod(v, ge::k2Pi);
  // fmod keeps the sign of its first argument, so a negative difference is lifted into the range
  // from 0 to a full turn.
  if (v < 0.0) v += ge::k2Pi;
  if (v <= 1e-4) return;
  CGeArc arc;
  if (!arc.Set(m, u, da, atStart ? v : -v)) return;
  // The array is static, so the next cap arc overwrites these points.
  static CGePoint pts[1100];
  const int n = arc.GetPoints(pts, 10, true);
  if (n > 1) buf.AddRun(pts, n, 0);
}

// Ids shared by the row tables and the property methods. GetProp and SetProp hand ids below 5100
// to the base entity, which takes in kMlElevation, and return 0 for the ids from kMlVerX up; those
// vertex values travel through PropToText and PropFromText instead.
enum MlineProp : int {
  kMlIndex = 1,
  kMlSegVerts = 11,
  kMlTangent = 20,
  kMlBisector = 21,
  kMlElevation = 5051,
  kMlStyle = 5351,
  kMlJust = 5352,
  kMlScale = 5353,
  kMlCount = 5354,
  kMlClosedProp = 5355,
  kMlFit = 5356,
  kMlLength = 5357,
  kMlArea = 5358,
  kMlVerX = 10001,
  kMlVerY = 10002,
  kMlRadius = 10007,
  kMlSegDx = 10014,
  kMlSegDy = 10015,
  kMlSegAngle = 10016,
  kMlSegLen = 10017,
  kMlBulge = 10021,
  kMlArcAngle = 10022,
  kMlArcHeight = 10023,
  kMlArcLen = 10024,
  kMlArcRad = 10025,
};

constexpr int kMlRO = kPropRowReadOnly;
// The order here is the order of the rows, because GetRowInfo uses the row number as an index. An
// id of 0 makes a row a group heading.
const GxPropRowDef kMlineCommonRows[] = {
    {0, kPropTypeNone, u"PROP_MLINE", 0, 0},
    {kMlStyle, kPropTypeInt64, u"PROP_MLINE_STYLE", kEditChoice, 0},
    {kMlJust, kPropTypeInt, u"PROP_MLINE_JUST", kEditTwoState, 0},
    {kMlScale, kPropTypeDouble, u"PROP_MLINE_SCALE", kEditValue, 0},
    {kMlClosedProp, kPropTypeBool, u"PROP_PLINE_CLOSED", kEditTwoState, 0},
    {kMlElevation, kPropTypeDouble, u"PROP_Z", kEditValue, 0},
    {kMlLength, kPropTypeDouble, u"PROP_LENGTH", kEditValue, kMlRO},
    {kMlArea, kPropTypeDouble, u"PROP_AREA", kEditValue, kMlRO},
    {kMlFit, kPropTypeInt, u"PROP_PLINE_FIT", kEditChoice, 2},
    {kMlCount, kPropTypeInt, u"PROP_PLINE_NVERS", kEditValue, kMlRO},
    {0, kPropTypeNone, u"PROP_PLINE_VER", 0, 0},
    {kMlIndex, kPropTypeInt, u"PROP_PLINE_IVER", kEditValue, 0},
    {kMlVerX, kPropTypeDouble, u"PROP_PLINE_VERX", kEditValue, 0},
    {kMlVerY, kPropTypeDouble, u"PROP_PLINE_VERY", kEditValue, 0},
};
// These rows follow the common ones when the fit is kFitBulge. They describe the current vertex's
// bulge and the segment from it to the next vertex.
const GxPropRowDef kMlineBulgeRows[] = {
    {kMlBulge, kPropTypeDouble, u"PROP_PLINE_BULGE", kEditValue, 0},
    {0, kPropTypeNone, u"PROP_PLINE_SEGMENT", 0, 0},
    {kMlSegVerts, kPropTypeStr, u"PROP_PLINE_SEGVERS", kEditValue, kMlRO},
    {kMlSegDx, kPropTypeDouble, u"PROP_PLINE_SEGDX", kEditValue, 0},
    {kMlSegDy, kPropTypeDouble, u"PROP_PLINE_SEGDY", kEditValue, 0},
    {kMlSegAngle, kPropTypeDouble, u"PROP_PLINE_SEGANG", kEditValue, 0},
    {kMlSegLen, kPropTypeDouble, u"PROP_PLINE_SEGLEN", kEditValue, 0},
    {kMlArcAngle, kPropTypeDouble, u"PROP_PLINE_SEGARCANG", kEditValue, 0},
    {kMlArcHeight, kPropTypeDouble, u"PROP_PLINE_SEGARCH", kEditValue, 0},
    {kMlArcLen, kPropTypeDouble, u"PROP_PLINE_SEGARCLEN", kEditValue, kMlRO},
    {kMlArcRad, kPropTypeDouble, u"PROP_PLINE_SEGARCRAD", kEditValue, kMlRO},
};
// These rows follow the common ones when the fit is kFitRound. Tangent and bisector are other ways
// to state the one stored radius, and PropFromText converts them back to it.
const GxPropRowDef kMlineRoundRows[] = {
    {kMlRadius, kPropTypeDouble, u"PROP_PLINE_RADIUS", kEditValue, 0},
    {kMlTangent, kPropTypeDouble, u"PROP_PLINE_RADTANG", kEditValue, 0},
    {kMlBisector, kPropTypeDouble, u"PROP_PLINE_RADBISS", kEditValue, 0},
};
constexpr int kMlineCommonCount = static_cast<int>(std::size(kMlineCommonRows));

std::u16string MlineInt(std::int64_t v) { return CQvStr::FromAscii(std::to_string(v)); }

// The area text: five decimals without trailing zeros, one kept after the point.
std::u16string MlineAreaText(double a) {
  std::u16string t = CQvStr::Format("%.5f", a);
  const std::size_t point = t.find(u'.');
  // The test skips text that has no point, such as that of an infinite value. Otherwise 12.50000
  // becomes 12.5 and 3.00000 becomes 3.0.
  if (point != std::u16string::npos) {
    while (t.size() > point + 2 && t.back() == u'0') t.pop_back();
  }
  return t;
}

}  // namespace

// ---- Construction and the vertex list -------------------------------------------------

GxDbMline::GxDbMline(GxDbBlock* block, std::int64_t key) : GxDbEntity(block, key, gx::kTypeMline) {}

GxDbMline::~GxDbMline() { DeleteAllVertices(); }

std::vector<CGePoint> GxDbMline::VertexPoints() const {
  std::vector<CGePoint> out;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) out.push_back(v->Point());
  return out;
}

// The common end of the three ways to add a vertex. It takes ownership of v and deletes it when
// the list refuses it, so a caller must use the returned pointer and not its own. A null before
// appends. The new vertex becomes the current one.
GxVertex* GxDbMline::Link(GxVertex* before, GxVertex* v) {
  if (!vertices_.InsertBefore(before, v)) {
    delete v;
    return nullptr;
  }
  // The count must stay in step with the list: SaveData writes it ahead of the vertices, and the
  // grip keys start from it.
  ++vertexCount;
  // Both figures described the old shape, so they are zeroed rather than left stale.
  length = area = 0.0;
  current_ = v;
  flags |= gx::kEntChanged;
  return v;
}

GxVertex* GxDbMline::AddVertex(const CGePoint& p, double bulge) {
  return Link(nullptr, new GxVertex(this, p, bulge, 0.0, 0.0));
}

GxVertex* GxDbMline::InsertVertex(GxVertex* before, const CGePoint& p, double bulge) {
  // A vertex of another multi-line is refused here, before anything is allocated.
  if (before && !vertices_.Contains(before)) return nullptr;
  return Link(before, new GxVertex(this, p, bulge, 0.0, 0.0));
}

GxVertex* GxDbMline::AppendVertexCopy(const GxVertex& source) { return Link(nullptr, new GxVertex(this, source)); }

bool GxDbMline::DeleteVertex(GxVertex* v) {
  if (!v || !vertices_.Contains(v)) return false;
  // The current vertex is moved to a neighbour before the deletion, so current_ does not point at
  // freed memory. The previous vertex is preferred to the next.
  if (v == current_) {
    if (v->PrevVertex()) current_ = v->PrevVertex();
    else if (v->NextVertex()) current_ = v->NextVertex();
    else return false;  // the only vertex stays
  }
  if (!vertices_.Delete(v)) return false;
  --vertexCount;
  length = area = 0.0;
  if (vertexCount == 1) mlFlags &= ~kMlClosed;  // one point cannot be closed
  flags |= gx::kEntChanged;
  return true;
}

// Raises no change flag and leaves length and area as they are; Reverse, which empties and refills
// the list, sets the flag itself.
void GxDbMline::DeleteAllVertices() {
  vertices_.DeleteAll();
  vertexCount = 0;
  current_ = nullptr;
}

// Walks the list from the front, so the cost grows with the index. An index at or past the end
// runs off the list and gives null.
GxVertex* GxDbMline::GetVertex(int index) const {
  if (index < 0) return nullptr;
  GxVertex* v = First();
  for (int i = 0; v && i < index; ++i) v = v->NextVertex();
  return v;
}

// Counts from zero and gives -1 for null or for a vertex of another multi-line.
int GxDbMline::IndexOfVertex(const GxVertex* v) const {
  if (!v || !vertices_.Contains(v)) return -1;
  int i = 0;
  for (const GxVertex* p = First(); p && p != v; p = p->NextVertex()) ++i;
  return i;
}

// Tests a square, not a circle, and returns the first match in list order. With tol 1, a vertex
// off by 0.9 in both x and y matches although it is about 1.27 away. A tol of 0 finds nothing,
// since the comparison is strict.
GxVertex* GxDbMline::FindVertexNear(const CGePoint& p, double tol) const {
  for (GxVertex* v = First(); v; v = v->NextVertex())
    if (std::fabs(v->x - p.x) < tol && std::fabs(v->y - p.y) < tol) return v;
  return nullptr;
}

// Steps back, going round from the first vertex to the last when the multi-line is closed. The
// Last() != v test stops a lone vertex from being its own neighbour.
GxVertex* GxDbMline::PrevOf(const GxVertex* v) const {
  if (!v) return nullptr;
  if (GxVertex* p = v->PrevVertex()) return p;
  return IsClosed() && Last() != v ? Last() : nullptr;
}

// The forward counterpart of PrevOf. For the last vertex of a closed multi-line it gives the
// first, so the last vertex's bulge shapes the closing segment.
GxVertex* GxDbMline::NextOf(const GxVertex* v) const {
  if (!v) return nullptr;
  if (GxVertex* n = v->NextVertex()) return n;
  return IsClosed() && First() != v ? First() : nullptr;
}

// Adds a vertex beside the picked one. Towards a neighbour it goes 50 × d along the segment, but
// no further than the middle: with d = 0.1 the reach is 5, so a neighbour 100 away gives a point
// at 5 and a neighbour 4 away gives a point at 2. Returns null when the picked vertex belongs to
// another entity.
GxVertex* GxDbMline::InsertVertexNear(double d, bool after) {
  GxVertex* v = EngineCtx().pickedVertex;
  if (!v || !vertices_.Contains(v)) return nullptr;
  const double reach = 50.0 * d;
  const CGePoint at = v->Point();
  auto toward = [&](const GxVertex* other) {
    CGePoint q;
    at.GetPolarPoint(q, at.AngleTo(other->Point()), std::min(reach, at.DistanceTo(other->Point()) / 2));
    return q;
  };
  CGePoint q;
  if (after) {
    if (GxVertex* w = v->NextVertex()) return InsertVertex(w, toward(w));
    // After the last vertex of a closed multi-line lies the closing segment, so a point on it is
    // appended at the end of the list.
    if (IsClosed() && First() != v) return AddVertex(toward(First()));
    const GxVertex* u = v->PrevVertex();
    // Past an open end the last segment is carried straight on by the full reach. With no previous
    // vertex the direction falls back to angle 0.
    at.GetPolarPoint(q, u ? u->Point().AngleTo(at) : 0.0, reach);
    return AddVertex(q);
  }
  if (GxVertex* u = v->PrevVertex()) return InsertVertex(v, toward(u));
  // The same closing segment reached from its other end: the new vertex goes in front of the first
  // one and so becomes the first.
  if (IsClosed() && Last() != v) return InsertVertex(v, toward(Last()));
  if (GxVertex* w = v->NextVertex()) {
    // Before an open start the first segment is carried on backwards, away from the next vertex.
    at.GetPolarPoint(q, w->Point().AngleTo(at), reach);
    return InsertVertex(v, q);
  }
  at.GetPolarPoint(q, 0.0, reach);
  return AddVertex(q);
}

// ---- Settings ----------------------------------------------------------------------------

void GxDbMline::SetStyle(GxDbMlineStyle* s) {
  style = s;
  flags |= gx::kEntChanged;
}

// An unknown name, or a multi-line with no drawing, returns false and leaves the present style in
// place.
bool GxDbMline::SetStyleByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  auto* s = d ? static_cast<GxDbMlineStyle*>(d->MlineStyles().FindByName(name)) : nullptr;
  if (!s) return false;
  SetStyle(s);
  return true;
}

// Finds the style by serial, the number that GetRowInfo lists as a choice and PropToText writes;
// GetProp and SetProp work with the record's id instead.
bool GxDbMline::SetStyleBySerial(std::uint64_t serial) {
  GxDrawing* d = Drawing();
  auto* s = d ? static_cast<GxDbMlineStyle*>(d->MlineStyles().FindBySerial(serial)) : nullptr;
  if (!s) return false;
  SetStyle(s);
  return true;
}

bool GxDbMline::SetJustification(int j) {
  // The cast turns a negative number into a very large one, so a single comparison refuses both -1
  // and 3. The values 0, 1 and 2 follow the order of the choice names in GetRowInfo.
  if (static_cast<unsigned>(j) > 2u) return false;
  justification = j;
  return true;
}

bool GxDbMline::SetScale(double s) {
  // Written as a negated test so that NaN is refused along with zero and negative scales.
  if (!(s > 0.0)) return false;
  scale = s;
  return true;
}

// Returns the state before the call, not whether it succeeded; a call that changes nothing raises
// no flag.
bool GxDbMline::SetClosed(bool closed) {
  const bool was = IsClosed();
  if (was == closed) return was;
  mlFlags = closed ? (mlFlags | kMlClosed) : (mlFlags & ~kMlClosed);
  flags |= gx::kEntChanged;
  return was;
}

bool GxDbMline::SetFitType(int fit) {
  if (fit != kFitBulge && fit != kFitQuad && fit != kFitCubic && fit != kFitRound) return false;
  // Setting the fit it already has also returns false, so false does not always mean a bad value.
  if (fit == fitType) return false;
  fitType = fit;
  // The same field holds a bulge under one fit and a radius under the other, so a value left from
  // before would be misread; both fits start from zero.
  if (fit == kFitBulge || fit == kFitRound)
    for (GxVertex* v = First(); v; v = v->NextVertex()) v->value = 0.0;
  flags |= gx::kEntChanged;
  return true;
}

// Rebuilds the list from a copy, because the vertices themselves are freed on the way. Each one is
// appended in turn, so the current vertex ends up as the one that used to be first.
void GxDbMline::Reverse() {
  struct Kept {
    CGePoint p;
    double value;
  };
  std::vector<Kept> kept;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) kept.push_back({v->Point(), v->value});
  DeleteAllVertices();
  const std::size_t n = kept.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t old = n - 1 - k;  // the vertex now appended
    double bulge = 0.0;
    // A bulge belongs to the segment after its vertex, so it must shift by one vertex as well as
    // change sign. Vertices A, B, C with bulges a, b, c become C with -b, B with -a, and A with 0
    // when open or -c when closed.
    if (fitType == kFitBulge) {
      // Each arc keeps its place: the segment old-1 → old now runs old → old-1.
      if (old > 0) bulge = -kept[old - 1].value;
      else if (IsClosed()) bulge = -kept[n - 1].value;
    } else if (fitType == kFitRound) {
      // A radius belongs to the corner itself, so it travels with its vertex unchanged.
      bulge = kept[old].value;
    }
    AddVertex(kept[old].p, bulge);
  }
  flags |= gx::kEntChanged;
}

// Reshapes an arc that already exists so that it passes through p, keeping both ends. A straight
// segment is refused, which matches the grips: it has no midpoint grip to drag.
bool GxDbMline::SetBulgeThrough(GxVertex* v, const CGePoint& p) {
  if (fitType != kFitBulge || !v || !vertices_.Contains(v) || v->value == 0.0) return false;
  const GxVertex* n = NextOf(v);
  if (!n) return false;
  CGeArc arc;
  double bulge = 0.0;
  // When no arc can be set through the three points, the bulge stays 0 and the segment becomes
  // straight.
  if (arc.SetBy3Points(v->Point(), p, n->Point())) {
    bulge = arc.GetBulge();
    // A bulge is the arc's height over half its chord. Below 0.001 the arc turns by less than
    // about a quarter of a degree, and above 1000 it is almost a full circle; both are made
    // straight.
    if (std::fabs(bulge) < 0.001 || std::fabs(bulge) > 1000.0) bulge = 0.0;
  }
  v->value = bulge;
  flags |= gx::kEntChanged;
  return true;
}

// Gives the point halfway along the arc after v, where its grip sits. Fails for a straight
// segment, for another fit, or when v has no next vertex.
bool GxDbMline::GetBulgeMidpoint(const GxVertex* v, CGePoint& out) const {
  if (fitType != kFitBulge || !v || !vertices_.Contains(v) || v->value == 0.0) return false;
  const GxVertex* n = NextOf(v);
  CGeArc arc;
  if (!n || !arc.SetByBulge(v->Point(), v->value, n->Point())) return false;
  arc.Centre().GetPolarPoint(out, arc.start + arc.sweep / 2, arc.radius);
  return true;
}

int GxDbMline::ElementCount() const { return static_cast<int>(MlineLookOf(style).offsets.size()); }

// Signed distance of element i from the vertex path. With offsets 0.5 and -0.5 and a scale of 20,
// justification 0 gives 0 and 20, justification 1 gives -10 and 10, and justification 2 gives -20
// and 0. So 0 and 2 put an outer element on the path itself.
double GxDbMline::ElementDistance(int i) const {
  const MlineLook look = MlineLookOf(style);
  if (i < 0 || i >= static_cast<int>(look.offsets.size())) return 0.0;
  const double s = justification == 0 ? look.maxOffset : (justification == 2 ? look.minOffset : 0.0);
  return scale * (s - look.offsets[static_cast<std::size_t>(i)]);
}

// ---- Drawing ----------------------------------------------------------------------------------

void GxDbMline::FitPath(int stepMode, double resolution) const {
  // Kept between calls to save allocations. The source handed to the fit points into it, so it
  // must not change until the fit has run.
  static std::vector<FitVertex> scratch;
  scratch.clear();
  for (const GxVertex* v = First(); v; v = v->NextVertex()) scratch.push_back({v->x, v->y, v->value});
  FitSource src;
  src.vertices = scratch.data();
  src.count = scratch.size();
  src.closed = IsClosed();
  src.chamfer = mlFlags & kMlChamfer;
  // Without a drawing the source keeps its own default resolutions.
  if (const GxDrawing* d = Drawing()) {
    src.splineRes = d->splineRes;
    src.circleRes = d->circleRes;
  }
  // The bulge fit has its own routine, and the other fits share one chosen by type. Either way the
  // result lands in the buffer that Tessellate reads through FitBuf.
  if (fitType == kFitBulge) {
    FitMlineBulge(src, {nullptr, stepMode, resolution});
  } else {
    ::RunFit(fitType, src, {nullptr, stepMode, resolution});
  }
}

void GxDbMline::Tessellate(GxPaintBuf& buf) const {
  // LoadData stores the fit number as it was read, so a value outside the four known fits can get
  // this far; it draws nothing.
  if (fitType != kFitBulge && fitType != kFitQuad && fitType != kFitCubic && fitType != kFitRound) return;
  FitPath(buf.curveRes, buf.pixelSize);
  const GxFitBuffer& fit = FitBuf();
  // The points are copied out of the shared buffer, so the repeated closing point can be dropped
  // here without touching the fit's own result.
  std::vector<CGePoint> path(fit.points.get(), fit.points.get() + fit.count);
  const bool closed = IsClosed();
  // A closed path is drawn round by its run's closed flag, not by a repeated point.
  if (closed && path.size() > 2 && path.front() == path.back()) path.pop_back();
  if (path.size() < 2) return;
  const MlineLook look = MlineLookOf(style);
  const std::size_t n = path.size();
  std::vector<CGePoint> firstLine, lastLine, line(n);
  const int count = static_cast<int>(look.offsets.size());
  for (int i = 0; i < count; ++i) {
    const double d = ElementDistance(i);
    for (std::size_t k = 0; k < n; ++k) {
      // On a closed path the first and last points see each other as neighbours, so the corner
      // where the path closes is offset like the rest. An open end gets null on its outer side.
      const CGePoint* prev = k > 0 ? &path[k - 1] : (closed ? &path[n - 1] : nullptr);
      const CGePoint* next = k + 1 < n ? &path[k + 1] : (closed ? &path[0] : nullptr);
      OffsetCornerPoint(prev, path[k], next, d, line[k]);
      // The insert transforms come after the offset, so element distances are measured in the
      // multi-line's own coordinates and are then scaled or turned with the path.
      if (buf.inserts) line[k].TransformByInserts(buf.inserts);
    }
    buf.AddRun(line.data(), static_cast<std::int32_t>(n), closed ? kRunClosed : 0);
    // Caps and joints span from the first to the last element in the style's order, so those two
    // lines are kept once the loop moves on.
    if (i == 0) firstLine = line;
    if (i == count - 1) lastLine = line;
  }
  // With fewer than two elements there is nothing for a cap or joint to span, and with none the
  // kept lines are empty, so front() and back() must not be reached.
  if (count >= 2) {
    if (!closed) {
      if (look.flags & GxDbMline::kMlsStartLine) buf.AddSegment(firstLine.front(), lastLine.front());
      if (look.flags & GxDbMline::kMlsStartArc) AddMlineCapArc(buf, firstLine.front(), lastLine.front(), true);
      if (look.flags & GxDbMline::kMlsEndLine) buf.AddSegment(firstLine.back(), lastLine.back());
      if (look.flags & GxDbMline::kMlsEndArc) AddMlineCapArc(buf, firstLine.back(), lastLine.back(), false);
    }
    if (look.flags & GxDbMline::kMlsJoints) {
      // An open path leaves out its two ends, which belong to the caps: four path points give
      // joints at 1 and 2, while a closed path gives them at 0 to 3.
      const std::size_t from = closed ? 0 : 1;
      const std::size_t to = closed ? n : n - 1;
      for (std::size_t k = from; k < to; ++k) buf.AddSegment(firstLine[k], lastLine[k]);
    }
  }
  buf.entityRunEnd = buf.runCount;
}

double GxDbMline::UpdateExtents() {
  // Cleared first, so that the flag afterwards reports changes made since this call.
  flags &= ~gx::kEntChanged;
  GxPaintBuf& buf = MlineSharedBuf();
  buf.Reset();
  buf.curveRes = MlineArcFit(fitType) ? 16 : 30;
  Tessellate(buf);
  // The spline fits take their length and area from the runs just drawn, so this has to follow
  // Tessellate.
  if (fitType == kFitQuad || fitType == kFitCubic) {
    length = PaintGetLength(buf);
    area = PaintGetArea(buf);
  }
  GxExtents box;
  // A multi-line that draws nothing, such as one with fewer than two vertices, stores a default
  // box.
  if (!buf.GetExtents(box)) box = GxExtents();
  return StoreExtents(*this, box);
}

// Goes from cheap tests to costly ones: the stored box, then the pick centre inside a closed
// shape, then crossing lines. The first two rely on extents, so they have to be up to date.
bool GxDbMline::HitTest(const GxExtents& r, bool crossing, bool insideTest) {
  if (r.Contains(extents)) return true;
  if (!r.Overlaps(extents)) return false;
  GxPaintBuf& buf = MlineSharedBuf();
  buf.Reset();
  const GxSelOptions& sel = EngineCtx().selOptions;
  const CGePoint c = r.Centre();
  // A pick inside the shape counts for a closed multi-line whose box strictly holds the centre;
  // when pickInPolygonFilled is set, it must also be filled.
  if (insideTest && IsClosed() && extents.ContainsPointStrictly(c) &&
      (!sel.pickInPolygonFilled || (flags & gx::kEntFilled))) {
    buf.curveRes = MlineArcFit(fitType) ? 32 : 10;
    Tessellate(buf);
    if (PaintContainsPoint(buf, c, true, false) == 1) return true;
  }
  if (!crossing) return false;
  // Runs left by the inside test are tried first. If they miss, or there are none, the last call
  // decides.
  if (buf.runCount > 0 && buf.CrossesRect(r)) return true;
  return TessellationCrossesRect(*this, buf, r);
}

// ---- File record, copies, geometry record ---------------------------------------------------

bool GxDbMline::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // LoadData reads the fields in exactly this order, so a change to either method must be made in
  // both.
  s.WriteHandle(style ? style->Id() : 0);
  s.WriteInt32(mlFlags);
  s.WriteInt8(static_cast<std::int8_t>(fitType));
  s.WriteInt8(static_cast<std::int8_t>(justification));
  s.WriteDouble(scale);
  s.WriteDouble(reserved);
  s.WriteInt32(vertexCount);
  // Four doubles make 32 bytes a vertex, the size LoadData uses to check the count.
  for (const GxVertex* v = First(); v; v = v->NextVertex()) {
    s.WriteDouble(v->x);
    s.WriteDouble(v->y);
    s.WriteDouble(v->z);
    s.WriteDouble(v->value);
  }
  return !s.HasError();
}

bool GxDbMline::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int version = s.Version();
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  GxDrawing* d = Drawing();
  // The style is looked up by id in the drawing's table, so that table has to be filled before its
  // multi-lines are read. An id that is not found fails the load.
  style = d ? static_cast<GxDbMlineStyle*>(d->MlineStyles().FindById(styleId)) : nullptr;
  if (!style) {
    s.SetError();
    return false;
  }
  std::int8_t fit = 0, just = 0;
  std::int32_t n = 0;
  s.ReadInt32(mlFlags);
  s.ReadInt8(fit);
  s.ReadInt8(just);
  fitType = fit;
  justification = just;
  s.ReadDouble(scale);
  // Streams older than kVersionBulges hold neither this field nor the bulges, so each of their
  // vertices takes 24 bytes instead of 32.
  if (version >= kVersionBulges) s.ReadDouble(reserved);
  s.ReadInt32(n);
  const std::uint64_t perVertex = version >= kVersionBulges ? 32 : 24;
  // Checks the count against the bytes left before any vertex is made: a count of 1000 needs 32000
  // bytes in the newer layout. The product is taken in 64 bits, so a large count cannot wrap round
  // and pass.
  if (n < 0 || static_cast<std::uint64_t>(n) * perVertex > s.Remaining()) {
    s.SetError();
    return false;
  }
  std::int32_t added = 0;
  for (std::int32_t i = 0; i < n && !s.HasError(); ++i) {
    double x = 0, y = 0, z = 0, bulge = 0;
    s.ReadDouble(x);
    s.ReadDouble(y);
    s.ReadDouble(z);
    if (version >= kVersionBulges) s.ReadDouble(bulge);
    if (s.HasError()) break;
    if (GxVertex* v = AddVertex({x, y}, bulge)) {
      // AddVertex takes only x and y, so z is set on the linked vertex afterwards.
      v->z = z;
      ++added;
    }
  }
  if (added != n) {
    s.SetError();
    return false;
  }
  flags |= gx::kEntChanged;
  return !s.HasError();
}

// Copies the style pointer as it is, so a clone placed in another drawing still refers to the
// source's style until BindRefs replaces it.
GxDbEntity* GxDbMline::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbMline(target);
  c->style = style;
  c->mlFlags = mlFlags;
  c->fitType = fitType;
  c->justification = justification;
  c->scale = scale;
  c->reserved = reserved;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) c->AppendVertexCopy(*v);
  // These come after the vertices because linking each vertex sets both to zero.
  c->length = length;
  c->area = area;
  return c;
}

// Swaps a style that belongs to another drawing for the matching record, or a copy, in this one. A
// multi-line with no style, or one already using its own drawing's style, is left alone.
bool GxDbMline::BindRefs(GxDrawing* source) {
  if (!source || !style) return true;
  GxDrawing* d = Drawing();
  if (!d || style->Drawing() == d) return true;
  style = static_cast<GxDbMlineStyle*>(d->MlineStyles().FindOrCopy(*style));
  return true;
}

// Claims a capacity of GetGeomSize, so the caller's buffer must be at least that large.
bool GxDbMline::GetGeom(void* buffer) const { return GetGeomSized(buffer, static_cast<std::size_t>(GetGeomSize())); }

// Writes x, y and value records of 24 bytes, one for each vertex. If the buffer is null or too
// small, the record goes to keptGeom_ instead; the result is still true, and the caller's buffer
// is not written.
bool GxDbMline::GetGeomSized(void* buffer, std::size_t capacity) const {
  const std::size_t size = static_cast<std::size_t>(GetGeomSize());
  std::uint8_t* out = nullptr;
  if (capacity < size || !buffer) {
    keptGeom_.assign(size, 0);
    out = keptGeom_.data();
  } else {
    out = static_cast<std::uint8_t*>(buffer);
  }
  for (const GxVertex* v = First(); v; v = v->NextVertex()) {
    double r[3];
    v->GetPointBulge(r);
    // Copied as bytes, since the caller's buffer need not be aligned for doubles.
    std::memcpy(out, r, sizeof r);
    out += sizeof r;
  }
  return true;
}

// Puts back what GetGeomSized stored. A kept record wins over the buffer passed in and is dropped
// afterwards, so it serves one call.
bool GxDbMline::SetGeom(const void* buffer) {
  const std::uint8_t* in = !keptGeom_.empty() ? keptGeom_.data() : static_cast<const std::uint8_t*>(buffer);
  if (!in) return false;
  const std::size_t have = !keptGeom_.empty() ? keptGeom_.size() : static_cast<std::size_t>(GetGeomSize());
  std::size_t used = 0;
  // Fills the vertices that exist and adds none; it stops at the end of the list or when less than
  // a whole 24-byte record remains.
  for (GxVertex* v = First(); v && used + 24 <= have; v = v->NextVertex()) {
    double r[3];
    std::memcpy(r, in + used, sizeof r);
    used += sizeof r;
    v->SetPointBulge(r);
  }
  keptGeom_.clear();
  keptGeom_.shrink_to_fit();
  return true;
}

// ---- Grips and transforms (no reports) ----------------------------------------------------------

bool GxDbMline::GetGrip(int key, GxGrip& grip) const {
  // Keys from 0 to vertexCount - 1 are the vertices, and the keys after them are the arc midpoints
  // in list order. Straight segments take no key: with four vertices and arcs after vertices 1 and
  // 3, those arcs have keys 4 and 5.
  if (key < 0) return false;
  if (key < vertexCount) {
    SetPointGrip(*this, key, GetVertex(key)->Point(), grip);
    return true;
  }
  if (fitType != kFitBulge) return false;
  int k = vertexCount;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) {
    CGePoint mid;
    if (!GetBulgeMidpoint(v, mid)) continue;
    if (k++ == key) {
      SetPointGrip(*this, key, mid, grip);
      return true;
    }
  }
  return false;
}

// Counts keys in the same way as GetGrip, and the two must stay in step or a drag would move a
// different grip.
bool GxDbMline::PutGrip(int key, const CGePoint& p, double, int final) {
  if (key < 0) return false;
  // For the other fits a key past the vertices also comes here, and GetVertex then gives null.
  if (key < vertexCount || fitType != kFitBulge) {
    GxVertex* v = GetVertex(key);
    if (!v) return false;
    v->SetPoint(p);
  } else {
    int k = vertexCount;
    GxVertex* target = nullptr;
    for (GxVertex* v = First(); v && !target; v = v->NextVertex()) {
      CGePoint mid;
      // The counter moves on only when the segment has a midpoint, because && skips k++ otherwise.
      if (GetBulgeMidpoint(v, mid) && k++ == key) target = v;
    }
    if (!target || !SetBulgeThrough(target, p)) return false;
  }
  // Steps during a drag move the points without raising the flag; the final call raises it.
  if (final) flags |= gx::kEntChanged;
  return true;
}

// The transforms mark the extents stale: callers such as the entity move export
// do not recompute them, and picks and redraws read them.
void GxDbMline::Move(const CGePoint& vec) {
  for (GxVertex* v = First(); v; v = v->NextVertex()) v->SetPoint({v->x + vec.x, v->y + vec.y});
  flags |= gx::kEntChanged;
}

void GxDbMline::Scale(const CGePoint& c, double sx, double sy) {
  // Each coordinate's distance from c is multiplied: with c.x = 10 and sx = 2, an x of 13 becomes
  // 16.
  for (GxVertex* v = First(); v; v = v->NextVertex()) v->SetPoint({c.x + (v->x - c.x) * sx, c.y + (v->y - c.y) * sy});
  flags |= gx::kEntChanged;
}

void GxDbMline::Rotate(const CGePoint& c, double angle) {
  for (GxVertex* v = First(); v; v = v->NextVertex()) {
    CGePoint p = v->Point();
    RotatePoint(p, c, angle);
    v->SetPoint(p);
  }
  flags |= gx::kEntChanged;
}

void GxDbMline::Mirror(const CGePoint& p1, const CGePoint& p2) {
  // A rounding radius has no side, so under the round fit the values stay as they are and only the
  // points are reflected.
  for (GxVertex* v = First(); v; v = v->NextVertex()) {
    CGePoint p = v->Point();
    MirrorPointAboutLine(p, p1, p2);
    v->SetPoint(p);
    // A mirrored arc turns the other way.
    if (fitType == kFitBulge && v->value != 0.0) v->value = -v->value;
  }
  flags |= gx::kEntChanged;
}

// ---- Properties ------------------------------------------------------------------------------------

int GxDbMline::GetPropCount() const {
  // Gives 25 rows for the bulge fit, 14 for the two spline fits and 17 for the round fit. An
  // unknown fit has none, so GetRowInfo refuses each row number.
  switch (fitType) {
    case kFitBulge: return kMlineCommonCount + static_cast<int>(std::size(kMlineBulgeRows));
    case kFitQuad:
    case kFitCubic: return kMlineCommonCount;
    case kFitRound: return kMlineCommonCount + static_cast<int>(std::size(kMlineRoundRows));
    default: return 0;
  }
}

bool GxDbMline::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (row < 0 || row >= GetPropCount()) return false;
  const GxPropRowDef* def = nullptr;
  // Rows past the common table index the fit's own table: under the bulge fit, row 14 is entry 0
  // of kMlineBulgeRows. The spline fits cannot reach the last branch, because their row count ends
  // with the common table.
  if (row < kMlineCommonCount) def = &kMlineCommonRows[row];
  else if (fitType == kFitBulge) def = &kMlineBulgeRows[row - kMlineCommonCount];
  else def = &kMlineRoundRows[row - kMlineCommonCount];
  out = GxPropRowInfo{};
  out.id = def->id;
  out.type = def->type;
  out.labelKey = def->labelKey;
  out.editKind = def->editKind;
  out.flags = def->flags;
  out.group = def->id == 0;
  if (def->id == kMlJust) out.choiceNames = {u"MLINE_TOP", u"MLINE_ZERO", u"MLINE_BOTTOM"};
  if (def->id == kMlClosedProp) out.choiceNames = {u"PROP_NO", u"PROP_YES", u""};
  if (def->id == kMlFit) out.values = {kFitBulge, kFitQuad, kFitCubic, kFitRound};
  // The choices are serials, which PropFromText passes to SetStyleBySerial. The list stops at 2000
  // styles.
  if (def->id == kMlStyle)
    if (const GxDrawing* d = Drawing())
      for (const GxDbTableRecord* r = const_cast<GxDrawing*>(d)->MlineStyles().First(); r && out.values.size() < 2000;
           r = GxDbSymbolTable::NextOf(r))
        out.values.push_back(static_cast<std::int64_t>(r->serial));
  // Fixed radii, and the ends of an open multi-line, have no rounding to edit.
  if (fitType == kFitRound && row >= kMlineCommonCount) {
    const bool fixed = (mlFlags & kMlFixedRadii) || (!IsClosed() && (current_ == First() || current_ == Last()));
    if (fixed) out.flags |= kMlRO;
  }
  return true;
}

bool GxDbMline::GetPropRow(int row, GxPropRow& out) const {
  GxPropRowInfo info;
  if (!GetRowInfo(row, info)) return false;
  out.id = info.id;
  out.type = info.type;
  out.labelKey = info.labelKey;
  return true;
}

int GxDbMline::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  switch (id) {
    case kMlStyle:
      // The value carries the style's id, with its name alongside as text.
      v = GxPropValue::Ref(style ? style->Id() : 0);
      if (style) v.s = style->Name();
      return 1;
    case kMlJust: v = GxPropValue::Int(justification); return 1;
    case kMlScale: v = GxPropValue::Double(scale); return 1;
    case kMlCount: v = GxPropValue::Int(vertexCount); return 1;
    case kMlClosedProp: v = GxPropValue::Bool(IsClosed()); return 1;
    case kMlFit: v = GxPropValue::Int(fitType); return 1;
    case kMlLength: v = GxPropValue::Double(length); return 1;
    case kMlArea: v = GxPropValue::Double(area); return 1;
    default: return 0;
  }
}

// Returns 1 when the value was accepted and 0 when it was refused; choosing the fit already in use
// also gives 0.
int GxDbMline::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kMlStyle: {
      // A style may be given by name or by record id; any other value type is refused.
      if (v.type == kPropTypeStr) return SetStyleByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64) return 0;
      GxDrawing* d = Drawing();
      auto* s = d ? static_cast<GxDbMlineStyle*>(d->MlineStyles().FindById(v.i64)) : nullptr;
      if (!s || v.i64 == 0) return 0;
      SetStyle(s);
      return 1;
    }
    case kMlJust: return SetJustification(v.i) ? 1 : 0;
    case kMlScale: return SetScale(v.d) ? 1 : 0;
    case kMlClosedProp: SetClosed(v.type == kPropTypeInt ? v.i != 0 : v.b); return 1;
    case kMlFit: return SetFitType(v.i) ? 1 : 0;
    default: return 0;
  }
}

// A true result means the id is known, not that text was written: out is left untouched when the
// current vertex or a neighbour it needs is absent.
bool GxDbMline::PropToText(int id, std::u16string& out) const {
  const GxVertex* cur = current_;
  const GxVertex* prev = PrevOf(cur);
  const GxVertex* next = NextOf(cur);
  switch (id) {
    case kMlIndex: out = MlineInt(IndexOfVertex(cur)); return true;
    case kMlSegVerts:
      if (cur && next) out = MlineInt(IndexOfVertex(cur)) + u" - " + MlineInt(IndexOfVertex(next));
      return true;
    case kMlTangent:
    case kMlBisector:
      if (cur && prev && next) {
        double t = 0.0, apex = 0.0;
        // A corner with no radius skips the calculation and shows 0 for both figures.
        if (cur->value > 0.0) CGePoint::GetRoundTangent(prev->Point(), cur->Point(), next->Point(), cur->value, &t, &apex);
        out = FormatLengthOf(*this, id == kMlTangent ? t : apex);
      }
      return true;
    case kMlElevation: out = FormatLengthOf(*this, z); return true;
    case kMlStyle: out = MlineInt(style ? static_cast<std::int64_t>(style->serial) : 0); return true;
    case kMlJust: out = MlineInt(justification); return true;
    case kMlCount: out = MlineInt(vertexCount); return true;
    case kMlClosedProp: out = IsClosed() ? u"1" : u"0"; return true;
    case kMlFit: out = MlineInt(fitType); return true;
    case kMlScale: out = FormatLengthOf(*this, scale); return true;
    case kMlLength: out = FormatLengthOf(*this, length); return true;
    case kMlArea: out = MlineAreaText(area); return true;
    default: break;
  }
  if (id < kMlVerX || id > kMlArcRad) return false;
  if (!cur) return id == kMlVerX || id == kMlVerY || id == kMlRadius || id == kMlBulge || id == kMlSegDx ||
                      id == kMlSegDy || id == kMlSegAngle || id == kMlSegLen || id == kMlArcAngle ||
                      id == kMlArcHeight || id == kMlArcLen || id == kMlArcRad;
  CGeArc arc;
  // Set when the segment after the current vertex is a real arc. The arc rows below show 0 for a
  // straight segment and leave out alone when there is no next vertex.
  const bool hasArc = next && cur->value != 0.0 && arc.SetByBulge(cur->Point(), cur->value, next->Point());
  switch (id) {
    case kMlVerX: out = FormatLengthOf(*this, cur->x); return true;
    case kMlVerY: out = FormatLengthOf(*this, cur->y); return true;
    case kMlRadius:
    case kMlBulge: out = FormatLengthOf(*this, cur->value); return true;
    case kMlSegDx:
      if (next) out = FormatLengthOf(*this, next->x - cur->x);
      return true;
    case kMlSegDy:
      if (next) out = FormatLengthOf(*this, next->y - cur->y);
      return true;
    case kMlSegAngle:
      if (next) out = FormatAngleOf(*this, cur->Point().AngleTo(next->Point()), true);
      return true;
    case kMlSegLen:
      if (next) out = FormatLengthOf(*this, cur->Point().DistanceTo(next->Point()));
      return true;
    case kMlArcAngle:
      if (next) out = FormatAngleOf(*this, hasArc ? arc.sweep : 0.0, true);
      return true;
    case kMlArcHeight:
      // Height is half the chord times the bulge: a chord of 10 with a bulge of 0.5 gives 2.5.
      if (next) out = FormatLengthOf(*this, cur->Point().DistanceTo(next->Point()) / 2 * std::fabs(cur->value));
      return true;
    case kMlArcLen:
      if (next) out = FormatLengthOf(*this, hasArc ? std::fabs(arc.sweep) * arc.radius : 0.0);
      return true;
    case kMlArcRad:
      if (next) out = FormatLengthOf(*this, hasArc ? arc.radius : 0.0);
      return true;
    default: return false;
  }
}

// As in PropToText, true means the id is known. A value the setters refuse still returns true and
// changes nothing.
bool GxDbMline::PropFromText(int id, std::u16string_view text) {
  GxVertex* cur = current_;
  GxVertex* prev = PrevOf(cur);
  GxVertex* next = NextOf(cur);
  const double value = LeadingDouble(text);
  switch (id) {
    case kMlIndex: {
      const std::int64_t n = LeadingInteger(text);
      // This moves the current vertex, and so changes what the vertex rows show; an index out of
      // range is ignored.
      if (n >= 0 && n < vertexCount) current_ = GetVertex(static_cast<int>(n));
      return true;
    }
    case kMlTangent:
    case kMlBisector:
      // Both neighbours are needed because the radius depends on the corner's angle as well as on
      // the typed length.
      if (cur && prev && next)
        cur->value = id == kMlTangent
                         ? CGePoint::RoundRadiusFromTangent(prev->Point(), cur->Point(), next->Point(), value)
                         : CGePoint::RoundRadiusFromApex(prev->Point(), cur->Point(), next->Point(), value);
      return true;
    case kMlElevation: z = value; return true;
    case kMlStyle: SetStyleBySerial(static_cast<std::uint64_t>(LeadingInteger(text))); return true;
    case kMlJust: SetJustification(static_cast<int>(LeadingInteger(text))); return true;
    case kMlScale: SetScale(value); return true;
    case kMlClosedProp: SetClosed(LeadingInteger(text) != 0); return true;
    case kMlFit: SetFitType(static_cast<int>(LeadingInteger(text))); return true;
    default: break;
  }
  // Arc length and arc radius are left out, as their rows are read-only.
  const bool listed = id == kMlVerX || id == kMlVerY || id == kMlRadius || id == kMlBulge || id == kMlSegDx ||
                      id == kMlSegDy || id == kMlSegAngle || id == kMlSegLen || id == kMlArcAngle ||
                      id == kMlArcHeight;
  if (!listed) return false;
  if (!cur) return true;
  switch (id) {
    case kMlVerX: cur->x = value; break;
    case kMlVerY: cur->y = value; break;
    case kMlRadius:
    case kMlBulge: cur->value = value; break;
    // Segment edits keep the current vertex fixed and move the next one, which also alters the
    // segment beyond it.
    case kMlSegDx:
      if (next) next->x = cur->x + value;
      break;
    case kMlSegDy:
      if (next) next->y = cur->y + value;
      break;
    case kMlSegAngle:
      if (next) {
        CGePoint q;
        // The new angle is applied at the old length, so the segment swings about the current
        // vertex.
        cur->Point().GetPolarPoint(q, ParseAngleOf(*this, text), cur->Point().DistanceTo(next->Point()));
        next->SetPoint(q);
      }
      break;
    case kMlSegLen:
      // A zero or negative length is ignored, since it would fold the segment onto or past its
      // start.
      if (next && value > 0.0) {
        CGePoint q;
        cur->Point().GetPolarPoint(q, cur->Point().AngleTo(next->Point()), value);
        next->SetPoint(q);
      }
      break;
    case kMlArcAngle:
      if (next) {
        const double a = ParseAngleOf(*this, text);
        double bulge = 0.0;
        CGeArc arc;
        CGePoint centre;
        // The limit is 0.001 below a full turn, as an arc between two distinct ends cannot close
        // on itself. Zero, larger angles and a failed arc all make the segment straight.
        if (a != 0.0 && std::fabs(a) < 6.282185307179586 && arc.SetByEndsAndAngle(cur->Point(), next->Point(), a, centre))
          bulge = arc.GetBulge();
        cur->value = bulge;
      }
      break;
    case kMlArcHeight:
      if (next) {
        const double half = cur->Point().DistanceTo(next->Point()) / 2;
        // Undoes the height calculation in PropToText: a height of 2.5 over a chord of 10 gives a
        // bulge of 0.5. The sign typed chooses the side the arc bows to, and coincident ends give
        // 0.
        cur->value = value != 0.0 && half > 0.0 ? value / half : 0.0;
      }
      break;
    default: break;
  }
  return true;
}

// ---- Block add and registration --------------------------------------------------------------------

std::unique_ptr<GxDbMline> NewMlineOfDrawing(GxDbBlock* block) {
  auto m = GxDbMline::New(block);
  if (GxDrawing* d = block ? block->Drawing() : nullptr) {
    m->style = static_cast<GxDbMlineStyle*>(d->MlineStyles().Current());
    // When no style is current, the first in the table is used; an empty table leaves the style
    // null, and the look of a new style applies.
    if (!m->style) m->style = static_cast<GxDbMlineStyle*>(d->MlineStyles().First());
    // Drawing settings outside their valid range are passed over, so the values set on
    // construction stand.
    if (d->mlineScale > 0.0) m->scale = d->mlineScale;
    if (d->mlineJust >= 0 && d->mlineJust <= 2) m->justification = d->mlineJust;
  }
  return m;
}

GxDbMline* BlockAddMline(GxDbBlock* block, int fit, bool closed) {
  if (!block) return nullptr;
  auto* m = static_cast<GxDbMline*>(block->AppendEntity(NewMlineOfDrawing(block)));
  if (!m) return nullptr;
  // The result is ignored because false also means the fit was already the one asked for.
  m->SetFitType(fit);
  if (closed) m->SetClosed(true);
  // The multi-line has no vertices yet, so this stores a default box and clears the changed flag;
  // vertices added later raise it again.
  m->UpdateExtents();
  return m;
}

// Hooks multi-lines into the engine by type number, so it has to run before entities of this type
// are made through that registry.
void RegisterMlineEntity() {
  RegisterEntityType(gx::kTypeMline, [](GxDbBlock* block) -> GxDbEntity* {
    // Made without the drawing's current style, scale and justification, unlike NewMlineOfDrawing,
    // so they have to be filled in afterwards, as LoadData does.
    return block->AppendEntity(std::make_unique<GxDbMline>(block));
  });
  // The style a multi-line draws with is in use while the multi-line is.
  RegisterRecordUses(gx::kTypeMline, [](const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
    if (GxDbMlineStyle* style = static_cast<const GxDbMline&>(e).style) used.push_back(style);
  });
}
