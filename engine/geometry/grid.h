#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/geometry/quad.h"
#include "shared/geometry/ge_extents.h"

/// A rectangle divided into cells whose nodes can be moved: points of the
/// rectangle map, cell by cell through one GxQuad each, onto the deformed grid
/// (a piecewise correction of a rectangular field).
class GxGrid {
 public:
  static constexpr std::uint32_t kMarker = 11003535;  // GXMARK_GRID
  static constexpr std::uint64_t kMaxCells = 256;     // per direction
  /// The fixed destination file of LoadDestFile, in its stored (Windows) form.
  static constexpr std::string_view kDestFile = "d:\\MASTER.txt";

  GxGrid() = default;
  ~GxGrid() { m_marker = 0; }
  GxGrid(const GxGrid&) = delete;
  GxGrid& operator=(const GxGrid&) = delete;

  static bool IsGrid(const GxGrid* g) { return g != nullptr && g->m_marker == kMarker; }

  /// Lays out columns × rows cells (1..256 each) over the rectangle; both node
  /// sets undistorted; builds the quads.
  bool Set(double x0, double y0, double width, double height, std::int64_t columns, std::int64_t rows);
  /// Rebuilds every cell's quad from the destination nodes.
  bool UpdateQuads();
  /// Maps a point of the rectangle (border included) through its cell's quad.
  bool Trans(double x, double y, double& outX, double& outY) const;
  /// Cell of a point strictly inside the rectangle.
  bool GetCell(double x, double y, std::int64_t& column, std::int64_t& row) const;
  bool GetNode(bool destination, std::int64_t column, std::int64_t row, double& x, double& y) const;
  bool SetDestNode(std::int64_t column, std::int64_t row, double x, double y);
  bool SetDestX(std::int64_t column, std::int64_t row, double x);
  bool SetDestY(std::int64_t column, std::int64_t row, double y);
  /// Destination nodes pulled onto a sine-shaped radial profile about the centre.
  bool SetRadialDest();
  /// Reads the destination nodes from the fixed file "d:\MASTER.txt" (mapped to
  /// this system): x series then y series, each from the last column and row back.
  bool LoadDestFile();
  /// As LoadDestFile from a file already mapped to this system.
  bool LoadDestFileFrom(const char* nativePath);

  const GxExtents& Extents() const { return m_extents; }
  std::uint64_t Columns() const { return m_columns; }
  std::uint64_t Rows() const { return m_rows; }
  std::uint64_t NodeCount() const { return m_nodeCount; }
  const GxQuad* Quad(std::uint64_t column, std::uint64_t row) const;

 private:
  bool NodeIndex(std::int64_t column, std::int64_t row, std::size_t& index) const;

  std::uint32_t m_marker = kMarker;
  GxExtents m_extents;
  std::uint64_t m_columns = 0;
  std::uint64_t m_rows = 0;
  std::uint64_t m_nodeCount = 0;
  std::vector<CGePoint> m_source;
  std::vector<CGePoint> m_dest;
  std::vector<GxQuad> m_quads;
};
