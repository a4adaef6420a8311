/*
 * Plans the grid of test points for a pass and turns the measured points into correction data,
 * either as text for a correction tool or as an own 2D table. The functions share no state: the
 * points go out in marking order, the caller fills in mx, my and measured, and the same vector
 * comes back to the file writers, the table builder and the offset summary. The text files find
 * points by their grid place u, v, while the own table finds them by their position x, y. So those
 * four values must stay as CalibrationPassPoints set them.
 */
#include "app/settings/scanner_calibration.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/executor/compensation_tables.h"
#include "platform/core/text.h"

namespace settings {

using platform::FormatC;

std::vector<int> CalibrationGridSizes(int scanCaliType) {
  const int largest = scanCaliType != 0 ? 51 : 17;
  std::vector<int> sizes;
  // Only odd sizes are offered, so a row and a column run through the centre and u, v are whole
  // numbers.
  for (int n = 3; n <= largest; n += 2) sizes.push_back(n);
  return sizes;
}

std::string GridSizeText(int n) { return FormatC("%dX%d", n, n); }

// A region of 40 with n = 5 has four gaps, so the pitch is 10. The guard avoids dividing by zero
// at n = 1.
double CalibrationPitch(double region, int n) { return n >= 2 ? region / (n - 1) : 0.0; }

std::vector<TCaliPoint> CalibrationPassPoints(int n, double pitch, const std::array<double, 4>& m) {
  std::vector<TCaliPoint> points;
  if (n < 1) return points;
  points.reserve(static_cast<size_t>(n) * n);
  const double half = (n - 1) / 2.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      // Serpentine: even rows run right to left, so the galvo never jumps back a row.
      const int c = i % 2 == 0 ? n + 1 - j : j;
      TCaliPoint p;
      // For n = 3, the first point of row 2 has c = 3, which gives u = 1 and v = 0, right below
      // the end of row 1.
      p.u = (c - 1) - half;
      p.v = half - (i - 1);
      p.x = pitch * (m[0] * p.u + m[1] * p.v);
      p.y = pitch * (m[2] * p.u + m[3] * p.v);
      // The cast drops any fraction. With odd n and matrix entries of 0, 1 or -1 the value is
      // already whole, so nothing is lost.
      p.xn = static_cast<int>(m[0] * p.u + m[1] * p.v);
      p.yn = static_cast<int>(m[2] * p.u + m[3] * p.v);
      p.mx = p.x;
      p.my = p.y;
      points.push_back(p);
    }
  }
  return points;
}

std::string StoredFolder(const std::string& stored) {
  const size_t at = stored.find_last_of("\\/");
  // The separator stays on the folder, so a file name can be appended directly. A bare name gives
  // an empty folder and the result is a bare name again.
  return at == std::string::npos ? std::string() : stored.substr(0, at + 1);
}

namespace {

std::string BaseName(const std::string& stored) {
  const size_t at = stored.find_last_of("\\/");
  return at == std::string::npos ? stored : stored.substr(at + 1);
}

// Two names per situation: the first unless the current table already has it.
struct TNamePair {
  const char* table1;
  const char* input1;
  const char* table2;
  const char* input2;
};

// The order of the checks matters: own tables are decided before scanerType, and head 2 before
// composionLight.
TNamePair NamesOf(const TCaliSituation& s) {
  if (s.ownTables) {
    if (s.head == 2) return {"Auto_MyCor3.txt", "Auto_Point3.dat", "Auto_MyCor4.txt", "Auto_Point4.dat"};
    if (s.composionLight) return {"Auto_MyCor5.txt", "Auto_Point5.dat", "Auto_MyCor6.txt", "Auto_Point6.dat"};
    return {"Auto_MyCor.txt", "Auto_Point.dat", "Auto_MyCor2.txt", "Auto_Point2.dat"};
  }
  if (s.head == 2) return {"Auto_MyCor3.ctb", "Auto_Point3.dat", "Auto_MyCor4.ctb", "Auto_Point4.dat"};
  if (s.composionLight) return {"Auto_MyCor5.ctb", "Auto_Point5.dat", "Auto_MyCor6.ctb", "Auto_Point6.dat"};
  if (s.scanerType == 1) return {"Auto_MyCor.ct5", "RTC5Data.Ext", "Auto_MyCor2.ct5", "RTC5Data2.Ext"};
  return {"Auto_MyCor.ctb", "Auto_Point.dat", "Auto_MyCor2.ctb", "Auto_Point2.dat"};
}

}  // namespace

TCorrectionNames ChooseCorrectionNames(const TCaliSituation& situation, const std::string& currentTable) {
  const TNamePair names = NamesOf(situation);
  const std::string folder = StoredFolder(currentTable);
  // Repeated calibrations alternate between the two names: Auto_MyCor.ctb leads to
  // Auto_MyCor2.ctb, and that leads back to the first. The comparison is exact, including upper
  // and lower case.
  const bool second = BaseName(currentTable) == names.table1;
  return {folder + (second ? names.table2 : names.table1), folder + (second ? names.input2 : names.input1)};
}

std::vector<TCaliPoint> FileOrder(const std::vector<TCaliPoint>& points, int n) {
  std::vector<TCaliPoint> ordered;
  const double half = (n - 1) / 2.0;
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      const double u = column - half, v = half - row;
      // Matching on u, v rather than x, y keeps the file order independent of the head's matrix.
      // The search is needed because the pass runs every even row backwards.
      for (const TCaliPoint& p : points) {
        if (std::fabs(p.u - u) < 1e-9 && std::fabs(p.v - v) < 1e-9) {
          ordered.push_back(p);
          break;
        }
      }
    }
  }
  return ordered;
}

std::string MeasuredPointsFileText(const std::string& inputTable, const std::string& newTable, int caliFactor, int n,
                                   double pitch, const std::vector<TCaliPoint>& points) {
  std::string text = "Data points (x,y) for a better new correction file\r\n";
  text += inputTable + " Inputfile  (*.ctb)\r\n";
  text += newTable + " Outputfile (*.ctb)\r\n";
  text += FormatC("%d Calibration [bit/mm]\r\n", caliFactor);
  // The count comes from n, not from the points given, so it agrees with the lines below only when
  // every grid place has a point.
  text += FormatC("%d Number of Points\r\n", n * n);
  text += FormatC("%.3f Gridspacing [mm]\r\n", pitch);
  for (const TCaliPoint& p : FileOrder(points, n)) text += FormatC("%.3f %.3f\r\n", p.mx, p.my);
  return text;
}

namespace {

// Four grid values to a line, the last line filled up with zeros, then a blank line.
std::string GridValueLines(const char* key, int n, double pitch) {
  std::vector<double> values;
  // n / 2 is an integer division: n = 5 with pitch 10 gives -20, -10, 0, 10 on the first line and
  // 20, 0, 0, 0 on the second.
  for (int k = 0; k < n; ++k) values.push_back((k - n / 2) * pitch);
  while (values.size() % 4 != 0) values.push_back(0.0);
  std::string text;
  for (size_t i = 0; i < values.size(); i += 4)
    text += FormatC("[%s]=%.6f %.6f %.6f %.6f\r\n", key, values[i], values[i + 1], values[i + 2], values[i + 3]);
  return text + "\r\n";
}

std::string WithoutExtension(const std::string& path) {
  // Cuts exactly four characters, so it expects a dot and three letters, as in .ct5. A shorter
  // path becomes empty.
  return path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string();
}

}  // namespace

std::string Rtc5JobFileText(const std::string& inputTable, const std::string& newTable, int caliFactor, int n,
                            double pitch, double blockWidth, const std::vector<TCaliPoint>& points) {
  std::string text;
  text += "[INPUT]=" + WithoutExtension(inputTable) + "\r\n";
  text += "[OUTPUT]=" + WithoutExtension(newTable) + "\r\n";
  text += FormatC("[CALIBRATION]=%d\r\n", caliFactor);
  text += "[RTC4]=0\r\n[FITORDER]=0\r\n[SMOOTHING]=-1\r\n[AUTO_FIT]=0\r\n[TOLERANCE]=0.1\r\n\r\n";
  text += "[Limit(Bits)]=524288\r\n";
  text += FormatC("[Limit(mm)]=%d\r\n", static_cast<int>(blockWidth));
  text += "[OffsetX]=0\r\n[OffsetY]=0\r\n[Deviation]=0.5\r\n\r\n";
  // The first two numbers are the grid steps on each side of the centre, 2 and 2 for n = 5.
  text += FormatC("[GRIDNUMBERS]=%d %d;grid X,grid Y;points: %d per line, %d per column, total %d\r\n\r\n",
                  (n - 1) / 2, (n - 1) / 2, n, n, n * n);
  text += GridValueLines("GRIDVALUES_X", n, pitch);
  text += GridValueLines("GRIDVALUES_Y", n, pitch);
  text += "Xn     Yn         X mm           Y mm\r\n\r\n";
  for (const TCaliPoint& p : FileOrder(points, n))
    text += FormatC("%2d     %2d", p.xn, p.yn) + FormatC("   %.6f    %.6f\r\n", p.mx, p.my);
  return text;
}

std::string MeasurementKey(double x, double y) {
  // A tiny negative value would print as -0.0000 and miss the key 0.0000. Four decimals also
  // absorb the rounding differences between two ways of computing the same position.
  const auto clean = [](double v) { return std::fabs(v) < 1e-6 ? 0.0 : v; };
  return FormatC("%.4f,%.4f", clean(x), clean(y));
}

TOwnTableOutcome BuildOwnCorrectionTable(const TScanner2DCompGrid& current, const std::vector<TCaliPoint>& points,
                                         int n, double pitch, double region, int caliFactor,
                                         TScanner2DCompGrid& result) {
  TOwnTableOutcome outcome;
  std::map<std::string, const TCaliPoint*> lookup;
  // The map points into the caller's vector, which must stay unchanged during the call. Of two
  // points with the same key the later one wins.
  for (const TCaliPoint& p : points) lookup[MeasurementKey(p.x, p.y)] = &p;

  TScanner2DCompGrid measured;
  measured.fieldSize = region;
  measured.scale = caliFactor;
  measured.rows = n;
  measured.columns = n;
  const double half = (n - 1) / 2.0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      TScanner2DCompRecord r;
      r.index = (i - 1) * n + j;
      // The nominal grid is rebuilt without the head's matrix. A turned or mirrored pass still
      // matches, as it covers the same positions in another order.
      r.x = (j - 1 - half) * pitch;
      r.y = (half - (i - 1)) * pitch;
      const auto found = lookup.find(MeasurementKey(r.x, r.y));
      // A point the camera did not find would carry (0, 0) into the table.
      if (found == lookup.end() || !found->second->measured) {
        outcome.missingPoint = true;
        // Leaves before result is written, so the caller's table stays as it was.
        return outcome;
      }
      r.mappedX = found->second->mx;
      r.mappedY = found->second->my;
      measured.points.push_back(r);
    }
  }

  // With equal point counts the measured grid wins. The result must not be the same object as
  // current, because other may still read current while result changes.
  outcome.measuredDenser = measured.points.size() >= current.points.size();
  const TScanner2DCompGrid& other = outcome.measuredDenser ? current : measured;
  result = outcome.measuredDenser ? measured : current;
  for (TScanner2DCompRecord& r : result.points) {
    double sa = r.x, sb = r.y;
    // Where the other grid gives no value, the deviation counts as zero and the point keeps its
    // own value.
    if (!other.Interpolate(r.x, r.y, &sa, &sb)) {
      sa = r.x;
      sb = r.y;
    }
    // Adds the other grid's deviation to this one: at nominal 10, a value of 10.02 and an
    // interpolated 10.1 give 10.12.
    r.mappedX -= r.x - sa;
    r.mappedY -= r.y - sb;
  }
  outcome.ok = true;
  return outcome;
}

bool ExceedsLimit(const TCaliPoint& p, double limit) {
  // The sign of the limit is ignored, and an offset equal to the limit still passes.
  const double l = std::fabs(limit);
  return std::fabs(p.mx - p.x) > l || std::fabs(p.my - p.y) > l;
}

TOffsetSummary SummarizeOffsets(const std::vector<TCaliPoint>& points, double limit) {
  TOffsetSummary s;
  for (size_t k = 0; k < points.size(); ++k) {
    const TCaliPoint& p = points[k];
    // A point the camera missed holds (0, 0): its distance is no offset of the field,
    // but it still counts as over the limit.
    if (ExceedsLimit(p, limit)) ++s.overLimit;
    if (!p.measured) continue;
    const double dx = std::fabs(p.mx - p.x), dy = std::fabs(p.my - p.y);
    // Point numbers follow the marking order. Of equal offsets the first is kept, and a zero
    // offset never sets a number.
    if (dx > s.x) s.x = dx, s.xPoint = static_cast<int>(k) + 1;
    if (dy > s.y) s.y = dy, s.yPoint = static_cast<int>(k) + 1;
  }
  return s;
}

std::vector<std::string> ToolOutputLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    // Where char is signed, 0xFF would compare as -1, so the byte is tested unsigned.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x00 || b == 0xFF) break;
    if (c == '\r' || c == '\n') {
      // The LF of a CR LF pair meets an already empty line and adds nothing.
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Keeps a last line that has no line end or was cut off by an end byte.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string ProgressTimes(double elapsedSeconds, int done, int count) {
  const auto hms = [](double seconds) {
    // Negative times show as zero, and hours start again at 0 after 24.
    const long s = std::max(0L, static_cast<long>(seconds));
    return FormatC("%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
  };
  // Scales the elapsed time by the share done: 3725 s with 1 of 4 done gives 14900 s. Before the
  // first point is done the total stays 0.
  const double total = done > 0 && count > 0 ? elapsedSeconds / (static_cast<double>(done) / count) : 0.0;
  return "Elapsed:" + hms(elapsedSeconds) + ",Total:" + hms(total);
}

}  // namespace settings
