/*
 * Computes where a long drawing is cut on the reel and where its locate points go, from plain
 * numbers and with no state kept between calls. With a fixed section length, SectionCount gives
 * the count and SectionOffset multiplies; with markers, TableFromMarkers builds a table of lengths
 * that SectionOffset adds up. Output pointers may be null.
 */
#include "app/lines/reel_sections.h"

#include <algorithm>
#include <cmath>

#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace reel_sections {

int SectionCount(double dx, double dy, double sectionLength) {
  // Written as a negation so that NaN is refused along with zero and negative lengths.
  if (!(sectionLength > 0)) return 0;
  const double longer = dx > dy ? dx : dy;
  const double n = std::floor(longer / sectionLength);
  // Capped before the cast, because converting a double beyond the range of int is undefined.
  return n > 1e6 ? 1000000 : static_cast<int>(n);
}

std::vector<TReelPoint> LocatePoints(const TLocateLayout& l, double a, double length, int c) {
  // Boundary 8 lies one length from the origin, boundary 9 two: with length 60 that is 60 and 120.
  const double p = (c - 7) * length;
  // Only the two-point layout shifts its second point by the spacing; the others put it straight
  // across.
  const double s = l.markCountType == 0 ? a : 0;
  const double w = l.coilWidth, u = l.offsetUp, d = l.offsetDown;
  std::vector<TReelPoint> points;
  if (!l.lengthAways) {
    points = {{p, w + u}, {p + s, -d}};
    if (l.markCountType == 1) points.push_back({p + a, w + u});
    if (l.markCountType == 2) {
      points.push_back({p + a, -d});
      points.push_back({p + a, w + u});
    }
  } else {
    points = {{-u, p}, {d + w, p}};
    if (l.markCountType == 1) points.push_back({-u, p + a});
    if (l.markCountType == 2) {
      points.push_back({-u, p + a});
      points.push_back({d + w, p + a});
    }
  }
  return points;
}

bool TableFromMarkers(std::vector<double> centres, double minX, double maxX, std::vector<double>* table,
                      std::string* why) {
  if (static_cast<int>(centres.size()) > kMaxSections) {
    if (why)
      *why = platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "找到%d个分段标记，分段表最多容纳%d个",
                                                   "%d section markers found; at most %d fit the section table",
                                                   "找到%d個分段標記，分段表最多容納%d個"),
                               int(centres.size()), kMaxSections);
    return false;
  }
  std::sort(centres.begin(), centres.end());
  std::vector<double> out;
  double previous = 0;
  for (double x : centres) {
    // Centres 100 and 250 give 100 and 150; an extent of 400 then adds a last entry of 150.
    out.push_back(x - previous);
    previous = x;
  }
  if (!centres.empty()) out.push_back((maxX - minX) - centres.back());
  if (table) *table = std::move(out);
  return true;
}

bool SizeText(double dx, double dy, int axisMode, bool lengthAways, std::string* size, double* along) {
  double first = 0, second = 0;
  if (axisMode == 2 || (axisMode == 3 && !lengthAways)) {
    first = dx;
    second = dy;
  } else if (axisMode == 3) {
    first = dy;
    second = dx;
  } else {
    return false;
  }
  if (size) *size = platform::FormatC("%.3f*%.3f", first, second);
  if (along) *along = first;
  return true;
}

double SectionOffset(int section, int lengCutType, double sectionLen1, const std::vector<double>& table) {
  if (lengCutType == 0) return section * sectionLen1;
  double sum = 0;
  // A section past the end of the table gets the sum of the whole table.
  for (int i = 0; i < section && i < static_cast<int>(table.size()); ++i) sum += table[i];
  return sum;
}

}  // namespace reel_sections
