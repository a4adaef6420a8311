#pragma once
// Section data of a reel job without a window: how many sections a drawing is cut in,
// where the locate points of each section boundary lie, the section-length table of
// the marker variant, and the size text and centring of a measured piece.

#include <string>
#include <vector>

struct TReelPoint {
  double x = 0;
  double y = 0;
  bool operator==(const TReelPoint& o) const { return x == o.x && y == o.y; }
};

namespace reel_sections {

/// Boundaries a drawing can have: the run-time section table holds 11 lengths.
inline constexpr int kMaxSections = 10;
inline constexpr int kTableSize = kMaxSections + 1;

/// Integer part of the longer extent over the section length (0 for a length ≤ 0).
int SectionCount(double dx, double dy, double sectionLength);
/// A count the line can run: 1 to kMaxSections.
inline bool IsUsableSectionCount(int count) { return count >= 1 && count <= kMaxSections; }

/// What places the locate points of a boundary.
struct TLocateLayout {
  int markCountType = 0;  ///< 0 two, 1 three, 2 four points per boundary
  double coilWidth = 200;
  double offsetUp = 0;    ///< MarkWidthOffset, beyond the upper or left edge
  double offsetDown = 0;  ///< MarkWidthOffset2, beyond the lower or right edge
  bool lengthAways = false;
};

/// The points of boundary c (c = section index + 8) for spacing a and section length L,
/// in the order they are drawn. DataZeroPos 5 gives a and L negated.
std::vector<TReelPoint> LocatePoints(const TLocateLayout& layout, double spacing, double length, int c);
/// Process layer of a locate point's fill: 19 for the first boundary, else c.
inline int FillLayer(int c) { return c == 8 ? 19 : c; }

/// The marker variant: marker centres along the feed and the drawing's extent give the
/// section lengths (sorted differences, then the rest to the drawing's end).
/// More than kMaxSections markers do not fit the table: false and a reason.
bool TableFromMarkers(std::vector<double> centres, double minX, double maxX, std::vector<double>* table,
                      std::string* why);
/// ManySectionCut for a table (entries less one); no marker gives 0, no sections.
inline int SectionCountOfTable(const std::vector<double>& table) {
  return table.empty() ? 0 : static_cast<int>(table.size()) - 1;
}

/// The size text of a measured piece by axis-control mode ("%.3f*%.3f", the length
/// along the feed first) and that length; false for the modes without a reel.
bool SizeText(double dx, double dy, int axisMode, bool lengthAways, std::string* size, double* along);

/// Offset that centres a job of the given extent across the material.
inline double CentringOffset(double coilWidth, double extentAcross) { return (coilWidth - extentAcross) / 2; }

/// Offset of section s: the sum of its first s table entries (LengCutType 1), or
/// s × SectionLen1 (LengCutType 0).
double SectionOffset(int section, int lengCutType, double sectionLen1, const std::vector<double>& table);

}  // namespace reel_sections
