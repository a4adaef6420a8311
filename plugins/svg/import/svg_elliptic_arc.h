#pragma once
// Elliptical arcs of SVG files: the centre form of a path's arc command, its image
// under an affine transform, and the engine's way of stating it.

/// An ellipse or elliptical arc in centre form: the points
/// centre + R(rotation) · (rx cos t, ry sin t) for t from t1 to t1 + dt (radians,
/// counter-clockwise positive in the coordinates at hand).
struct SvgEllipseArc {
  double cx = 0, cy = 0;
  double rx = 0, ry = 0;
  double rotation = 0;
  double t1 = 0, dt = 0;
};

/// What an arc command draws.
enum class SvgArcKind {
  kNone,  // the end is the start: nothing
  kLine,  // a radius of 0: a straight line to the end
  kArc,
};

/// The centre form of the arc command from (x1, y1) to (x2, y2) with radii rx, ry,
/// x-axis rotation `rotationDegrees`, and the two flags, by the SVG rules: radii
/// taken as their size and scaled up together when they cannot reach the end.
SvgArcKind SvgArcToCentre(double x1, double y1, double rx, double ry, double rotationDegrees, bool largeArc,
                          bool sweep, double x2, double y2, SvgEllipseArc& out);

/// The arc mapped by the affine transform m (a, b, c, d, e, f: (x, y) goes to
/// (a·x + c·y + e, b·x + d·y + f)), in centre form again with rx ≥ ry.
SvgEllipseArc SvgMapEllipseArc(const SvgEllipseArc& arc, const double m[6]);

/// True when m turns, scales evenly, mirrors and moves, so that circles stay circles.
bool SvgIsSimilarity(const double m[6]);

/// The engine's statement of the arc: radii (first ≥ second), the first axis's
/// direction, and start and sweep as polar angles from that axis (sweep 0 for a
/// whole ellipse).
struct SvgEngineEllipse {
  double cx, cy, a, b, rotation, start, sweep;
};
SvgEngineEllipse SvgToEngineEllipse(const SvgEllipseArc& arc, bool whole);
