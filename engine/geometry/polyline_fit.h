#pragma once
// Fit generators: turn the vertices of a polyline (or multiline) into the dense
// run of points it shows, chosen by its fit type. Every generator writes into the
// one process-wide fit buffer and leaves its run there until the next one runs.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/geometry/fit_vertex.h"
#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"

struct GxInsertXform;
class CGePolyline;

/// Fit type codes of polylines and multilines.
enum GxFitType : int {
  kFitBulge = 0,
  kFitQuad = 5,
  kFitCubic = 6,
  kFitBezier = 7,
  kFitSpline = 99,
  kFitRound = 101,
  kFitLinQuad = 102,
};

bool IsKnownFitType(int fitType);
/// Steps of a curve span whose control polygon is `k` screen steps long.
int StepsForDisplayedLength(std::uint64_t k);

/// The process-wide run of fitted points.
struct GxFitBuffer {
  static constexpr std::size_t kCapacity = 64016;
  // Fit 0 stops walking once this many points are in.
  static constexpr std::size_t kWalkLimit = 64000;
  // A span is refused when it would bring the count to this.
  static constexpr std::size_t kSpanLimit = 63990;
  std::unique_ptr<CGePoint[]> points{new CGePoint[kCapacity]};
  std::uint64_t count = 0;

  bool Add(const CGePoint& p) {
    if (count >= kCapacity) return false;
    points[count++] = p;
    return true;
  }
};

/// Work state of the fit generators.
struct FitContext {
  GxFitBuffer buffer;
  // Box of the visible drawing area the renderer sets before it draws an entity;
  // all zero before the first draw.
  GxExtents visibleExtents;
  // Last step count fit 7 decided; reused when asked for with a negative resolution.
  std::uint32_t lastBezierSteps = 0;
};

FitContext& FitCtx();
GxFitBuffer& FitBuf();
void ResetFitContext();

/// What a generator reads of the entity.
struct FitSource {
  const FitVertex* vertices = nullptr;
  std::size_t count = 0;
  bool closed = false;
  bool chamfer = false;  // fit 101
  bool hasStartVector = false;  // fit 99
  bool hasEndVector = false;
  double startVector = 0.0;
  double endVector = 0.0;
  int splineRes = 15;  // steps per curve span (drawing setting)
  int circleRes = 64;  // segments per full circle (drawing setting)
};

/// Step mode and resolution of one generator call.
struct FitParams {
  const GxInsertXform* chain = nullptr;
  // > 0 that many steps per span; 0 the drawing's setting; < 0 automatic.
  int stepMode = 0;
  // Used when stepMode < 0: 0 the setting, < 0 the fine fixed value, > 0 drawing
  // units per display step.
  double resolution = 0.0;
};

/// Runs the generator of the fit type (nothing for an unknown type); the run is
/// in FitBuf().
void RunFit(int fitType, const FitSource& src, const FitParams& params);

void FitBulge(const FitSource& src, const FitParams& params);
/// Fit 0 of a multi-line: the same walk, its arcs stepped by the segments-per-circle
/// rule of rounded corners (step mode, circle resolution or displayed size).
void FitMlineBulge(const FitSource& src, const FitParams& params);
/// The box and the number of the points FitBulge writes for a caller without an
/// insert chain or pixel size, found without writing them: a drawing load measures
/// every polyline. A run longer than the buffer's walk limit is measured whole (the
/// drawn run stops there). False when an arc's size is not a number; FitBulge must
/// run then. With `length`, also the outline's length from the same arcs:
/// sweep x radius for each arc, the chord for every other segment. With `sweeps` (room
/// for one per vertex), each vertex's arc sweep, 0 where its segment is no arc.
bool FitBulgeExtents(const FitSource& src, GxExtents& box, std::uint64_t& count, double* length = nullptr,
                     double* sweeps = nullptr);
void FitQuad(const FitSource& src, const FitParams& params);
void FitCubic(const FitSource& src, const FitParams& params);
void FitBezier(const FitSource& src, const FitParams& params);
void FitSpline(const FitSource& src, const FitParams& params);
void FitRound(const FitSource& src, const FitParams& params);
void FitLinQuad(const FitSource& src, const FitParams& params);

// ---- Span generators ----------------------------------------------------------
/// Writes n points of a uniform cubic B-spline segment (t = 0 .. (n-1)/n) at
/// out[index] and advances the index.
bool CubicBSplineSpan(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, int n,
                      CGePoint* out, std::size_t& index);
/// Append the n-1 interior points to the fit buffer; false (nothing written) when
/// the span would not fit.
bool CubicBezierSpan(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, int n);
bool QuadBezierSpan(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, int n);
/// Natural cubic spline in cumulative chord length through the control points,
/// n steps per span: Q0, then per span n-1 interior points and its end point.
bool NaturalSplinePoints(const CGePoint* q, std::size_t c, int n);
void NaturalSplineToPolyline(const CGePoint* q, std::size_t c, CGePolyline& target, int n);
/// Appends P0 and the n-1 interior points of the rational cubic Bezier.
void RationalBezierToPolyline(const CGePoint& p0, double w0, const CGePoint& p1, double w1, const CGePoint& p2,
                              double w2, const CGePoint& p3, double w3, int n, CGePolyline& target);
void QuadBezierToPolyline(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, int n, CGePolyline& target);
/// Quadratic B-spline through glyph outline points (at most 140 interior points);
/// written at out[length], which advances.
void QuadBSplinePoints(const CGePoint* pts, std::size_t m, int n, CGePoint* out, std::size_t& length);

/// Quadratic Bezier point at t.
CGePoint QuadBezierAt(const CGePoint& s, const CGePoint& v, const CGePoint& e, double t);

// ---- Extreme points of curve spans ------------------------------------------------
// A box taken from a span's drawn points falls short of the curve wherever x or y
// turns between two of them; these add the turning points themselves (where the
// derivative of x or of y is 0 inside the span). The ends are the caller's.
void GrowByCubicBezierExtremes(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3,
                               GxExtents& box);
void GrowByQuadBezierExtremes(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, GxExtents& box);
/// The turning points of every curve span of fit types 5, 6, 7 and 102, taken span by
/// span as their generators draw them; other fit types add nothing.
void GrowByFitCurveExtremes(int fitType, const FitSource& src, GxExtents& box);
