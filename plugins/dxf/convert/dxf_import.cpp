#include "plugins/dxf/convert/dxf_import.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plugins/dxf/convert/dxf_spline.h"
#include "plugins/dxf/reader/dxf_doc.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

namespace {

constexpr double kImpPi = 3.141592653589793;
constexpr double kImpTol = 1e-7;

// One row of the table that lets a DXF colour number reuse a layer of a base colour.
struct ColorEquiv {
  int dxf;
  int layer;
  int32_t value;
};
constexpr ColorEquiv kColorEquiv[] = {{22, 1, 0x0000FF},   {2, 2, 0x00FFFF},   {114, 3, 0x00FF00},
                                      {142, 4, 0xFFFF00}, {186, 5, 0xFF0000}, {232, 6, 0xFF00FF}};

// A layer of the drawing as the colour rule sees it, in the drawing's layer order.
// `value` is what a palette colour is matched against (0 for a palette layer's
// foreground number 7, as the palette gives no colour for it); `rgb` is the colour
// value the engine reports for the layer (property 4103), the palette's RGB for a
// palette layer, against which true colours are matched.
struct ImpLayerColor {
  GXHANDLE layer;
  bool isNumber;
  int number;
  int32_t value;
  int32_t rgb;
};

// Text, block reference and multi-line text creation are looked up at run time: an
// engine without them still imports everything else.
using AddTextFn = GXHANDLE (*)(GXHANDLE, const char16_t*, double, double, int, double, double, double, double);
using AddMTextFn = GXHANDLE (*)(GXHANDLE, const char16_t*, double, double, double, int, double, double, double);
using AddBlockRefFn = GXHANDLE (*)(GXHANDLE, GXHANDLE, double, double, double, double);

template <class Fn>
Fn EngineExport(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

// The state of the one import that runs.
struct ImpState {
  GXHANDLE drawing = nullptr;
  CDxfDoc* doc = nullptr;
  bool plineCircle = false;
  const CDxfEntity* ent = nullptr;
  GXHANDLE modelSpace = nullptr;
  GXHANDLE firstLinetype = nullptr;
  std::unordered_map<const void*, GXHANDLE> records;
  std::vector<ImpLayerColor> layerColors;
  // Every block reference made, with the engine block it shows.
  std::vector<GXHANDLE> referencedBlocks;
};

ImpState* g_imp = nullptr;

GXHANDLE ImpRecord(const void* record) {
  if (record == nullptr) return nullptr;
  const auto it = g_imp->records.find(record);
  return it == g_imp->records.end() ? nullptr : it->second;
}

int32_t PaletteValue(int c) {
  if (c == 7 || c < 1 || c > 255) return 0;
  int r = 0, g = 0, b = 0;
  if (!gxColorGetPalette(c, &r, &g, &b)) return 0;
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// A layer's colour as the engine holds it: a palette number, or a true colour.
ImpLayerColor EngineLayerColor(GXHANDLE layer) {
  const bool isNumber = gxPropGetBool(layer, 4102) != 0;
  const int number = isNumber ? gxPropGetInt(layer, 4102) : 0;
  const int32_t rgb = gxPropGetInt(layer, 4103);
  return {layer, isNumber, number, isNumber ? PaletteValue(number) : rgb, rgb};
}

std::u16string RgbText(int32_t v) {
  return CQvStr::Format("%d, %d, %d", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// ---- Entity coordinate system ------------------------------------------------------

struct Ocs {
  DxfPoint ax, ay, n;
};

DxfPoint Cross(const DxfPoint& a, const DxfPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

DxfPoint Unit(const DxfPoint& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0.0 ? DxfPoint{v.x / l, v.y / l, v.z / l} : v;
}

Ocs MakeOcs(const DxfPoint& n) {
  Ocs o;
  o.n = n;
  const double limit = 1.0 / 64.0;
  o.ax = Unit(std::fabs(n.x) < limit && std::fabs(n.y) < limit ? Cross({0, 1, 0}, n) : Cross({0, 0, 1}, n));
  o.ay = Unit(Cross(n, o.ax));
  return o;
}

DxfPoint OcsToWorld(const Ocs& o, double x, double y, double z) {
  return {x * o.ax.x + y * o.ay.x + z * o.n.x, x * o.ax.y + y * o.ay.y + z * o.n.y,
          x * o.ax.z + y * o.ay.z + z * o.n.z};
}

// A plane tilted away from the z axis: its arbitrary axes are no longer the world's
// (turned or mirrored), so what lies in it is seen from above foreshortened.
bool Tilted(const DxfPoint& n) {
  const double limit = 1.0 / 64.0;
  return std::fabs(n.x) >= limit || std::fabs(n.y) >= limit;
}

// An ellipse in space, c + p cos t + q sin t for t from t0 over `sweep` (a whole turn
// when the sweep is 2 pi), as it is seen from above: the engine's ellipse of the
// projected figure, with its own axes, its start angle and a sweep that runs
// clockwise (negative) when the plane is seen from below.
struct FlatEllipse {
  double cx = 0, cy = 0, a = 0, b = 0, rotation = 0, start = 0, sweep = 0;
  bool whole = false;
};

FlatEllipse ProjectEllipse(const DxfPoint& c, double px, double py, double qx, double qy, double t0, double sweep);

// ---- Common properties -------------------------------------------------------------

void AssignColorLayer(GXHANDLE e) {
  const CDxfEntity& r = *g_imp->ent;
  GXHANDLE layer = nullptr;
  if (r.trueColor >= 0) {
    const int32_t v = r.trueColor & 0xFFFFFF;
    for (const ImpLayerColor& l : g_imp->layerColors)
      if (l.rgb == v) {
        layer = l.layer;
        break;
      }
    if (layer == nullptr) {
      layer = gxDrwAddLayer(g_imp->drawing, u"", RgbText(v).c_str(), g_imp->firstLinetype, 0);
      if (layer) g_imp->layerColors.push_back(EngineLayerColor(layer));
    }
  } else {
    const int c = r.color;
    if (c == 0) return;
    if (c == 256) {
      gxPropPutBool(e, 5006, 1);
      return;
    }
    const int32_t p = PaletteValue(c);
    for (const ImpLayerColor& l : g_imp->layerColors) {
      bool match = false;
      if (l.isNumber) {
        match = l.number == c;
        for (const ColorEquiv& q : kColorEquiv) match = match || (q.dxf == c && q.layer == l.number);
      } else {
        match = l.value == p;
      }
      if (match) {
        layer = l.layer;
        break;
      }
    }
    if (layer == nullptr) {
      int number = c;
      for (const ColorEquiv& q : kColorEquiv)
        if (q.dxf == c || q.value == p) {
          number = q.layer;
          break;
        }
      layer = gxDrwAddLayer(g_imp->drawing, u"", CQvStr::Format("%d", number).c_str(), g_imp->firstLinetype, 0);
      if (layer) g_imp->layerColors.push_back(EngineLayerColor(layer));
    }
  }
  if (layer) gxPropPutHandle(e, 5020, layer);
}

void ApplyCommonProps(GXHANDLE e) {
  const CDxfEntity& r = *g_imp->ent;
  gxPropPutStr(e, 5001, DxfHandleText(r.handle).c_str());
  if (GXHANDLE layer = ImpRecord(r.layer)) gxPropPutHandle(e, 5020, layer);
  if (GXHANDLE lt = ImpRecord(r.ltype)) gxPropPutHandle(e, 5021, lt);
  gxPropPutFloat(e, 5022, r.ltScale);
  AssignColorLayer(e);
  gxPropPutInt(e, 5023, DxfLineweightToEngine(r.lineWeight));
  gxPropPutBool(e, 5028, r.invisible ? 1 : 0);
}

// ---- Entity conversions ------------------------------------------------------------

// Seen from below: the plane's own x axis runs against the world's, its y axis along it.
// That holds for every extrusion the arbitrary axis rule takes as (0, 0, -1), not only
// for that exact one.
bool Mirrored(const CDxfEntity& r) {
  const DxfPoint& n = r.extrusion;
  const double limit = 1.0 / 64.0;
  return n.z < 0.0 && std::fabs(n.x) < limit && std::fabs(n.y) < limit;
}

void ConvertPoint(GXHANDLE block, const CDxfEntPoint& r) {
  GXHANDLE e = gxBlockAddPoint(block, r.pos.x, r.pos.y);
  if (!e) return;
  gxPropPutFloat(e, 5051, r.pos.z);
  ApplyCommonProps(e);
}

void ConvertLine(GXHANDLE block, const CDxfEntLine& r) {
  GXHANDLE e = gxBlockAddLine(block, r.start.x, r.start.y, r.end.x, r.end.y);
  if (!e) return;
  gxPropPutFloat(e, 5051, r.start.z);
  gxPropPutFloat(e, 5133, r.start.z);
  gxPropPutFloat(e, 5136, r.end.z);
  // A line's ends are world coordinates whatever its extrusion: nothing to mirror.
  ApplyCommonProps(e);
}

double NormalizeAngle(double a) {
  a = std::fmod(a, 2 * kImpPi);
  if (a < 0) a += 2 * kImpPi;
  if (a >= 2 * kImpPi - 1e-12) a = 0.0;
  return a;
}

FlatEllipse ProjectEllipse(const DxfPoint& c, double px, double py, double qx, double qy, double t0, double sweep) {
  // Conjugate half-diameters p and q; the principal axes lie at the parameter phi
  // where the two turned diameters are perpendicular.
  const double pq = px * qx + py * qy, pp = px * px + py * py, qq = qx * qx + qy * qy;
  const double phi = 0.5 * std::atan2(2 * pq, pp - qq);
  const double cp = std::cos(phi), sp = std::sin(phi);
  double ux = px * cp + qx * sp, uy = py * cp + qy * sp;
  double vx = -px * sp + qx * cp, vy = -py * sp + qy * cp;
  double shift = phi;  // t = s + shift, where s is the parameter along u and v
  if (std::hypot(vx, vy) > std::hypot(ux, uy)) {
    // The longer axis is the major one: u' = v, v' = -u, s' = s - pi/2.
    const double tx = ux, ty = uy;
    ux = vx;
    uy = vy;
    vx = -tx;
    vy = -ty;
    shift += kImpPi / 2;
  }
  FlatEllipse f;
  f.cx = c.x;
  f.cy = c.y;
  f.a = std::hypot(ux, uy);
  f.b = std::hypot(vx, vy);
  f.rotation = NormalizeAngle(std::atan2(uy, ux));
  // Seen from below, v points clockwise from u: the engine's parameter runs the other way.
  const double sense = ux * vy - uy * vx < 0.0 ? -1.0 : 1.0;
  f.whole = sweep >= 2 * kImpPi - 1e-12;
  const double k = f.b > 0.0 ? f.a / f.b : 0.0;
  const double u0 = sense * (t0 - shift);
  f.start = NormalizeAngle(EllipseParamToAngle(NormalizeAngle(u0), k));
  const double end = NormalizeAngle(EllipseParamToAngle(NormalizeAngle(u0 + sense * sweep), k));
  double turn = sense > 0 ? end - f.start : f.start - end;
  if (turn <= 0.0) turn += 2 * kImpPi;
  f.sweep = sense * turn;
  return f;
}

// The points of an ellipse seen edge-on (its plane upright) or too thin to be one:
// the figure is a polyline through its points.
void AddFlatOutline(GXHANDLE block, const DxfPoint& c, double px, double py, double qx, double qy, double t0,
                    double sweep, double z) {
  constexpr int kSteps = 72;
  GXHANDLE e = gxBlockAddPolyline(block, 0, 0, 0);
  if (!e) return;
  ApplyCommonProps(e);
  gxPropPutFloat(e, 5051, z);
  for (int i = 0; i <= kSteps; ++i) {
    const double t = t0 + sweep * i / kSteps;
    gxPlineAddVer(e, nullptr, c.x + px * std::cos(t) + qx * std::sin(t), c.y + py * std::cos(t) + qy * std::sin(t));
  }
  gxPlineEnd(e);
}

// An ellipse (a circle or an arc of one on a tilted plane) as the engine's ellipse of
// what is seen from above.
void AddProjectedEllipse(GXHANDLE block, const DxfPoint& c, double px, double py, double qx, double qy, double t0,
                         double sweep) {
  const FlatEllipse f = ProjectEllipse(c, px, py, qx, qy, t0, sweep);
  if (!(f.b > f.a * 1e-9)) return AddFlatOutline(block, c, px, py, qx, qy, t0, sweep, c.z);
  GXHANDLE e = gxBlockAddEllipse(block, f.cx, f.cy, f.a, f.b, f.rotation, f.start, f.whole ? 0.0 : f.sweep);
  if (!e) return;
  gxPropPutFloat(e, 5051, c.z);
  ApplyCommonProps(e);
}

// A circle or arc on a tilted plane: centre and axes through the plane's axes.
void AddTiltedArc(GXHANDLE block, const CDxfEntity& r, const DxfPoint& centre, double radius, double start,
                  double sweep) {
  const Ocs o = MakeOcs(r.extrusion);
  const DxfPoint c = OcsToWorld(o, centre.x, centre.y, centre.z);
  AddProjectedEllipse(block, c, radius * o.ax.x, radius * o.ax.y, radius * o.ay.x, radius * o.ay.y, start, sweep);
}

void AddCircle(GXHANDLE block, const CDxfEntity& r, const DxfPoint& c, double radius) {
  if (Tilted(r.extrusion)) {
    if (radius > 0.0) AddTiltedArc(block, r, c, radius, 0.0, 2 * kImpPi);
    return;
  }
  GXHANDLE e = gxBlockAddCircle(block, c.x, c.y, radius, 0);
  if (!e) return;
  gxPropPutFloat(e, 5051, c.z);
  ApplyCommonProps(e);
  if (Mirrored(r)) {
    gxPropPutFloat(e, 5201, -c.x);
    gxPropPutBool(e, 5209, gxPropGetBool(e, 5209) ? 0 : 1);
  }
}

void ConvertArc(GXHANDLE block, const CDxfEntArc& r) {
  if (!(r.radius > 0.0)) return;
  if (r.startAngle == r.endAngle) return AddCircle(block, r, r.center, r.radius);
  double start = r.startAngle;
  double sweep = r.endAngle - r.startAngle;
  if (!(r.endAngle > r.startAngle)) sweep += 2 * kImpPi;
  if (Tilted(r.extrusion)) return AddTiltedArc(block, r, r.center, r.radius, start, sweep);
  double cx = r.center.x;
  if (Mirrored(r)) {
    cx = -cx;
    sweep = -sweep;
    if (start <= kImpPi)
      start = kImpPi - start;
    else if (start <= 2 * kImpPi)
      start = 3 * kImpPi - start;
  }
  GXHANDLE e = gxBlockAddArc(block, cx, r.center.y, r.radius, start, sweep);
  if (!e) return;
  gxPropPutFloat(e, 5051, r.center.z);
  ApplyCommonProps(e);
}

void ConvertEllipse(GXHANDLE block, const CDxfEntEllipse& r) {
  const double a = std::hypot(r.majorAxis.x, r.majorAxis.y);
  const double b = a * r.ratio;
  const double rotation = DirAngle(r.majorAxis.x, r.majorAxis.y);
  const double k = b != 0.0 ? a / b : 0.0;
  double start = EllipseParamToAngle(r.startParam, k);
  const double end = EllipseParamToAngle(r.endParam, k);
  double sweep = NormalizeAngle((end > start ? end : end + 2 * kImpPi) - start);
  if (Tilted(r.extrusion)) {
    // The minor axis is the normal crossed with the major axis, in space: the plane's
    // tilt shortens and turns it as it is seen from above.
    const DxfPoint n = Unit(r.extrusion);
    const DxfPoint minor = Cross(n, r.majorAxis);
    double paramSweep = r.endParam - r.startParam;
    paramSweep = std::fmod(paramSweep, 2 * kImpPi);
    if (paramSweep <= 1e-12) paramSweep += 2 * kImpPi;
    return AddProjectedEllipse(block, r.center, r.majorAxis.x, r.majorAxis.y, r.ratio * minor.x, r.ratio * minor.y,
                               r.startParam, paramSweep);
  }
  // Seen from below (any extrusion with a negative z that is not tilted) the ellipse
  // runs the other way round.
  if (r.extrusion.z < 0.0) {
    start = DirAngle(std::cos(start), -std::sin(start));
    sweep = -sweep;
  }
  GXHANDLE e = gxBlockAddEllipse(block, r.center.x, r.center.y, a, b, rotation, start, sweep);
  if (!e) return;
  gxPropPutFloat(e, 5051, r.center.z);
  ApplyCommonProps(e);
}

GXHANDLE NewPolyline(GXHANDLE block, int fit, bool closed, bool filled) {
  // A vertex list left pending by an earlier caller must not slip into this one.
  gxPlineAddVer(nullptr, reinterpret_cast<GXHANDLE>(1), 0.0, 0.0);
  return gxBlockAddPolyline(block, fit, closed ? 1 : 0, filled ? 1 : 0);
}

bool HasOwnWidths(const CQvList& vertices) {
  for (auto* v = static_cast<const CVertex*>(vertices.Head()); v; v = v->NextVertex())
    if (v->startWidth != 0.0 || v->endWidth != 0.0) return true;
  return false;
}

// The width at both ends of every segment when all share one, else 0. The last
// vertex of an open polyline starts no segment: its widths do not count.
double SharedWidth(const CQvList& vertices, bool closed) {
  const auto* first = static_cast<const CVertex*>(vertices.Head());
  if (!first) return 0.0;
  for (auto* v = first; v && (closed || v->NextVertex()); v = v->NextVertex())
    if (v->startWidth != first->startWidth || v->endWidth != first->startWidth) return 0.0;
  return first->startWidth;
}

// A width every vertex shares becomes the polyline's constant width, as DXF readers
// show a wide polyline; widths that change are drawn from the vertices, along arcs too.
// Fitted curves keep their widths on the vertices: the engine draws those thin.
void KeepSharedWidth(GXHANDLE polyline, int fit, double width) {
  if (fit == 0 && width > 0.0) gxPropPutFloat(polyline, 5305, width);
}

void ConvertLwPolyline(GXHANDLE block, const CDxfEntLWPolyline& r) {
  double cx = 0, cy = 0, radius = 0;
  if (g_imp->plineCircle && r.IsCircle(cx, cy, radius)) {
    GXHANDLE e = gxBlockAddCircle(block, cx, cy, radius, 0);
    if (e) ApplyCommonProps(e);
    return;
  }
  GXHANDLE e = NewPolyline(block, 0, false, false);
  if (!e) return;
  ApplyCommonProps(e);
  gxPropPutBool(e, 5302, r.closed ? 1 : 0);
  gxPropPutFloat(e, 5051, r.elevation);
  const Ocs o = MakeOcs(r.extrusion);
  // The constant width (43) stands for every vertex's widths unless a vertex gives its own.
  const bool ownWidths = HasOwnWidths(r.vertices);
  for (auto* v = static_cast<CVertex*>(r.vertices.Head()); v; v = v->NextVertex()) {
    const DxfPoint p = OcsToWorld(o, v->x, v->y, r.elevation);
    GXHANDLE h = gxPlineAddVer(e, nullptr, p.x, p.y);
    if (!h) continue;
    gxPropPutFloat(h, 10003, p.z);
    gxPropPutFloat(h, 10012, ownWidths ? v->startWidth : r.constWidth);
    gxPropPutFloat(h, 10013, ownWidths ? v->endWidth : r.constWidth);
    gxPropPutFloat(h, 10021, Mirrored(r) ? -v->bulge : v->bulge);
  }
  KeepSharedWidth(e, 0, ownWidths ? SharedWidth(r.vertices, r.closed) : r.constWidth);
  gxPlineEnd(e);
}

void ConvertPolyline(GXHANDLE block, const CDxfEntPolyline& r) {
  const int fit = r.smoothType == 5 || r.smoothType == 6 ? r.smoothType : 0;
  if (!r.is3d && (r.isMesh || r.isPolyface)) return;
  GXHANDLE e = NewPolyline(block, fit, r.closed, false);
  if (!e) return;
  ApplyCommonProps(e);
  const Ocs o = MakeOcs(r.extrusion);
  if (!r.is3d) gxPropPutFloat(e, 5051, r.elevation);
  for (auto* v = static_cast<CVertex*>(r.vertices.Head()); v; v = v->NextVertex()) {
    // A two-dimensional polyline keeps its bulges in its own coordinate system: a
    // mirrored one turns its arcs the other way, as its points are turned.
    const DxfPoint p = r.is3d ? DxfPoint{v->x, v->y, v->z} : OcsToWorld(o, v->x, v->y, r.elevation);
    GXHANDLE h = gxPlineAddVer(e, nullptr, p.x, p.y);
    if (!h) continue;
    gxPropPutFloat(h, 10003, p.z);
    gxPropPutFloat(h, 10012, v->startWidth);
    gxPropPutFloat(h, 10013, v->endWidth);
    gxPropPutFloat(h, 10021, !r.is3d && Mirrored(r) ? -v->bulge : v->bulge);
  }
  KeepSharedWidth(e, fit, SharedWidth(r.vertices, r.closed));
  gxPlineEnd(e);
}

GXHANDLE TextStyle(const CDxfStyle* style) {
  if (GXHANDLE s = ImpRecord(style)) return s;
  if (GXHANDLE s = gxPropGetHandle(g_imp->drawing, 3156)) return s;
  return gxDrwGetObjectByName(g_imp->drawing, 3, u"Standard");
}

// The height of the lowest descenders below the baseline, as a share of the text
// height: the reference fonts of DXF (txt.shx and its kin) reach a third of the height
// below, and that line is the text's "bottom".
constexpr double kDescentShare = 1.0 / 3.0;

// The engine measures a text between two points from the first point, so its first
// letter's left bearing shows after that point; CAD programs and ezdxf fit the drawn
// letters between the points. Laid out level, unslanted and upright the bearing is
// b over the distance d; standing the first point back along the baseline by
// d * b / (d - b) fits the letters again, the size growing with the distance.
void FitDrawnLetters(GXHANDLE e, const DxfPoint& p1, const DxfPoint& p2) {
  using UpdateFn = int (*)(GXHANDLE);
  static const UpdateFn update = EngineExport<UpdateFn>("gxEntUpdate");
  const double d = std::hypot(p2.x - p1.x, p2.y - p1.y);
  if (update == nullptr || !(d > kImpTol)) return;
  const double oblique = gxPropGetFloat(e, 5414);
  const int upsideDown = gxPropGetBool(e, 5421), backward = gxPropGetBool(e, 5422);
  gxPropPutFloat(e, 5414, 0.0);
  gxPropPutBool(e, 5421, 0);
  gxPropPutBool(e, 5422, 0);
  gxPropPutFloat(e, 5407, 0.0);
  gxPropPutFloat(e, 5408, 0.0);
  gxPropPutFloat(e, 5419, d);
  gxPropPutFloat(e, 5420, 0.0);
  const double bearing = update(e) ? gxPropGetFloat(e, 5052) : 0.0;
  gxPropPutFloat(e, 5414, oblique);
  gxPropPutBool(e, 5421, upsideDown);
  gxPropPutBool(e, 5422, backward);
  const double back = bearing > 0.0 && bearing < d / 2 ? d * bearing / (d - bearing) : 0.0;
  gxPropPutFloat(e, 5407, p1.x - back * (p2.x - p1.x) / d);
  gxPropPutFloat(e, 5408, p1.y - back * (p2.y - p1.y) / d);
  gxPropPutFloat(e, 5419, p2.x);
  gxPropPutFloat(e, 5420, p2.y);
  update(e);
}

void ConvertText(GXHANDLE block, const CDxfEntText& r) {
  static const AddTextFn addText = EngineExport<AddTextFn>("gxBlockAddText2");
  if (r.text.empty() || addText == nullptr) return;
  const Ocs o = MakeOcs(r.extrusion);
  DxfPoint p1 = OcsToWorld(o, r.pos.x, r.pos.y, r.pos.z);
  // A justified text without its second point stands at its first one.
  DxfPoint p2 = r.hasAlignPos ? OcsToWorld(o, r.alignPos.x, r.alignPos.y, r.alignPos.z) : p1;
  // The baseline and the letters' up direction in the text's own plane, seen from
  // above. Seen from the other side (a negative extrusion) they make a mirrored pair:
  // the letters stand as they did but run backwards, so the text turns the other way
  // and is written backwards.
  const double c = std::cos(r.rotation), s = std::sin(r.rotation);
  const DxfPoint along = OcsToWorld(o, c, s, 0.0), up = OcsToWorld(o, -s, c, 0.0);
  const bool mirrored = along.x * up.y - along.y * up.x < 0.0;
  const double worldAngle = Tilted(r.extrusion) || mirrored ? DirAngle(along.x, along.y) : r.rotation;
  // Aligned, middle and fit take no vertical justification; left on the baseline, and
  // any justification DXF does not define, is placed by its first point.
  int align = -1;
  if (r.hJust == 3) align = 11;
  if (r.hJust == 4) align = 4;
  if (r.hJust == 5) align = 12;
  if (r.hJust >= 0 && r.hJust <= 2 && r.vJust >= 0 && r.vJust <= 3) {
    static const int kByJust[3][4] = {{-1, 0, 3, 6}, {1, 1, 4, 7}, {2, 2, 5, 8}};
    align = kByJust[r.hJust][r.vJust];
  }
  // Two points that coincide give no way to run: such a text keeps its rotation and
  // size and stands at its point.
  const bool apart = std::fabs(p2.x - p1.x) > kImpTol || std::fabs(p2.y - p1.y) > kImpTol;
  if ((align == 11 || align == 12) && !apart) align = -1;
  const bool twoPoint = align == 11 || align == 12;
  // A text between two points runs from the first to the second: mirrored, it is
  // written upside down along that way, which is the same figure as backwards along
  // the opposite way (the engine turns a two-point text towards its second point).
  bool backward = twoPoint ? r.backward : r.backward != mirrored;
  bool upsideDown = twoPoint ? r.upsideDown != mirrored : r.upsideDown;
  if (twoPoint && backward) {
    // Written backwards between its points, it still fills them: its letters start at
    // the second point and, turned half round, run to the first one upside down.
    std::swap(p1, p2);
    backward = false;
    upsideDown = !upsideDown;
  }
  const double rotation = mirrored && !twoPoint ? NormalizeAngle(worldAngle + kImpPi) : worldAngle;
  GXHANDLE e = addText(block, r.text.c_str(), p1.x, p1.y, 0, r.height, r.widthFactor, rotation, r.oblique);
  if (!e) return;
  gxPropPutFloat(e, 5051, p2.z);
  ApplyCommonProps(e);
  gxPropPutHandle(e, 5401, TextStyle(r.style));
  gxPropPutBool(e, 5422, backward ? 1 : 0);
  gxPropPutBool(e, 5421, upsideDown ? 1 : 0);
  if (align < 0) return;
  if (twoPoint) {
    gxPropPutFloat(e, 5407, p1.x);
    gxPropPutFloat(e, 5408, p1.y);
    gxPropPutFloat(e, 5419, p2.x);
    gxPropPutFloat(e, 5420, p2.y);
    gxPropPutFloat(e, 5413, DirAngle(p2.x - p1.x, p2.y - p1.y));
  } else {
    // The engine stands a middle row half the height below its point and a bottom row
    // on it; DXF's bottom is the descenders' end, and its middle (72 = 4) the middle of
    // the whole text, descenders included. The point moves along the letters' up by
    // the difference.
    const double h = gxPropGetFloat(e, 5406);
    double shift = 0.0;
    if (r.hJust == 4)
      shift = kDescentShare * h / 2;
    else if (r.vJust == 1)
      shift = kDescentShare * h;
    if (upsideDown) shift = -shift;
    gxPropPutFloat(e, 5407, p2.x - shift * std::sin(rotation));
    gxPropPutFloat(e, 5408, p2.y + shift * std::cos(rotation));
  }
  gxPropPutInt(e, 5405, align);
  if (twoPoint) FitDrawnLetters(e, p1, p2);
}

void ConvertMText(GXHANDLE block, const CDxfEntMText& r) {
  static const AddMTextFn addMText = EngineExport<AddMTextFn>("gxBlockAddMText");
  if (r.text.empty() || addMText == nullptr) return;
  // Group 50 turns the text in its own plane; a direction vector is already a world one.
  double rotation = r.rotation;
  if (!r.worldDirection && (Tilted(r.extrusion) || Mirrored(r))) {
    const DxfPoint along = OcsToWorld(MakeOcs(r.extrusion), std::cos(r.rotation), std::sin(r.rotation), 0.0);
    rotation = NormalizeAngle(DirAngle(along.x, along.y));
  }
  GXHANDLE e = addMText(block, r.text.c_str(), r.pos.x, r.pos.y, r.refWidth, 0, rotation, r.height, 1.0);
  if (!e) return;
  gxPropPutFloat(e, 5051, r.pos.z);
  ApplyCommonProps(e);
  gxPropPutHandle(e, 5451, TextStyle(r.style));
  static const int kByAttach[10] = {0, 6, 7, 8, 3, 4, 5, 0, 1, 2};
  gxPropPutInt(e, 5454, r.attach >= 1 && r.attach <= 9 ? kByAttach[r.attach] : 0);
}

GXHANDLE AddBlockRef(GXHANDLE block, const CDxfBlock* target, double x, double y, double z, double rotation,
                     const DxfPoint* scale) {
  static const AddBlockRefFn addRef = EngineExport<AddBlockRefFn>("gxBlockAddBlockRef");
  GXHANDLE engineBlock = ImpRecord(target);
  if (engineBlock == nullptr || addRef == nullptr) return nullptr;
  GXHANDLE e = addRef(block, engineBlock, x, y, 1.0, rotation);
  if (!e) return nullptr;
  g_imp->referencedBlocks.push_back(engineBlock);
  if (scale) gxPropPutFloat(e, 5051, z);
  ApplyCommonProps(e);
  if (scale) {
    gxPropPutFloat(e, 5535, scale->x);
    gxPropPutFloat(e, 5536, scale->y);
  }
  return e;
}

// The attribute values the INSERT carried replace the definitions' defaults. One
// without a definition lasts on the reference only until the load's synchronisation;
// the text beside the reference keeps it.
void SetAttributeValues(GXHANDLE ref, const CDxfEntInsert& i) {
  for (const auto& [tag, value] : i.attribValues)
    if (!gxBlkRefPutAttVal(ref, tag.c_str(), value.c_str())) gxBlkRefAddAtt(ref, tag.c_str(), value.c_str());
}

// Each attribute is shown as the file gives it: a text at its own place, with its own
// size and style, beside the reference; an invisible one is kept as a hidden text, so it
// is neither drawn nor cut. A value without a definition is kept the same way.
void AddAttributeTexts(GXHANDLE block, const CDxfEntInsert& i) {
  for (const CDxfEntAttrib& a : i.attribTexts) {
    g_imp->ent = &a;
    ConvertText(block, a);
  }
  g_imp->ent = &i;
}

// An INSERT: its point, rotation and array lie in its own plane. Seen from the other
// side (a negative extrusion) the point's x turns round, the block is mirrored (a
// negative x scale), the rotation runs the other way, and so does the array's column
// direction. A MINSERT's rows and columns become the reference's array.
// How a reference on a plane tilted away from the z axis is seen from above: the
// block's axes, turned and scaled in the plane, go through the plane's own axes. A
// rotation and two scales are what a reference holds; the slant that turning on a
// tilted plane by other than right angles adds is lost. An array's columns run along
// the plane's turned x axis, their spacing and the rows' shortened by the tilt.
struct TiltedPlacement {
  double rotation = 0, xScale = 1, yScale = 1;
  double arrayAngle = 0, columnFactor = 1, rowFactor = 1;
};

TiltedPlacement PlaceOnTiltedPlane(const Ocs& o, double rotation, double xScale, double yScale) {
  const double c = std::cos(rotation), s = std::sin(rotation);
  // The block's unit axes in the plane, seen from above.
  const double ux = o.ax.x * c + o.ay.x * s, uy = o.ax.y * c + o.ay.y * s;
  const double vx = -o.ax.x * s + o.ay.x * c, vy = -o.ax.y * s + o.ay.y * c;
  const double along = std::hypot(ux, uy);
  TiltedPlacement p;
  if (!(along > 0.0)) return p;
  const double across = (ux * vy - uy * vx) / along;  // negative: seen from below
  p.arrayAngle = std::atan2(uy, ux);
  p.columnFactor = along;
  p.rowFactor = across;
  p.rotation = xScale < 0 ? p.arrayAngle + M_PI : p.arrayAngle;
  p.xScale = std::fabs(xScale) * along;
  p.yScale = (xScale < 0 ? -yScale : yScale) * across;
  return p;
}

void ConvertInsert(GXHANDLE block, const CDxfEntInsert& i) {
  const bool mirrored = Mirrored(i);
  const Ocs o = MakeOcs(i.extrusion);
  const DxfPoint at = OcsToWorld(o, i.pos.x, i.pos.y, i.pos.z);
  double rotation = mirrored ? -i.rotation : i.rotation;
  DxfPoint scale = i.scale;
  if (mirrored) scale.x = -scale.x;
  double columnSpacing = mirrored ? -i.colSpacing : i.colSpacing, rowSpacing = i.rowSpacing;
  double arrayAngle = rotation;
  if (!mirrored && Tilted(i.extrusion)) {
    const TiltedPlacement p = PlaceOnTiltedPlane(o, i.rotation, i.scale.x, i.scale.y);
    rotation = p.rotation;
    scale.x = p.xScale;
    scale.y = p.yScale;
    arrayAngle = p.arrayAngle;
    columnSpacing *= p.columnFactor;
    rowSpacing *= p.rowFactor;
  }
  GXHANDLE e = AddBlockRef(block, i.block, at.x, at.y, at.z, rotation, &scale);
  if (e) SetAttributeValues(e, i);
  AddAttributeTexts(block, i);
  // Copies at no spacing would lie on each other: one copy of that direction is drawn.
  const bool columns = i.colCount > 1 && i.colSpacing != 0.0;
  const bool rows = i.rowCount > 1 && i.rowSpacing != 0.0;
  if (!e || (!columns && !rows)) return;
  if (columns) {
    gxPropPutInt(e, 5539, i.colCount);
    gxPropPutFloat(e, 5540, columnSpacing);
  }
  if (rows) {
    gxPropPutInt(e, 5541, i.rowCount);
    gxPropPutFloat(e, 5542, rowSpacing);
  }
  gxPropPutFloat(e, 5543, arrayAngle);
}

// A definition inside a block is only the pattern of its references' attributes: a
// reference shows its own attributes (the texts beside it), never the definition, so
// the engine is told not to draw it in the reference. Outside a block it shows its tag.
// A constant one (flag 2) is the exception: its references carry no attribute for it
// and show its value as part of the block, so it becomes a text of that value.
void ConvertAttdef(GXHANDLE block, const CDxfEntAttdef& r, bool inBlock) {
  if (r.tag.empty()) return;
  if (inBlock && (r.flags & 2) && !(r.flags & 1)) {
    CDxfEntText shown(nullptr);
    shown.text = r.value;
    shown.pos = shown.alignPos = r.pos;
    shown.hasAlignPos = true;
    shown.height = r.height;
    shown.widthFactor = r.widthFactor;
    shown.rotation = r.rotation;
    shown.oblique = r.oblique;
    shown.extrusion = r.extrusion;
    return ConvertText(block, shown);
  }
  const int flags = inBlock ? (r.flags | 1) : r.flags;
  GXHANDLE e = gxBlockAddAttDef(block, flags, r.tag.c_str(), r.prompt.c_str(), r.value.c_str(), r.pos.x, r.pos.y,
                                0, r.height, r.widthFactor, r.rotation, r.oblique);
  if (!e) return;
  gxPropPutFloat(e, 5051, r.pos.z);
  ApplyCommonProps(e);
}

void AddOutline(GXHANDLE block, const DxfPoint* points, int count, bool negateX) {
  GXHANDLE e = NewPolyline(block, 0, true, true);
  if (!e) return;
  // Corners lie in the entity's own plane: on a tilted one they go through its axes.
  const CDxfEntity& r = *g_imp->ent;
  const bool tilted = Tilted(r.extrusion);
  const Ocs o = MakeOcs(r.extrusion);
  for (int i = 0; i < count; ++i) {
    if (tilted) {
      const DxfPoint p = OcsToWorld(o, points[i].x, points[i].y, points[i].z);
      gxPlineAddVer(e, nullptr, p.x, p.y);
    } else {
      gxPlineAddVer(e, nullptr, negateX ? -points[i].x : points[i].x, points[i].y);
    }
  }
  gxPlineEnd(e);
  gxPropPutBool(e, 5008, 1);
  ApplyCommonProps(e);
}

void ConvertSolid(GXHANDLE block, const CDxfEntCorners& r) {
  const DxfPoint* c = r.corners;
  if (r.CornerCount() == 3) {
    const DxfPoint three[3] = {c[0], c[1], c[2]};
    return AddOutline(block, three, 3, Mirrored(r));
  }
  const DxfPoint four[4] = {c[0], c[1], c[3], c[2]};
  AddOutline(block, four, 4, Mirrored(r));
}

void ConvertTrace(GXHANDLE block, const CDxfEntCorners& r) {
  // A trace's corners come in the same zig-zag order as a solid's; taken as they
  // stand they would outline a bow-tie. Like a solid's they lie in its own plane.
  const DxfPoint* c = r.corners;
  const DxfPoint four[4] = {c[0], c[1], c[3], c[2]};
  AddOutline(block, four, 4, Mirrored(r));
}

void ConvertXline(GXHANDLE block, const CDxfEntXline& r) {
  GXHANDLE e = gxBlockAddXline(block, r.base.x, r.base.y, DirAngle(r.dir.x, r.dir.y), 0);
  if (!e) return;
  gxPropPutFloat(e, 5051, r.base.z);
  ApplyCommonProps(e);
}

void ConvertWipeout(GXHANDLE block, const CDxfEntWipeout& r) {
  if (r.clipCount < 3) return;
  GXHANDLE e = NewPolyline(block, 0, true, true);
  if (!e) return;
  ApplyCommonProps(e);
  gxPropPutInt(e, 5005, gxPropGetInt(g_imp->drawing, 3031));
  for (auto* v = static_cast<CVertex*>(r.clipVertices.Head()); v; v = v->NextVertex())
    gxPlineAddVer(e, nullptr, r.pos.x + r.uVector.x * (v->x + 0.5), r.pos.y + r.vVector.y * (0.5 - v->y));
  gxPlineEnd(e);
}

void AddPointPolyline(GXHANDLE block, const std::vector<DxfPoint>& points, bool closed, int fit, bool withZ) {
  GXHANDLE e = NewPolyline(block, fit, closed, false);
  if (!e) return;
  ApplyCommonProps(e);
  for (const DxfPoint& p : points) {
    GXHANDLE v = gxPlineAddVer(e, nullptr, p.x, p.y);
    if (v && withZ) gxPropPutFloat(v, 10003, p.z);
  }
  gxPlineEnd(e);
}

void ConvertSpline(GXHANDLE block, const CDxfEntSpline& r) {
  if (r.fitCount > 0 && !r.fitPoints.empty()) {
    GXHANDLE e = NewPolyline(block, 99, r.closed, false);
    if (!e) return;
    ApplyCommonProps(e);
    for (const DxfPoint& p : r.fitPoints) {
      GXHANDLE v = gxPlineAddVer(e, nullptr, p.x, p.y);
      if (v) gxPropPutFloat(v, 10003, p.z);
    }
    gxPlineEnd(e);
    if (r.startTangent.x != 0.0 || r.startTangent.y != 0.0) {
      gxPropPutBool(e, 5316, 1);
      gxPropPutFloat(e, 5317, DirAngle(r.startTangent.x, r.startTangent.y));
    }
    if (r.endTangent.x != 0.0 || r.endTangent.y != 0.0) {
      gxPropPutBool(e, 5318, 1);
      gxPropPutFloat(e, 5319, DirAngle(r.endTangent.x, r.endTangent.y));
    }
    return;
  }
  if (r.ctrlCount <= 0) return;
  std::vector<DxfPoint> points;
  bool straight = false;
  if (r.planar && r.degree == 3 && DxfSplineBezierPoints(r, points, straight) && straight)
    return AddPointPolyline(block, points, r.closed, 0, true);
  if (!DxfSplineSamples(r, points)) return;
  AddPointPolyline(block, points, r.closed, 0, false);
}

void ConvertEntity(GXHANDLE block, const CDxfEntity& r) {
  g_imp->ent = &r;
  switch (r.entKind) {
    case kDxfPoint: ConvertPoint(block, static_cast<const CDxfEntPoint&>(r)); break;
    case kDxfLine: ConvertLine(block, static_cast<const CDxfEntLine&>(r)); break;
    case kDxfLwPolyline: ConvertLwPolyline(block, static_cast<const CDxfEntLWPolyline&>(r)); break;
    case kDxfPolyline: ConvertPolyline(block, static_cast<const CDxfEntPolyline&>(r)); break;
    case kDxfCircle: {
      const auto& c = static_cast<const CDxfEntCircle&>(r);
      AddCircle(block, c, c.center, c.radius);
      break;
    }
    case kDxfArc: ConvertArc(block, static_cast<const CDxfEntArc&>(r)); break;
    case kDxfEllipse: ConvertEllipse(block, static_cast<const CDxfEntEllipse&>(r)); break;
    case kDxfText: ConvertText(block, static_cast<const CDxfEntText&>(r)); break;
    case kDxfMText: ConvertMText(block, static_cast<const CDxfEntMText&>(r)); break;
    case kDxfInsert: ConvertInsert(block, static_cast<const CDxfEntInsert&>(r)); break;
    case kDxfDimension: AddBlockRef(block, static_cast<const CDxfEntDim&>(r).block, 0, 0, 0, 0, nullptr); break;
    case kDxfSolid: ConvertSolid(block, static_cast<const CDxfEntCorners&>(r)); break;
    case kDxfTrace: ConvertTrace(block, static_cast<const CDxfEntCorners&>(r)); break;
    case kDxfXline:
    case kDxfRay: ConvertXline(block, static_cast<const CDxfEntXline&>(r)); break;
    case kDxfWipeout: ConvertWipeout(block, static_cast<const CDxfEntWipeout&>(r)); break;
    case kDxfSpline: ConvertSpline(block, static_cast<const CDxfEntSpline&>(r)); break;
    case kDxfAttdef: break;  // before everything else (ConvertEntities)
    default: break;  // 3DFACE, VIEWPORT, HATCH: not imported
  }
  g_imp->ent = nullptr;
}

// ---- Tables ------------------------------------------------------------------------

void ConvertHeader() {
  const DxfHeader& h = g_imp->doc->header;
  gxPropPutFloat(g_imp->modelSpace, 4801, h.pInsBase.x);
  gxPropPutFloat(g_imp->modelSpace, 4802, h.pInsBase.y);
  if (GXHANDLE style = gxPropGetHandle(g_imp->drawing, 3056)) {
    gxPropPutInt(style, 4271, h.pdMode);
    gxPropPutFloat(style, 4272, h.pdSize);
  }
}

void ConvertLinetypes() {
  GXHANDLE d = g_imp->drawing;
  for (CDxfLtype* lt = g_imp->doc->FirstLtype(); lt; lt = lt->NextLtype()) {
    GXHANDLE h = nullptr;
    if (lt->special >= 1 && lt->special <= 3) {
      h = gxPropGetHandle(d, 3152 + lt->special);
      if (h == nullptr) {
        static const char16_t* const kNames[] = {u"Continuous", u"ByLayer", u"ByBlock"};
        h = gxDrwGetObjectByName(d, 2, kNames[lt->special - 1]);
      }
    } else {
      h = gxDrwAddLinetype(d, lt->name.c_str(), DxfLinetypePattern(*lt).c_str());
      if (h) gxPropPutStr(h, 4003, lt->description.c_str());
    }
    if (h == nullptr) continue;
    gxPropPutStr(h, 4001, DxfHandleText(lt->handle).c_str());
    g_imp->records[lt] = h;
  }
  gxPropPutStr(d, 3052, g_imp->doc->header.celType.c_str());
}

void ConvertLayers() {
  GXHANDLE d = g_imp->drawing;
  GXHANDLE linetype = nullptr;
  for (CDxfLayer* l = g_imp->doc->FirstLayer(); l; l = l->NextLayer()) {
    const bool rgb = l->trueColor >= 0;
    const int number = std::abs(l->color);
    const std::u16string colorText = rgb ? RgbText(l->trueColor) : CQvStr::Format("%d", number);
    GXHANDLE h = nullptr;
    if (l->isZero) {
      h = gxPropGetHandle(d, 3152);
      if (h == nullptr) h = gxDrwGetObjectByName(d, 1, u"0");
    } else {
      h = gxDrwAddLayer(d, l->name.c_str(), colorText.c_str(), linetype, DxfLineweightToEngine(l->lineWeight));
    }
    // The next layer is made with this layer's linetype, or with none (Continuous)
    // when the record names none or one the drawing lacks.
    GXHANDLE lt = ImpRecord(l->ltype);
    linetype = lt;
    if (h == nullptr) continue;
    gxPropPutStr(h, 4001, DxfHandleText(l->handle).c_str());
    if (lt) gxPropPutHandle(h, 4111, lt);
    gxPropPutInt(h, 4112, DxfLineweightToEngine(l->lineWeight));
    if (rgb)
      gxPropPutInt(h, 4103, l->trueColor & 0xFFFFFF);
    else
      gxPropPutInt(h, 4102, number);
    gxPropPutBool(h, 4113, l->locked ? 1 : 0);
    gxPropPutBool(h, 4115, !l->off && !l->frozen ? 1 : 0);
    gxPropPutBool(h, 4114, l->plot ? 0 : 1);
    if (!l->description.empty()) gxPropPutStr(h, 4003, l->description.c_str());
    g_imp->records[l] = h;
    // The colour rule matches entity colours against what the engine took.
    const ImpLayerColor entry = EngineLayerColor(h);
    bool replaced = false;
    for (ImpLayerColor& known : g_imp->layerColors)
      if (known.layer == h) {
        known = entry;
        replaced = true;
      }
    if (!replaced) g_imp->layerColors.push_back(entry);
  }
  gxPropPutStr(d, 3051, g_imp->doc->header.cLayer.c_str());
}

void ConvertTextStyles() {
  GXHANDLE d = g_imp->drawing;
  for (CDxfStyle* s = g_imp->doc->FirstStyle(); s; s = s->NextStyle()) {
    GXHANDLE h = nullptr;
    if (s->isStandard) {
      h = gxPropGetHandle(d, 3156);
      if (h == nullptr) h = gxDrwGetObjectByName(d, 3, u"Standard");
      if (h) gxPropPutStr(h, 4175, s->fontFile.c_str());
    } else if (s->isShape) {
      continue;
    } else {
      h = gxDrwAddTextStyle(d, s->name.c_str(), s->fontFile.c_str(), 0);
    }
    if (h == nullptr) continue;
    gxPropPutStr(h, 4001, DxfHandleText(s->handle).c_str());
    gxPropPutFloat(h, 4177, s->height);
    gxPropPutFloat(h, 4178, s->widthFactor);
    gxPropPutFloat(h, 4179, s->oblique);
    gxPropPutBool(h, 4183, s->backward ? 1 : 0);
    gxPropPutBool(h, 4182, s->upsideDown ? 1 : 0);
    std::u16string description = s->fontFile;
    if (!s->bigFontFile.empty()) description += u" + " + s->bigFontFile;
    gxPropPutStr(h, 4003, description.c_str());
    if (gxPropGetBool(h, 4190)) gxPropPutBool(h, 4189, 1);
    g_imp->records[s] = h;
  }
  gxPropPutStr(d, 3054, g_imp->doc->header.textStyle.c_str());
}

void ConvertBlocks() {
  for (CDxfBlock* b = g_imp->doc->FirstBlock(); b; b = b->NextBlock()) {
    GXHANDLE h = b->spaceKind == 1 ? g_imp->modelSpace
                                   : gxDrwAddBlock(g_imp->drawing, b->name.c_str(), b->basePoint.x, b->basePoint.y);
    if (h == nullptr) continue;
    gxPropPutStr(h, 4001, DxfHandleText(b->handle).c_str());
    gxPropPutStr(h, 4003, b->description.c_str());
    gxPropPutFloat(h, 4801, b->basePoint.x);
    gxPropPutFloat(h, 4802, b->basePoint.y);
    // Only the first record of a kind and name gets the engine block.
    if (b->spaceKind != 1 || ImpRecord(b) == nullptr) g_imp->records[b] = h;
  }
}

void ConvertEntities() {
  // The attribute definitions first: a reference takes one attribute per definition its
  // block has when it is made, whichever block comes first in the file.
  for (CDxfBlock* b = g_imp->doc->FirstBlock(); b; b = b->NextBlock()) {
    GXHANDLE block = ImpRecord(b);
    if (block == nullptr) continue;
    for (auto* e = static_cast<CDxfEntity*>(b->entities.Head()); e; e = e->NextEntity()) {
      if (e->entKind != kDxfAttdef) continue;
      g_imp->ent = e;
      ConvertAttdef(block, static_cast<const CDxfEntAttdef&>(*e), b->spaceKind == 0);
      g_imp->ent = nullptr;
    }
  }
  for (CDxfBlock* b = g_imp->doc->FirstBlock(); b; b = b->NextBlock()) {
    GXHANDLE block = ImpRecord(b);
    if (block == nullptr) continue;
    for (auto* e = static_cast<CDxfEntity*>(b->entities.Head()); e; e = e->NextEntity()) ConvertEntity(block, *e);
  }
}

// The engine erases a reference to an empty block once the load is over. A block
// comes out empty when it held only what the import does not draw (attribute
// definitions, leaders and other kinds the reader passes over), so the reader of the
// drawing is told how many references go and why.
std::string DroppedReferencesNote() {
  int dropped = 0;
  for (GXHANDLE b : g_imp->referencedBlocks)
    if (gxBlockGetFirstEnt(b) == nullptr) ++dropped;
  if (dropped == 0) return {};
  char text[256];
  std::snprintf(text, sizeof text,
                "%d block reference%s dropped: %s only leaders or other entities that are not imported, so %s "
                "empty.",
                dropped, dropped == 1 ? "" : "s", dropped == 1 ? "its block holds" : "their blocks hold",
                dropped == 1 ? "it is" : "they are");
  return text;
}

// Trailing zeros off, one digit kept after the point.
std::u16string PatternNumber(double v) {
  std::string s = platform::FormatC("%.5f", v);
  const size_t dot = s.find('.');
  if (dot != std::string::npos) {
    while (s.size() > dot + 2 && s.back() == '0') s.pop_back();
  }
  return CQvStr::FromAscii(s);
}

}  // namespace

std::u16string DxfHandleText(uint64_t handle) {
  if (handle == 0) return {};
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(handle));
  return CQvStr::FromAscii(buf);
}

int DxfLineweightToEngine(int w) { return w < 0 ? w : w * 10; }

std::u16string DxfLinetypePattern(const CDxfLtype& lt) {
  std::u16string out;
  for (const DxfLtElement& el : lt.elements) {
    out += PatternNumber(el.dash) + u",";
    const bool complex = el.shapeNumber != 0 || !el.text.empty();
    if (!complex || el.style == nullptr) continue;
    if (!el.text.empty())
      out += u"[\"" + el.text + u"\"," + el.style->name;
    else
      out += u"[" + CQvStr::Format("%d", el.shapeNumber) + u"," + el.style->fontFile;
    if (el.scale > 0) out += u",S=" + PatternNumber(el.scale);
    if (el.rotation != 0) out += (el.absRotation ? u",A=" : u",R=") + PatternNumber(el.rotation);
    if (el.xOffset != 0) out += u",X=" + PatternNumber(el.xOffset);
    if (el.yOffset != 0) out += u",Y=" + PatternNumber(el.yOffset);
    out += u"],";
  }
  if (!out.empty() && out.back() == u',') out.pop_back();
  if (out.size() > 1019) out.resize(1019);
  return out;
}

bool DxfImport(const char16_t* fileName, GXHANDLE drawing, bool plineCircle, std::string* error,
               std::string* report) {
  if (report) report->clear();
  if (fileName == nullptr) {
    if (error) *error = "no file name";
    return false;
  }
  DxfReadResult read = ReadDxfFile(fileName);
  if (!read) {
    if (error) *error = read.error;
    return false;
  }
  if (!gxDrwNew(drawing, nullptr, nullptr)) {
    if (error) *error = "the drawing cannot be emptied";
    return false;
  }
  ImpState state;
  state.drawing = drawing;
  state.doc = read.doc.get();
  state.plineCircle = plineCircle;
  g_imp = &state;
  gxPropPutStr(drawing, 3002, fileName);
  state.modelSpace = gxPropGetHandle(drawing, 3151);
  if (state.modelSpace == nullptr) state.modelSpace = gxDrwGetFirstObject(drawing, 10);
  state.firstLinetype = gxDrwGetFirstObject(drawing, 2);
  for (GXHANDLE l = gxDrwGetFirstObject(drawing, 1); l; l = gxDrwGetNextObject(drawing, l))
    state.layerColors.push_back({l, true, 7, 0, gxPropGetInt(l, 4103)});
  ConvertHeader();
  ConvertLinetypes();
  ConvertLayers();
  ConvertTextStyles();
  ConvertBlocks();
  ConvertEntities();
  if (report) *report = DroppedReferencesNote();
  g_imp = nullptr;
  return true;
}
