#pragma once

#include <NCollection_Sequence.hxx>
#include <Standard_Transient.hxx>
#include <Standard_Type.hxx>

#include "app/cam/cam_types.h"

/// One contour vertex: its point and the arc data of the segment that ends at it.
/// Vertex lists may share vertex objects.
class DVPolyVertex : public Standard_Transient {
 public:
  explicit DVPolyVertex(const TPoint2d& point, const TArcData& arc = {}) : pt(point), arc(arc) {}
  DVPolyVertex(double x, double y, const TArcData& arc = {}) : pt{x, y}, arc(arc) {}

  bool IsArc() const { return arc.nSense != SENSE_LINE; }

  TPoint2d pt;
  TArcData arc;

  DEFINE_STANDARD_RTTIEXT(DVPolyVertex, Standard_Transient)
};
DEFINE_STANDARD_HANDLE(DVPolyVertex, Standard_Transient)

/// A contour vertex of a 3D contour.
class DVPolyVertex3D : public Standard_Transient {
 public:
  DVPolyVertex3D(double x, double y, double z, int sense = SENSE_LINE, double cx = 0, double cy = 0, double cz = 0)
      : fX(x), fY(y), fZ(z), nSense(sense), fCx(cx), fCy(cy), fCz(cz) {}

  double fX, fY, fZ;
  int nSense;
  double fCx, fCy, fCz;

  DEFINE_STANDARD_RTTIEXT(DVPolyVertex3D, Standard_Transient)
};
DEFINE_STANDARD_HANDLE(DVPolyVertex3D, Standard_Transient)

/// A contour as a 1-based sequence of vertex handles. Edge n runs from vertex n to
/// vertex n + 1 with the arc data of vertex n + 1.
using DVVertexList = NCollection_Sequence<Handle(DVPolyVertex)>;
using DVVertexList3D = NCollection_Sequence<Handle(DVPolyVertex3D)>;
/// A list of closed loops (aperture outlines, union results).
using DVLoopList = NCollection_Sequence<DVVertexList>;

inline const TPoint2d& VertexPoint(const DVVertexList& list, int i) { return list.Value(i)->pt; }
inline const TArcData& VertexArc(const DVVertexList& list, int i) { return list.Value(i)->arc; }

/// A list is closed when it has two vertices or more and its ends coincide within 1e-6.
inline bool IsListClosed(const DVVertexList& list) {
  return list.Length() >= 2 && IsSamePoint(list.First()->pt, list.Last()->pt);
}

/// 1 when any vertex of the list is an arc vertex.
inline int HasArcVertex(const DVVertexList& list) {
  for (const Handle(DVPolyVertex)& v : list) {
    if (v->IsArc()) return 1;
  }
  return 0;
}

/// New vertex objects with the same points and arc data.
inline DVVertexList CopyVertexList(const DVVertexList& list) {
  DVVertexList copy;
  for (const Handle(DVPolyVertex)& v : list) copy.Append(new DVPolyVertex(v->pt, v->arc));
  return copy;
}
