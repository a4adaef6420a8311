/*
 * Turns lines, arcs and polylines into vertex sequences and joins them end to end. ContourOfEntity
 * picks a reader by type code, a registered one before the built-in one, and the reader decodes
 * the entity's geometry record into points with bulges or, on request, into arc points alone.
 * ChainEntityContours reads the whole list first, looks for a free end to start from, then
 * repeatedly takes an unused part that touches the current end, reversing it where needed.
 */
#include "engine/database/contour_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/database/block.h"
#include "engine/database/entity.h"
#include "shared/geometry/ge_arc.h"
#include "shared/util/qv_list.h"

namespace {

// Arcs taken as points use the resolution the hatch boundary asks for.
constexpr int kArcPointsPerTurn = 64;
// One full turn at that resolution gives at most 65 points; the arc generator may
// round up, so leave room.
constexpr int kArcPointCapacity = 4 * kArcPointsPerTurn + 8;
// Polyline fit types that chain: lines and arcs by bulge, and rounded corners.
constexpr int kFitBulge = 0;
constexpr int kFitRound = 101;
constexpr int kPropFitType = 5301;
constexpr int kPropClosed = 5302;
// The geometry records the curve entities hand out through GetGeom.
constexpr int kLineGeomSize = 4 * sizeof(double);
constexpr int kArcGeomSize = 5 * sizeof(double) + 1;
constexpr int kVertexGeomSize = 3 * sizeof(double);

std::unordered_map<std::int16_t, GxContourSource>& Sources() {
  static std::unordered_map<std::int16_t, GxContourSource> sources;
  return sources;
}

// Returns an empty vector on failure, which callers test before indexing. The byte size is rounded
// up to whole doubles, so the 41 bytes of an arc record get a buffer of 6 doubles and the last
// byte has room.
std::vector<double> GeomRecord(const GxDbEntity& e, int minimumSize) {
  const int size = e.GetGeomSize();
  if (size < minimumSize) return {};
  std::vector<double> values((static_cast<std::size_t>(size) + sizeof(double) - 1) / sizeof(double));
  if (!e.GetGeom(values.data())) return {};
  return values;
}

/// Appends the arc's points after its start point (which the contour already has).
void AppendArcPoints(const CGeArc& arc, GxContour& out) {
  CGePoint pts[kArcPointCapacity];
  const int n = arc.GetPoints(pts, kArcPointsPerTurn, false);
  for (int k = 1; k < n; ++k) out.push_back({pts[k], 0.0});
}

bool LineContour(const GxDbEntity& e, bool, GxContour& out) {
  const std::vector<double> g = GeomRecord(e, kLineGeomSize);
  if (g.empty()) return false;
  out = {{{g[0], g[1]}, 0.0}, {{g[2], g[3]}, 0.0}};
  return true;
}

bool ArcContour(const GxDbEntity& e, bool arcPoints, GxContour& out) {
  const std::vector<double> g = GeomRecord(e, kArcGeomSize);
  if (g.empty()) return false;
  CGeArc arc;
  arc.cx = g[0];
  arc.cy = g[1];
  arc.radius = g[2];
  arc.start = g[3];
  arc.sweep = g[4];
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (!(arc.radius > 0.0) || arc.sweep == 0.0) return false;
  // A bulge is the tangent of a quarter of the sweep: a half circle gives tan(pi/4) = 1, and a
  // negative sweep gives a negative bulge.
  out = {{arc.StartPoint(), arcPoints ? 0.0 : std::tan(arc.sweep / 4.0)}};
  if (arcPoints) {
    AppendArcPoints(arc, out);
    out.back().point = arc.EndPoint();  // exact end, so that the ends meet
  } else {
    out.push_back({arc.EndPoint(), 0.0});
  }
  return true;
}

bool PolylineContour(const GxDbEntity& e, bool arcPoints, GxContour& out) {
  GxPropValue v;
  if (!e.GetProp(kPropFitType, v) || (v.i != kFitBulge && v.i != kFitRound)) return false;
  const bool hasBulges = v.i == kFitBulge;
  GxPropValue c;
  const bool closed = e.GetProp(kPropClosed, c) ? c.b : (e.flags & gx::kEntClosed) != 0;
  const int size = e.GetGeomSize();
  // At least two vertices of three doubles each, so 48 bytes is the smallest record accepted; a
  // size that is no multiple of 24 is refused.
  if (size < 2 * kVertexGeomSize || size % kVertexGeomSize != 0) return false;
  const std::vector<double> g = GeomRecord(e, size);
  if (g.empty()) return false;
  GxContour vertices;
  for (std::size_t k = 0; k + 2 < g.size(); k += 3) vertices.push_back({{g[k], g[k + 1]}, hasBulges ? g[k + 2] : 0.0});
  // Repeating the first point gives the closing segment an end, so the last stored vertex keeps
  // its bulge. An open polyline has no segment there, so that bulge is dropped.
  if (closed) vertices.push_back({vertices.front().point, 0.0});
  else vertices.back().bulge = 0.0;
  if (!arcPoints) {
    out = std::move(vertices);
    return true;
  }
  // Bulge segments become points too, so that a point consumer sees the arcs.
  out = {{vertices.front().point, 0.0}};
  for (std::size_t k = 0; k + 1 < vertices.size(); ++k) {
    CGeArc arc;
    if (vertices[k].bulge != 0.0 && arc.SetByBulge(vertices[k].point, vertices[k].bulge, vertices[k + 1].point)) {
      AppendArcPoints(arc, out);
      // The computed last point is replaced by the stored vertex, so rounding does not build up
      // from segment to segment.
      out.back().point = vertices[k + 1].point;
    } else {
      out.push_back({vertices[k + 1].point, 0.0});
    }
  }
  return true;
}

GxContourSource BuiltInSource(std::int16_t type) {
  switch (type) {
    case gx::kTypeLine: return &LineContour;
    case gx::kTypeArc: return &ArcContour;
    case gx::kTypePolyline: return &PolylineContour;
    default: return nullptr;
  }
}

bool Meets(const CGePoint& p, const CGePoint& q, double tolerance) {
  return std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance;
}

struct ChainPart {
  GxContour vertices;
  bool used = false;
  const CGePoint& Start() const { return vertices.front().point; }
  const CGePoint& End() const { return vertices.back().point; }
};

/// True when the point meets no end of any part but `self`.
bool IsFreeEnd(const std::vector<ChainPart>& parts, std::size_t self, const CGePoint& p, double tolerance) {
  // A part's own other end is not counted, so a closed polyline that touches nothing else has a
  // free end and makes the chain open.
  for (std::size_t j = 0; j < parts.size(); ++j)
    if (j != self && (Meets(p, parts[j].Start(), tolerance) || Meets(p, parts[j].End(), tolerance))) return false;
  return true;
}

}  // namespace

void RegisterContourSource(std::int16_t typeCode, GxContourSource source) {
  if (source) Sources()[typeCode] = source;
  else Sources().erase(typeCode);
}

bool ContourOfEntity(const GxDbEntity& entity, bool arcPoints, GxContour& out) {
  out.clear();
  auto it = Sources().find(entity.TypeCode());
  const GxContourSource source = it != Sources().end() ? it->second : BuiltInSource(entity.TypeCode());
  // A reader may fail after writing some vertices, so the output is cleared again. Requiring two
  // vertices also guarantees that Start and End of a chain part have something to refer to.
  if (!source || !source(entity, arcPoints, out) || out.size() < 2) {
    out.clear();
    return false;
  }
  return true;
}

void ReverseContour(GxContour& contour) {
  if (contour.empty()) return;
  // Segment k runs from vertex k to k + 1 with bulge b[k]; reversed, it leaves the
  // vertex that was k + 1 and turns the other way.
  std::vector<double> bulges;
  for (const GxContourVertex& v : contour) bulges.push_back(v.bulge);
  std::reverse(contour.begin(), contour.end());
  const std::size_t n = contour.size();
  // With three vertices and bulges 0.25, -0.5, 0, vertex 0 takes the negated bulge 1 and vertex 1
  // the negated bulge 0, giving 0.5, -0.25, 0.
  for (std::size_t j = 0; j + 1 < n; ++j) contour[j].bulge = -bulges[n - 2 - j];
  contour.back().bulge = 0.0;
}

bool ChainEntityContours(const CQvList& list, std::vector<GxContour>& contours, bool& closed, double tolerance,
                         bool arcPoints) {
  contours.clear();
  closed = false;
  std::vector<ChainPart> parts;
  for (CQvObject* o = list.Head(); o; o = o->Next()) {
    const GxDbEntity* e = static_cast<GxEntPtr*>(o)->entity;
    ChainPart part;
    if (e && ContourOfEntity(*e, arcPoints, part.vertices)) parts.push_back(std::move(part));
  }
  if (parts.size() < 2) return false;

  std::size_t first = 0;
  bool reverseFirst = false;
  closed = true;
  // Stops at the first free end in list order. This must finish before any part is taken, because
  // taking one empties its vertices and the end tests read them.
  for (std::size_t i = 0; i < parts.size() && closed; ++i) {
    if (IsFreeEnd(parts, i, parts[i].Start(), tolerance)) {
      first = i;
      closed = false;
    } else if (IsFreeEnd(parts, i, parts[i].End(), tolerance)) {
      first = i;
      reverseFirst = true;
      closed = false;
    }
  }

  auto take = [&](std::size_t i, bool reverse) {
    parts[i].used = true;
    if (reverse) ReverseContour(parts[i].vertices);
    contours.push_back(std::move(parts[i].vertices));
  };
  take(first, reverseFirst);
  for (;;) {
    const CGePoint end = contours.back().back().point;
    std::size_t next = parts.size();
    bool reverse = false;
    for (std::size_t j = 0; j < parts.size() && next == parts.size(); ++j) {
      // Must come before the end tests: a used part's vertices were moved out, so it has no front
      // or back to read.
      if (parts[j].used) continue;
      if (Meets(end, parts[j].Start(), tolerance)) next = j;
      else if (Meets(end, parts[j].End(), tolerance)) next = j, reverse = true;
    }
    // Parts that the walk never reaches are left out and the result is still true; callers can
    // compare the number of contours with what they passed in.
    if (next == parts.size()) break;
    take(next, reverse);
  }
  return true;
}

bool GxDbBlock::ChainEdges(const CQvList& edges, std::vector<GxContour>& paths, bool& closed, double tolerance) {
  // Asks for arc points, so the built-in readers give paths whose bulges are all 0.
  return ChainEntityContours(edges, paths, closed, tolerance, true);
}
