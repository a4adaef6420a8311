#include "plugins/svg/import/svg_viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "shared/xml/xml_reader.h"
#include "platform/core/text.h"

namespace {

// The ASCII text of a value, cut where a number could no longer be read.
std::string NarrowValue(const std::u16string& text) {
  std::string s;
  for (char16_t c : text) s.push_back(c < 128 ? static_cast<char>(c) : '?');
  return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The numbers of a list separated by spaces or commas; false when something else
// stands between them.
bool NumberList(const std::u16string& text, std::vector<double>& out) {
  const std::string s = NarrowValue(text);
  const char* p = s.c_str();
  while (*p) {
    if (IsSpace(*p) || *p == ',') {
      ++p;
      continue;
    }
    char* end = nullptr;
    const double v = platform::StrtodC(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    out.push_back(v);
    p = end;
  }
  return true;
}

const std::u16string* Attr(const CXmlElement& e, const char16_t* name) {
  const CXmlElemAttr* a = e.FindAttr(name);
  return a ? &a->value : nullptr;
}

}  // namespace

namespace {

struct SvgUnit {
  const char* name;
  double mm;
};
// A number without a unit is in pixels, the user unit.
const SvgUnit kSvgUnits[] = {{"", kSvgPixelMm},       {"px", kSvgPixelMm},   {"mm", 1.0},     {"cm", 10.0},
                             {"in", 25.4},         {"pt", 25.4 / 72},  {"pc", 25.4 / 6}};

// The number of a length and its unit's millimetres: false for no finite number;
// unitMm 0 for a unit that is relative (%, em, ex) or unknown.
bool SplitLength(const std::u16string& text, double& value, double& unitMm, std::string* unitName = nullptr) {
  const std::string s = Trimmed(NarrowValue(text));
  char* end = nullptr;
  value = platform::StrtodC(s.c_str(), &end);
  unitMm = 0;
  if (end == s.c_str() || !std::isfinite(value)) return false;
  const std::string unit = Trimmed(end);
  for (const SvgUnit& u : kSvgUnits)
    if (unit == u.name) unitMm = u.mm;
  if (unitName) *unitName = unit;
  return true;
}

}  // namespace

bool SvgUserLength(const std::u16string& text, double& userUnits, double fontSize) {
  double v = 0, unitMm = 0;
  std::string unit;
  if (!SplitLength(text, v, unitMm, &unit)) return false;
  // librsvg takes the x-height as half the font size.
  if (unit == "em" || unit == "ex") {
    userUnits = v * fontSize * (unit == "ex" ? 0.5 : 1.0);
    return true;
  }
  // A percentage is the caller's to work out: its number stands.
  userUnits = unitMm > 0 ? v * unitMm / kSvgPixelMm : v;
  return true;
}

bool SvgViewBoxSize(const CXmlElement& svg, double& width, double& height) {
  std::vector<double> box;
  const std::u16string* vb = Attr(svg, u"viewBox");
  if (!vb || !NumberList(*vb, box) || box.size() != 4 || !(box[2] > 0) || !(box[3] > 0)) return false;
  width = box[2];
  height = box[3];
  return true;
}

bool SvgViewBoxMap(const CXmlElement& svg, double width, double height, bool hasWidth, bool hasHeight,
                   double m[6]) {
  std::vector<double> box;
  const std::u16string* vb = Attr(svg, u"viewBox");
  const bool hasBox = vb && NumberList(*vb, box) && box.size() == 4 && box[2] > 0 && box[3] > 0;
  m[0] = m[3] = 1;
  m[1] = m[2] = m[4] = m[5] = 0;
  if (!hasBox) return false;
  const double bx = box[0], by = box[1], bw = box[2], bh = box[3];
  // A missing size follows the other one in the viewBox's proportions, or is the
  // viewBox's own when both are missing.
  if (!hasWidth) width = hasHeight ? height * bw / bh : bw;
  if (!hasHeight) height = hasWidth ? width * bh / bw : bh;
  double ax = 0.5, ay = 0.5;
  bool none = false, slice = false;
  if (const std::u16string* par = Attr(svg, u"preserveAspectRatio")) {
    std::string s = Trimmed(NarrowValue(*par));
    if (s.rfind("defer", 0) == 0) s = Trimmed(s.substr(5));
    const size_t space = s.find_first_of(" \t\r\n");
    const std::string align = s.substr(0, space);
    const std::string mode = space == std::string::npos ? "" : Trimmed(s.substr(space));
    if (align == "none") {
      none = true;
    } else if (align.size() == 8 && align[0] == 'x' && align[4] == 'Y') {
      auto place = [](const std::string& p, double& at) {
        if (p == "Min") at = 0;
        else if (p == "Mid") at = 0.5;
        else if (p == "Max") at = 1;
      };
      place(align.substr(1, 3), ax);
      place(align.substr(5, 3), ay);
    }
    slice = mode == "slice";
  }
  double sx = width / bw, sy = height / bh;
  if (!none) sx = sy = slice ? std::max(sx, sy) : std::min(sx, sy);
  m[0] = sx;
  m[3] = sy;
  m[4] = -bx * sx + (none ? 0 : (width - bw * sx) * ax);
  m[5] = -by * sy + (none ? 0 : (height - bh * sy) * ay);
  return true;
}

bool SvgViewportMap(const CXmlElement& svg, double fontSize, double m[6]) {
  // A size of the outermost viewport: no window around it gives a percentage a meaning.
  auto side = [fontSize](const std::u16string* text, double& px) {
    double v = 0, unitMm = 0;
    std::string unit;
    if (!text || !SplitLength(*text, v, unitMm, &unit) || !(v > 0)) return false;
    if (unitMm == 0 && unit != "em" && unit != "ex") return false;
    return SvgUserLength(*text, px, fontSize);
  };
  double width = 0, height = 0;
  const bool hasWidth = side(Attr(svg, u"width"), width);
  const bool hasHeight = side(Attr(svg, u"height"), height);
  return SvgViewBoxMap(svg, width, height, hasWidth, hasHeight, m);
}
