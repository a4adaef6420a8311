#pragma once
// A polyline's vertices taken from a points text file (the polyline command's
// "From File" and the vertex menu's "Load from file"), and the undo record that
// brings a polyline's whole vertex list back, which both this and continuing a
// polyline in the drawing commands use.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/database/undo.h"
#include "shared/geometry/ge_point.h"

class GxDbPolyline;
class GxWindow;

/// One vertex as it is stored: point, bulge and widths.
struct GxPlineVertexCopy {
  double x = 0, y = 0, bulge = 0, startWidth = 0, endWidth = 0;
  friend bool operator==(const GxPlineVertexCopy&, const GxPlineVertexCopy&) = default;
};
std::vector<GxPlineVertexCopy> CopyPlineVertices(const GxDbPolyline& polyline);
/// Replaces the polyline's vertices and brings its and its block's extents up to date.
void SetPlineVertices(GxDbPolyline& polyline, const std::vector<GxPlineVertexCopy>& vertices);

/// Undo and redo put the polyline's vertex list back as it was before and after.
class CUndoPlineVertices : public CUndoRecord {
 public:
  static constexpr std::int16_t kKind = 2051;
  CUndoPlineVertices(std::int64_t id, std::vector<GxPlineVertexCopy> before, std::vector<GxPlineVertexCopy> after)
      : CUndoRecord(kKind), entityId(id), before(std::move(before)), after(std::move(after)) {}
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(entityId); }
  std::int64_t entityId;
  std::vector<GxPlineVertexCopy> before;
  std::vector<GxPlineVertexCopy> after;
};

/// Records, as one undo step of its own (or in the open group), that the polyline's
/// vertices changed from `before` to what they are now; nothing when they did not.
void RecordPlineVertices(GxDbPolyline& polyline, std::vector<GxPlineVertexCopy> before);

/// Largest points file read; a bigger one is refused whole.
constexpr std::uintmax_t kMaxPointsFileBytes = 64u << 20;

/// Reads the points of a points text file (x y [z] a line, other lines skipped).
/// False, with `points` empty, for a missing or oversized file, a line longer than
/// the format allows or a NUL inside it, or fewer than two points.
bool ReadPolylinePoints(std::u16string_view path, std::vector<CGePoint>& points);

/// Asks for a points file and, when it holds at least two points, replaces the
/// polyline's vertices by them and (unless the view is locked) shows them; true.
/// Otherwise the "PLINE_ERRFILE" box and false, with the polyline unchanged. The
/// window takes the focus back either way. The change is recorded for undo only
/// when `undoable` (a polyline still being drawn is added as a whole later).
bool LoadPolylineFromFile(GxWindow& window, GxDbPolyline* polyline, bool undoable);
