/*
 * Warps points of a rectangle through a lattice of movable nodes. Set lays out evenly spaced
 * source nodes and copies them to the destination nodes, and UpdateQuads builds one quad per cell
 * from the destination nodes. Trans finds a point's cell in the undistorted lattice, then maps its
 * position within that cell through the quad. Empty extents mark a grid that is not set, and most
 * operations refuse to run on it. After moving nodes with the SetDest functions for single nodes,
 * call UpdateQuads; the radial and file loaders do so themselves.
 */
#include "engine/geometry/grid.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/geometry/ge_constants.h"

bool GxGrid::Set(double x0, double y0, double width, double height, std::int64_t columns, std::int64_t rows) {
  // Cleared first, so a refused call leaves the grid unset rather than with its former extents.
  m_extents = {};
  // Written as a negated test so that NaN sizes are refused too.
  if (!(width > 0.0 && height > 0.0)) return false;
  if (columns < 1 || columns > static_cast<std::int64_t>(kMaxCells)) return false;
  if (rows < 1 || rows > static_cast<std::int64_t>(kMaxCells)) return false;
  m_extents = {x0, y0, x0 + width, y0 + height};
  m_columns = static_cast<std::uint64_t>(columns);
  m_rows = static_cast<std::uint64_t>(rows);
  // Nodes outnumber cells by one along each axis: 2 columns by 3 rows gives 12 nodes and 6 quads.
  m_nodeCount = (m_columns + 1) * (m_rows + 1);
  m_source.assign(m_nodeCount, CGePoint());
  m_quads.clear();
  for (std::uint64_t r = 0; r <= m_rows; ++r)
    for (std::uint64_t c = 0; c <= m_columns; ++c)
      m_source[c + r * (m_columns + 1)] = {x0 + c * width / m_columns, y0 + r * height / m_rows};
  m_dest = m_source;
  UpdateQuads();
  return true;
}

bool GxGrid::UpdateQuads() {
  if (m_extents.IsEmpty()) return false;
  m_quads.assign(m_columns * m_rows, GxQuad());
  // Node rows are one longer than cell rows. With 2 columns the stride is 3, and cell (1, 1) takes
  // nodes 4, 5, 8 and 7, going round the cell.
  const std::uint64_t stride = m_columns + 1;
  for (std::uint64_t r = 0; r < m_rows; ++r) {
    for (std::uint64_t c = 0; c < m_columns; ++c) {
      // A cell whose nodes are refused keeps the default square.
      m_quads[r * m_columns + c].SetCorners(m_dest[c + r * stride], m_dest[c + 1 + r * stride],
                                            m_dest[c + 1 + (r + 1) * stride], m_dest[c + (r + 1) * stride]);
    }
  }
  return true;
}

bool GxGrid::Trans(double x, double y, double& outX, double& outY) const {
  if (m_extents.IsEmpty() || m_quads.empty()) return false;
  if (!(m_extents.xMin <= x && x <= m_extents.xMax && m_extents.yMin <= y && y <= m_extents.yMax)) return false;
  double cw = m_extents.Width() / m_columns, ch = m_extents.Height() / m_rows;
  std::uint64_t c = static_cast<std::uint64_t>(std::floor((x - m_extents.xMin) / cw));
  std::uint64_t r = static_cast<std::uint64_t>(std::floor((y - m_extents.yMin) / ch));
  // The far edges belong to the last cell. With 5 columns over 0 to 10, x = 10 gives column 5,
  // which is cut to 4, and u comes out as 1.
  if (c > m_columns - 1) c = m_columns - 1;
  if (r > m_rows - 1) r = m_rows - 1;
  double u = (x - m_extents.xMin - c * cw) / cw;
  double v = (y - m_extents.yMin - r * ch) / ch;
  m_quads[r * m_columns + c].UVtoXY(u, v, outX, outY);
  return true;
}

bool GxGrid::GetCell(double x, double y, std::int64_t& column, std::int64_t& row) const {
  if (m_extents.IsEmpty()) return false;
  // Unlike Trans, points exactly on the border are refused.
  if (!(m_extents.xMin < x && x < m_extents.xMax && m_extents.yMin < y && y < m_extents.yMax)) return false;
  double cw = m_extents.Width() / m_columns, ch = m_extents.Height() / m_rows;
  column = static_cast<std::int64_t>(std::floor((x - m_extents.xMin) / cw));
  row = static_cast<std::int64_t>(std::floor((y - m_extents.yMin) / ch));
  return true;
}

bool GxGrid::NodeIndex(std::int64_t column, std::int64_t row, std::size_t& index) const {
  if (m_extents.IsEmpty()) return false;
  // Negatives must go before the casts below, which would wrap them to huge values.
  if (column < 0 || row < 0) return false;
  if (static_cast<std::uint64_t>(column) > m_columns || static_cast<std::uint64_t>(row) > m_rows) return false;
  index = static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * (m_columns + 1);
  return true;
}

bool GxGrid::GetNode(bool destination, std::int64_t column, std::int64_t row, double& x, double& y) const {
  std::size_t i;
  if (!NodeIndex(column, row, i)) return false;
  const CGePoint& p = destination ? m_dest[i] : m_source[i];
  x = p.x;
  y = p.y;
  return true;
}

bool GxGrid::SetDestNode(std::int64_t column, std::int64_t row, double x, double y) {
  std::size_t i;
  if (!NodeIndex(column, row, i)) return false;
  m_dest[i] = {x, y};
  return true;
}

bool GxGrid::SetDestX(std::int64_t column, std::int64_t row, double x) {
  std::size_t i;
  if (!NodeIndex(column, row, i)) return false;
  m_dest[i].x = x;
  return true;
}

bool GxGrid::SetDestY(std::int64_t column, std::int64_t row, double y) {
  std::size_t i;
  if (!NodeIndex(column, row, i)) return false;
  m_dest[i].y = y;
  return true;
}

bool GxGrid::SetRadialDest() {
  if (m_extents.IsEmpty()) return false;
  // Starting from the source nodes keeps repeated calls from compounding the distortion.
  m_dest = m_source;
  const CGePoint m = m_extents.Centre();
  // The extra 1% over the corner distance keeps e / big below 1, so the sine is still rising at
  // the corners. A node at half of big moves out to about 0.707 of it.
  const double big = m_source[0].DistanceTo(m) * 1.01;
  for (CGePoint& p : m_dest) {
    double e = m.DistanceTo(p);
    double phi = m.AngleTo(p);
    double radius = big * std::sin(e / big * ge::kHalfPi);
    // A node at the centre has radius 0 and stays where it is.
    if (radius > 0.0) p = {m.x + radius * std::cos(phi), m.y + radius * std::sin(phi)};
  }
  return UpdateQuads();
}

bool GxGrid::LoadDestFile() {
  const std::string path = platform::MapPath(kDestFile).string();
  return LoadDestFileFrom(path.c_str());
}

bool GxGrid::LoadDestFileFrom(const char* nativePath) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(nativePath, "r"), &std::fclose);
  if (!file) return false;
  // Without a set grid the lines are only counted, and the call still ends in false.
  const bool store = !m_extents.IsEmpty();
  const std::uint64_t perSeries = m_nodeCount;
  std::uint64_t lines = 0;
  char buf[250];  // a line is read up to 249 characters, as the file format has it
  while (std::fgets(buf, sizeof buf, file.get()) != nullptr) {
    double value = platform::ParseRealPrefix(buf);
    if (store && lines < 2 * perSeries) {
      // Each series fills the nodes from the last column to the first and, within
      // a column, from the last row to the first.
      std::uint64_t k = lines % perSeries;
      std::uint64_t c = m_columns - k / (m_rows + 1);
      std::uint64_t r = m_rows - k % (m_rows + 1);
      CGePoint& node = m_dest[c + r * (m_columns + 1)];
      (lines < perSeries ? node.x : node.y) = value;
    }
    // Every read counts, including blank lines, surplus lines and the pieces of an overlong line,
    // so any of these can make the total wrong.
    ++lines;
  }
  if (lines != 2 * perSeries) return false;
  return UpdateQuads();
}

// The pointer refers into m_quads, so do not keep it across Set or UpdateQuads, which refill that
// array.
const GxQuad* GxGrid::Quad(std::uint64_t column, std::uint64_t row) const {
  if (column >= m_columns || row >= m_rows || m_quads.empty()) return nullptr;
  return &m_quads[row * m_columns + column];
}
