/*
 * Keeps a list of points together with their extents and, on request, a square-cell grid for
 * lookup by position. BuildGrid relies on extents that UpdateExtents has set, so the order is add
 * points, UpdateExtents, BuildGrid. The cells own copies of the points, which means later
 * additions or moves in the list do not reach the grid until it is built again. FindNear searches
 * the cells when they exist and otherwise walks the list.
 */
#include "shared/geometry/item_point_list.h"

#include <algorithm>
#include <cmath>

namespace {
// Marks the repeated values that SortUniqueByValue deletes.
constexpr std::int64_t kRepeatedValueKey = 1029803531;
}  // namespace

int CompareItemValue(const CQvObject* a, const CQvObject* b) {
  double va = static_cast<const CItemPoint*>(a)->value;
  double vb = static_cast<const CItemPoint*>(b)->value;
  if (va < vb) return -1;
  if (vb < va) return 1;
  return 0;
}

void CItemPointCell::AppendCopy(const CItemPoint& p) { Append(std::make_unique<CItemPoint>(p)); }

CItemPointList::~CItemPointList() { m_cells.reset(); }

CItemPoint* CItemPointList::Add(const CGePoint& p) { return AddXYZ(p.x, p.y, 0.0); }

CItemPoint* CItemPointList::AddXYZ(double x, double y, double z) {
  CItemPoint* item = Append(std::make_unique<CItemPoint>(x, y, z));
  if (item != nullptr) ++pointCount;
  return item;
}

void CItemPointList::UpdateExtents() {
  pointCount = 0;
  extents = {};
  for (const CItemPoint* p = First(); p != nullptr; p = p->NextPoint()) {
    // The first point seeds the box, so the result does not depend on what an empty box holds. An
    // empty list leaves the default extents.
    if (pointCount == 0) {
      extents = {p->x, p->y, p->x, p->y};
    } else {
      extents.Grow(*p);
    }
    ++pointCount;
  }
}

// Turns about the origin. Extents and grid still describe the old positions afterwards and need
// UpdateExtents, then BuildGrid.
void CItemPointList::Rotate(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  for (CItemPoint* p = First(); p != nullptr; p = p->NextPoint()) {
    double x = p->x, y = p->y;
    p->x = c * x - s * y;
    p->y = s * x + c * y;
  }
}

void CItemPointList::Clear() {
  DeleteAll();
  m_cells.reset();
  pointCount = 0;
  columns = 0;
  rows = 0;
  cellCount = 0;
  valuedCells = 0;
}

namespace {

// A grid beyond this many cells cannot be allocated sensibly (a point file of a
// long thin strip would ask for billions); such a request fails like a bad size.
constexpr double kMaxGridCells = 16.0 * 1024 * 1024;

// A remainder above a thousandth of a cell earns one more cell: 10 / 3 = 3.33 gives 4, while
// 3.0005 stays 3.
double CellsAlong(double size, double s) {
  double q = size / s;
  if (q - std::floor(q) > 0.001) q += 1;
  return std::floor(q);
}

}  // namespace

bool CItemPointList::BuildGrid(double s) {
  // Every refusal comes before the first member is written, which is what keeps a previous grid
  // intact.
  if (extents.IsEmpty() || s <= 0.0) return false;
  double w = extents.Width(), h = extents.Height();
  if (w / s < 3 || h / s < 3) return false;
  double colsF = CellsAlong(w, s), rowsF = CellsAlong(h, s);
  // Negated so that a NaN product is refused too.
  if (!(colsF * rowsF <= kMaxGridCells)) return false;
  std::int64_t cols = static_cast<std::int64_t>(colsF), rws = static_cast<std::int64_t>(rowsF);
  // Centres the grid on the extents: width 10 with 4 cells of 3 leaves 2 over, so the corner lies
  // 1 left of xMin.
  CGePoint corner(extents.xMin - (cols * s - w) / 2, extents.yMin - (rws * s - h) / 2);

  cellSize = s;
  columns = cols;
  rows = rws;
  cellCount = cols * rws;
  valuedCells = 0;
  gridBox = {corner.x, corner.y, corner.x + cols * s, corner.y + rws * s};
  // Frees the previous cells, so pointers obtained from GetCell or FindNear on the old grid become
  // invalid.
  m_cells = std::make_unique<CItemPointCell[]>(static_cast<std::size_t>(cellCount));
  for (std::int64_t k = 0; k < cellCount; ++k) {
    CItemPointCell& c = m_cells[k];
    c.column = k % cols;
    c.row = k / cols;
    c.box = {corner.x + c.column * s, corner.y + c.row * s, corner.x + (c.column + 1) * s,
             corner.y + (c.row + 1) * s};
    c.centre = c.box.Centre();
  }
  for (const CItemPoint* p = First(); p != nullptr; p = p->NextPoint()) {
    // A point on the upper boundary goes into the last column or row; a point the
    // stale extents do not cover is kept inside the grid rather than written past it.
    double cf = std::clamp(std::trunc((p->x - corner.x) / s), 0.0, colsF - 1);
    double rf = std::clamp(std::trunc((p->y - corner.y) / s), 0.0, rowsF - 1);
    // NaN passes through the clamp, and converting it to an integer is undefined, hence column 0.
    std::int64_t col = std::isnan(cf) ? 0 : static_cast<std::int64_t>(cf);
    std::int64_t row = std::isnan(rf) ? 0 : static_cast<std::int64_t>(rf);
    CItemPointCell& c = m_cells[col + cols * row];
    c.AppendCopy(*p);
    ++c.pointCount;
  }
  for (std::int64_t k = 0; k < cellCount; ++k) {
    CItemPointCell& c = m_cells[k];
    if (c.pointCount == 0) continue;
    // Only points well inside the cell (its central half) give the cell its value.
    GxExtents half;
    half.SetCentreSize(c.centre, s / 2, s / 2);
    double best = 0.0;
    bool found = false;
    for (const CItemPoint* p = c.First(); p != nullptr; p = p->NextPoint()) {
      if (!half.ContainsPointStrictly(*p)) continue;
      double d = c.centre.DistanceTo(*p);
      if (!found || d < best) {
        best = d;
        c.value = p->value;
        found = true;
      }
    }
    if (c.value > 0.0) ++valuedCells;
  }
  return true;
}

CItemPointCell* CItemPointList::GetCell(std::int64_t i) const {
  if (!m_cells || i < 0 || i >= cellCount) return nullptr;
  return &m_cells[i];
}

// With a grid, the result is a cell's copy, not the list's own item.
CItemPoint* CItemPointList::FindNear(const CGePoint& q, double t) const {
  auto near = [&q, t](const CItemPoint* p) { return std::fabs(p->x - q.x) < t && std::fabs(p->y - q.y) < t; };
  if (m_cells) {
    for (std::int64_t k = 0; k < cellCount; ++k) {
      const CItemPointCell& c = m_cells[k];
      if (!c.box.ContainsPointStrictly(q)) continue;
      for (CItemPoint* p = c.First(); p != nullptr; p = p->NextPoint())
        if (near(p)) return p;
      return nullptr;
    }
    return nullptr;
  }
  for (CItemPoint* p = First(); p != nullptr; p = p->NextPoint())
    if (near(p)) return p;
  return nullptr;
}

bool CItemPointList::SortUniqueByValue() {
  if (Count() <= 2) return false;
  Sort(&CompareItemValue);
  const CItemPoint* prev = nullptr;
  for (CItemPoint* p = First(); p != nullptr; p = p->NextPoint()) {
    // Sorting has put equal values side by side. Since prev also advances over marked items, a
    // whole run is caught: 1, 2, 2, 2, 5 keeps 1, 2, 5.
    if (prev != nullptr && p->value == prev->value) p->key = kRepeatedValueKey;
    prev = p;
  }
  DeleteByKey(kRepeatedValueKey);
  return Count() > 2;
}
