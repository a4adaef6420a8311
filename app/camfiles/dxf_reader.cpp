/*
 * Reads a DXF file as pairs of group code and value and turns its entities into contours on one
 * layer. Read walks the sections: blocks and multiline styles are stored, entities are drawn as
 * they are met, and multilines wait until the whole file has been read. The parsers share the
 * current pair and stop on the next group 0, whose value names the following entity, so their
 * callers must not read another pair before looking at it. When the data runs out m_bEnd is set,
 * and nothing may be built from the entity then in hand. Entities with a plane of their own
 * collect its normal in m_plane, which has to be reset before their groups are read, and are
 * projected onto the world's xy plane.
 */
#include "app/camfiles/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/number_text.h"
#include "app/camfiles/prj_interface.h"
#include "app/camfiles/stencil_file.h"

namespace {

double Real(const std::string& v) { return camfiles::RealPrefix(v); }
int Int(const std::string& v) { return camfiles::IntPrefix(v); }

TArcData ArcAbout(int sense, const TPoint2d& centre) {
  TArcData a;
  a.nSense = sense;
  a.fCx = centre.x;
  a.fCy = centre.y;
  return a;
}

// ---- The entity's own plane ----------------------------------------------------------

constexpr double kPlaneLimit = 1.0 / 64.0;
// How far a chord of a curve seen on a tilted plane may lie inside the curve.
constexpr double kChordTolerance = 1e-3;
// Limits the number of points a huge radius can ask for.
constexpr int kMaxChords = 3600;

struct TVec3 {
  double x = 0, y = 0, z = 0;
};

TVec3 Cross(const TVec3& a, const TVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TVec3 Unit(const TVec3& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A vector of no length is returned unchanged instead of being divided by zero.
  return l > 0 ? TVec3{v.x / l, v.y / l, v.z / l} : v;
}

// The plane's x and y axes by the arbitrary axis rule, and its unit normal.
void PlaneAxes(const TDxfPlane& p, TVec3& ax, TVec3& ay, TVec3& n) {
  n = Unit({p.nx, p.ny, p.nz});
  // Close to the z axis the cross product with z would nearly vanish, so y is used instead. The
  // normal (0,0,-1) gives the x axis (-1,0,0) and the y axis (0,1,0): the plane seen from below,
  // mirrored in x.
  const bool nearZ = std::fabs(n.x) < kPlaneLimit && std::fabs(n.y) < kPlaneLimit;
  ax = Unit(nearZ ? Cross({0, 1, 0}, n) : Cross({0, 0, 1}, n));
  ay = Unit(Cross(n, ax));
}

// The chords of an arc of the plane (centre, radius, start and sweep in radians), seen
// from above: the points from the start to the end, both included.
// How many chords keep within the tolerance of an arc of radius r and that sweep.
int ChordCount(double r, double sweep, int least) {
  // A chord spanning the angle s lies r * (1 - cos(s / 2)) inside the arc, and this solves for s
  // at the tolerance. Radius 10 gives a step of about 0.0283, so a full circle takes 223 chords.
  // Radii no larger than the tolerance use quarter turns.
  const double step = r > kChordTolerance ? 2 * std::acos(1 - kChordTolerance / r) : kPi / 2;
  const double n = std::ceil(std::fabs(sweep) / step);
  if (!(n < kMaxChords)) return kMaxChords;  // also a figure that is no number
  return std::max(least, static_cast<int>(n));
}

// Points are spaced evenly on the arc in its own plane and then projected one by one, which puts
// them on the ellipse seen from above. The result has one point more than there are chords, or is
// empty for an unusable radius.
std::vector<TPoint2d> PlaneArcPoints(const TDxfPlane& plane, double cx, double cy, double cz, double r,
                                     double start, double sweep) {
  // The negated test also catches a radius that is no number.
  if (!(r > 0) || !std::isfinite(r)) return {};
  const int n = ChordCount(r, sweep, 4);
  std::vector<TPoint2d> out;
  out.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double a = start + sweep * i / n;
    out.push_back(plane.ToWorld(cx + r * std::cos(a), cy + r * std::sin(a), cz));
  }
  return out;
}

// The arc of a bulge from a to b in the plane's own coordinates: the points after a up
// to and including b.
std::vector<TPoint2d> BulgeChordPoints(const TDxfVertex& a, const TDxfVertex& b) {
  // The ends must lie apart and the bulge must not be zero, since both are divided by below.
  // PolylineToWorld checks this before it calls.
  const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
  // The bulge is the tangent of a quarter of the sweep, and its sign gives the direction.
  const double sweep = 4 * std::atan(a.fBulge);
  // Signed distance from the chord's middle to the centre, positive to the left of a to b. From
  // (0,0) to (2,0) with bulge 0.5 it is 0.75, so the centre is (1,0.75) and the radius 1.25.
  const double toCentre = d / 2 * (1 - a.fBulge * a.fBulge) / (2 * a.fBulge);
  const double cx = (a.x + b.x) / 2 - dy / d * toCentre, cy = (a.y + b.y) / 2 + dx / d * toCentre;
  const double r = std::hypot(a.x - cx, a.y - cy);
  const int n = ChordCount(r, sweep, 2);
  const double start = std::atan2(a.y - cy, a.x - cx);
  std::vector<TPoint2d> out;
  for (int i = 1; i < n; ++i) {
    const double t = start + sweep * i / n;
    out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  // The end is taken from the vertex itself, not calculated, so rounding leaves no gap to the next
  // segment.
  out.push_back({b.x, b.y});
  return out;
}

}  // namespace

// Uses the same limit as the choice of axes: a normal this close to z counts as pointing straight
// up or down.
bool TDxfPlane::IsTilted() const {
  TVec3 ax, ay, n;
  PlaneAxes(*this, ax, ay, n);
  return std::fabs(n.x) >= kPlaneLimit || std::fabs(n.y) >= kPlaneLimit;
}

// A normal of no length (a damaged file) leaves the world's plane.
bool TDxfPlane::IsWorld() const {
  // Written as a negated test so that a length that is no number also ends here.
  if (!(std::hypot(nx, ny, nz) > 1e-12)) return true;
  return !IsTilted() && nz > 0;
}

// Rotates the point out of its plane and drops the height. With the normal (0,0,-1) the point
// (3,4) becomes (-3,4).
TPoint2d TDxfPlane::ToWorld(double x, double y, double z) const {
  if (IsWorld()) return {x, y};
  TVec3 ax, ay, n;
  PlaneAxes(*this, ax, ay, n);
  return {x * ax.x + y * ay.x + z * n.x, x * ax.y + y * ay.y + z * n.y};
}

// The result tells whether the pair belonged to the plane, so a caller can pass over it.
bool CCAMDxfReader::TakePlaneGroup() {
  switch (m_nCode) {
    case 210: m_plane.nx = Real(m_strValue); return true;
    case 220: m_plane.ny = Real(m_strValue); return true;
    case 230: m_plane.nz = Real(m_strValue); return true;
    default: return false;
  }
}

// The polyline's elevation serves as the height of all its vertices. It matters only on planes
// that are not the world's.
void CCAMDxfReader::PolylineToWorld(TDxfPolyline& pl) const {
  if (m_plane.IsWorld() || pl.vertices.empty()) return;
  const double z = pl.fElevation;
  if (!m_plane.IsTilted()) {
    // Seen from below: x runs the other way, and so do the arcs.
    for (TDxfVertex& v : pl.vertices) {
      const TPoint2d p = m_plane.ToWorld(v.x, v.y, z);
      v.x = p.x;
      v.y = p.y;
      v.fBulge = -v.fBulge;
    }
    return;
  }
  // On a tilted plane an arc is seen as part of an ellipse: its chords are kept, each
  // with the width its place along the segment has.
  const bool closed = static_cast<uint16_t>(pl.nFlags) == 1;
  const size_t n = pl.vertices.size();
  std::vector<TDxfVertex> out;
  for (size_t k = 0; k < n; ++k) {
    const TDxfVertex& a = pl.vertices[k];
    const bool last = k + 1 == n;
    const TDxfVertex& next = pl.vertices[(k + 1) % n];
    const bool apart = std::hypot(next.x - a.x, next.y - a.y) > 1e-12;
    // These vertices start no curve: the segment is straight, has no length, or does not exist
    // after the last vertex of an open polyline. They are copied with the bulge cleared.
    if (std::fabs(a.fBulge) <= 1e-6 || (last && !closed) || !apart) {
      TDxfVertex v = a;
      v.fBulge = 0;
      out.push_back(v);
      continue;
    }
    const std::vector<TPoint2d> points = BulgeChordPoints(a, next);
    const double m = static_cast<double>(points.size());
    // Width at the start of chord j, in a straight line between the segment's two widths. With 4
    // chords and widths 0 to 2, chord 1 runs from 0.5 to 1.
    auto width = [&](size_t j) { return a.fStartWidth + (a.fEndWidth - a.fStartWidth) * static_cast<double>(j) / m; };
    TDxfVertex v = a;
    v.fBulge = 0;
    // Each pass adds the start of one chord. The last of the points is the next vertex, which the
    // outer loop adds itself.
    for (size_t j = 0; j < points.size(); ++j) {
      // Chord j starts at the vertex (j 0) or at the point before it.
      if (j > 0) {
        v.x = points[j - 1].x;
        v.y = points[j - 1].y;
      }
      v.fStartWidth = width(j);
      v.fEndWidth = width(j + 1);
      out.push_back(v);
    }
  }
  // Projection has to come last, because the arcs are worked out in the plane's own coordinates.
  for (TDxfVertex& v : out) {
    const TPoint2d p = m_plane.ToWorld(v.x, v.y, z);
    v.x = p.x;
    v.y = p.y;
  }
  pl.vertices = std::move(out);
}

CCAMDxfReader::CCAMDxfReader(IPrjSpec* prjSpec) : m_pPrjSpec(prjSpec) {}

CCAMDxfReader::~CCAMDxfReader() = default;

// Reads a code line and a value line. After a failure m_nCode and m_strValue keep their previous
// contents, so callers must look at the result or m_bEnd before using them; later calls fail at
// once.
bool CCAMDxfReader::ReadPair() {
  if (m_bEnd) return false;
  std::string codeLine;
  std::string value;
  if (!m_file->ReadLine(codeLine) || !m_file->ReadLine(value)) {
    m_bEnd = true;
    return false;
  }
  m_nCode = Int(codeLine);
  m_strValue = std::move(value);
  // Selecting the layer here covers group 8 wherever it occurs, whichever parser is reading. The
  // last name is remembered so that a run of equal names selects it once.
  if (m_nCode == 8 && m_strValue != m_strLastLayer) {
    m_pPrjSpec->SelectLayerByName(m_strValue);
    m_strLastLayer = m_strValue;
  }
  return true;
}

void CCAMDxfReader::SkipEntity() {
  while (ReadPair() && m_nCode != 0) {
  }
}

// The parsers pass groups they do not use themselves to this method. What is neither a head value
// nor part of the plane is ignored.
void CCAMDxfReader::ReadHeadGroup() {
  switch (m_nCode) {
    case 6: m_head.strLineType = m_strValue; break;
    case 8: m_head.strLayer = m_strValue; break;
    case 39: m_head.fThickness = Real(m_strValue); break;
    case 48: m_head.fLineTypeScale = Real(m_strValue); break;
    case 62: m_head.nColor = Int(m_strValue); break;
    default: TakePlaneGroup(); break;
  }
}

Handle(DVDrill) CCAMDxfReader::NewContour() { return m_pPrjSpec->CreateDrill2(CAMFILE_DXF, 0); }

void CCAMDxfReader::Attach(const Handle(DVDrill)& drill) {
  if (!drill.IsNull()) AttachDrillToLayer(drill, *m_pLayer);
}

void CCAMDxfReader::ParseLine() {
  m_head.nKind = DXF_LINE;
  TPoint2d a, b;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 10: a.x = Real(m_strValue); break;
      case 20: a.y = Real(m_strValue); break;
      case 11: b.x = Real(m_strValue); break;
      case 21: b.y = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  // An entity cut off by the end of the data draws nothing.
  if (m_bEnd) return;
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  d->AddLineVertex(a);
  d->AddLineVertex(b);
  // A line whose ends coincide keeps a single vertex.
  dxf_outline::RemoveRepeats(d->m_seqVertex);
  Attach(d);
}

// An arc or circle whose plane is not the world's seen from above: on a tilted plane it
// is seen as (part of) an ellipse and becomes its chords; seen from below it is the
// mirrored arc, which runs from 180 degrees less its end angle to 180 less its start.
bool CCAMDxfReader::ArcToWorld(TPoint2d& c, double z, double r, double& a1, double& a2, bool whole) {
  // The result tells whether the curve has been dealt with. False leaves the drawing to the
  // caller, with the centre and angles adjusted if the plane is seen from below.
  if (m_plane.IsWorld()) return false;
  if (!m_plane.IsTilted()) {
    c = m_plane.ToWorld(c.x, c.y, z);
    const double start = a1;
    // Mirroring in x turns an angle into 180 less that angle and reverses the direction, so the
    // ends change places to keep the arc counterclockwise. An arc from 30 to 60 becomes one from
    // 120 to 150.
    a1 = 180.0 - a2;
    a2 = 180.0 - start;
    return false;
  }
  double sweep = whole ? 360.0 : std::fmod(a2 - a1, 360.0);
  // An arc may cross zero degrees: from 350 to 10 the remainder is -340, which becomes a sweep of
  // 20. Equal angles give a full turn.
  if (sweep <= 0) sweep += 360.0;
  Handle(DVDrill) d = NewContour();
  // Reported as dealt with, so the caller does not draw the untransformed curve instead.
  if (d.IsNull()) return true;
  for (const TPoint2d& p : PlaneArcPoints(m_plane, c.x, c.y, z, r, a1 * kDegree, sweep * kDegree)) d->AddLineVertex(p);
  dxf_outline::RemoveRepeats(d->m_seqVertex);
  Attach(d);
  return true;
}

void CCAMDxfReader::ParseArc() {
  m_head.nKind = DXF_ARC;
  // Files give the normal only where it is needed, so the one from an earlier entity must not
  // carry over.
  m_plane = {};
  TPoint2d c;
  double z = 0, r = 0, a1 = 0, a2 = 0;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 10: c.x = Real(m_strValue); break;
      case 20: c.y = Real(m_strValue); break;
      case 30: z = Real(m_strValue); break;
      case 40: r = Real(m_strValue); break;
      case 50: a1 = Real(m_strValue); break;
      case 51: a2 = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  if (m_bEnd) return;
  if (ArcToWorld(c, z, r, a1, a2, false)) return;
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  d->AddLineVertex({c.x + r * std::cos(a1 * kDegree), c.y + r * std::sin(a1 * kDegree)});
  // The arc data belongs to the segment that ends at this vertex; the line vertex before it only
  // sets the start.
  d->AddVertex({c.x + r * std::cos(a2 * kDegree), c.y + r * std::sin(a2 * kDegree)}, ArcAbout(SENSE_CCW, c));
  dxf_outline::RemoveRepeats(d->m_seqVertex);
  Attach(d);
}

void CCAMDxfReader::ParseCircle() {
  m_head.nKind = DXF_CIRCLE;
  m_plane = {};
  TPoint2d c;
  double z = 0, r = 0;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 10: c.x = Real(m_strValue); break;
      case 20: c.y = Real(m_strValue); break;
      case 30: z = Real(m_strValue); break;
      case 40: r = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  if (m_bEnd) return;
  // The angles only satisfy the call. A full circle has no start or end that matters, so just the
  // centre is used afterwards.
  double a1 = 0, a2 = 360;
  if (ArcToWorld(c, z, r, a1, a2, true)) return;
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  d->AddLineVertex({c.x - r, c.y});
  // An arc vertex at the same place as its start stands for the full circle, here from the
  // leftmost point round to itself. RemoveRepeats leaves it alone because it is an arc.
  d->AddVertex({c.x - r, c.y}, ArcAbout(SENSE_CW, c));
  dxf_outline::RemoveRepeats(d->m_seqVertex);
  Attach(d);
}

void CCAMDxfReader::ParseSolid() {
  m_head.nKind = DXF_SOLID;
  m_plane = {};
  TPoint2d p[4];
  double z[4] = {0, 0, 0, 0};
  while (ReadPair() && m_nCode != 0) {
    // The last digit of the code selects the corner: 12 is the x, 22 the y and 32 the height of
    // the third one.
    if (m_nCode >= 10 && m_nCode <= 13) {
      p[m_nCode - 10].x = Real(m_strValue);
    } else if (m_nCode >= 20 && m_nCode <= 23) {
      p[m_nCode - 20].y = Real(m_strValue);
    } else if (m_nCode >= 30 && m_nCode <= 33) {
      z[m_nCode - 30] = Real(m_strValue);
    } else {
      ReadHeadGroup();
    }
  }
  if (m_bEnd) return;
  // The corners are points of the solid's own plane.
  for (int k = 0; k < 4; ++k) p[k] = m_plane.ToWorld(p[k].x, p[k].y, z[k]);
  Handle(DVDrill) d = NewContour();
  if (d.IsNull()) return;
  // A solid lists its corners in zigzag order, so the third and fourth are swapped to walk round
  // the edge. For (0,0), (1,0), (0,1), (1,1) this gives a square rather than a bow tie.
  for (int k : {0, 1, 3, 2, 0}) d->AddLineVertex(p[k]);
  Attach(d);
}

void CCAMDxfReader::ParsePolyline(TDxfPolyline& pl) {
  pl = TDxfPolyline{};
  m_plane = {};
  ParsePolylineGroups(pl);
  // The conversion waits until all groups are read, because the normal may follow the vertices or
  // precede them.
  if (!m_bEnd) PolylineToWorld(pl);
}

void CCAMDxfReader::ParsePolylineGroups(TDxfPolyline& pl) {
  // On entry the current value is still the entity's name, so it must be tested before the next
  // pair is read.
  if (m_strValue == "LWPOLYLINE") {
    m_head.nKind = DXF_LWPOLYLINE;
    bool more = ReadPair();
    // Header groups up to the first vertex (or the next entity).
    while (more && m_nCode != 10 && m_nCode != 0) {
      switch (m_nCode) {
        case 38: pl.fElevation = Real(m_strValue); break;
        case 43: pl.fConstWidth = Real(m_strValue); break;
        case 70: pl.nFlags = Int(m_strValue); break;
        default: ReadHeadGroup(); break;
      }
      more = ReadPair();
    }
    // Group 10 opens a vertex and the groups after it fill it in, up to the next group 10 or the
    // next entity.
    while (more && m_nCode == 10) {
      TDxfVertex v;
      v.x = Real(m_strValue);
      more = ReadPair();
      while (more && m_nCode != 10 && m_nCode != 0) {
        switch (m_nCode) {
          case 20: v.y = Real(m_strValue); break;
          case 30: v.z = Real(m_strValue); break;
          case 40: v.fStartWidth = Real(m_strValue); break;
          case 41: v.fEndWidth = Real(m_strValue); break;
          case 42: v.fBulge = Real(m_strValue); break;
          default: ReadHeadGroup(); break;
        }
        more = ReadPair();
      }
      pl.vertices.push_back(v);
    }
    if (pl.fConstWidth != -1) {
      // A constant width replaces any widths the vertices gave themselves.
      for (TDxfVertex& v : pl.vertices) v.fStartWidth = v.fEndWidth = pl.fConstWidth;
    }
    return;
  }
  m_head.nKind = DXF_POLYLINE;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 30: pl.fElevation = Real(m_strValue); break;
      case 40: pl.fStartWidth = Real(m_strValue); break;
      case 41: pl.fEndWidth = Real(m_strValue); break;
      case 70: pl.nFlags = Int(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  // In this form the vertices are entities of their own. The loop stops at the first other name,
  // and an end marker is left for the caller to pass over.
  while (!m_bEnd && m_nCode == 0 && m_strValue == "VERTEX") {
    TDxfVertex v;
    // -1 marks a width not given, which is then taken from the polyline. An explicit 0 is kept, so
    // a single segment can be thin.
    v.fStartWidth = v.fEndWidth = -1;
    while (ReadPair() && m_nCode != 0) {
      switch (m_nCode) {
        case 10: v.x = Real(m_strValue); break;
        case 20: v.y = Real(m_strValue); break;
        case 30: v.z = Real(m_strValue); break;
        case 40: v.fStartWidth = Real(m_strValue); break;
        case 41: v.fEndWidth = Real(m_strValue); break;
        case 42: v.fBulge = Real(m_strValue); break;
        // Other groups of a vertex are passed over so that they do not replace the polyline's head
        // values.
        default: break;
      }
    }
    if (v.fStartWidth == -1) v.fStartWidth = pl.fStartWidth;
    if (v.fEndWidth == -1) v.fEndWidth = pl.fEndWidth;
    pl.vertices.push_back(v);
  }
}

void CCAMDxfReader::ParseInsert(TDxfInsert& ins) {
  m_head.nKind = DXF_INSERT;
  m_plane = {};
  ins = TDxfInsert{};
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 2: ins.strBlock = m_strValue; break;
      case 10: ins.x = Real(m_strValue); break;
      case 20: ins.y = Real(m_strValue); break;
      case 30: ins.z = Real(m_strValue); break;
      case 41: ins.sx = Real(m_strValue); break;
      case 42: ins.sy = Real(m_strValue); break;
      case 43: ins.sz = Real(m_strValue); break;
      case 50: ins.fRotation = Real(m_strValue); break;
      default: ReadHeadGroup(); break;
    }
  }
  // On the world's plane the insertion point can be used as read.
  if (m_bEnd || m_plane.IsWorld()) return;
  // The insertion point lies in the reference's own plane. The block itself is drawn
  // neither mirrored nor tilted, which the expansion cannot do: said once per file.
  const TPoint2d at = m_plane.ToWorld(ins.x, ins.y, ins.z);
  ins.x = at.x;
  ins.y = at.y;
  if (!m_bPlaneInsertWarned) {
    Log()->WriteLine(CLogger::WARNING,
                     "The Dxf file has a block insertion on a mirrored or tilted plane; its block is drawn as it "
                     "lies in the block, at the insertion's place.");
    m_bPlaneInsertWarned = true;
  }
}

void CCAMDxfReader::ParseMLineStyle() {
  TDxfMLineStyle style;
  while (ReadPair() && m_nCode != 0) {
    if (m_nCode == 2) style.strName = m_strValue;
    if (m_nCode == 70) style.nFlags = Int(m_strValue);
  }
  // Styles are kept in file order and equal names are not merged.
  m_styles.push_back(style);
}

// Reads one entity of a block into a record instead of drawing it. False means there is nothing to
// keep: the kind is not handled, or the curve has no usable radius.
bool CCAMDxfReader::ParseBlockEntity(TDxfBlockEntity& e) {
  // Copied because the next pair overwrites m_strValue.
  const std::string name = m_strValue;
  if (name == "POLYLINE" || name == "LWPOLYLINE") {
    e.nKind = name == "POLYLINE" ? DXF_POLYLINE : DXF_LWPOLYLINE;
    ParsePolyline(e.polyline);
    return true;
  }
  if (name == "INSERT") {
    e.nKind = DXF_INSERT;
    ParseInsert(e.insert);
    // Height and z scale are reset only after ParseInsert has used the height to place the point.
    e.insert.z = 0;
    e.insert.sz = 1;
    return true;
  }
  if (name == "CIRCLE") {
    e.nKind = DXF_CIRCLE;
  } else if (name == "ARC") {
    e.nKind = DXF_ARC;
  } else if (name == "LINE") {
    e.nKind = DXF_LINE;
  } else if (name == "SOLID") {
    e.nKind = DXF_SOLID;
  } else {
    // The groups of an unhandled entity must still be consumed, so that the block continues at the
    // next name.
    SkipEntity();
    return false;
  }
  m_plane = {};
  double z[4] = {0, 0, 0, 0};
  while (ReadPair() && m_nCode != 0) {
    if (TakePlaneGroup()) continue;
    const double v = Real(m_strValue);
    switch (e.nKind) {
      case DXF_CIRCLE:
      case DXF_ARC:
        if (m_nCode == 10) e.centre.x = v;
        if (m_nCode == 20) e.centre.y = v;
        if (m_nCode == 30) z[0] = v;
        if (m_nCode == 40) e.fRadius = v;
        if (m_nCode == 50) e.fStartAngle = v;
        if (m_nCode == 51) e.fEndAngle = v;
        break;
      case DXF_LINE:
        if (m_nCode == 10) e.p1.x = v;
        if (m_nCode == 20) e.p1.y = v;
        if (m_nCode == 11) e.p2.x = v;
        if (m_nCode == 21) e.p2.y = v;
        break;
      default:
        if (m_nCode >= 10 && m_nCode <= 13) e.corners[m_nCode - 10].x = v;
        if (m_nCode >= 20 && m_nCode <= 23) e.corners[m_nCode - 20].y = v;
        if (m_nCode >= 30 && m_nCode <= 33) z[m_nCode - 30] = v;
        break;
    }
  }
  // The ends of a line are kept as read, whatever its normal. The other kinds handled here give
  // their points in the entity's own plane.
  if (m_bEnd || m_plane.IsWorld() || e.nKind == DXF_LINE) return true;
  if (e.nKind == DXF_SOLID) {
    for (int k = 0; k < 4; ++k) e.corners[k] = m_plane.ToWorld(e.corners[k].x, e.corners[k].y, z[k]);
    return true;
  }
  const bool whole = e.nKind == DXF_CIRCLE;
  if (!m_plane.IsTilted()) {
    e.centre = m_plane.ToWorld(e.centre.x, e.centre.y, z[0]);
    const double start = e.fStartAngle;
    // The same mirroring as in ArcToWorld: the angles are taken from 180 and change places.
    e.fStartAngle = 180.0 - e.fEndAngle;
    e.fEndAngle = 180.0 - start;
    return true;
  }
  // Seen on a tilted plane the curve is (part of) an ellipse: the block keeps its chords.
  double sweep = whole ? 360.0 : std::fmod(e.fEndAngle - e.fStartAngle, 360.0);
  if (sweep <= 0) sweep += 360.0;
  std::vector<TPoint2d> points =
      PlaneArcPoints(m_plane, e.centre.x, e.centre.y, z[0], e.fRadius, e.fStartAngle * kDegree, sweep * kDegree);
  // A curve of no radius (or none given) draws nothing: the block keeps no record of it,
  // as the entities section keeps no contour of it.
  if (points.size() < 2) return false;
  // The last point of a full turn repeats the first; the closed flag set below draws that segment
  // instead.
  if (whole) points.pop_back();
  // From here on the record is a polyline, and its centre, radius and angles no longer describe
  // it.
  e.nKind = DXF_LWPOLYLINE;
  e.polyline = TDxfPolyline{};
  e.polyline.nFlags = whole ? 1 : 0;
  for (const TPoint2d& p : points) {
    TDxfVertex v;
    v.x = p.x;
    v.y = p.y;
    e.polyline.vertices.push_back(v);
  }
  return true;
}

void CCAMDxfReader::ParseBlock() {
  TDxfBlock block;
  while (ReadPair() && m_nCode != 0) {
    switch (m_nCode) {
      case 2: block.strName = m_strValue; break;
      case 8: block.strLayer = m_strValue; break;
      case 10: block.x = Real(m_strValue); break;
      case 20: block.y = Real(m_strValue); break;
      case 30: block.z = Real(m_strValue); break;
      case 70: block.nFlags = Int(m_strValue); break;
      default: break;
    }
  }
  while (!m_bEnd && m_strValue != "ENDBLK") {
    TDxfBlockEntity entity;
    // An entity cut off by the end of the data is not kept, even when its parser returned true.
    if (ParseBlockEntity(entity) && !m_bEnd) block.entities.push_back(std::move(entity));
    // A parser stops at the next group 0 (an entity name); anything else moves on.
    if (!m_bEnd && m_nCode != 0) ReadPair();
  }
  m_blocks.push_back(std::move(block));
}

// Splits a polyline by width: segments without width go into one thin contour, banded ones into
// outline contours of their own.
void CCAMDxfReader::BuildPolyline(const TDxfPolyline& pl) {
  const bool closed = static_cast<uint16_t>(pl.nFlags) == 1;
  Handle(DVDrill) thin = NewContour();
  if (thin.IsNull()) return;
  const size_t n = pl.vertices.size();
  // The check for no vertices keeps n - 1 from wrapping round. A closed polyline has one segment
  // more, from the last vertex back to the first.
  const size_t segments = n == 0 ? 0 : (closed ? n : n - 1);
  for (size_t k = 0; k < segments; ++k) {
    const TDxfVertex& s = pl.vertices[k];
    const TDxfVertex& e = pl.vertices[(k + 1) % n];
    if (s.fStartWidth != 0 || s.fEndWidth != 0) continue;  // banded: goes to the outline
    TPoint2d a{s.x, s.y};
    TPoint2d b{e.x, e.y};
    if (std::fabs(s.fBulge) <= 1e-6) {
      // Adjoining segments both add their shared vertex; RemoveRepeats drops the second copy at
      // the end.
      thin->AddLineVertex(a);
      thin->AddLineVertex(b);
    } else {
      CArc arc;
      arc.SetFromBulge(a, b, s.fBulge);
      thin->AddLineVertex(a);
      thin->AddVertex(b, ArcAbout(s.fBulge < 0 ? SENSE_CW : SENSE_CCW, arc.GetCenter()));
    }
  }
  std::vector<dxf_outline::TDxfSidePoint> right, left;
  dxf_outline::BandSidePoints(pl, closed, right, left);
  for (DVVertexList& outline : dxf_outline::BandOutlines(right, left, closed)) {
    Handle(DVDrill) d = NewContour();
    if (d.IsNull()) continue;
    d->m_seqVertex = outline;
    Attach(d);
  }
  dxf_outline::RemoveRepeats(thin->m_seqVertex);
  Attach(thin);
}

// Returns 1 on success and 0 when the file cannot be opened or ends inside a block or an entity.
// Contours built before such an end stay in the job.
int CCAMDxfReader::Read(DVJobData& job, const TCamFileRequest& request) {
  m_file = camfiles::OpenRequestFile(request, false);
  if (!m_file) return 0;
  job.m_nBlockMode = 1;
  job.AddImage();
  Handle(DVLayer) layer = job.GetCurrentImage()->AddLayer();
  m_pLayer = layer.get();
  m_bEnd = false;
  m_bFailed = false;

  // After a parser the next entity's name is already the current value, so the loop reads on by
  // itself only for names it does not handle.
  auto entityLoop = [&]() {
    ReadPair();
    while (!m_bEnd && !m_bFailed && m_strValue != "ENDSEC") {
      const std::string& v = m_strValue;
      if (v == "LINE") {
        ParseLine();
      } else if (v == "ARC") {
        ParseArc();
      } else if (v == "CIRCLE") {
        ParseCircle();
      } else if (v == "SOLID") {
        ParseSolid();
      } else if (v == "POLYLINE" || v == "LWPOLYLINE") {
        TDxfPolyline pl;
        ParsePolyline(pl);
        if (!m_bEnd) BuildPolyline(pl);
      } else if (v == "INSERT") {
        TDxfInsert ins;
        ParseInsert(ins);
        if (!m_bEnd) ExpandInsert(ins, 0);
      } else if (v == "MLINE") {
        ParseMLine();
      } else if (v == "TEXT") {
        Log()->WriteLine(CLogger::WARNING, "The Dxf file exist \"TEXT\" entity.");
        // Text is reported but not drawn. Its groups are passed over one pair at a time, like
        // those of an unknown entity.
        ReadPair();
        continue;
      } else {
        ReadPair();
        continue;
      }
      // Reached only after one of the parsers, so running out of data here means that its entity
      // was cut off.
      if (m_bEnd) {
        Log()->WriteLine(CLogger::ERROR, "The Dxf file \"%s\" ends inside an entity.", request.strFileName.c_str());
        m_bFailed = true;
      }
    }
  };

  while (!m_bFailed && ReadPair()) {
    if (m_strValue == "BLOCKS") {
      ReadPair();
      while (!m_bEnd && m_strValue != "ENDSEC") {
        if (m_strValue == "BLOCK") {
          ParseBlock();
          if (m_bEnd) {
            Log()->WriteLine(CLogger::ERROR, "The Dxf file \"%s\" ends inside a block.", request.strFileName.c_str());
            m_bFailed = true;
            break;
          }
        }
        // After a block the current value is its end marker, so one more pair is needed to move
        // on.
        ReadPair();
      }
    } else if (m_strValue == "OBJECTS") {
      ReadPair();
      while (!m_bEnd && m_strValue != "ENDSEC") {
        if (m_strValue == "MLINESTYLE") {
          // No pair is read after a style, because the parser has already stopped at the next
          // name, which may be another style or the end of the section.
          ParseMLineStyle();
        } else {
          ReadPair();
        }
      }
    } else if (m_strValue == "ENTITIES") {
      entityLoop();
    }
  }
  // Multilines are built only now, when the styles are known wherever they stood in the file.
  if (m_bMLine == 1) BuildMLines();
  // Comes after the last contour has been attached, so that multilines are included.
  CleanImportedContours(job);
  m_file.reset();
  return m_bFailed ? 0 : 1;
}
