// Point location, the grid index behind it, nearest points and line profiles.
#include <algorithm>
#include <cmath>

#include "engine/tin/tin_model.h"

namespace gx::tin {

namespace {
// A cell list stays below this length; reaching it abandons the whole index.
constexpr std::size_t kLocateCellLimit = 30000;
// Up to this many triangles no index is built and lookups walk the list.
constexpr std::size_t kIndexThreshold = 1000;

// Boxes are min x, min y, max x, max y. Touching edges count as overlap.
bool BoxesOverlap(const double a[4], const double b[4]) {
  return a[0] <= b[2] && a[2] >= b[0] && a[1] <= b[3] && a[3] >= b[1];
}

// Bounded segment intersection with the kernel's tolerances.
bool MeetBounded(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double& mx,
                 double& my) {
  const double ex = x2 - x1, ey = y2 - y1, fx = x4 - x3, fy = y4 - y3;
  // The cross product is the two lengths times the sine of the angle between them, so the parallel
  // test below also catches very short segments.
  const double cross = ex * fy - ey * fx;
  if (std::fabs(cross) <= 1e-7) {
    // Parallel: they meet only at an end point both have (within the point
    // tolerance); an edge lying along the line elsewhere is met by its neighbours.
    for (int k = 0; k < 2; ++k) {
      const double px = k ? x4 : x3, py = k ? y4 : y3;
      for (int e = 0; e < 2; ++e) {
        const double qx = e ? x2 : x1, qy = e ? y2 : y1;
        if (std::fabs(px - qx) <= 1e-7 && std::fabs(py - qy) <= 1e-7) {
          mx = px;
          my = py;
          return true;
        }
      }
    }
    return false;
  }
  const double wx = x3 - x1, wy = y3 - y1;
  const double t = (wx * fy - wy * fx) / cross;
  const double u = (wx * ey - wy * ex) / cross;
  // The slack is a fraction of each segment's length: on a segment 100 long, a meeting point up to
  // 0.001 beyond either end still counts. This keeps a line through a vertex from slipping between
  // the edges that share it.
  if (t < -0.00001 || t > 1.00001 || u < -0.00001 || u > 1.00001) return false;
  mx = x1 + ex * t;
  my = y1 + ey * t;
  return true;
}
}  // namespace

CTinTrian* CTinModel::TriangleAt(double x, double y) const {
  // An empty cell table means no index, so the whole triangle list is walked. In both branches the
  // first match in list order wins, which settles points on a shared edge.
  if (m_cells.empty()) {
    for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
      if (t->BoxContains(x, y) && t->Contains(x, y)) return t;
    return nullptr;
  }
  // Kept as doubles until the range test has passed, because converting a negative, huge or
  // non-finite value to an integer would be undefined.
  const double fc = std::floor((x - extents[0]) / m_cellSize);
  const double fr = std::floor((y - extents[1]) / m_cellSize);
  // Unsigned arithmetic sends points left of or below the extents out of range.
  if (!std::isfinite(fc) || !std::isfinite(fr) || fc < 0 || fr < 0 || fc >= static_cast<double>(m_columns) ||
      fr >= static_cast<double>(m_rows))
    return nullptr;
  // Cells are stored row by row: with 25 columns, row 2 and column 3 give cell 53.
  const auto cell = static_cast<std::uint64_t>(fr) * static_cast<std::uint64_t>(m_columns) + static_cast<std::uint64_t>(fc);
  if (cell >= m_cells.size()) return nullptr;
  for (CTinTrian* t : m_cells[cell].triangles)
    if (t->BoxContains(x, y) && t->Contains(x, y)) return t;
  return nullptr;
}

bool CTinModel::GetZ(double x, double y, double& z, CTinTrian** triangle) const {
  CTinTrian* t = TriangleAt(x, y);
  // The triangle is reported even on a miss, as null, while z is left untouched.
  if (triangle) *triangle = t;
  if (!t) return false;
  z = t->ZAt(x, y);
  return true;
}

// Sorts the triangles into square cells so that TriangleAt tests one cell's list instead of all of
// them. A false result means there is no index and lookups walk the list. The cells hold plain
// triangle pointers, so deleting a triangle has to drop the index.
bool CTinModel::BuildLocationIndex(TinIndexProgress progress, void* user) {
  DropLocationIndex();
  if (!FirstTrian()) return false;
  std::size_t count = 0;
  double diagonals = 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) {
    // During the build this field is a work mark: 1 is still to be placed, 0 is settled in a
    // single cell.
    t->visible = 1;
    diagonals += std::hypot(t->box[2] - t->box[0], t->box[3] - t->box[1]);
    ++count;
  }
  if (count <= kIndexThreshold) return false;
  // Cells are eight mean box diagonals wide: a mean of 5 gives cells of 40, so a model 990 wide
  // gets 25 columns.
  const double size = 8 * diagonals / static_cast<double>(count);
  if (!(size > 0) || !std::isfinite(size)) return false;
  // Rounds a part cell up to a whole one, and gives a flat extent one cell.
  auto spans = [size](double lo, double hi) {
    const double q = (hi - lo) / size;
    auto n = static_cast<std::int64_t>(std::floor(q));
    if (q - static_cast<double>(n) > 0) ++n;
    return std::max<std::int64_t>(n, 1);
  };
  const std::int64_t columns = spans(extents[0], extents[2]);
  const std::int64_t rows = spans(extents[1], extents[3]);
  std::vector<TinLocationCell> cells(static_cast<std::size_t>(columns * rows));
  const double margin = size / 1000;
  if (progress) progress(true, columns * rows, user);
  // Each cell looks only at the triangles whose boxes come near it, in list order,
  // which gives what a walk of the whole list per cell gives.
  std::vector<std::vector<CTinTrian*>> near(cells.size());
  auto clampIndex = [](double v, std::int64_t n) {
    // Written as a negated test so that NaN, like a negative value, ends at cell 0 before the
    // cast.
    if (!(v > 0)) return std::int64_t{0};
    return std::min<std::int64_t>(static_cast<std::int64_t>(v), n - 1);
  };
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) {
    // One spare cell on each side covers the margin and any rounding. These lists are only
    // candidates; the exact box test follows per cell.
    const std::int64_t c0 = clampIndex(std::floor((t->box[0] - extents[0]) / size) - 1, columns);
    const std::int64_t c1 = clampIndex(std::floor((t->box[2] - extents[0]) / size) + 1, columns);
    const std::int64_t r0 = clampIndex(std::floor((t->box[1] - extents[1]) / size) - 1, rows);
    const std::int64_t r1 = clampIndex(std::floor((t->box[3] - extents[1]) / size) + 1, rows);
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c) near[static_cast<std::size_t>(r * columns + c)].push_back(t);
  }
  std::vector<CTinTrian*> taken;
  std::size_t done = 0;
  for (std::int64_t row = 0; row < rows; ++row)
    for (std::int64_t col = 0; col < columns; ++col) {
      const double sx = extents[0] + static_cast<double>(col) * size;
      const double sy = extents[1] + static_cast<double>(row) * size;
      // The wide square overlaps the neighbouring cells slightly, so a triangle lying on a border
      // is listed on both sides. The narrow one marks what is clearly inside.
      const double wide[4] = {sx - margin, sy - margin, sx + size + margin, sy + size + margin};
      const double narrow[4] = {sx + margin, sy + margin, sx + size - margin, sy + size - margin};
      taken.clear();
      for (CTinTrian* t : near[static_cast<std::size_t>(row * columns + col)]) {
        if (t->visible != 1 || !BoxesOverlap(t->box, wide)) continue;
        // A triangle inside the narrowed square belongs to this cell alone. Any other
        // triangle whose box meets the cell is listed too: one that only touches the
        // cell's outline or covers it without crossing it (the outer rows of the
        // model, large triangles, the margin strips) must still be found here.
        if (t->box[0] >= narrow[0] && t->box[2] <= narrow[2] && t->box[1] >= narrow[1] && t->box[3] <= narrow[3])
          t->visible = 0;
        if (taken.size() + 1 >= kLocateCellLimit) {
          // Giving up clears the work marks on the whole list. The member table is still empty
          // from the drop at the start, so lookups keep working by the plain walk.
          for (CTinTrian* r = FirstTrian(); r; r = r->NextTrian()) r->visible = 0;
          return false;
        }
        taken.push_back(t);
      }
      TinLocationCell& cell = cells[static_cast<std::size_t>(row * columns + col)];
      cell.triangles = taken;
      std::copy(wide, wide + 4, cell.rect);
      if (progress) progress(false, static_cast<std::int64_t>(++done), user);
    }
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) t->visible = 0;
  // The members are set only after every cell is filled, so a build that gives up leaves no
  // partial index behind.
  m_cells = std::move(cells);
  m_cellSize = size;
  m_columns = columns;
  m_rows = rows;
  return true;
}

// Distance is the sum of the x and y offsets, not the straight line: a point 3 and 3 away scores 6
// and loses to one 0 and 5 away. On a tie the earlier point wins; null comes back when no point
// scores below 1e12.
CTinPoint* CTinModel::NearestPoint(double x, double y) const {
  CTinPoint* best = nullptr;
  double bestDistance = 1e12;
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) {
    const double d = std::fabs(x - p->x) + std::fabs(y - p->y);
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}

// Returns the first point in list order inside an open square around the position, which need not
// be the nearest one. A tolerance of 0 finds nothing, as the comparison is strict.
CTinPoint* CTinModel::FindPointNear(double x, double y, double tolerance) const {
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    if (std::fabs(x - p->x) < tolerance && std::fabs(y - p->y) < tolerance) return p;
  return nullptr;
}

CTinPoint* CTinModel::FindPointByNumber(std::int64_t number) const {
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    if (p->number == number) return p;
  return nullptr;
}

// Points exactly on the border do not count.
CTinPoint* CTinModel::FindPointInBox(const double r[4]) const {
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint())
    if (p->x > r[0] && p->x < r[2] && p->y > r[1] && p->y < r[3]) return p;
  return nullptr;
}

// Compares boxes only, so true means that a triangle's box meets the rectangle, not necessarily
// the triangle itself.
bool CTinModel::AnyTriangleInRect(const double r[4]) const {
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (BoxesOverlap(t->box, r)) return true;
  return false;
}

// Replaces the stored profile with the points where the segment meets triangle edges, ordered from
// its first end. GetIntersection reads them by index until the next call.
int CTinModel::IntersectLine(double x1, double y1, double x2, double y2) {
  m_inter.clear();
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    for (int e = 0; e < 3; ++e) {
      const CTinPoint* s = t->v[e];
      const CTinPoint* f = t->v[(e + 1) % 3];
      // Two neighbours share an edge and may run through it in opposite directions, so both orders
      // are compared. Only edges already met are remembered; a missed edge is simply tested again
      // and missed again.
      const bool seen = std::any_of(m_inter.begin(), m_inter.end(), [s, f](const CInterPnt& c) {
        return (c.start == s && c.end == f) || (c.start == f && c.end == s);
      });
      if (seen) continue;
      double mx = 0, my = 0;
      if (!MeetBounded(x1, y1, x2, y2, s->x, s->y, f->x, f->y, mx, my)) continue;
      const double len = std::hypot(f->x - s->x, f->y - s->y);
      // The share of the edge from s to the meeting point; an edge without length takes the height
      // of s.
      const double along = len > 0 ? std::hypot(mx - s->x, my - s->y) / len : 0;
      CInterPnt c;
      c.start = s;
      c.end = f;
      c.x = mx;
      c.y = my;
      // With heights 10 and 20 and the meeting point a quarter along, z is 12.5.
      c.z = s->z + (f->z - s->z) * along;
      c.distance = std::hypot(mx - x1, my - y1);
      m_inter.push_back(c);
    }
  // A line through a vertex meets several edges at about the same distance; the stable sort keeps
  // equal ones in list order.
  std::stable_sort(m_inter.begin(), m_inter.end(),
                   [](const CInterPnt& a, const CInterPnt& b) { return a.distance < b.distance; });
  return static_cast<int>(m_inter.size());
}

bool CTinModel::GetIntersection(int index, double& x, double& y, double& z) const {
  if (index < 0 || index >= static_cast<int>(m_inter.size())) return false;
  x = m_inter[index].x;
  y = m_inter[index].y;
  z = m_inter[index].z;
  return true;
}

bool TinHeightUnderCursor(const CTinModel& model, double x, double y, double& z) {
  // With flag 15 off the search is skipped and z stays as it was.
  return model.Flag(15) && model.GetZ(x, y, z);
}

}  // namespace gx::tin
