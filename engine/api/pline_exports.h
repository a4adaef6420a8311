// Exports of the polyline, its vertices and the entity export. Declared with the
// engine's export macro; the public header may take them over as they stand.
#ifndef VEXTRAL64_PLINE_EXPORTS_H
#define VEXTRAL64_PLINE_EXPORTS_H

#include "engine/api/vextral64.h"

/// A new polyline in the block (null and error code 1 for an invalid block). With
/// fewer than two collected vertices it is empty and being built: add vertices with
/// gxPlineAddVer and finish it with gxPlineEnd. Otherwise it takes the collected
/// vertices. Fit type 123123 is reserved (null).
GX_API GXHANDLE gxBlockAddPolyline(GXHANDLE block, int fitType, int closed, int filled);
/// Appends a vertex (vertex null) or inserts one after the given vertex; with a
/// null polyline the vertex is collected for the next gxBlockAddPolyline (vertex 1
/// at (0, 0) empties the collection). Null on an invalid handle.
GX_API GXHANDLE gxPlineAddVer(GXHANDLE polyline, GXHANDLE vertex, double x, double y);
GX_API GXHANDLE gxPlineAddVer2(GXHANDLE polyline, GXHANDLE vertex, double x, double y, double bulge,
                               double startWidth, double endWidth);
/// Finishes a polyline being built; 0 for an invalid handle, else 1.
GX_API int gxPlineEnd(GXHANDLE polyline);
GX_API GXHANDLE gxPlineGetFirstVer(GXHANDLE polyline);
GX_API GXHANDLE gxPlineGetNextVer(GXHANDLE polyline, GXHANDLE vertex);
GX_API GXHANDLE gxPlineGetVer(GXHANDLE polyline, int index);
/// 1 when done, 0 for an invalid handle or a refused operation.
GX_API int gxPlineReverse(GXHANDLE polyline);
GX_API int gxPlineSetStartVer(GXHANDLE polyline, GXHANDLE vertex);
GX_API int gxPlineGetPoint(GXHANDLE polyline, double distance, double* x, double* y, double* angle);
/// 0 outside, 1 inside, 2 on the outline; 0 for an invalid handle.
GX_API int gxPlineContainPoint(GXHANDLE polyline, double x, double y, int unused);

GX_API GXHANDLE gxPlineGetLastVer(GXHANDLE polyline);
GX_API GXHANDLE gxPlineGetPrevVer(GXHANDLE polyline, GXHANDLE vertex);
/// Null vertex: removes every vertex.
GX_API int gxPlineDeleteVer(GXHANDLE polyline, GXHANDLE vertex);
/// Appends a vertex at base + distance (cos, sin)(angle); the base is the given
/// vertex or the last one.
GX_API GXHANDLE gxPlineAddVerDir(GXHANDLE polyline, GXHANDLE base, double angle, double distance);
/// First vertex strictly within the tolerance of (x, y) in x and y.
GX_API GXHANDLE gxPlineGetVerPt(GXHANDLE polyline, double x, double y, double tolerance);
/// Distance from (x, y) to the outline, or -1 for an invalid handle.
GX_API double gxPlineGetDist(GXHANDLE polyline, double x, double y, double* nearestX, double* nearestY,
                             double* along);
GX_API int gxPlineGetRoundPrm(GXHANDLE polyline, GXHANDLE vertex, double* x1, double* y1, double* bulge, double* x2,
                              double* y2);
GX_API int gxPlineMakeArrow(GXHANDLE polyline, double shaftWidth, double headWidth);
/// Replaces the vertices by the points of a point file (at least two).
GX_API int gxPlineFromFile(GXHANDLE polyline, const char16_t* fileName);
/// A closed regular polygon (3..100 sides, radius > 0; else left empty), still
/// being built.
GX_API GXHANDLE gxBlockAddRPolygon(GXHANDLE block, int sides, double cx, double cy, double radius, double startAngle,
                                   int inscribed, int filled);

/// Replaces the export list by the entity's outlines; their number.
GX_API int gxExpEntity(GXHANDLE entity, int flags);
/// Vertex count of the next exported polyline (simplified with the tolerance when
/// it is above 0); 0 past the end, after which the next call starts again.
GX_API int gxExpGetPline(double tolerance);
/// 1 and the next vertex of the current polyline, else 0 with x = y = 0.
GX_API int gxExpGetVertex(double* x, double* y);

namespace gx {
/// The entity handle last handed to the entity export, whether it passed the
/// check or not (null before the first call).
GXHANDLE LastEntityHandle();
}  // namespace gx

#endif
