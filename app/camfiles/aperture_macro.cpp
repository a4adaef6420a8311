#include "app/camfiles/aperture_macro.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "app/cam/aperture_para.h"
#include "app/cam/scratch_vector.h"
#include "app/camfiles/camfiles_log.h"
#include "app/camfiles/macro_expr.h"
#include "app/camfiles/number_text.h"
#include "platform/core/text.h"

namespace {

// A variable definition may name a variable beyond the aperture's modifiers; this
// bounds the list it grows.
constexpr int kMaxVariable = 10000;
// Moirés have a handful of rings; the bound keeps a broken count from costing minutes.
constexpr int kMaxMoireRings = 100;
// Expression texts up to this length cannot reach the evaluator's item limit.
constexpr size_t kMaxRememberedText = 256;

TPoint2d Rotate(const TPoint2d& p, double degrees) {
  if (std::fabs(degrees) <= 1e-12) return p;
  double a = degrees * kDegree;
  double c = std::cos(a);
  double s = std::sin(a);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

void AddVertex(TFlashPolygon& poly, const TPoint2d& p, int sense = SENSE_LINE, const TPoint2d& centre = {}) {
  TArcData arc;
  arc.nSense = sense;
  arc.fCx = centre.x;
  arc.fCy = centre.y;
  poly.Append(DVPolyVertex(p, arc));
}

// A full circle as flash outlines write it: from the upper left point, two clockwise
// arcs through the lower right one.
void AddCircleLoop(TFlashPolygon& poly, const TPoint2d& c, double r) {
  const double d = r * std::cos(45 * kDegree);
  const TPoint2d p0{c.x - d, c.y + d};
  const TPoint2d p1{c.x + d, c.y - d};
  // Sized once: a macro's circles are built by the thousand.
  poly.Reserve(poly.Length() + 3, poly.CentreCount() + 2);
  AddVertex(poly, p0);
  AddVertex(poly, p1, SENSE_CW, c);
  AddVertex(poly, p0, SENSE_CW, c);
}


// The same closed loop travelled the other way; each arc stays with its edge.
TFlashPolygon ReversedLoop(const TFlashPolygon& loop) {
  TFlashPolygon out;
  const int n = loop.Length();
  if (n == 0) return out;
  out.Reserve(n, loop.CentreCount());
  out.Append(DVPolyVertex(loop.Point(n)));
  for (int k = n - 1; k >= 1; --k) out.Append(DVPolyVertex(loop.Point(k), ReverseArcSense(loop.Arc(k + 1))));
  return out;
}

// One of the four pieces of a thermal: in the first quadrant of its centre before the
// quarter turn `quarter`, between the circles ri and ro and outside the bars of half
// width g, clockwise. Nothing when the bars leave nothing of the ring.
template <typename Place>
void AddThermalPiece(TFlashPolygon& poly, const TPoint2d& c, double ro, double ri, double g, double quarter,
                     Place place) {
  if (ro <= ri || ro <= g * std::sqrt(2.0) + 1e-9) return;
  auto at = [&](double x, double y) {
    const TPoint2d local = Rotate({x, y}, quarter);
    return place(TPoint2d{c.x + local.x, c.y + local.y});
  };
  const TPoint2d centre = place(c);
  const double yo = std::sqrt(ro * ro - g * g);
  const TPoint2d a = at(g, yo);
  AddVertex(poly, a);
  AddVertex(poly, at(yo, g), SENSE_CW, centre);
  if (ri > g * std::sqrt(2.0) + 1e-9) {
    const double xi = std::sqrt(ri * ri - g * g);
    AddVertex(poly, at(xi, g));
    AddVertex(poly, at(g, xi), SENSE_CCW, centre);
  } else {
    AddVertex(poly, at(g, g));
  }
  AddVertex(poly, a);
}

// Parses "$n=expression" (blanks or tabs before '='); false for any other text.
bool SplitDefinition(const std::string& text, int& n, std::string& expr) {
  if (text.size() < 3 || text[0] != '$') return false;
  size_t pos = 1;
  long long value = 0;
  bool digits = false;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value < 1000000) value = value * 10 + (text[pos] - '0');
    ++pos;
    digits = true;
  }
  if (!digits) return false;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos >= text.size() || text[pos] != '=') return false;
  n = static_cast<int>(value);
  expr.clear();
  for (size_t k = pos + 1; k < text.size(); ++k) {
    if (text[k] != ' ' && text[k] != '\t') expr += text[k];
  }
  return true;
}

}  // namespace

double S_AM_PARA_ITEM::Mod(int position) const {
  if (position < 1 || position > static_cast<int>(seqAMModifiers.size())) return 0.0;
  const S_AM_MODIFER& m = seqAMModifiers[static_cast<size_t>(position - 1)];
  return m.nKind == 0 ? m.fValue : 0.0;
}

bool S_AM_PARA_ITEM::IsValid(double tol) const {
  switch (nPrimType) {
    case AMPRIMTYPE_CIRCLE: return Mod(2) > tol;
    case AMPRIMTYPE_VECTORLINE:
    case AMPRIMTYPE_VECTORLINE20:
      return Mod(2) > tol && std::hypot(Mod(5) - Mod(3), Mod(6) - Mod(4)) > tol;
    case AMPRIMTYPE_CENTERLINE:
    case AMPRIMTYPE_LOWERLEFTLINE: return Mod(2) > tol && Mod(3) > tol;
    default: return true;
  }
}

bool S_AM_PARA_ITEM::IsSameAs(const S_AM_PARA_ITEM& other, double tol) const {
  if (nPrimType != other.nPrimType || seqAMModifiers.size() != other.seqAMModifiers.size()) return false;
  for (size_t i = 0; i < seqAMModifiers.size(); ++i) {
    const S_AM_MODIFER& a = seqAMModifiers[i];
    const S_AM_MODIFER& b = other.seqAMModifiers[i];
    if (a.nKind != b.nKind) return false;
    if (a.nKind == 1 ? a.strExpr != b.strExpr : std::fabs(a.fValue - b.fValue) > tol) return false;
  }
  return true;
}

bool IsMacroExpressionToken(const std::string& token) {
  size_t start = (!token.empty() && token[0] == '-') ? 1 : 0;
  for (size_t i = start; i < token.size(); ++i) {
    switch (token[i]) {
      case '$':
      case '+':
      case '-':
      case '/':
      case '=':
      case 'X':
      case 'x': return true;
      default: break;
    }
  }
  return false;
}

bool CheckMacroModifier(int primType, int position, int count, bool& countOk) {
  switch (primType) {
    case AMPRIMTYPE_CIRCLE:
      // Exposure, diameter, centre x and y, and since the 2016 revision an optional
      // rotation (KiCad's RoundRect writes it).
      countOk = count == 4 || count == 5;
      return position >= 2 && position <= 4;
    case AMPRIMTYPE_VECTORLINE:
    case AMPRIMTYPE_VECTORLINE20:
      countOk = count == 7;
      return position >= 2 && position <= 6;
    case AMPRIMTYPE_OUTLINE:
      countOk = count >= 7;
      return position >= 3 && position <= count - 1;
    case AMPRIMTYPE_POLYGON:
      countOk = count == 6;
      return position >= 3 && position <= 5;
    case AMPRIMTYPE_MOIRE:
      countOk = count == 9;
      return position != 6 && position != 9;
    case AMPRIMTYPE_THERMAL:
      countOk = count == 6;
      return position >= 1 && position <= 5;
    case AMPRIMTYPE_CENTERLINE:
    case AMPRIMTYPE_LOWERLEFTLINE:
      countOk = count == 6;
      return position >= 2 && position <= 5;
    default:
      countOk = false;
      return false;
  }
}

int TApertureFlash::EvaluateMacro(std::vector<S_AM_PARA_ITEM>& evaluated, double tol) const {
  evaluated.clear();
  if (!m_pMacro) return 0;
  // Expressions are worked in the file's unit: the aperture's modifiers were brought
  // into job units when the aperture was defined, so they are taken back first, and
  // an expression result is converted once, only where the primitive wants a length.
  const double factor = m_pMacro->fUnitFactor != 0.0 ? m_pMacro->fUnitFactor : 1.0;
  // Working lists from the thread's store: a board evaluates thousands of macros.
  TScratchVector<double> variablesStore;
  std::vector<double>& variables = *variablesStore;
  variables.reserve(m_modifiers.size());
  for (double m : m_modifiers) variables.push_back(m / factor);

  CExpr expr;
  // The same text with the same variables gives the same value, and a macro repeats
  // its texts across primitives (a rounded rectangle's corners and sides): each is
  // worked once until a definition changes a variable. Only texts too short to be cut
  // are kept, since the cut warns each time.
  TScratchVector<std::pair<std::string_view, double>> knownStore;
  std::vector<std::pair<std::string_view, double>>& known = *knownStore;
  auto evaluate = [&](const std::string& text, double& value) {
    const bool keep = text.size() <= kMaxRememberedText;
    if (keep) {
      for (const auto& [seen, result] : known) {
        // The first character first: most texts differ there, and the library's
        // comparison is a call.
        if (seen.size() == text.size() && (text.empty() || seen[0] == text[0]) && seen == text) {
          value = result;
          return true;
        }
      }
    }
    if (!expr.CalcExprValue(text, variables, value)) return false;
    if (keep) known.emplace_back(text, value);
    return true;
  };
  std::vector<S_AM_PARA_ITEM> output;
  output.reserve(m_pMacro->seqItems.size());
  for (const S_AM_PARA_ITEM& source : m_pMacro->seqItems) {
    S_AM_PARA_ITEM item = source;
    int n = 0;
    std::string rhs;
    if (item.nPrimType == AMPRIMTYPE_VARIABLE && item.seqAMModifiers.size() == 1 &&
        item.seqAMModifiers[0].nKind == 1 && SplitDefinition(item.seqAMModifiers[0].strExpr, n, rhs)) {
      double value = 0;
      if (n < 1 || n > kMaxVariable || !expr.CalcExprValue(rhs, variables, value)) {
        Log()->WriteLine(CLogger::ERROR, "Calc AM '=' expr failed!");
        return 0;
      }
      if (static_cast<size_t>(n) > variables.size()) variables.resize(static_cast<size_t>(n), 0.0);
      variables[static_cast<size_t>(n - 1)] = value;
      known.clear();
      continue;  // a definition is no shape
    }
    const int count = static_cast<int>(item.seqAMModifiers.size());
    for (int k = 1; k <= count; ++k) {
      S_AM_MODIFER& m = item.seqAMModifiers[static_cast<size_t>(k - 1)];
      if (m.nKind != 1) continue;
      double value = 0;
      // The macro's own text: it outlives `known`, the item's copy is cleared below.
      if (!evaluate(source.seqAMModifiers[static_cast<size_t>(k - 1)].strExpr, value)) {
        Log()->WriteLine(CLogger::ERROR, "Calc AM expr failed!");
        return 0;
      }
      bool countOk = false;
      if (CheckMacroModifier(item.nPrimType, k, count, countOk)) value *= factor;
      m.nKind = 0;
      m.fValue = value;
      m.strExpr.clear();
    }
    if (item.IsValid(tol)) output.push_back(std::move(item));
  }
  // A repeated shape adds nothing, unless a shape of exposure off lies between them.
  bool anyClear = false;
  for (const S_AM_PARA_ITEM& item : output) {
    const bool exposed = item.nPrimType == AMPRIMTYPE_MOIRE || item.nPrimType == AMPRIMTYPE_THERMAL ||
                         camfiles::TruncToInt(item.Mod(1)) != 0;
    anyClear = anyClear || !exposed;
  }
  for (size_t i = 0; i < output.size() && !anyClear; ++i) {
    for (size_t j = i + 1; j < output.size();) {
      if (output[j].IsSameAs(output[i], tol)) {
        output.erase(output.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  evaluated = std::move(output);
  return 1;
}

bool TApertureFlash::MacroToPolygons(TFlashPolygons& polygons, double tol) const {
  std::vector<S_AM_PARA_ITEM> items;
  if (!EvaluateMacro(items, tol)) return false;
  const TPoint2d origin{m_fX0, m_fY0};
  // SF scales the macro's shapes like every other length of the file.
  const double scale = m_pMacro && m_pMacro->fScale > 0 ? m_pMacro->fScale : 1.0;
  auto place = [&](const TPoint2d& p, double degrees) {
    TPoint2d r = Rotate(p, degrees);
    return TPoint2d{r.x * scale + origin.x, r.y * scale + origin.y};
  };
  for (const S_AM_PARA_ITEM& item : items) {
    // Moiré and thermal carry no exposure: their first modifier is the centre's x.
    const bool hasExposure = item.nPrimType != AMPRIMTYPE_MOIRE && item.nPrimType != AMPRIMTYPE_THERMAL;
    const bool clear = hasExposure && camfiles::TruncToInt(item.Mod(1)) == 0;
    TFlashPolygon poly;
    switch (item.nPrimType) {
      case AMPRIMTYPE_CIRCLE: {
        // The rotation (fifth modifier) turns the centre about the macro's origin.
        const TPoint2d c = place({item.Mod(3), item.Mod(4)}, item.Mod(5));
        AddCircleLoop(poly, c, item.Mod(2) / 2 * scale);
        break;
      }
      case AMPRIMTYPE_VECTORLINE:
      case AMPRIMTYPE_VECTORLINE20: {
        TPoint2d s{item.Mod(3), item.Mod(4)};
        TPoint2d e{item.Mod(5), item.Mod(6)};
        double w = item.Mod(2) / 2;
        double alpha = std::atan2(e.y - s.y, e.x - s.x) / kDegree;
        TPoint2d s1 = Rotate(s, -alpha);
        TPoint2d e1 = Rotate(e, -alpha);
        double turn = item.Mod(7) + alpha;
        const TPoint2d corners[4] = {{s1.x, s1.y + w}, {e1.x, e1.y + w}, {e1.x, e1.y - w}, {s1.x, s1.y - w}};
        poly.Reserve(5);
        for (const TPoint2d& p : corners) AddVertex(poly, place(p, turn));
        AddVertex(poly, place(corners[0], turn));
        break;
      }
      case AMPRIMTYPE_CENTERLINE:
      case AMPRIMTYPE_LOWERLEFTLINE: {
        double w = item.Mod(2);
        double h = item.Mod(3);
        double x = item.Mod(4);
        double y = item.Mod(5);
        if (item.nPrimType == AMPRIMTYPE_CENTERLINE) {
          x -= w / 2;
          y -= h / 2;
        }
        const TPoint2d corners[4] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
        poly.Reserve(5);
        for (const TPoint2d& p : corners) AddVertex(poly, place(p, item.Mod(6)));
        AddVertex(poly, place(corners[0], item.Mod(6)));
        break;
      }
      case AMPRIMTYPE_OUTLINE: {
        const int count = static_cast<int>(item.seqAMModifiers.size());
        if (count % 2 == 0) {
          Log()->WriteLine(CLogger::WARNING,
                           "[AMPRIMTYPE_OUTLINE]Vertex coord data not match!just omit the last one!");
        }
        // n segments need n + 1 points, the last normally repeating the first; a last
        // point elsewhere is still a point of the outline, and the loop is closed after it.
        int actual = (count - 3) / 2;
        // The vertex count must leave room for its closing point in an int: 2^31 - 1
        // and above is no count a file can mean, and the primitive is refused.
        const double claimed = item.Mod(2);
        if (!(claimed < static_cast<double>(std::numeric_limits<int>::max()))) {
          std::string text = "4";
          for (int k = 1; k <= std::min(count, 4); ++k) text += platform::FormatC(",%.17g", item.Mod(k));
          if (count > 4) text += ",...";
          Log()->WriteLine(CLogger::ERROR,
                           "[AMPRIMTYPE_OUTLINE]Vertex count too large, the primitive is left out: macro %s, "
                           "primitive %d \"%s\"",
                           m_pMacro ? m_pMacro->strName.c_str() : "?", static_cast<int>(&item - items.data()) + 1,
                           text.c_str());
          continue;
        }
        int theory = camfiles::TruncToInt(claimed) + 1;
        int used = actual;
        if (actual < theory) {
          Log()->WriteLine(CLogger::WARNING,
                           "[AMPRIMTYPE_OUTLINE]Vertexs not enough,ActualVertexNum=[%d],TheoryVertexNum=[%d]!",
                           actual, theory);
        } else if (theory < actual) {
          Log()->WriteLine(CLogger::TEST, "[AMPRIMTYPE_OUTLINE]Vertexs too much,just ignoring it!");
          used = std::max(theory, 0);
        }
        double rotation = item.Mod(count);
        if (std::fabs(rotation) <= 1e-6) rotation = 0;
        TPoint2d last{1e12, 1e12};
        poly.Reserve(used + 1);
        for (int m = 1; m <= used; ++m) {
          TPoint2d p = place({item.Mod(2 * m + 1), item.Mod(2 * m + 2)}, rotation);
          if (IsSamePoint(p, last)) {
            Log()->WriteLine(CLogger::WARNING, "[AMPRIMTYPE_OUTLINE]Repeat vertexs,m=[%d]!", m);
            continue;
          }
          AddVertex(poly, p);
          last = p;
        }
        if (!poly.IsEmpty() && !IsSamePoint(poly.Last().pt, poly.First().pt)) AddVertex(poly, poly.First().pt);
        // Written in either sense; flash outlines run clockwise.
        if (poly.Length() >= 4 && SignedLoopArea(poly) > 0) poly = ReversedLoop(poly);
        break;
      }
      case AMPRIMTYPE_POLYGON: {
        // Regular polygon: vertex count, centre, circumscribed diameter, rotation; the
        // first vertex lies on the x axis of the turned shape, and the outline runs
        // clockwise like every flash outline.
        int n = camfiles::TruncToInt(item.Mod(2));
        if (n < 3 || n > 12) {
          Log()->WriteLine(CLogger::ERROR, "Not supported AM Prim Type:[%d] !", item.nPrimType);
          return false;
        }
        TPoint2d c{item.Mod(3), item.Mod(4)};
        double r = item.Mod(5) / 2;
        for (int k = 0; k <= n; ++k) {
          double a = -2 * kPi * (k % n) / n;
          AddVertex(poly, place({c.x + r * std::cos(a), c.y + r * std::sin(a)}, item.Mod(6)));
        }
        break;
      }
      case AMPRIMTYPE_THERMAL: {
        // A ring less two gap bars through its centre: four pieces, turned.
        const TPoint2d c{item.Mod(1), item.Mod(2)};
        const double ro = item.Mod(3) / 2, ri = std::max(item.Mod(4) / 2, 0.0), g = item.Mod(5) / 2;
        for (int q = 0; q < 4; ++q) {
          TFlashPolygon piece;
          AddThermalPiece(piece, c, ro, ri, g, q * 90.0, [&](const TPoint2d& p) { return place(p, item.Mod(6)); });
          if (!piece.IsEmpty()) polygons.push_back(std::move(piece));
        }
        continue;
      }
      case AMPRIMTYPE_MOIRE: {
        // Concentric rings from the outside in, then the cross hair over them. A ring
        // is its disc with the disc inside it taken away again.
        const TPoint2d c{item.Mod(1), item.Mod(2)};
        const double thickness = item.Mod(4), gap = item.Mod(5);
        const int rings = std::clamp(camfiles::TruncToInt(item.Mod(6)), 0, kMaxMoireRings);
        const double rotation = item.Mod(9);
        const TPoint2d centre = place(c, rotation);
        for (int k = 0; k < rings && thickness > 0; ++k) {
          const double outer = item.Mod(3) / 2 - k * (thickness + gap);
          if (outer <= tol / 2) break;
          TFlashPolygon disc;
          AddCircleLoop(disc, centre, outer * scale);
          polygons.push_back(std::move(disc));
          const double inner = outer - thickness;
          if (inner > tol / 2) {
            TFlashPolygon hole;
            AddCircleLoop(hole, centre, inner * scale);
            polygons.push_back(ReversedLoop(hole));
          }
        }
        const double half = item.Mod(8) / 2, width = item.Mod(7) / 2;
        if (half > tol / 2 && width > tol / 2) {
          for (int bar = 0; bar < 2; ++bar) {
            const double a = bar ? width : half, b = bar ? half : width;
            const TPoint2d corners[4] = {{c.x - a, c.y + b}, {c.x + a, c.y + b}, {c.x + a, c.y - b}, {c.x - a, c.y - b}};
            TFlashPolygon rect;
            for (const TPoint2d& p : corners) AddVertex(rect, place(p, rotation));
            AddVertex(rect, place(corners[0], rotation));
            polygons.push_back(std::move(rect));
          }
        }
        continue;
      }
      case 3:
      case AMPRIMTYPE_VARIABLE:
        Log()->WriteLine(CLogger::ERROR, "Not supported AM Prim Type:[%d] !", item.nPrimType);
        return false;
      default: continue;
    }
    if (poly.IsEmpty()) continue;
    // Exposure off takes the shape away from what the macro built before it: such a
    // loop is handed on counter-clockwise, against the clockwise dark ones.
    polygons.push_back(clear ? ReversedLoop(poly) : std::move(poly));
  }
  return true;
}
