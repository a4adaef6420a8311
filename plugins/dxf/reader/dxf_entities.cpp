/*
 * Supplies the angle helpers and the out-of-line parts of the entity records: starting values,
 * copying, vertex creation and circle detection. A new entity takes its layer and linetype from
 * the owning document, so that document's default records must exist first. The hand-written copy
 * constructors give the copy its own vertices or loops, while layer, linetype and block pointers
 * still refer to the source's records. A field left out of such a constructor silently gets its
 * default in the copy.
 */
#include "plugins/dxf/reader/dxf_entities.h"

#include <cmath>

#include "plugins/dxf/reader/dxf_doc.h"
#include "shared/geometry/ge_arc.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Clearing first matters: resize alone would keep old values, so going from 5 elements to 3 would
// leave three stale ones. Zero or a negative n leaves the array empty.
template <class T>
void ResizeZeroed(std::vector<T>& array, int32_t n) {
  array.clear();
  array.shrink_to_fit();
  if (n > 0) array.resize(static_cast<std::size_t>(n));
}

bool IsNegative(double bulge) { return bulge < 0.0; }

}  // namespace

double DirAngle(double dx, double dy) {
  if (dx == 0.0) {
    if (dy > 0.0) return kPi / 2;
    if (dy < 0.0) return 4.71238898038469;
    return 0.0;
  }
  if (dy == 0.0) return dx > 0.0 ? 0.0 : kPi;
  // atan yields only -π/2 to π/2, so the quadrant is restored below: (-1, 1) gives -π/4 + π =
  // 3π/4, and (1, -1) gives -π/4 + 2π = 7π/4.
  const double a = std::atan(dy / dx);
  if (dx > 0.0 && dy > 0.0) return a;
  return dx > 0.0 ? a + kDxfTwoPi : a + kPi;
}

double EllipseParamToAngle(double t, double k) {
  const double c = std::cos(t);
  const double s = std::sin(t);
  // On an axis the direction equals the parameter, so t goes back unchanged.
  if (c == 0.0 || s == 0.0) return t;
  // The angle is found in the first quadrant and then mirrored by the signs of c and s. With k =
  // 2, t = π/4 gives atan(1/2), about 0.464, and t = 3π/4 gives π - 0.464, about 2.678.
  const double a = std::atan(std::fabs(s) / (std::fabs(c) * k));
  if (c > 0.0 && s > 0.0) return a;
  if (c < 0.0 && s > 0.0) return kPi - a;
  if (c < 0.0 && s < 0.0) return kPi + a;
  return kDxfTwoPi - a;
}

// A null owner is allowed and leaves layer and linetype null.
CDxfEntity::CDxfEntity(CDxfDoc* owner, DxfEntityKind entityKind)
    : CQvObject(entityKind, kDxfMarkerEntity),
      entKind(entityKind),
      layer(owner ? owner->layerZero : nullptr),
      ltype(owner ? owner->ltByLayer : nullptr) {}

CDxfEntity::CDxfEntity(const CDxfEntity& other) = default;

// The attribs list is not copied and starts empty; the attribute data travels in attribValues and
// attribTexts.
CDxfEntInsert::CDxfEntInsert(const CDxfEntInsert& other)
    : CDxfEntity(other),
      block(other.block),
      blockName(other.blockName),
      pos(other.pos),
      scale(other.scale),
      rotation(other.rotation),
      colCount(other.colCount),
      rowCount(other.rowCount),
      colSpacing(other.colSpacing),
      rowSpacing(other.rowSpacing),
      attribValues(other.attribValues),
      attribTexts(other.attribTexts) {}

int CDxfEntCorners::CornerCount() const {
  const DxfPoint& c = corners[2];
  const DxfPoint& d = corners[3];
  return (c.x == d.x && c.y == d.y && c.z == d.z) ? 3 : 4;
}

CDxfEntWipeout::CDxfEntWipeout(const CDxfEntWipeout& other)
    : CDxfEntity(other),
      pos(other.pos),
      uVector(other.uVector),
      vVector(other.vVector),
      imageSizeU(other.imageSizeU),
      imageSizeV(other.imageSizeV),
      clipCount(other.clipCount),
      clipType(other.clipType),
      clipState(other.clipState),
      brightness(other.brightness),
      contrast(other.contrast),
      fade(other.fade),
      showImage(other.showImage),
      showUnaligned(other.showUnaligned),
      useClip(other.useClip),
      transparent(other.transparent) {
  DxfCopyVertices(other.clipVertices, clipVertices);
}

CVertex* CDxfEntWipeout::AddVertex() { return clipVertices.Append(std::make_unique<CVertex>()); }

// The setters size only the array; knotCount, ctrlCount and fitCount stay as they are.
void CDxfEntSpline::SetKnotCount(int32_t n) { ResizeZeroed(knots, n); }
void CDxfEntSpline::SetCtrlCount(int32_t n) { ResizeZeroed(ctrlPoints, n); }
void CDxfEntSpline::SetFitCount(int32_t n) { ResizeZeroed(fitPoints, n); }

CDxfEntHatch::CDxfEntHatch(const CDxfEntHatch& other)
    : CDxfEntity(other),
      patternName(other.patternName),
      solidFill(other.solidFill),
      associative(other.associative),
      pathCount(other.pathCount),
      hatchStyle(other.hatchStyle),
      patternType(other.patternType),
      patternAngle(other.patternAngle),
      patternScale(other.patternScale),
      patternDouble(other.patternDouble),
      patternLineCount(other.patternLineCount) {
  for (CItemPline* p = other.loops.First(); p != nullptr; p = p->NextPline()) {
    CItemPline* copy = loops.AddNew(p->userValue);
    for (CGeVertex* v = p->First(); v != nullptr; v = v->NextVertex()) copy->AppendVertexCopy(*v);
    copy->SetClosed(p->IsClosed());
    copy->extraValue = p->extraValue;
    copy->extraByte = p->extraByte;
    copy->secondValue = p->secondValue;
  }
}

CDxfEntLWPolyline::CDxfEntLWPolyline(const CDxfEntLWPolyline& other)
    : CDxfEntity(other),
      vertexCount(other.vertexCount),
      closed(other.closed),
      elevation(other.elevation),
      constWidth(other.constWidth),
      arcCount(other.arcCount) {
  DxfCopyVertices(other.vertices, vertices);
}

CVertex* CDxfEntLWPolyline::AddVertex() { return vertices.Append(std::make_unique<CVertex>()); }

// Walks the segments and compares each arc with the first one. The outputs are written only on
// success.
bool CDxfEntLWPolyline::IsCircle(double& cx, double& cy, double& radius) const {
  // arcCount must already be right, since nothing here recounts it from the vertices.
  if (arcCount < 2 || arcCount > 4) return false;
  const auto* first = static_cast<const CVertex*>(vertices.Head());
  if (first == nullptr) return false;

  double straight = 0.0;
  int arcs = 0;
  double r = 0.0;
  double t = 0.0;
  CGePoint centre;
  for (const CVertex* a = first; a != nullptr;) {
    const CVertex* b = a->NextVertex();
    const bool closing = b == nullptr;
    if (closing) {
      // The last vertex of an open polyline starts no segment.
      if (!closed) break;
      b = first;
    }
    if (IsNegative(a->bulge) != IsNegative(b->bulge)) return false;
    const CGePoint p(a->x, a->y);
    const CGePoint q(b->x, b->y);
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    if (a->bulge == 0.0) {
      straight += chord;
    } else {
      // Written as negated comparisons so that NaN fails too.
      if (!(chord > 0.0) || !(std::fabs(a->bulge) > 0.0001)) return false;
      // The arc's middle lies on the right of the chord direction for a positive bulge,
      // at half the chord times the bulge from the chord's midpoint.
      const double side = DirAngle(q.x - p.x, q.y - p.y) - kPi / 2;
      // For (0,0) to (2,0) with bulge 1, h is 1 and side is -π/2, so the middle is (1,-1) on a
      // circle of radius 1 about (1,0).
      const double h = chord / 2 * a->bulge;
      const CGePoint mid((p.x + q.x) / 2 + h * std::cos(side), (p.y + q.y) / 2 + h * std::sin(side));
      CGeArc arc;
      if (!arc.SetBy3Points(p, mid, q)) return false;
      if (arcs == 0) {
        centre = arc.Centre();
        r = arc.radius;
        // The tolerance is 1% of the first radius, so 0.5 for a radius of 50.
        t = r / 100;
      } else if (!(arc.radius > r - t && arc.radius < r + t) || std::fabs(arc.cx - centre.x) > t ||
                 std::fabs(arc.cy - centre.y) > t) {
        return false;
      }
      ++arcs;
    }
    if (closing) break;
    a = a->NextVertex();
  }
  // An open polyline's last bulge counts in arcCount but draws nothing, so the arcs actually
  // walked are checked again.
  if (arcs < 2 || !(straight < t)) return false;
  if (!closed) {
    const auto* last = static_cast<const CVertex*>(vertices.Tail());
    if (std::fabs(last->x - first->x) > t || std::fabs(last->y - first->y) > t) return false;
  }
  cx = centre.x;
  cy = centre.y;
  if (r > 0.0) radius = r;
  return true;
}

CDxfEntPolyline::CDxfEntPolyline(const CDxfEntPolyline& other)
    : CDxfEntity(other),
      elevation(other.elevation),
      startWidth(other.startWidth),
      endWidth(other.endWidth),
      meshM(other.meshM),
      meshN(other.meshN),
      smoothM(other.smoothM),
      smoothN(other.smoothN),
      closed(other.closed),
      curveFit(other.curveFit),
      splineFit(other.splineFit),
      is3d(other.is3d),
      isMesh(other.isMesh),
      meshClosedN(other.meshClosedN),
      isPolyface(other.isPolyface),
      ltContinuous(other.ltContinuous),
      smoothType(other.smoothType) {
  DxfCopyVertices(other.vertices, vertices);
}

CVertex* CDxfEntPolyline::AddVertex() { return vertices.Append(std::make_unique<CVertex>()); }
