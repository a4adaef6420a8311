// Triangulation inside the boundary, in one go or step by step.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/tin/tin_front.h"
#include "engine/tin/tin_model.h"
#include "engine/tin/tin_polygon.h"

namespace gx::tin {

namespace {
// Also the cell size of EntryBuckets, so two coordinates closer than this lie in the same cell or
// in adjacent ones.
constexpr double kMatchTolerance = 0.00001;

// Table entries bucketed by position, to match boundary vertices to the first
// entry within the tolerance without a scan per vertex.
class EntryBuckets {
 public:
  // Keeps a reference to the entries, so the list must outlive the buckets and not change while
  // they are in use. First uses e.index as a position in that list.
  explicit EntryBuckets(const std::vector<CTinFront::Entry>& entries) : m_entries(entries) {
    for (const CTinFront::Entry& e : entries) m_map[Key(Cell(e.x), Cell(e.y))].push_back(e.index);
  }
  // Returns the lowest matching index, or -1. The eight neighbouring cells count too: x = 0.000019
  // is in cell 1 and 0.000021 in cell 2, yet they match.
  std::int64_t First(double x, double y) const {
    std::int64_t best = -1;
    const std::int64_t cx = Cell(x), cy = Cell(y);
    for (std::int64_t i = -1; i <= 1; ++i)
      for (std::int64_t j = -1; j <= 1; ++j) {
        auto it = m_map.find(Key(cx + i, cy + j));
        if (it == m_map.end()) continue;
        for (std::int64_t k : it->second) {
          const CTinFront::Entry& e = m_entries[k];
          if (std::fabs(e.x - x) < kMatchTolerance && std::fabs(e.y - y) < kMatchTolerance && (best < 0 || k < best))
            best = k;
        }
      }
    return best;
  }

 private:
  static std::int64_t Cell(double v) {
    const double c = std::floor(v / kMatchTolerance);
    // The clamp keeps the cast in range for huge coordinates and leaves room for the ±1 step in
    // First.
    return static_cast<std::int64_t>(std::clamp(c, -4e18, 4e18));
  }
  // Different cells may share a key. That only adds candidates, which the tolerance test in First
  // rejects.
  static std::uint64_t Key(std::int64_t a, std::int64_t b) {
    return static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(b);
  }
  const std::vector<CTinFront::Entry>& m_entries;
  std::unordered_map<std::uint64_t, std::vector<std::int64_t>> m_map;
};
}  // namespace

int CTinModel::DeleteTrianglesInBoundary() {
  if (BoundaryCount() < 3) return 0;
  const auto poly = BoundaryPolygon();
  int count = 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) {
    t->SetSelected(false);
    if (ClassifyInPolygon(poly, t->cx, t->cy) == 1) {
      // Marked here and deleted after the walk, so the NextTrian links stay intact while they are
      // followed.
      t->key = kKeyDelete;
      ++count;
    }
  }
  bool any = false;
  if (count) DeleteMarkedTriangles(any);
  return count;
}

// Clears the region, marks the points to take and loads the front with them and the boundary
// edges. On failure the old triangles inside may already be gone.
bool CTinModel::SetUpFront(CTinFront& front, std::int64_t& pointsTaken) {
  pointsTaken = 0;
  if (BoundaryCount() < 3) return false;
  DeleteTrianglesInBoundary();
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) p->regionMark = 0;
  TinPolygon poly;
  for (CTinPoint* p : m_boundary) {
    poly.push_back({p->x, p->y});
    p->regionMark = 1;
  }
  // Edges must enter the front clockwise. Rotating by one and then reversing turns a,b,c,d into
  // a,d,c,b, so the first vertex stays first; m_boundary itself is untouched.
  if (!(ClockwiseDoubledArea(poly) / 2 > 0)) {
    std::rotate(poly.begin(), poly.begin() + 1, poly.end());
    std::reverse(poly.begin(), poly.end());
  }
  std::int64_t taken = 0;
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) {
    // Mark 1 is a boundary vertex and 2 a point inside or on the outline. Vertices skip the
    // polygon test, so rounding cannot drop them.
    if (p->regionMark == 0 && ClassifyInPolygon(poly, p->x, p->y) >= 0) p->regionMark = 2;
    if (p->regionMark != 0) ++taken;
  }
  front.Reset(taken);
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    if (p->regionMark != 0) front.AddPoint(p, p->x, p->y);
  pointsTaken = taken;
  // Built only after the last AddPoint, because the buckets refer to the front's own list.
  const EntryBuckets buckets(front.Points());
  std::vector<std::int64_t> vertex(poly.size());
  for (std::size_t i = 0; i < poly.size(); ++i) {
    vertex[i] = buckets.First(poly[i][0], poly[i][1]);
    if (vertex[i] < 0) return false;
  }
  double longest = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const std::int64_t a = vertex[i], b = vertex[(i + 1) % poly.size()];
    // Neighbouring vertices within the tolerance can match one entry, which would give an edge of
    // no length.
    if (a == b) continue;
    front.AddFrontEdge(a, b);
    longest = std::max(longest, std::hypot(poly[(i + 1) % poly.size()][0] - poly[i][0],
                                           poly[(i + 1) % poly.size()][1] - poly[i][1]));
  }
  // Three times the longest edge, squared: a longest edge of 2 gives 36.
  front.SetRadiusSquared(9 * longest * longest);
  return true;
}

bool CTinModel::Triangulate(std::int64_t* pointsTaken, std::int64_t* trianglesMade, TinTriangulateProgress progress,
                            void* user) {
  CTinFront front;
  std::int64_t taken = 0;
  // Zeroed first, so a failed or cancelled run reports 0 for both.
  if (pointsTaken) *pointsTaken = 0;
  if (trianglesMade) *trianglesMade = 0;
  if (!SetUpFront(front, taken)) return false;
  front.SetCallback(progress, user);
  // The radius is already set from the boundary: a negative distance keeps it.
  if (!front.Run(-1)) return false;
  std::int64_t made = 0;
  const auto& entries = front.Points();
  for (const CTinFront::Triangle& t : front.Triangles())
    if (AddTriangle(entries[t.p[0]].point, entries[t.p[1]].point, entries[t.p[2]].point, false)) ++made;
  display[5] = 1;
  if (pointsTaken) *pointsTaken = taken;
  if (trianglesMade) *trianglesMade = made;
  return true;
}

bool CTinModel::StartStepTriangulation() {
  // Replaces any step run still open, whose triangles are then lost.
  m_stepFront = std::make_unique<CTinFront>();
  m_stepRunning = false;
  std::int64_t taken = 0;
  if (!SetUpFront(*m_stepFront, taken) || !m_stepFront->Begin(-1)) {
    m_stepFront.reset();
    return false;
  }
  stepPointsTaken = taken;
  m_stepRunning = true;
  display[5] = 1;
  return true;
}

bool CTinModel::TriangulationStep() {
  if (!m_stepRunning || !m_stepFront) return false;
  return m_stepFront->Step();
}

// The front's triangles enter the model only here. The front has held point pointers since
// StartStepTriangulation, so those points must stay alive until this call.
bool CTinModel::FinishStepTriangulation() {
  if (!m_stepRunning || !m_stepFront) return false;
  m_stepFront->Stop();
  std::int64_t made = 0;
  const auto& entries = m_stepFront->Points();
  for (const CTinFront::Triangle& t : m_stepFront->Triangles())
    if (AddTriangle(entries[t.p[0]].point, entries[t.p[1]].point, entries[t.p[2]].point, true)) ++made;
  stepTrianglesMade = made;
  m_stepRunning = false;
  m_stepFront.reset();
  return true;
}

}  // namespace gx::tin
