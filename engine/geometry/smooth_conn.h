#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/geometry/ge_point.h"

/// One edge of a smooth connection, and one piece of its result. The same layout
/// crosses the engine's interface (GxConnEdge), so the field order is fixed. An edge
/// handed in may end after `clockwise`; result pieces carry the link as well.
struct GxSmoothEdge {
  static constexpr std::uint8_t kArc = 0;
  static constexpr std::uint8_t kLine = 1;

  std::uint8_t kind = kLine;
  CGePoint start;
  CGePoint end;
  CGePoint centre;            // arcs only
  std::uint8_t clockwise = 0;  // arcs only: runs clockwise from start to end
  GxSmoothEdge* next = nullptr;

  bool IsArc() const { return kind == kArc; }
};

/// Owner of a chain of result pieces (allocated with new, linked through `next`).
class GxSmoothPieceList {
 public:
  GxSmoothPieceList() = default;
  ~GxSmoothPieceList() { FreeAll(); }
  GxSmoothPieceList(const GxSmoothPieceList&) = delete;
  GxSmoothPieceList& operator=(const GxSmoothPieceList&) = delete;

  GxSmoothEdge* First() const { return first_; }
  /// Frees every piece along the links.
  void FreeAll();
  /// Stores the number of pieces.
  void Count(std::size_t& out) const;
  /// Hands the chain over to the caller, who frees it.
  GxSmoothEdge* Release();
  /// Appends a newly allocated copy of the piece (link cleared).
  GxSmoothEdge* Append(const GxSmoothEdge& piece);

 private:
  friend class GxSmoothConn;
  GxSmoothEdge* first_ = nullptr;
};

/// Joins the end of one edge (P) to the start of another (Q) so that the connection
/// leaves the first edge and enters the second tangentially: an arc of the radius,
/// a line and a second arc of the radius, or a single line when the edges lie in
/// line. Plain value geometry over its own records.
class GxSmoothConn {
 public:
  GxSmoothConn(const GxSmoothEdge* first, const GxSmoothEdge* second, const double& radius,
               GxSmoothPieceList& result)
      : first_(first), second_(second), radius_(radius), result_(result) {}

  /// 1 with the result set, 0 when no connection exists at this radius (result
  /// empty), -1 without a second edge.
  int Solve();

  /// Copies kind, start and end, and centre and direction of an arc; false when a
  /// record is missing.
  static bool CopyEdge(GxSmoothEdge* to, const GxSmoothEdge* from);
  /// The working line of an arc edge: the segment of length |P - centre| that ends
  /// at its end (atEnd) or starts at its start, along the direction of travel there.
  static GxSmoothEdge ArcTangentLine(const GxSmoothEdge& arc, bool atEnd);
  /// The first straight-case condition for a working line and a line edge: true
  /// and 0 when it holds, false and the cross product when not; false for an arc.
  static bool IsInLine(const GxSmoothEdge& working, const GxSmoothEdge& edge, double& cross);

  /// The circle of the radius touching the working line at its end (first) or
  /// start (second), turned towards `target`; a zero-length line gives false.
  bool MakeTangentCircle(const GxSmoothEdge& line, bool first, const CGePoint& target, bool preferClockwise,
                         GxSmoothEdge& circle) const;
  /// Common tangents of two circles as point pairs (one on each circle); their
  /// number, or -1 (not an arc, one inside the other, the same circle).
  static int CircleTangents(const GxSmoothEdge& a, const GxSmoothEdge& b, double ra, double rb, double distance,
                            CGePoint onA[4], CGePoint onB[4]);
  /// Arc, line, arc from P round the first circle to Q round the second; false
  /// when no tangent fits both turning directions.
  bool JoinCircles(const GxSmoothEdge& c1, const GxSmoothEdge& c2);
  /// Folds very short end arcs of a three-piece result into its line.
  void Tidy();

 private:
  const GxSmoothEdge* first_;
  const GxSmoothEdge* second_;
  const double& radius_;
  GxSmoothPieceList& result_;
};

/// Connects with the optimal radius and, when that finds no connection, with the
/// minimum radius; false (result empty) when neither does.
bool SolveSmoothConnection(const GxSmoothEdge& first, const GxSmoothEdge& second, double optimal, double minimum,
                           GxSmoothPieceList& result);
