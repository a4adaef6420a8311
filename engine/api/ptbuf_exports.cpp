// The point-buffer exports: a host fills a buffer with points, lines, circles,
// arcs, ellipses, rectangles and wide lines, transforms it, copies it, fits curves
// through it and reads it back point by point. None of them sets the error code;
// every adding export leaves the number of points it appended in library property
// 131 (0 when it fails).
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/point_buffer.h"
#include "engine/api/vextral64.h"
#include "engine/core/object_registry.h"
#include "engine/geometry/vertex_list_fit.h"
#include "engine/kernel/point_shapes.h"
#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_ellipse.h"

namespace {

using gx::CheckPointBuffer;

// Each call overwrites the count, so a host has to read it before its next adding call or clear.
void SetAdded(int count) { gx::Library().lastPointsAdded = count; }

// The buffer of an adding export; a refused handle leaves the count at 0.
CPtsBuffer* AddTarget(GXHANDLE handle) {
  CPtsBuffer* b = CheckPointBuffer(handle);
  // With a good handle the earlier count stays in place, which is why JoinArc, JoinCircle and
  // JoinEllipse zero it themselves before they test their arguments.
  if (!b) SetAdded(0);
  return b;
}

// Joins a built list to the buffer by the append rule; 1 when it joined.
int Join(CPtsBuffer& b, const CGePolyline& list) {
  // Zeroed first so that a refused append, which AppendPointList answers with a negative number,
  // reports no points. An answer of 0 is not a refusal: the call then returns 1 with a count of 0.
  SetAdded(0);
  const int added = AppendPointList(b.points, list);
  if (added < 0) return 0;
  SetAdded(added);
  return 1;
}

// Common last step of the arc exports: they try to build the arc and pass the outcome as built.
// Many of them build it inside the argument list of this very call. That works in whatever order
// the arguments are evaluated, because arc is taken by reference and is read only in here, after
// all of them are done. Taking it by value could copy the arc before it was filled.
int JoinArc(GXHANDLE handle, int n, bool built, const CGeArc& arc) {
  CPtsBuffer* b = AddTarget(handle);
  if (!b) return 0;
  SetAdded(0);
  // Both limits are included: 16 and 512 points are accepted, 15 and 513 are not. An arc that was
  // not built is turned away here, so its fields are never used.
  if (n < 16 || n > 512 || !built) return 0;
  CGePolyline list;
  return ArcPointList(arc, n, list) ? Join(*b, list) : 0;
}

// Common last step of the circle exports. A radius that is not above zero is how a caller says
// that it found no circle, so the failure takes the same path as a bad radius from the host and
// leaves the count at 0.
int JoinCircle(GXHANDLE handle, int n, const CGeCircle& circle) {
  CPtsBuffer* b = AddTarget(handle);
  if (!b) return 0;
  SetAdded(0);
  // Circles may be as coarse as 8 points, while arcs and ellipses need 16. The negated comparison
  // also refuses a radius that is not a number, which "radius <= 0" would let through.
  if (n < 8 || n > 512 || !(circle.radius > 0)) return 0;
  CGePolyline list;
  circle.ToPolyline(list, n, 0.0, false);
  return Join(*b, list);
}

bool InRange(int n, int low, int high) { return n >= low && n <= high; }

// The angle is in radians from the x axis. From (1, 2) with angle 0 and distance 3 the result is
// (4, 2); a negative distance goes the opposite way.
CGePoint PolarFrom(const CGePoint& p, double angle, double distance) {
  return {p.x + distance * std::cos(angle), p.y + distance * std::sin(angle)};
}

// Where the two read exports stand: the vertex they returned last, valid only for
// the buffer they read and only while its vertices were not replaced since.
struct ReadCursor {
  // Only compared with the buffer being read, never followed.
  const CPtsBuffer* buffer = nullptr;
  // The buffer's Stamp() at the last successful read. Once the two differ, vertex may point to a
  // vertex that has been replaced and must not be followed.
  std::uint64_t stamp = 0;
  CGeVertex* vertex = nullptr;
};

// Each read export has its own cursor, so a host can mix the two without one moving the other. A
// cursor follows one buffer at a time: a successful read from a second buffer ends the walk
// through the first, which must then start again with mode 0 or 2.
ReadCursor g_readCursor;
ReadCursor g_readCursor2;

// Modes 0 and 2 go to the first and last vertex and work at any time; modes 1 and 3 step forward
// and back from the vertex returned last, and give null when the cursor is not current for this
// buffer. Any other mode gives null and leaves the cursor alone.
CGeVertex* StepCursor(ReadCursor& cursor, CPtsBuffer& b, int mode) {
  const bool current = cursor.buffer == &b && cursor.stamp == b.Stamp() && cursor.vertex != nullptr;
  CGeVertex* v = nullptr;
  switch (mode) {
    case 0: v = b.points.First(); break;
    case 1: v = current ? cursor.vertex->NextVertex() : nullptr; break;
    case 2: v = b.points.Last(); break;
    case 3: v = current ? cursor.vertex->PrevVertex() : nullptr; break;
    default: return nullptr;
  }
  // The cursor moves only when a vertex was found. If a forward step from the third of three
  // points finds nothing, the cursor still stands on the third, and a following mode 3 returns the
  // second.
  if (v) cursor = {&b, b.Stamp(), v};
  return v;
}

constexpr int kMaxFitResolution = 65536;

// Screens the type before FitList is called. A type added to FitList must be listed here as well,
// or gxPaint_PtbufInterpolate will return without running it.
bool IsFitType(int type) {
  switch (type) {
    case 0: case 5: case 6: case 7: case 99: case 101: case 102: return true;
    default: return false;
  }
}

}  // namespace

GX_API GXHANDLE gxPaint_CreatePtbuf(void) try {
  GX_ENTRY_GUARD();
  // The list takes ownership of the new buffer and the host gets only a handle, which it gives
  // back through gxPaint_DeletePtbuf.
  return gx::HandleOf(gx::PointBuffers().Append(std::make_unique<CPtsBuffer>()));
} GX_EXPORT_CATCH()

GX_API int gxPaint_DeletePtbuf(GXHANDLE buffer) try {
  GX_ENTRY_GUARD();
  CPtsBuffer* b = CheckPointBuffer(buffer);
  if (!b) return 0;
  // Buffers handed out outside the list (image clip outlines) are freed too, so
  // a host has one way to release every buffer it was given.
  if (!gx::PointBuffers().Delete(b)) gx::LoosePointBuffers().Delete(b);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufClear(GXHANDLE buffer) try {
  GX_ENTRY_GUARD();
  CPtsBuffer* b = CheckPointBuffer(buffer);
  if (!b) return 0;
  b->Clear();
  // Clearing resets the count as well, although it adds nothing; the transforms and copies below
  // leave the count as it was.
  SetAdded(0);
  return 1;
} GX_EXPORT_CATCH()

// ---- Points and lines ------------------------------------------------------------------------

GX_API int gxPaint_PtbufAddPoint(GXHANDLE buffer, double x, double y, double bulge, double userValue, int flags) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, bulge);
  CPtsBuffer* b = AddTarget(buffer);
  if (!b) return 0;
  const CGeVertex* last = b->points.Last();
  // The comparison is exact and looks at the position alone. Repeating the last point with another
  // bulge, user value or flags is therefore refused, and the vertex already there keeps its own
  // values.
  if (last && last->x == x && last->y == y) {
    SetAdded(0);
    return 0;
  }
  // A point within the kernel tolerance of the last one still counts, though the
  // list keeps only one of the two.
  b->points.AddVertex({x, y}, flags, bulge, gx::UserValueBits(userValue));
  SetAdded(1);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddPoint2(GXHANDLE buffer, double x, double y) try {
  // The export it forwards to runs the entry guard and the finite test, so neither is repeated
  // here.
  return gxPaint_PtbufAddPoint(buffer, x, y, 0.0, 0.0, 0);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddPointP(GXHANDLE buffer, double angle, double distance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(angle, distance);
  CPtsBuffer* b = AddTarget(buffer);
  if (!b) return 0;
  const CGeVertex* last = b->points.Last();
  // The new point is placed relative to the last one, so an empty buffer has nothing to start
  // from. With (10, 5) as the last point, an angle of half pi and a distance of 2 give (10, 7). A
  // negative distance is accepted and goes backwards.
  if (!last || distance == 0) {
    SetAdded(0);
    return 0;
  }
  b->points.AddVertex(PolarFrom(last->Point(), angle, distance));
  SetAdded(1);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddLine(GXHANDLE buffer, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  CPtsBuffer* b = AddTarget(buffer);
  if (!b || (x1 == x2 && y1 == y2)) return 0;
  b->points.AddVertex({x1, y1});
  b->points.AddVertex({x2, y2});
  // Counts the two ends that were given, not the vertices kept: when the start lies within
  // tolerance of the buffer's last point, the list holds one vertex fewer than the count suggests.
  SetAdded(2);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddLineP(GXHANDLE buffer, double x, double y, double angle, double length) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, angle, length);
  CPtsBuffer* b = AddTarget(buffer);
  if (!b || length == 0) return 0;
  b->points.AddVertex({x, y});
  // Measured from the given x and y, not from the buffer's last vertex: that may be a slightly
  // different earlier point if the list merged the start with it.
  b->points.AddVertex(PolarFrom({x, y}, angle, length));
  SetAdded(2);
  return 1;
} GX_EXPORT_CATCH()

// ---- Circles ---------------------------------------------------------------------------------

GX_API int gxPaint_PtbufAddCircle(GXHANDLE buffer, double cx, double cy, double r, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, r);
  // The initializer takes the radius first, then the centre.
  return JoinCircle(buffer, n, CGeCircle{r, cx, cy});
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddCircle2(GXHANDLE buffer, double x1, double y1, double x2, double y2, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  const double t = GePointTolerance();
  CGeCircle c;
  // The two points are the ends of a diameter: (0, 0) and (6, 8) give radius 5 around (3, 4). A
  // difference above the tolerance on one axis is enough; otherwise c stays as it was constructed.
  if (std::fabs(x1 - x2) > t || std::fabs(y1 - y2) > t)
    c = {std::hypot(x2 - x1, y2 - y1) / 2, (x1 + x2) / 2, (y1 + y2) / 2};
  return JoinCircle(buffer, n, c);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddCircle3(GXHANDLE buffer, double x1, double y1, double x2, double y2, double x3,
                                   double y3, int flag, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, x3, y3);
  CGeCircle c;
  // A nonzero flag ends the same way as three points that give no circle: radius 0 makes
  // JoinCircle refuse it. The radius is set explicitly, so nothing depends on what a failed
  // SetBy3Points left in c.
  if (flag != 0 || !c.SetBy3Points({x1, y1}, {x2, y2}, {x3, y3})) c.radius = 0;
  return JoinCircle(buffer, n, c);
} GX_EXPORT_CATCH()

// ---- Arcs ------------------------------------------------------------------------------------

GX_API int gxPaint_PtbufAddArc(GXHANDLE buffer, double cx, double cy, double r, double start, double sweep, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, r, start, sweep);
  CGeArc arc;
  // The size of the sweep is tested without its sign, so arcs may turn either way. A sweep too
  // small to make an arc is refused here, whereas JoinEllipse takes it as a request for the whole
  // ellipse.
  const bool built = r > 0 && std::fabs(sweep) > ge::kNoArcSweep && arc.Set({cx, cy}, r, start, sweep);
  return JoinArc(buffer, n, built, arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArc3p(GXHANDLE buffer, double x1, double y1, double x2, double y2, double x3, double y3,
                                 int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, x3, y3);
  CGeArc arc;
  return JoinArc(buffer, n, arc.SetBy3Points({x1, y1}, {x2, y2}, {x3, y3}), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcSDE(GXHANDLE buffer, double x1, double y1, double direction, double x2, double y2,
                                  int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, direction, x2, y2);
  CGeArc arc;
  return JoinArc(buffer, n, arc.SetByStartDirection({x1, y1}, direction, {x2, y2}), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcSDAR(GXHANDLE buffer, double x, double y, double direction, double sweep,
                                   double radius, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, direction, sweep, radius);
  CGeArc arc;
  return JoinArc(buffer, n, ArcByStartDirectionSweepRadius({x, y}, direction, sweep, radius, arc), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcSER(GXHANDLE buffer, double x1, double y1, double x2, double y2, double radius,
                                  int flag, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, radius);
  CGeArc arc;
  // Any nonzero flag counts as set, so a host may pass 1 or -1 alike; the other arc exports with a
  // flag treat it the same way.
  return JoinArc(buffer, n, arc.SetByEndsAndRadius({x1, y1}, {x2, y2}, radius, flag != 0, false), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcSEL(GXHANDLE buffer, double x1, double y1, double x2, double y2, double length,
                                  int flag, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, length);
  CGeArc arc;
  return JoinArc(buffer, n, arc.SetByEndsAndLength({x1, y1}, {x2, y2}, length, flag != 0), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcSEA(GXHANDLE buffer, double x1, double y1, double x2, double y2, double angle,
                                  int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, angle);
  CGeArc arc;
  CGePoint centre;
  // Both cases are turned away before the build: an angle of 0 between two separate ends would be
  // a straight line, and equal ends leave no chord to span. The call needs centre as an argument,
  // but nothing here reads it afterwards.
  const bool built = angle != 0 && !(x1 == x2 && y1 == y2) && arc.SetByEndsAndAngle({x1, y1}, {x2, y2}, angle, centre);
  return JoinArc(buffer, n, built, arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcSEB(GXHANDLE buffer, double x1, double y1, double x2, double y2, double bulge,
                                  int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, bulge);
  CGeArc arc;
  return JoinArc(buffer, n, ArcByEndsAndBulge({x1, y1}, {x2, y2}, bulge, arc), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcCSE(GXHANDLE buffer, double cx, double cy, double sx, double sy, double ex, double ey,
                                  int flag, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, sx, sy, ex, ey);
  CGeArc arc;
  return JoinArc(buffer, n, ArcByCentreStartEnd({cx, cy}, {sx, sy}, {ex, ey}, flag != 0, arc), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcCSA(GXHANDLE buffer, double cx, double cy, double sx, double sy, double sweep,
                                  int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, sx, sy, sweep);
  CGeArc arc;
  return JoinArc(buffer, n, ArcByCentreStartSweep({cx, cy}, {sx, sy}, sweep, arc), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcCSL(GXHANDLE buffer, double cx, double cy, double sx, double sy, double chord,
                                  int flag, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, sx, sy, chord);
  CGeArc arc;
  return JoinArc(buffer, n, arc.SetByCenterStartChord({cx, cy}, {sx, sy}, chord, flag != 0), arc);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddArcCRAA(GXHANDLE buffer, double cx, double cy, double r, double start, double end,
                                   int flag, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, r, start, end);
  CGeArc arc;
  // The last angle is where the arc ends, not how far it turns as in gxPaint_PtbufAddArc. Equal
  // start and end angles are not tested here; SetByCenterAngles decides about them.
  const bool built = r > 0 && arc.SetByCenterAngles({cx, cy}, r, start, end, flag != 0);
  return JoinArc(buffer, n, built, arc);
} GX_EXPORT_CATCH()

// ---- Ellipses --------------------------------------------------------------------------------

namespace {

// Common last step of the two ellipse exports. The points go into a local list first, so every
// refusal before Join leaves the buffer untouched and the count at 0.
int JoinEllipse(GXHANDLE handle, const CGePoint& c, double rx, double ry, double rotation, double start,
                double sweep, int n) {
  CPtsBuffer* b = AddTarget(handle);
  if (!b) return 0;
  SetAdded(0);
  if (!InRange(n, 16, 512) || !(rx > 0) || !(ry > 0) || !std::isfinite(sweep)) return 0;
  // A sweep too small to see is the whole ellipse.
  if (std::fabs(sweep) < ge::kNoArcSweep) start = sweep = 0;
  CGeEllipse e;
  if (!e.Set(c, rx, ry, rotation, start, sweep)) return 0;
  CGePolyline list;
  // Fewer than two points make no line to draw, so they are not joined.
  if (e.ToPolyline(list, n) < 2) return 0;
  return Join(*b, list);
}

}  // namespace

GX_API int gxPaint_PtbufAddEllipse(GXHANDLE buffer, double cx, double cy, double rx, double ry, double rotation,
                                   double start, double sweep, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, rx, ry, rotation, start, sweep);
  return JoinEllipse(buffer, {cx, cy}, rx, ry, rotation, start, sweep, n);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddEllipse2(GXHANDLE buffer, double x1, double y1, double x2, double y2, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  // The two points are opposite corners of the enclosing box, in either order: (0, 0) and (10, 4)
  // give centre (5, 2) and radii 5 and 2. The sweep of 0 asks JoinEllipse for the whole ellipse; a
  // box without width or height fails its radius test.
  return JoinEllipse(buffer, {(x1 + x2) / 2, (y1 + y2) / 2}, std::fabs(x1 - x2) / 2, std::fabs(y1 - y2) / 2, 0.0,
                     0.0, 0.0, n);
} GX_EXPORT_CATCH()

// ---- Rectangles and wide lines ---------------------------------------------------------------

GX_API int gxPaint_PtbufAddRect(GXHANDLE buffer, double cx, double cy, double width, double height, double rotation,
                                double radius, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, width, height, rotation, radius);
  CPtsBuffer* b = AddTarget(buffer);
  if (!b) return 0;
  SetAdded(0);
  CGePolyline list;
  // RectanglePointList judges the sizes, the corner radius and n. It fills a local list, so a
  // refusal adds nothing to the buffer.
  if (!RectanglePointList(cx, cy, width, height, rotation, radius, n, list)) return 0;
  return Join(*b, list);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddRect2(GXHANDLE buffer, double x1, double y1, double x2, double y2, double radius, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, radius);
  // Opposite corners in either order: (8, 1) and (2, 5) become centre (5, 3), width 6 and height
  // 4.
  return gxPaint_PtbufAddRect(buffer, (x1 + x2) / 2, (y1 + y2) / 2, std::fabs(x2 - x1), std::fabs(y2 - y1), 0.0,
                              radius, n);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddRect3(GXHANDLE buffer, double x1, double y1, double x2, double y2, double height,
                                 int mode, double radius, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, height, radius);
  const CGePoint p1{x1, y1}, p2{x2, y2};
  const double width = p1.DistanceTo(p2);
  // The count is zeroed here because this return comes before gxPaint_PtbufAddRect, which
  // otherwise does it.
  if (!(width > 0) || !(height > 0)) {
    SetAdded(0);
    return 0;
  }
  const double angle = p1.AngleTo(p2);
  const CGePoint mid{(x1 + x2) / 2, (y1 + y2) / 2};
  // The two points give one side's length and direction, and mode says where the rectangle lies
  // against that line. For (0, 0) to (10, 0) with height 4 the middle is (5, 0): mode 0 puts the
  // centre at (5, 2), left of the direction of travel, mode 2 at (5, -2), right of it, and mode 1
  // on the line. Any other mode centres the rectangle on the first point.
  CGePoint centre = p1;
  if (mode == 1) centre = mid;
  else if (mode == 0) centre = PolarFrom(mid, angle + ge::kHalfPi, height / 2);
  else if (mode == 2) centre = PolarFrom(mid, angle - ge::kHalfPi, height / 2);
  return gxPaint_PtbufAddRect(buffer, centre.x, centre.y, width, height, angle, radius, n);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddWline(GXHANDLE buffer, double x1, double y1, double x2, double y2, double width, int mode,
                                 int roundCaps, int n) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, width);
  CPtsBuffer* b = AddTarget(buffer);
  if (!b) return 0;
  SetAdded(0);
  CGePolyline list;
  // The limits for width, mode and n are WideLinePointList's to judge; as with rectangles, the
  // buffer is touched only after the outline is complete.
  if (!WideLinePointList({x1, y1}, {x2, y2}, width, mode, roundCaps != 0, n, list)) return 0;
  return Join(*b, list);
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufAddPtbuf(GXHANDLE buffer, GXHANDLE second) try {
  GX_ENTRY_GUARD();
  CPtsBuffer* b = AddTarget(buffer);
  CPtsBuffer* other = CheckPointBuffer(second);
  // AddTarget has dealt with the first handle only, so a refused second one needs the count zeroed
  // here.
  if (!b || !other) {
    SetAdded(0);
    return 0;
  }
  // A copy first: a buffer added to itself takes its points as they were.
  CGePolyline list;
  list.CopyFrom(other->points);
  return Join(*b, list);
} GX_EXPORT_CATCH()

// ---- Reading ---------------------------------------------------------------------------------

GX_API int gxPaint_PtbufGetPoint(GXHANDLE buffer, int mode, double* x, double* y) try {
  GX_ENTRY_GUARD();
  CPtsBuffer* b = CheckPointBuffer(buffer);
  const CGeVertex* v = b ? StepCursor(g_readCursor, *b, mode) : nullptr;
  if (!v) return 0;
  // Either pointer may be null when the host does not want that value. The cursor has already
  // moved by then, so a call with both null simply steps on.
  if (x) *x = v->x;
  if (y) *y = v->y;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufGetPoint2(GXHANDLE buffer, int mode, double* x, double* y, double* bulge, double* userValue,
                                  int* flags) try {
  GX_ENTRY_GUARD();
  CPtsBuffer* b = CheckPointBuffer(buffer);
  // This walk has its own cursor: a position reached through gxPaint_PtbufGetPoint does not carry
  // over.
  const CGeVertex* v = b ? StepCursor(g_readCursor2, *b, mode) : nullptr;
  if (!v) return 0;
  if (x) *x = v->x;
  if (y) *y = v->y;
  if (bulge) *bulge = v->bulge;
  if (userValue) *userValue = gx::UserValueOf(*v);
  if (flags) *flags = v->flags;
  return 1;
} GX_EXPORT_CATCH()

// ---- Transforms, copies and fitted curves ----------------------------------------------------

GX_API int gxPaint_PtbufMove(GXHANDLE buffer, double dx, double dy) try {
  GX_ENTRY_GUARD();
  GX_FINITE(dx, dy);
  CPtsBuffer* b = CheckPointBuffer(buffer);
  if (!b) return 0;
  b->points.Move(dx, dy);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufRotate(GXHANDLE buffer, double cx, double cy, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, angle);
  CPtsBuffer* b = CheckPointBuffer(buffer);
  if (!b) return 0;
  b->points.Rotate({cx, cy}, angle);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufScale(GXHANDLE buffer, double cx, double cy, double sx, double sy) try {
  GX_ENTRY_GUARD();
  GX_FINITE(cx, cy, sx, sy);
  CPtsBuffer* b = CheckPointBuffer(buffer);
  if (!b) return 0;
  b->points.Scale({cx, cy}, sx, sy);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufMirror(GXHANDLE buffer, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  CPtsBuffer* b = CheckPointBuffer(buffer);
  // Two equal points define no mirror axis. The test is exact, so points a tiny distance apart
  // still pass.
  if (!b || (x1 == x2 && y1 == y2)) return 0;
  b->points.Mirror({x1, y1}, {x2, y2});
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufCopy(GXHANDLE source, GXHANDLE destination) try {
  GX_ENTRY_GUARD();
  CPtsBuffer* from = CheckPointBuffer(source);
  CPtsBuffer* to = CheckPointBuffer(destination);
  if (!from || !to) return 0;
  // The whole buffer object is copied here, while gxPaint_PtbufInterpolate replaces only the point
  // list and therefore calls Touch itself.
  to->CopyFrom(*from);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxPaint_PtbufInterpolate(GXHANDLE source, int closed, GXHANDLE destination, int fitType, int resolution) try {
  GX_ENTRY_GUARD();
  CPtsBuffer* from = CheckPointBuffer(source);
  if (!from) return 0;
  // An unlisted type is answered with 1 although nothing is fitted; the destination does not even
  // receive a copy of the source.
  if (!IsFitType(fitType)) return 1;
  // Without a destination the fit replaces the source itself.
  CPtsBuffer* to = CheckPointBuffer(destination);
  if (!to) to = from;
  // The fit needs a list of its own because source and destination can be the same buffer, whose
  // points must stay readable until the fit is done.
  CGePolyline fitted;
  // Some fits size their work by the resolution before they look at it: a
  // resolution finer than any drawing needs is held to the limit.
  resolution = std::min(resolution, kMaxFitResolution);
  try {
    FitList(fitType, from->points, fitted, closed != 0, resolution);
  } catch (const std::bad_alloc&) {
    return 0;  // both buffers stay as they were
  }
  to->points.CopyFrom(fitted);
  // The copy replaced the vertices, so the stamp has to change with it. Without this a read cursor
  // on the buffer would still look current, and StepCursor would follow a pointer to a vertex that
  // is gone.
  to->Touch();
  return 1;
} GX_EXPORT_CATCH()
