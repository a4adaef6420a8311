/*
 * Parses NC record lines into TJobLine and formats contour vertices as motion text with four
 * decimals. A contour is written as NcStartText for its first vertex, then NcSegmentText for each
 * later one, with the previous point as `from`. Coordinates that do not change are left out, so a
 * segment's text makes sense only after the text of the point before it.
 */
#include "app/camfiles/nc_text.h"

#include <cmath>

#include "app/camfiles/number_text.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace camfiles {

namespace {

size_t SkipBlanksAt(std::string_view text, size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos;
}

}  // namespace

// The record is reset before the first character is checked, so a refused line leaves the
// defaults, such as nT 2 and nC 7. Characters outside `letters` are skipped, and when a letter
// repeats the later value wins.
int ParseNcLine(std::string_view text, std::string_view letters, TJobLine& r) {
  r = TJobLine{};
  if (text.empty() || letters.find(text[0]) == std::string_view::npos) return 0;
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos++];
    if (letters.find(c) == std::string_view::npos) continue;
    // Numbers are prefixes: blanks between a letter and its number are passed over.
    pos = SkipBlanksAt(text, pos);
    if (c == 'I' || c == 'J' || c == 'X' || c == 'Y') {
      double v = 0;
      pos += ReadRealPrefix(text.substr(pos), v);
      switch (c) {
        case 'I': r.fI = v; break;
        case 'J': r.fJ = v; break;
        // The flag tells X0 from a line without X, as fX is 0 in both cases.
        case 'X': r.fX = v; r.bHasX = 1; break;
        default: r.fY = v; r.bHasY = 1; break;
      }
      continue;
    }
    int v = 0;
    pos += ReadIntPrefix(text.substr(pos), v);
    switch (c) {
      case 'B': r.nKind = 4; r.nNumber = v; break;
      case 'G': r.nKind = 1; r.nNumber = v; break;
      case 'H': r.nKind = 3; r.nNumber = v; break;
      case 'M': r.nKind = 2; r.nNumber = v; break;
      case 'C': r.nC = v; break;
      case 'D': r.nD = v; break;
      case 'N': r.nN = v; break;
      case 'T': r.nT = v; break;
      case 'V': r.nV = v; break;
      case 'W': r.nW = v; break;
      default: break;
    }
  }
  return 1;
}

std::string NcStartText(const TPoint2d& p) { return platform::FormatC("G00X%3.4fY%3.4f\r\n", p.x, p.y); }

std::string NcSegmentText(const TPoint2d& from, const DVPolyVertex& v, const char* owner) {
  const double d = Distance(from, v.pt);
  const double dx = from.x - v.pt.x;
  const double dy = from.y - v.pt.y;
  if (v.arc.nSense == SENSE_CW || v.arc.nSense == SENSE_CCW) {
    const char* g = v.arc.nSense == SENSE_CW ? "G02" : "G03";
    // From (1,1) with its centre at (1.5,0.5), an arc gets I0.5000J-0.5000.
    const double i = v.arc.fCx - from.x;
    const double j = v.arc.fCy - from.y;
    if (d <= 1e-6) return platform::FormatC("%sI%3.4fJ%3.4f\r\n", g, i, j);
    if (std::fabs(dx) <= 1e-6) return platform::FormatC("%sY%3.4fI%3.4fJ%3.4f\r\n", g, v.pt.y, i, j);
    if (std::fabs(dy) <= 1e-6) return platform::FormatC("%sX%3.4fI%3.4fJ%3.4f\r\n", g, v.pt.x, i, j);
    return platform::FormatC("%sX%3.4fY%3.4fI%3.4fJ%3.4f\r\n", g, v.pt.x, v.pt.y, i, j);
  }
  if (d <= 1e-6) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%sP1 is the same as P2,omit this line!", owner);
    return platform::FormatC("G04 G01X%3.4fY%3.4f\r\n", v.pt.x, v.pt.y);
  }
  if (std::fabs(dx) <= 1e-6) return platform::FormatC("G01Y%3.4f\r\n", v.pt.y);
  if (std::fabs(dy) <= 1e-6) return platform::FormatC("G01X%3.4f\r\n", v.pt.x);
  return platform::FormatC("G01X%3.4fY%3.4f\r\n", v.pt.x, v.pt.y);
}

}  // namespace camfiles
