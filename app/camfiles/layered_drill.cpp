#include "app/camfiles/layered_drill.h"

#include <algorithm>
#include <cmath>

#include "app/cam/drill.h"
#include "app/camfiles/cam_file_open.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/number_text.h"
#include "app/camfiles/prj_interface.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace {

constexpr int kMaxTool = 999999;
// Most holes one repeat code may make, and all repeat codes of one file: a broken
// count, or many lines of repeats, must not fill the memory.
constexpr int kMaxRepeat = 10000;
constexpr long long kMaxRepeatHoles = 2000000;

bool IsDecDigit(char c) { return c >= '0' && c <= '9'; }

// Sets the digit counts from a template such as 000.000 (three and three).
bool ApplyDigitTemplate(TLayeredDrillReader& r, std::string_view token) {
  if (token.empty() || token.find_first_not_of("0.") != std::string_view::npos) return false;
  const size_t point = token.find('.');
  if (point == std::string_view::npos || token.find('.', point + 1) != std::string_view::npos) return false;
  r.nIntDigits = static_cast<int>(point);
  r.nDecDigits = static_cast<int>(token.size() - point - 1);
  r.bDigitsGiven = 1;
  return true;
}

// Applies a unit header and what follows its commas: LZ or TZ, and a digit template.
void ApplyHeader(TLayeredDrillReader& r, std::string_view text, size_t end, bool metric) {
  if (r.bFormatOverride) return;
  r.bMetric = metric ? 1 : 0;
  r.bUnitKnown = 1;
  if (!r.bDigitsGiven) {
    r.nIntDigits = metric ? 3 : 2;
    r.nDecDigits = metric ? 3 : 4;
  }
  r.bHeaderFormat = 1;
  size_t comma = text.find(',', end);
  while (comma != std::string_view::npos) {
    const size_t next = text.find(',', comma + 1);
    const std::string_view token =
        text.substr(comma + 1, next == std::string_view::npos ? std::string_view::npos : next - comma - 1);
    if (token.substr(0, 2) == "LZ") {
      r.cZeroMode = 'L';
      r.bZeroKnown = 1;
    } else if (token.substr(0, 2) == "TZ") {
      r.cZeroMode = 'T';
      r.bZeroKnown = 1;
    } else if (!ApplyDigitTemplate(r, token)) {
      r.cZeroMode = 'D';
      r.bZeroKnown = 1;
    }
    comma = next;
  }
}

// A coordinate written as digits without a point, scaled by the zero mode and unit.
// Without LZ or TZ the file's digits tell: a leading zero is kept only where leading
// zeros are, a trailing one only where trailing zeros are; until one shows, decimals
// are counted from the right.
double ReadCoordinate(TLayeredDrillReader& r, std::string_view text, size_t& pos) {
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  size_t first = pos;
  double v = 0;
  while (pos < text.size() && IsDecDigit(text[pos])) v = v * 10 + (text[pos] - '0'), ++pos;
  int k = static_cast<int>(pos - first);
  if (pos < text.size() && text[pos] == '.') {
    // A written point gives the value as it stands.
    double frac = 0.1;
    ++pos;
    while (pos < text.size() && IsDecDigit(text[pos])) {
      v += (text[pos++] - '0') * frac;
      frac /= 10;
    }
  } else {
    if (v != 0 && k > 0) {
      r.nWidthMin = r.nWidthMin == 0 ? k : std::min(r.nWidthMin, k);
      r.nWidthMax = std::max(r.nWidthMax, k);
      if (text[first] == '0') r.bLeadingZero = 1;
      if (text[pos - 1] == '0') r.bTrailingZero = 1;
    }
    char mode = r.cZeroMode;
    // Only a number with a digit other than zero tells which zeros were kept: 000000
    // (a zero set at the origin) reads the same either way.
    const bool telling = v != 0;
    if (!r.bZeroKnown && !r.bFormatOverride && k > 0) {
      if (!telling) {
        mode = 'T';
      } else if (k > 1 && text[first] == '0') {
        r.cZeroMode = mode = 'L';
        r.bZeroKnown = 1;
      } else if (k > 1 && text[pos - 1] == '0') {
        r.cZeroMode = mode = 'T';
        r.bZeroKnown = 1;
      } else {
        mode = 'T';
      }
    }
    if (mode == 'L') {
      v /= std::pow(10.0, k - r.nIntDigits);
    } else if (mode == 'T') {
      v /= std::pow(10.0, r.nDecDigits);
    }
  }
  if (negative) v = -v;
  return r.bMetric ? v : v * 25.4;
}

// M71 (metric) and M72 (inch) switch the unit of what follows, in the header or the
// body; without a unit header they also bring that unit's usual digit counts.
void ApplyUnitCode(TLayeredDrillReader& r, int code) {
  if (r.bFormatOverride || (code != 71 && code != 72)) return;
  const bool metric = code == 71;
  r.bMetric = metric ? 1 : 0;
  r.bUnitKnown = 1;
  if (r.bHeaderFormat || r.bDigitsGiven) return;
  r.nIntDigits = metric ? 3 : 2;
  r.nDecDigits = metric ? 3 : 4;
}

// Comment lines that carry the format: ";FILE_FORMAT=2:5" (Altium and others) and the
// tool table of Allegro, ";Holesize 1. = 12.000000 Tolerance = ... PLATED MILS ...".
void ReadComment(TLayeredDrillReader& r, std::string_view text) {
  const size_t format = text.find("FILE_FORMAT=");
  if (format != std::string_view::npos && !r.bFormatOverride) {
    std::string_view rest = text.substr(format + 12);
    int whole = 0, decimals = 0;
    const size_t a = camfiles::ReadIntPrefix(rest, whole);
    if (a > 0 && a < rest.size() && rest[a] == ':' && camfiles::ReadIntPrefix(rest.substr(a + 1), decimals) > 0 &&
        whole >= 0 && whole <= 9 && decimals >= 0 && decimals <= 9) {
      r.nIntDigits = whole;
      r.nDecDigits = decimals;
      r.bDigitsGiven = 1;
    }
    return;
  }
  const size_t hole = text.find("Holesize");
  if (hole == std::string_view::npos) return;
  std::string_view rest = text.substr(hole + 8);
  int tool = 0;
  const size_t a = camfiles::ReadIntPrefix(rest.substr(rest.find_first_not_of(' ') == std::string_view::npos
                                                            ? 0
                                                            : rest.find_first_not_of(' ')),
                                           tool);
  const size_t equals = rest.find('=');
  if (a == 0 || equals == std::string_view::npos) return;
  const double size = camfiles::RealPrefix(rest.substr(equals + 1));
  double factor = 1.0;  // millimetres unless the line says otherwise
  if (rest.find("MILS") != std::string_view::npos) {
    factor = 0.0254;
    r.nTableUnit = 0;
  } else if (rest.find("INCH") != std::string_view::npos) {
    factor = 25.4;
    r.nTableUnit = 0;
  } else if (rest.find("MM") != std::string_view::npos) {
    r.nTableUnit = 1;
  }
  if (size > 0) r.mapToolTable[tool] = size * factor;
}

}  // namespace

int ParseLayeredDrillLine(TLayeredDrillReader& r, std::string_view text, TLayeredDrillLine& rec) {
  rec = TLayeredDrillLine{};
  size_t pos = 0;
  bool afterG = false;
  while (pos < text.size()) {
    char c = text[pos];
    switch (c) {
      case 'G': {
        ++pos;
        pos += camfiles::ReadIntPrefix(text.substr(pos), rec.nG);
        rec.nFlags |= 4;
        afterG = true;
        break;
      }
      case 'I':
      case 'J':
      case 'A':
        if (pos > 0 && pos + 1 < text.size() &&
            (IsDecDigit(text[pos + 1]) || text[pos + 1] == '-' || text[pos + 1] == '+' || text[pos + 1] == '.')) {
          // The centre offsets or the radius of a route's arc.
          ++pos;
          const double v = ReadCoordinate(r, text, pos);
          (c == 'I' ? rec.fI : c == 'J' ? rec.fJ : rec.fA) = v;
          rec.nFlags |= c == 'I' ? 32 : c == 'J' ? 64 : 128;
          break;
        }
        if (c != 'I') {
          if (pos == 0) return 0;
          ++pos;
          break;
        }
        if (text.substr(pos, 4) != "INCH") {
          Log()->WriteLine(CLogger::WARNING, "Line %d:Invalid I ...", r.nLine);
          return 0;
        }
        rec.nKind = 3;
        ApplyHeader(r, text, pos + 4, false);
        return 1;
      case 'M':
        if (pos + 1 < text.size() && IsDecDigit(text[pos + 1])) {
          rec.nKind = 2;
          camfiles::ReadIntPrefix(text.substr(pos + 1), rec.nNumber);
          return 1;
        }
        if (text.substr(pos, 6) != "METRIC") {
          Log()->WriteLine(CLogger::WARNING, "Line %d:Invalid M ...", r.nLine);
          return 0;
        }
        rec.nKind = 3;
        ApplyHeader(r, text, pos + 6, true);
        return 1;
      case 'T': {
        ++pos;
        pos += camfiles::ReadIntPrefix(text.substr(pos), rec.nNumber);
        // Tool numbers are small; the bound keeps the aperture number (n + 10) an int.
        rec.nNumber = std::clamp(rec.nNumber, -kMaxTool, kMaxTool);
        if (pos >= text.size()) {
          rec.nKind = 5;
          return 1;
        }
        bool hasC = false;
        while (pos < text.size()) {
          char l = text[pos++];
          if (l == 'C') {
            double d = 0;
            pos += camfiles::ReadRealPrefix(text.substr(pos), d);
            rec.def.fC = r.bMetric ? d : d * 25.4;
            hasC = true;
          } else if (l == 'F' || l == 'B' || l == 'S' || l == 'H') {
            int v = 0;
            pos += camfiles::ReadIntPrefix(text.substr(pos), v);
            (l == 'F' ? rec.def.nF : l == 'B' ? rec.def.nB : l == 'S' ? rec.def.nS : rec.def.nH) = v;
          }
        }
        if (!hasC && rec.def.nF == 0 && rec.def.nB == 0 && rec.def.nS == 0 && rec.def.nH == 0) {
          Log()->WriteLine(CLogger::WARNING, "Line %d:Invalid TDEF ...", r.nLine);
          return 0;
        }
        // A tool with feeds and speeds but no C (as Allegro writes them) is still a
        // tool; its size comes from the tool table, else it stays 0.
        rec.nKind = 4;
        return 1;
      }
      case 'R':
        if (pos == 0 && pos + 1 < text.size() && IsDecDigit(text[pos + 1])) {
          // R n with the X and Y steps: n more holes, each one step on from the last.
          ++pos;
          pos += camfiles::ReadIntPrefix(text.substr(pos), rec.nNumber);
          rec.nKind = 6;
          while (pos < text.size()) {
            const char l = text[pos];
            if (l == 'X' || l == 'Y') {
              ++pos;
              (l == 'X' ? rec.fX : rec.fY) = ReadCoordinate(r, text, pos);
              rec.nFlags |= l == 'X' ? 1 : 2;
            } else {
              ++pos;
            }
          }
          return 1;
        }
        if (pos == 0) return 0;
        ++pos;
        break;
      case ';':
        if (pos == 0) ReadComment(r, text);
        return 0;
      case 'X':
      case 'Y': {
        ++pos;
        rec.nKind = 1;
        double v = ReadCoordinate(r, text, pos);
        if (c == 'X') {
          (afterG ? rec.fX2 : rec.fX) = v;
          rec.nFlags |= afterG ? 8 : 1;
        } else {
          (afterG ? rec.fY2 : rec.fY) = v;
          rec.nFlags |= afterG ? 16 : 2;
        }
        break;
      }
      default:
        if (pos == 0) return 0;
        ++pos;
        break;
    }
  }
  return rec.nKind != 0 || rec.nFlags != 0 ? 1 : 0;
}

namespace {

void BindToolAperture(DVImage& image, int n, double diameter) {
  if (diameter == 0) return;
  auto aperture = std::make_unique<S_APERTURE_PARA>();
  aperture->nDCode = n + 10;
  aperture->nType = ATYPE_CIRCLE;
  aperture->seqModifiers.Append(diameter);
  image.BindAperture(n + 10, std::move(aperture));
}

// Without a unit header or code the tool sizes tell the unit: sizes that are all at
// most 0.3 with the smallest below 0.08 are inch (0.08 mm is no drill, 0.3 inch is a
// large one). The sizes read so far are then converted.
void InferUnitFromTools(TLayeredDrillReader& r, DVImage& image) {
  if (r.bUnitKnown || r.bFormatOverride) return;
  double smallest = 1e300, largest = 0;
  for (const auto& [n, def] : r.mapDefs) {
    if (def.fC <= 0) continue;
    smallest = std::min(smallest, def.fC);
    largest = std::max(largest, def.fC);
  }
  // Nothing to judge by yet (a '%' before the tools): the next body line decides.
  if (largest == 0 && r.nTableUnit < 0) return;
  r.bUnitKnown = 1;
  if (largest == 0) {
    // No sizes at all: a tool table in the comments tells the unit its sizes are in.
    if (r.nTableUnit != 0) return;
    Log()->WriteLine(CLogger::INFO, "Line %d: no unit in the file; read as inch like its tool table.", r.nLine);
  } else if (largest > 0.3 || smallest >= 0.08) {
    return;
  } else {
    Log()->WriteLine(CLogger::INFO, "Line %d: no unit in the file; tool sizes %g to %g read as inch.", r.nLine,
                     smallest, largest);
  }
  r.bMetric = 0;
  if (!r.bDigitsGiven) {
    r.nIntDigits = 2;
    r.nDecDigits = 4;
  }
  for (auto& [n, def] : r.mapDefs) {
    def.fC *= 25.4;
    BindToolAperture(image, n, def.fC);
  }
}

// A line of the drill body: coordinates, a G or repeat code, the end of the header or
// a tool selection (T and digits alone).
bool IsBodyLine(std::string_view text) {
  if (text.empty()) return false;
  const char c = text[0];
  if (c == 'X' || c == 'Y' || c == 'G' || c == 'R' || c == '%' || text == "M95") return true;
  return c == 'T' && text.size() > 1 && text.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

TPoint2d ArcCentreFromRadius(const TPoint2d& s, const TPoint2d& e, double radius, bool clockwise) {
  const TPoint2d m{(s.x + e.x) / 2, (s.y + e.y) / 2};
  const double dx = e.x - s.x, dy = e.y - s.y;
  const double len = std::hypot(dx, dy);
  if (len <= 0) return m;
  const double h = std::sqrt(std::max(radius * radius - len * len / 4, 0.0));
  const TPoint2d left{-dy / len, dx / len};
  // The shorter arc: its centre lies to the right of a clockwise one.
  const double side = clockwise ? -1 : 1;
  return {m.x + side * h * left.x, m.y + side * h * left.y};
}

// Millimetres: no board or panel reaches farther from its origin.
constexpr double kMaxBoardExtent = 1000;

// How usual a count of decimals is for the unit: 0 the most.
int DecimalsRank(int decimals, bool metric) {
  static constexpr int kInch[] = {5, 4, 3, 6, 2, 7};
  static constexpr int kMetric[] = {3, 4, 2, 5, 6, 1};
  const int* order = metric ? kMetric : kInch;
  for (int k = 0; k < 6; ++k) {
    if (order[k] == decimals) return k;
  }
  return 6 + decimals;
}

// Holes, scaled by `scale`, whose centre lies inside another hole: no board has them.
// Counting stops at `enough`.
int CountNestedHoles(std::vector<TLayeredDrillReader::TMade> holes, double scale, int enough) {
  std::sort(holes.begin(), holes.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  double largest = 0;
  for (const auto& h : holes) largest = std::max(largest, h.diameter);
  int nested = 0;
  for (size_t i = 0; i < holes.size() && nested < enough; ++i) {
    for (size_t j = i + 1; j < holes.size() && nested < enough; ++j) {
      const double dx = (holes[j].x - holes[i].x) * scale;
      if (dx > largest / 2) break;
      const double d = std::hypot(dx, (holes[j].y - holes[i].y) * scale);
      // The same place twice is a repeat, not a nest.
      if (d > 1e-6 && d < std::max(holes[i].diameter, holes[j].diameter) / 2) ++nested;
    }
  }
  return nested;
}

void ScaleList(DVVertexList& list, double s) {
  for (int i = 1; i <= list.Length(); ++i) {
    const TPoint2d p = list.Point(i);
    list.SetPoint(i, {p.x * s, p.y * s});
    TArcData arc = list.Arc(i);
    if (arc.nSense != SENSE_LINE) {
      arc.fCx *= s;
      arc.fCy *= s;
      list.SetArc(i, arc);
    }
  }
}

void FitFixedWidthFormat(TLayeredDrillReader& r) {
  // Only where the file gives no digits, and writes every coordinate at one width with
  // both its leading and trailing zeros: then the width is the format's, and an
  // assumed format of another width reads the board 10 or 100 times off.
  if (r.bFormatOverride || r.bDigitsGiven || r.made.empty() || r.nWidthMin != r.nWidthMax || !r.bLeadingZero ||
      !r.bTrailingZero || r.cZeroMode == 'D') {
    return;
  }
  const int width = r.nWidthMin;
  if (width == r.nIntDigits + r.nDecDigits || width < 2) return;
  const int readDecimals = r.cZeroMode == 'L' ? width - r.nIntDigits : r.nDecDigits;
  std::vector<TLayeredDrillReader::TMade> holes;
  double reach = 0;  // farthest coordinate from the origin, as read
  for (const auto& m : r.made) {
    if (m.hole) {
      holes.push_back(m);
      reach = std::max({reach, std::fabs(m.x), std::fabs(m.y)});
      continue;
    }
    const DVVertexList& list = m.drill->m_nDCode > 3 ? m.drill->m_seqCenterLine : m.drill->m_seqVertex;
    for (int i = 1; i <= list.Length(); ++i) reach = std::max({reach, std::fabs(list.Point(i).x), std::fabs(list.Point(i).y)});
  }
  // Each format of this width: within a board's extent, with the fewest holes inside
  // others, then with the usual decimals of the unit.
  const int enough = std::max<int>(1, static_cast<int>(holes.size() / 100));
  int best = -1, bestNested = 0, bestRank = 0;
  double bestScale = 1;
  for (int whole = 1; whole < width; ++whole) {
    const int decimals = width - whole;
    const double scale = std::pow(10.0, readDecimals - decimals);
    if (reach * scale > kMaxBoardExtent) continue;
    const int nested = CountNestedHoles(holes, scale, enough);
    const int rank = DecimalsRank(decimals, r.bMetric != 0);
    if (best < 0 || nested < bestNested || (nested == bestNested && rank < bestRank)) {
      best = whole;
      bestNested = nested;
      bestRank = rank;
      bestScale = scale;
    }
  }
  if (best < 0) return;
  const char* unit = r.bMetric ? "mm" : "inch";
  Log()->WriteLine(CLogger::WARNING,
                   "Drill coordinates are %d digits wide with their zeros, which the format %d.%d (%s) does not fit; "
                   "read as %d.%d, which puts the board within %.1f mm of its origin%s.",
                   width, r.nIntDigits, r.nDecDigits, unit, best, width - best, reach * bestScale,
                   bestNested == 0 ? " with no hole inside another" : "");
  r.nIntDigits = best;
  r.nDecDigits = width - best;
  if (bestScale == 1) return;
  for (const auto& m : r.made) {
    if (!m.hole) {
      ScaleList(m.drill->m_seqCenterLine, bestScale);
      ScaleList(m.drill->m_seqVertex, bestScale);
      continue;
    }
    const double x = m.x * bestScale, y = m.y * bestScale, radius = m.diameter / 2;
    DVVertexList circle;
    circle.Append(DVPolyVertex(TPoint2d{x - radius, y}));
    circle.Append(DVPolyVertex(TPoint2d{x - radius, y}, TArcData{SENSE_CW, x, y}));
    m.drill->m_seqVertex = circle;
    m.drill->m_bRectValid = 0;
  }
}

}  // namespace

int ReadLayeredDrillFile(TLayeredDrillReader& r, DVJobData& job, const TCamFileRequest& request) {
  r.constructs.clear();
  if (request.pConstructs) request.pConstructs->clear();
  std::unique_ptr<CVirtualFile> file = camfiles::OpenRequestFile(request, false);
  if (!file) return 0;
  job.m_nBlockMode = 1;
  r.nLine = 0;
  r.bMetric = 1;
  r.cZeroMode = 'L';
  r.nIntDigits = 3;
  r.nDecDigits = 3;
  r.nLayer = 1;
  r.bFormatOverride = request.bFormatOverride;
  r.bDigitsGiven = r.bZeroKnown = r.bUnitKnown = 0;
  r.mapToolTable.clear();
  r.nTableUnit = -1;
  if (r.bFormatOverride) {
    r.bMetric = request.bMetric;
    r.cZeroMode = request.cZeroMode;
    r.nIntDigits = request.nIntDigits;
    r.nDecDigits = request.nDecDigits;
    r.bZeroKnown = r.bUnitKnown = 1;
  }
  r.mapDefs.clear();
  r.bHeaderFormat = 0;
  r.nWidthMin = r.nWidthMax = 0;
  r.bLeadingZero = r.bTrailingZero = 0;
  r.made.clear();
  r.pCurrentLayer = nullptr;
  TPoint2d prev{0, 0};    // the last hole, in the file's coordinates
  TPoint2d origin{0, 0};  // set by G93
  // Rout mode (G00 moves, M15 tool down, G01/G02/G03 cut, M16 tool up, G05 back to
  // drilling): a route cut with the tool down is a slot along its path.
  bool routMode = false, toolDown = false;
  int routG = 1;
  TPoint2d routPoint{0, 0};
  Handle(DVDrill) route;
  std::string line;
  TLayeredDrillLine rec;

  auto currentLayer = [&](DVImage& image) -> DVLayer& {
    if (!r.pCurrentLayer) {
      Handle(DVLayer) unknown = new DVLayer();
      unknown->m_strName = "Unknown";
      image.AppendLayer(unknown);
      r.pCurrentLayer = unknown.get();
      r.pPrjSpec->SelectLayerByName("Unknown");
      Log()->WriteLine(CLogger::WARNING, "Line %d: No layer for hole data !", r.nLine);
    }
    return *r.pCurrentLayer;
  };
  // A path contour stroked with the current tool (a G85 slot or a route).
  auto newPath = [&](DVImage& image) -> Handle(DVDrill) {
    Handle(DVDrill) drill = r.pPrjSpec->CreateDrill(request.nFileKind, 0);
    if (drill.IsNull()) return drill;
    drill->m_bFlash = 0;
    drill->m_nDCode = r.nLayer + 10;
    auto aperture = image.m_mapApertures.find(r.nLayer + 10);
    drill->m_pAperture = aperture == image.m_mapApertures.end() ? nullptr : aperture->second.get();
    // No aperture (a zero diameter): the path is kept as its centre line.
    if (!drill->m_pAperture) drill->m_nDCode = 0;
    return drill;
  };
  auto makeHole = [&](DVImage& image, double diameter, const TPoint2d& at) {
    Handle(DVDrill) drill = r.pPrjSpec->CreateDrill(request.nFileKind, 0);
    if (drill.IsNull()) return;
    const double x = at.x + origin.x, y = at.y + origin.y;
    const double radius = diameter / 2;
    TArcData arc;
    arc.nSense = SENSE_CW;
    arc.fCx = x;
    arc.fCy = y;
    drill->AddLineVertex({x - radius, y});
    drill->AddVertex({x - radius, y}, arc);
    AttachDrillToLayer(drill, currentLayer(image));
    r.made.push_back({drill.get(), true, x, y, diameter});
  };
  auto endRoute = [&]() { route.Nullify(); };

  for (line.clear(); file->ReadLine(line); line.clear()) {
    size_t b = line.find_first_not_of(" \t\r\n");
    size_t e = line.find_last_not_of(" \t\r\n");
    std::string_view text = b == std::string::npos ? std::string_view() : std::string_view(line).substr(b, e - b + 1);
    ++r.nLine;
    Handle(DVImage) image = job.GetCurrentImage();
    if (!r.bUnitKnown && IsBodyLine(text)) InferUnitFromTools(r, *image);
    if (!ParseLayeredDrillLine(r, text, rec)) continue;
    const int g = (rec.nFlags & 4) ? rec.nG : -1;
    if (rec.nKind == 0 && g >= 0) {
      // A G code alone sets the mode of the lines after it.
      if (g == 5) {
        routMode = false;
        endRoute();
      } else if (g >= 0 && g <= 3) {
        routMode = true;
        if (g >= 1) routG = g;
      }
      continue;
    }
    switch (rec.nKind) {
      case 1: {
        if (g == 93) {
          // Zero set: the coordinates after it are relative to this point.
          origin = {(rec.nFlags & 8) ? rec.fX2 : ((rec.nFlags & 1) ? rec.fX : 0.0),
                    (rec.nFlags & 16) ? rec.fY2 : ((rec.nFlags & 2) ? rec.fY : 0.0)};
          break;
        }
        auto def = r.mapDefs.find(r.nLayer);
        if ((g >= 0 && g <= 3) || (routMode && g < 0)) {
          routMode = true;
          const TPoint2d target{(rec.nFlags & 8) ? rec.fX2 : ((rec.nFlags & 1) ? rec.fX : routPoint.x),
                                (rec.nFlags & 16) ? rec.fY2 : ((rec.nFlags & 2) ? rec.fY : routPoint.y)};
          if (g == 0) {
            endRoute();
            routPoint = target;
            break;
          }
          if (g > 0) routG = g;
          if (!toolDown) {
            routPoint = target;
            break;
          }
          if (def == r.mapDefs.end()) {
            Log()->WriteLine(CLogger::WARNING, "Line %d: Layer %d is not defined!", r.nLine, r.nLayer);
            routPoint = target;
            break;
          }
          if (route.IsNull()) {
            route = newPath(*image);
            if (route.IsNull()) break;
            route->AddLineVertex({routPoint.x + origin.x, routPoint.y + origin.y});
            AttachDrillToLayer(route, currentLayer(*image));
            r.made.push_back({route.get(), false});
          }
          const TPoint2d to{target.x + origin.x, target.y + origin.y};
          if (routG == 2 || routG == 3) {
            const TPoint2d from{routPoint.x + origin.x, routPoint.y + origin.y};
            TArcData arc;
            arc.nSense = routG == 2 ? SENSE_CW : SENSE_CCW;
            TPoint2d c{from.x + rec.fI, from.y + rec.fJ};
            if (rec.nFlags & 128) c = ArcCentreFromRadius(from, to, rec.fA, routG == 2);
            arc.fCx = c.x;
            arc.fCy = c.y;
            if ((rec.nFlags & (32 | 64 | 128)) && !IsSamePoint(c, from)) {
              route->AddVertex(to, arc);
            } else {
              route->AddLineVertex(to);
            }
          } else {
            route->AddLineVertex(to);
          }
          routPoint = target;
          break;
        }
        const double x = (rec.nFlags & 1) ? rec.fX : prev.x;
        const double y = (rec.nFlags & 2) ? rec.fY : prev.y;
        if (def == r.mapDefs.end()) {
          Log()->WriteLine(CLogger::WARNING, "Line %d: Layer %d is not defined!", r.nLine, r.nLayer);
          break;
        }
        if (g == 85) {
          Handle(DVDrill) drill = newPath(*image);
          if (drill.IsNull()) break;
          drill->AddLineVertex({x + origin.x, y + origin.y});
          drill->AddLineVertex({rec.fX2 + origin.x, rec.fY2 + origin.y});
          AttachDrillToLayer(drill, currentLayer(*image));
          r.made.push_back({drill.get(), false});
        } else {
          makeHole(*image, def->second.fC, {x, y});
          prev = {x, y};
        }
        break;
      }
      case 6: {
        auto def = r.mapDefs.find(r.nLayer);
        if (def == r.mapDefs.end()) {
          Log()->WriteLine(CLogger::WARNING, "Line %d: Layer %d is not defined!", r.nLine, r.nLayer);
          break;
        }
        int count = std::clamp(rec.nNumber, 0, kMaxRepeat);
        if (rec.nNumber > kMaxRepeat) {
          Log()->WriteLine(CLogger::WARNING, "Line %d: repeat of %d holes is more than %d; %d are made.", r.nLine,
                           rec.nNumber, kMaxRepeat, kMaxRepeat);
        }
        if (r.nRepeatHoles + count > kMaxRepeatHoles) {
          Log()->WriteLine(CLogger::ERROR,
                           "Line %d: repeat of %d holes goes beyond the %lld holes a file may repeat; left out.",
                           r.nLine, count, kMaxRepeatHoles);
          count = 0;
        }
        r.nRepeatHoles += count;
        const double dx = (rec.nFlags & 1) ? rec.fX : 0.0, dy = (rec.nFlags & 2) ? rec.fY : 0.0;
        for (int k = 0; k < count; ++k) {
          prev = {prev.x + dx, prev.y + dy};
          makeHole(*image, def->second.fC, prev);
        }
        break;
      }
      case 4: {
        const int n = rec.nNumber;
        if (r.mapDefs.count(n)) {
          Log()->WriteLine(CLogger::WARNING, "Line %d: Layer %d definition is already exists,update it!", r.nLine, n);
        }
        r.nLayer = n;
        TLayeredDrillDef def = rec.def;
        if (def.fC == 0 && r.mapToolTable.count(n)) def.fC = r.mapToolTable.at(n);
        r.mapDefs[n] = def;
        BindToolAperture(*image, n, def.fC);
        break;
      }
      case 5: {
        const int n = rec.nNumber;
        endRoute();
        if (!r.mapDefs.count(n)) {
          // A tool used without a definition (Allegro): its size from the tool table
          // of the comments, else 0; its holes are kept either way.
          TLayeredDrillDef def;
          auto listed = r.mapToolTable.find(n);
          if (listed != r.mapToolTable.end()) {
            def.fC = listed->second;
          } else if (n != 0) {
            Log()->WriteLine(CLogger::WARNING, "Line %d: [TSEL] Layer %d is not defined! Its holes get diameter 0.",
                             r.nLine, n);
          }
          if (n == 0) break;  // T0 unloads the tool
          r.mapDefs[n] = def;
          BindToolAperture(*image, n, def.fC);
        }
        Handle(DVLayer) layer = new DVLayer();
        layer->m_strName = platform::FormatC("Layer%d", n);
        layer->m_nLayerType = n;
        image->AppendLayer(layer);
        r.pCurrentLayer = layer.get();
        r.pPrjSpec->SelectLayerByName(layer->m_strName);
        r.nLayer = n;
        break;
      }
      case 2:
        if (rec.nNumber == 15) {
          toolDown = true;
          routMode = true;
        } else if (rec.nNumber == 16 || rec.nNumber == 17) {
          toolDown = false;
          endRoute();
        }
        ApplyUnitCode(r, rec.nNumber);
        break;
      default: break;
    }
  }
  FitFixedWidthFormat(r);
  r.made.clear();
  if (request.pConstructs) *request.pConstructs = r.constructs;
  return 1;
}
