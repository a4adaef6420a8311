#pragma once
// Run-level operations on a tessellation buffer beyond the buffer's own adds:
// wide polylines, polyline lists, measures, containment, reversal and the
// conversion of runs into polylines.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/database/paint_buf.h"
#include "shared/geometry/ge_point.h"

class CItemPlineList;
class CItemPointList;
struct GxInsertXform;

/// Run flag of runs that the export hands out only on request (user value 1).
inline constexpr std::uint8_t kRunExportClass = 128;
/// Run flag of a closed quadrilateral that is one solid filled area.
inline constexpr std::uint8_t kRunSolidQuad = kRunClosed | kRunFirst | kRunLast | kRunFilled;

/// One run record: the main record of a buffer or one of its sub-buffers.
struct PaintRunRecord {
  const CGePoint* points = nullptr;
  const GxPaintRun* runs = nullptr;
  std::int32_t runCount = 0;
};

/// Visits the run records in use: the sub-buffers when any is in use, else the main record.
void ForEachRunRecord(const GxPaintBuf& buf, const std::function<void(const PaintRunRecord&)>& visit);

/// One width pair per point: full width where the arriving segment ends and where
/// the leaving segment starts.
struct GxWidthPair {
  double in = 0.0;
  double out = 0.0;
};

/// A one-point run (a dot), flag 0.
bool PaintAddPoint(GxPaintBuf& buf, const CGePoint& p);
/// One run of the list's points, cut at the point capacity.
void PaintAddPointList(GxPaintBuf& buf, const CItemPointList& list, std::uint8_t flags);
/// One run per item; flags: bit 0 closes every run, bit 4 makes the list one
/// solid filled area (17, plus 2 on the first and 4 on the last item).
void PaintAddPlineList(GxPaintBuf& buf, const CItemPlineList& list, std::uint8_t flags);
/// Appends every run of the other buffer's main record when all of them fit.
bool PaintAddBuffer(GxPaintBuf& buf, const GxPaintBuf& other);
/// A polyline of constant width: one plain run when half the width is under 2
/// pixels, else one filled quadrilateral per segment.
void PaintAddConstWidthPolyline(GxPaintBuf& buf, const CGePoint* pts, std::size_t n, bool closed, double width,
                                const GxInsertXform* chain, double pixelSize);
/// A polyline with a width pair per point.
void PaintAddVarWidthPolyline(GxPaintBuf& buf, const CGePoint* pts, std::size_t n, bool closed,
                              const GxWidthPair* widths, const GxInsertXform* chain, double pixelSize);

/// Reverses the order of all points of the main record (and of its runs).
void PaintReverse(GxPaintBuf& buf);
bool PaintGetFirstPoint(const GxPaintBuf& buf, CGePoint& out);
bool PaintGetLastPoint(const GxPaintBuf& buf, CGePoint& out);
/// Absolute shoelace area of all runs of more than 2 points taken together.
double PaintGetArea(const GxPaintBuf& buf);
/// Total length of the runs, closing segments of closed runs included.
double PaintGetLength(const GxPaintBuf& buf);
/// 0 outside, 1 inside, 2 on a run (with `boundary`). With `allRuns` the parity is
/// taken over all runs (holes count), else the first run holding the point wins.
int PaintContainsPoint(const GxPaintBuf& buf, const CGePoint& p, bool allRuns, bool boundary);
/// Appends one polyline per run of the record; closed by flag bit 0, user value
/// from bit 7. Returns the run count.
std::size_t PaintToPlineList(const PaintRunRecord& record, CItemPlineList& out);

/// Left and right offset points of V at half width h on the corner P -> V -> N
/// (P or N null at an open end); miter factor capped at 10, beyond 100 the
/// perpendicular of the incoming side.
void OffsetCornerPoints(const CGePoint* p, const CGePoint& v, const CGePoint* n, double h, CGePoint& left,
                        CGePoint& right);
