#pragma once
// The advancing front of triangulation. The front starts as the boundary, run
// clockwise so that every directed front edge has the area still to fill on its
// right. Each step takes the first edge a->b, finds the point c right of it whose
// circle through a, b and c lies least far to the right (a Delaunay triangle), adds
// the triangle (a, b, c) and toggles the edges a-c and c-b in the front:
//
//        a ------> b          an edge already in the front (either direction)
//         \   T   /           is closed by the new triangle and leaves; an edge
//          \     /            not yet there joins at the end
//           v   /
//             c
//
// Candidates come from a grid over the points; the search widens until the circle
// of the best candidate so far is covered, so it finds what a scan of every point
// in table order finds (the first of equal scores).

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace gx::tin {

class CTinPoint;

class CTinFront {
 public:
  struct Entry {
    CTinPoint* point = nullptr;
    double x = 0, y = 0;
    std::int64_t index = 0;
  };
  struct Triangle {
    std::int64_t p[3];
  };
  struct Edge {
    std::int64_t start = 0, end = 0;
  };

  /// Empties the tables and makes room for `capacity` points.
  void Reset(std::int64_t capacity);
  /// Sets the search radius (when distance >= 0); false with fewer than 3 points.
  bool Begin(double distance);
  /// One step; true while front edges remain.
  bool Step();
  /// Begin, then steps in groups of 101 with the callback after each group; true when
  /// finished, false when cancelled or Begin failed.
  using Callback = bool (*)(const CTinFront& front, void* user);
  bool Run(double distance);
  void SetCallback(Callback callback, void* user) {
    m_callback = callback;
    m_user = user;
  }
  bool AddPoint(CTinPoint* point, double x, double y);
  bool AddFrontEdge(std::int64_t start, std::int64_t end);
  /// First table point within the tolerance in x and y, or -1.
  std::int64_t FindPoint(double x, double y, double tolerance) const;
  void Free();

  bool Running() const { return m_running; }
  void Stop() { m_running = false; }
  std::int64_t PointCount() const { return static_cast<std::int64_t>(m_points.size()); }
  std::int64_t TriangleCount() const { return static_cast<std::int64_t>(m_triangles.size()); }
  std::int64_t FrontCount() const { return m_frontCount; }
  const std::vector<Entry>& Points() const { return m_points; }
  const std::vector<Triangle>& Triangles() const { return m_triangles; }
  /// The front edges in order (the first is the one processed next).
  std::vector<Edge> FrontEdges() const;
  /// The radius squared (0: no limit).
  double RadiusSquared() const { return m_radius2; }
  void SetRadiusSquared(double r2) { m_radius2 = r2; }

  /// The third point for the front's first edge by the plain scan of every point
  /// (-1 when none); the grid search must agree with it.
  std::int64_t ChooseThirdByScan() const;
  /// The same through the grid.
  std::int64_t ChooseThird();

 private:
  struct Node {
    Edge edge;
    std::int32_t prev = -1, next = -1;
  };
  static std::uint64_t PairKey(std::int64_t a, std::int64_t b);
  std::int32_t NewNode(std::int64_t start, std::int64_t end);
  void Unlink(std::int32_t node);
  std::int32_t FindEdgeNode(std::int64_t a, std::int64_t b) const;
  void ToggleEdge(std::int64_t from, std::int64_t to);
  bool Closing(std::int64_t a, std::int64_t b, std::int64_t& answer) const;
  bool AnyPointInside(std::int64_t a, std::int64_t b, std::int64_t c) const;
  struct Wedges {
    bool atA = false, atB = false;
    double a0x = 0, a0y = 0, a1x = 0, a1y = 0, b0x = 0, b0y = 0, b1x = 0, b1y = 0;
  };
  Wedges WedgesOf(std::int64_t a, std::int64_t b) const;
  bool Admissible(std::int64_t pi, std::int64_t a, std::int64_t b, const Wedges& w) const;
  double Score(std::int64_t pi, std::int64_t a, std::int64_t b) const;
  void BuildGrid();
  void ScanCells(double x0, double y0, double x1, double y1, std::int64_t a, std::int64_t b, const Wedges& w,
                 std::int64_t& best, double& bestScore) const;
  bool SameXY(std::int64_t i, std::int64_t j) const {
    return m_points[i].x == m_points[j].x && m_points[i].y == m_points[j].y;
  }

  std::vector<Entry> m_points;
  std::int64_t m_capacity = 0;
  std::vector<Triangle> m_triangles;
  std::int64_t m_triangleCapacity = 0;
  std::vector<Node> m_nodes;
  std::vector<std::int32_t> m_freeNodes;
  std::int32_t m_head = -1, m_tail = -1;
  std::int64_t m_frontCount = 0;
  std::unordered_map<std::uint64_t, std::vector<std::int32_t>> m_byPair;
  // Front edges by their start and by their end point.
  std::unordered_map<std::int64_t, std::vector<std::int32_t>> m_byStart, m_byEnd;
  /// The front edge ending at p (the latest made), or -1.
  std::int32_t EdgeInto(std::int64_t p) const;
  /// The front edge starting at p (the latest made), or -1.
  std::int32_t EdgeOutOf(std::int64_t p) const;
  Callback m_callback = nullptr;
  void* m_user = nullptr;
  bool m_running = false;
  double m_radius2 = 0;
  // Grid of table points: cell lists in table order.
  double m_gx = 0, m_gy = 0, m_cell = 1;
  std::int64_t m_cols = 0, m_rows = 0;
  std::vector<std::vector<std::int32_t>> m_grid;
};

}  // namespace gx::tin
