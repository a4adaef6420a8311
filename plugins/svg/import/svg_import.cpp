#include "plugins/svg/import/svg_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "plugins/svg/import/svg_conditions.h"
#include "plugins/svg/import/svg_elliptic_arc.h"
#include "plugins/svg/import/svg_names.h"
#include "plugins/svg/import/svg_viewport.h"
#include "shared/util/qv_str.h"
#include "shared/xml/xml_reader.h"
#include "shared/xml/xml_tran.h"
#include "platform/core/text.h"

namespace {

constexpr double kSvgPi = 3.141592653589793;
constexpr double kSvgDegrees = 0.017453292519943295;
constexpr double kSvgTol = 1e-7;
constexpr size_t kSvgMaxNumberText = 64;
constexpr size_t kSvgMaxText = 256;
// Uses drawn inside uses, at most: a deeper chain is a file built to never end.
constexpr size_t kSvgMaxUseDepth = 32;
// Elements a file may draw, counting each use's copy: uses of uses multiply, and a
// small file could otherwise ask for more shapes than memory holds.
constexpr size_t kSvgMaxDrawn = 1000000;

struct SvgPt {
  double x, y;
};

// A convex region shapes are cut to, as mapped into the drawing: the box of a viewport
// or the one convex outline of a clip path, its corners in order.
struct SvgClip {
  std::vector<SvgPt> corner;
  // 1 for corners counter-clockwise, -1 clockwise, 0 for a box of no area.
  double Orientation() const {
    double area = 0;
    for (size_t i = 0; i < corner.size(); ++i) {
      const SvgPt& p = corner[i];
      const SvgPt& q = corner[(i + 1) % corner.size()];
      area += p.x * q.y - q.x * p.y;
    }
    return area > 1e-18 ? 1.0 : area < -1e-18 ? -1.0 : 0.0;
  }
  // How far inside all four edges a point lies (negative outside).
  double Side(const SvgPt& r) const {
    const double sign = Orientation();
    if (sign == 0) return -1;
    double worst = 1e300;
    for (size_t i = 0; i < corner.size(); ++i) {
      const SvgPt& p = corner[i];
      const SvgPt& q = corner[(i + 1) % corner.size()];
      const double len = std::hypot(q.x - p.x, q.y - p.y);
      if (!(len > 0)) continue;
      worst = std::min(worst, sign * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / len);
    }
    return worst;
  }
};

double SvgAngleTo(const SvgPt& a, const SvgPt& b) {
  double t = std::atan2(b.y - a.y, b.x - a.x);
  if (t < 0) t += 2 * kSvgPi;
  return t;
}

double SvgDist(const SvgPt& a, const SvgPt& b) { return std::hypot(b.x - a.x, b.y - a.y); }

class SvgImporter {
 public:
  explicit SvgImporter(GXHANDLE block) : block_(block) {}
  void SetBlock(GXHANDLE block) { block_ = block; }

  // The names, ids and style sheets of the document, and the user's languages that
  // switch elements choose by.
  void Read(const CXmlElement* first) {
    names_.Read(first);
    IndexIds(first);
    languages_ = SvgUserLanguages();
  }

  // The element's name within SVG, empty for an element of another namespace.
  const std::u16string& Name(const CXmlElement& e) const { return names_.Name(e); }

  // What drawing the document from its outermost svg element draws, uses expanded, at
  // most kSvgMaxDrawn + 1; and drawing it.
  size_t RootCount(const CXmlElement& root) { return ElementCount(root); }
  void DrawRoot(const CXmlElement& root) { Visit(root, true); }

 private:
  // ---- Elements ------------------------------------------------------------------------

  static bool IsShape(const std::u16string& n) {
    return n == u"line" || n == u"rect" || n == u"circle" || n == u"ellipse" || n == u"polygon" || n == u"polyline" ||
           n == u"path";
  }
  // The elements whose children are drawn where they stand; the children of any other
  // element (text, title, metadata, a marker or an element SVG does not know) are
  // not, and defs, symbols and clip paths are drawn only where something refers to them.
  static bool IsContainer(const std::u16string& n) { return n == u"g" || n == u"a" || n == u"switch" || n == u"svg"; }

  // The elements of the document by their id, for the references of use elements.
  // The style sheets are read here too, wherever they stand: they apply to the whole file.
  void IndexIds(const CXmlElement* e) {
    for (; e; e = e->NextSibling()) {
      if (const CXmlElemAttr* id = e->FindAttr(u"id")) ids_.emplace(id->value, e);
      if (Name(*e) == u"style") ReadStyleSheet(e->text);
      IndexIds(e->FirstChild());
    }
  }

  // ---- Style: display and visibility -----------------------------------------------------

  // One declaration of a property ("display: none !important").
  struct SvgDeclared {
    bool given = false;
    bool important = false;
    std::u16string value;
  };
  // Whether a value (trimmed, in lower case) is one the property takes; a declaration
  // with any other value is dropped, as CSS drops it.
  using SvgValueCheck = bool (*)(const std::u16string& value);

  static std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
  }
  static bool DisplayValue(const std::u16string& v) {
    // The CSS 2 display keywords: any of them but none shows the element.
    static const char16_t* const kValues[] = {
        u"inline",       u"block",      u"list-item",          u"run-in",             u"compact",
        u"marker",       u"table",      u"inline-table",       u"table-row-group",    u"table-header-group",
        u"table-row",    u"table-cell", u"table-footer-group", u"table-column-group", u"table-column",
        u"table-caption", u"none",      u"inherit"};
    for (const char16_t* k : kValues)
      if (v == k) return true;
    return false;
  }
  static bool VisibilityValue(const std::u16string& v) {
    return v == u"visible" || v == u"hidden" || v == u"collapse" || v == u"inherit";
  }
  // An opacity: a number or a percentage, clamped to 0 to 1 (no value when it is neither).
  static bool OpacityOf(const std::u16string& v, double& out) {
    const std::string s(v.begin(), v.end());
    char* end = nullptr;
    double x = platform::StrtodC(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(x)) return false;
    const std::string rest = end;
    if (rest == "%") x /= 100;
    else if (!rest.empty()) return false;
    out = std::clamp(x, 0.0, 1.0);
    return true;
  }
  static bool OpacityValue(const std::u16string& v) {
    double x = 0;
    return v == u"inherit" || OpacityOf(v, x);
  }
  static bool PaintValue(const std::u16string& v) { return !v.empty(); }
  static bool ClipPathValue(const std::u16string& v) { return v == u"none" || v.rfind(u"url(", 0) == 0; }
  static bool OverflowValue(const std::u16string& v) {
    return v == u"visible" || v == u"hidden" || v == u"scroll" || v == u"auto" || v == u"inherit";
  }
  // Whether a paint leaves no ink: none, transparent, or a colour of alpha 0.
  static bool PaintsNothing(const std::u16string& v) {
    if (v == u"none" || v == u"transparent") return true;
    if (!v.empty() && v[0] == u'#' && (v.size() == 5 || v.size() == 9))
      return v.substr(v.size() == 5 ? 4 : 7) == (v.size() == 5 ? u"0" : u"00");
    if ((v.rfind(u"rgba(", 0) == 0 || v.rfind(u"hsla(", 0) == 0 || v.rfind(u"rgb(", 0) == 0 ||
         v.rfind(u"hsl(", 0) == 0) && v.back() == u')') {
      const size_t open = v.find(u'(');
      std::u16string inside = v.substr(open + 1, v.size() - open - 2);
      for (char16_t& c : inside)
        if (c == u',' || c == u'/') c = u' ';
      const std::vector<std::u16string> parts = Words(inside);
      double alpha = 1;
      return parts.size() == 4 && OpacityOf(parts[3], alpha) && alpha == 0;
    }
    return false;
  }
  // The CSS transform property: the functions of the transform attribute with their
  // lengths in px or no unit and their angles in deg, rad, grad or no unit (other units
  // the renderer does not take, and the declaration is dropped); none for no transform.
  static bool CssTransform(const std::u16string& v, std::u16string& svg) {
    svg.clear();
    if (v == u"none") return true;
    static const std::pair<const char16_t*, const char16_t*> kNames[] = {
        {u"translatex", u"translate"}, {u"translatey", u"translate"}, {u"translate", u"translate"},
        {u"scalex", u"scale"},         {u"scaley", u"scale"},         {u"scale", u"scale"},
        {u"rotate", u"rotate"},        {u"skewx", u"skewX"},          {u"skewy", u"skewY"},
        {u"skew", u"skew"},            {u"matrix", u"matrix"}};
    size_t at = 0;
    while (true) {
      while (at < v.size() && (v[at] == u' ' || v[at] == u'\t' || v[at] == u'\n' || v[at] == u'\r')) ++at;
      if (at >= v.size()) return !svg.empty();
      const size_t open = v.find(u'(', at), close = v.find(u')', at);
      if (open == std::u16string::npos || close == std::u16string::npos || close < open) return false;
      const std::u16string name = v.substr(at, open - at);
      const char16_t* fn = nullptr;
      for (const auto& [css, mapped] : kNames)
        if (name == css) fn = mapped;
      if (fn == nullptr) return false;
      std::u16string args = v.substr(open + 1, close - open - 1);
      for (char16_t& c : args)
        if (c == u',') c = u' ';
      const bool angle = name == u"rotate" || name.rfind(u"skew", 0) == 0;
      std::vector<std::u16string> numbers;
      for (const std::u16string& w : Words(args)) {
        const std::string t(w.begin(), w.end());
        char* end = nullptr;
        const double x = platform::StrtodC(t.c_str(), &end);
        if (end == t.c_str() || !std::isfinite(x)) return false;
        const std::string unit = end;
        double value = x;
        if (angle && unit == "rad") value = x / kSvgDegrees;
        else if (angle && unit == "grad") value = x * 0.9;
        else if (!unit.empty() && unit != (angle ? "deg" : "px")) return false;
        const std::string text = platform::FormatC("%.17g", value);
        numbers.emplace_back(text.begin(), text.end());
      }
      auto list = [&numbers](std::initializer_list<std::u16string> head, std::initializer_list<std::u16string> tail) {
        std::u16string out;
        for (const std::u16string& h : head) out += h + u" ";
        for (const std::u16string& n : numbers) out += n + u" ";
        for (const std::u16string& t : tail) out += t + u" ";
        return out;
      };
      const size_t n = numbers.size();
      std::u16string call;
      if (name == u"translatex" || name == u"scalex") {
        if (n != 1) return false;
        call = list({}, {name == u"scalex" ? u"1" : u"0"});
      } else if (name == u"translatey" || name == u"scaley") {
        if (n != 1) return false;
        call = list({name == u"scaley" ? u"1" : u"0"}, {});
      } else if (name == u"skew") {
        // skew(a, b) is the matrix of both tangents; skew(a) is skewX(a).
        if (n != 1 && n != 2) return false;
        const double ax = platform::StrtodC(std::string(numbers[0].begin(), numbers[0].end()).c_str(), nullptr);
        const double ay = n == 2 ? platform::StrtodC(std::string(numbers[1].begin(), numbers[1].end()).c_str(), nullptr) : 0;
        const std::string text =
            platform::FormatC("matrix(1 %.17g %.17g 1 0 0) ", std::tan(ay * kSvgDegrees), std::tan(ax * kSvgDegrees));
        svg += std::u16string(text.begin(), text.end());
        at = close + 1;
        continue;
      } else {
        if (n == 0) return false;
        call = list({}, {});
      }
      svg += std::u16string(fn) + u"(" + call + u") ";
      at = close + 1;
    }
  }
  static bool TransformValue(const std::u16string& v) {
    std::u16string svg;
    return CssTransform(v, svg);
  }

  // One property's declaration in a list of them ("a: b; c: d"): a later one wins
  // unless only the earlier one is important; one whose value `valid` refuses is dropped.
  static void ReadDeclaration(const std::u16string& s, std::u16string_view property, SvgDeclared& out,
                              SvgValueCheck valid = nullptr) {
    size_t at = 0;
    while (at <= s.size()) {
      size_t end = s.find(u';', at);
      if (end == std::u16string::npos) end = s.size();
      const std::u16string item = s.substr(at, end - at);
      const size_t colon = item.find(u':');
      if (colon != std::u16string::npos && Trim(item.substr(0, colon)) == property) {
        std::u16string value = Trim(item.substr(colon + 1));
        const size_t bang = value.find(u'!');
        const bool important = bang != std::u16string::npos && Lower(Trim(value.substr(bang + 1))) == u"important";
        if (bang != std::u16string::npos) value = Trim(value.substr(0, bang));
        if (valid) value = Lower(value);
        if ((valid == nullptr || valid(value)) && (important || !out.important)) out = {true, important, value};
      }
      at = end + 1;
    }
  }

  // One simple selector of a style sheet with one declaration of its rule: an element
  // name (or none), an id, classes. Rules whose selectors go further (descendants,
  // attributes, states) cannot be told from the element alone and are left out.
  struct SvgSheetRule {
    std::u16string name, id;
    std::vector<std::u16string> classes;
    std::u16string property;
    SvgDeclared declared;
    size_t order = 0;
    // The selector's weight: ids, then classes, then the element name.
    int Specificity() const {
      return static_cast<int>(id.empty() ? 0 : 10000) + static_cast<int>(classes.size()) * 100 + (name.empty() ? 0 : 1);
    }
  };

  static std::vector<std::u16string> Words(const std::u16string& s) {
    std::vector<std::u16string> out;
    size_t at = 0;
    while (at < s.size()) {
      const size_t b = s.find_first_not_of(u" \t\r\n", at);
      if (b == std::u16string::npos) break;
      size_t e = s.find_first_of(u" \t\r\n", b);
      if (e == std::u16string::npos) e = s.size();
      out.push_back(s.substr(b, e - b));
      at = e;
    }
    return out;
  }

  static bool ParseSelector(const std::u16string& text, SvgSheetRule& rule) {
    const std::u16string sel = Trim(text);
    if (sel.empty() || sel.find_first_of(u" \t\r\n>+~[:()@*") != std::u16string::npos) return sel == u"*";
    size_t at = 0;
    while (at < sel.size() && sel[at] != u'.' && sel[at] != u'#') ++at;
    rule.name = sel.substr(0, at);
    while (at < sel.size()) {
      size_t next = at + 1;
      while (next < sel.size() && sel[next] != u'.' && sel[next] != u'#') ++next;
      const std::u16string part = sel.substr(at + 1, next - at - 1);
      if (part.empty()) return false;
      if (sel[at] == u'#') rule.id = part;
      else rule.classes.push_back(part);
      at = next;
    }
    return true;
  }

  // The rules of a style element that set the display or the visibility, in their order.
  void ReadStyleSheet(std::u16string text) {
    for (size_t c = text.find(u"/*"); c != std::u16string::npos; c = text.find(u"/*", c)) {
      const size_t e = text.find(u"*/", c + 2);
      text.erase(c, e == std::u16string::npos ? std::u16string::npos : e + 2 - c);
    }
    struct Property {
      const char16_t* name;
      SvgValueCheck valid;
    };
    static const Property kProperties[] = {
        {u"display", DisplayValue},         {u"visibility", VisibilityValue},    {u"opacity", OpacityValue},
        {u"fill", PaintValue},              {u"stroke", PaintValue},             {u"fill-opacity", OpacityValue},
        {u"stroke-opacity", OpacityValue},  {u"transform", TransformValue},       {u"overflow", OverflowValue},
        {u"clip-path", ClipPathValue}};
    size_t at = 0;
    while (at < text.size()) {
      const size_t open = text.find(u'{', at);
      if (open == std::u16string::npos) break;
      const size_t close = text.find(u'}', open);
      if (close == std::u16string::npos) break;
      const std::u16string block = text.substr(open + 1, close - open - 1);
      const std::u16string selectors = text.substr(at, open - at);
      for (const Property& property : kProperties) {
        SvgDeclared declared;
        ReadDeclaration(block, property.name, declared, property.valid);
        if (!declared.given) continue;
        size_t from = 0;
        while (from <= selectors.size()) {
          size_t comma = selectors.find(u',', from);
          if (comma == std::u16string::npos) comma = selectors.size();
          SvgSheetRule rule;
          rule.property = property.name;
          rule.declared = declared;
          rule.order = sheet_.size();
          if (ParseSelector(selectors.substr(from, comma - from), rule))
            sheet_.push_back(std::move(rule));
          else if (property.valid == OpacityValue || property.valid == PaintValue)
            paintUnsure_ = true;
          from = comma + 1;
        }
      }
      at = close + 1;
    }
  }

  bool SheetMatches(const SvgSheetRule& rule, const CXmlElement& e) const {
    if (!rule.name.empty() && rule.name != Name(e)) return false;
    if (!rule.id.empty()) {
      const CXmlElemAttr* id = e.FindAttr(u"id");
      if (!id || id->value != rule.id) return false;
    }
    if (rule.classes.empty()) return true;
    const CXmlElemAttr* cls = e.FindAttr(u"class");
    if (!cls) return false;
    const std::vector<std::u16string> has = Words(cls->value);
    for (const std::u16string& c : rule.classes)
      if (std::find(has.begin(), has.end(), c) == has.end()) return false;
    return true;
  }

  // The value the element itself gives a property (trimmed, in lower case), empty when
  // it gives none, by the cascade: the attribute, over it the style sheet's rules (the
  // weightier selector, then the later rule), over them the style attribute; an
  // important declaration over any that is not, the style's over the sheet's.
  std::u16string Specified(const CXmlElement& e, const char16_t* property, SvgValueCheck valid) const {
    std::u16string value;
    std::tuple<bool, int, int, size_t> best{false, -1, 0, 0};  // important, source, weight, order
    auto offer = [&](const std::u16string& v, std::tuple<bool, int, int, size_t> rank) {
      if (rank > best) best = rank, value = v;
    };
    if (const CXmlElemAttr* a = e.FindAttr(property)) {
      const std::u16string v = Lower(Trim(a->value));
      if (valid(v)) offer(v, {false, 0, 0, 0});
    }
    for (const SvgSheetRule& rule : sheet_)
      if (rule.property == property && SheetMatches(rule, e))
        offer(rule.declared.value, {rule.declared.important, 1, rule.Specificity(), rule.order});
    if (const CXmlElemAttr* style = e.FindAttr(u"style")) {
      SvgDeclared inlined;
      ReadDeclaration(style->value, property, inlined, valid);
      if (inlined.given) offer(inlined.value, {inlined.important, 2, 0, 0});
    }
    return value;
  }

  // display="none" hides the element and all it holds (an editor's hidden layer).
  bool Hidden(const CXmlElement& e) const { return Specified(e, u"display", DisplayValue) == u"none"; }

  // Whether the element is visible: hidden and collapse hide it; the visibility is
  // inherited, so that an element under a hidden group shows only when it says
  // visible itself.
  bool Visible(const CXmlElement& e) const {
    const std::u16string v = Specified(e, u"visibility", VisibilityValue);
    if (v.empty() || v == u"inherit") return visible_.empty() || visible_.back();
    return v == u"visible";
  }

  // What of the paint decides whether anything is inked: the opacity of the element
  // or of a group around it (0 anywhere hides all it holds), and the fill and the stroke
  // with their opacities, inherited. `given` tells that the file says something of fill
  // or stroke for the element: one that says nothing is taken as geometry to be drawn,
  // lines included, though a renderer draws no line unstroked. A stroke width of 0 is
  // not read as no stroke: CAD programs write it for their thinnest line.
  struct SvgPaint {
    bool transparent = false;
    bool given = false;
    bool fillNone = false, fillClear = false;
    bool strokeNone = true, strokeClear = false;
  };

  SvgPaint PaintOf(const CXmlElement& e) const {
    SvgPaint p = paints_.empty() ? SvgPaint{} : paints_.back();
    double x = 1;
    const std::u16string opacity = Specified(e, u"opacity", OpacityValue);
    if (OpacityOf(opacity, x) && x == 0) p.transparent = true;
    const std::u16string fill = Specified(e, u"fill", PaintValue);
    const std::u16string stroke = Specified(e, u"stroke", PaintValue);
    const std::u16string fillOpacity = Specified(e, u"fill-opacity", OpacityValue);
    const std::u16string strokeOpacity = Specified(e, u"stroke-opacity", OpacityValue);
    if (!fill.empty() && fill != u"inherit") p.fillNone = PaintsNothing(fill), p.given = true;
    if (!stroke.empty() && stroke != u"inherit") p.strokeNone = PaintsNothing(stroke), p.given = true;
    if (OpacityOf(fillOpacity, x)) p.fillClear = x == 0, p.given = true;
    if (OpacityOf(strokeOpacity, x)) p.strokeClear = x == 0, p.given = true;
    return p;
  }

  // Whether a shape leaves no ink at all: it is not drawn (an editor's invisible frame,
  // a helper made transparent). A line has no inside to fill. Where a style sheet's rule
  // could not be told from the element, the paint is not known, and all is drawn.
  bool Inked(const CXmlElement& e) const {
    if (paintUnsure_) return true;
    const SvgPaint p = PaintOf(e);
    if (p.transparent) return false;
    if (!p.given) return true;
    const bool fill = Name(e) != u"line" && !p.fillNone && !p.fillClear;
    const bool stroke = !p.strokeNone && !p.strokeClear;
    return fill || stroke;
  }

  // What the element passes on to what it holds: its font size, its visibility and its paint.
  void Enter(const CXmlElement& e) {
    const double size = FontSize(e);
    const bool visible = Visible(e);
    const SvgPaint paint = PaintOf(e);
    fontSizes_.push_back(size);
    visible_.push_back(visible);
    paints_.push_back(paint);
  }
  void Leave() {
    fontSizes_.pop_back();
    visible_.pop_back();
    paints_.pop_back();
  }

  // The child a switch draws: the first child element whose conditions hold, whatever
  // it is; none when no child's do.
  const CXmlElement* Chosen(const CXmlElement& sw) const {
    for (const CXmlElement* c = sw.FirstChild(); c; c = c->NextSibling())
      if (SvgConditionsHold(*c, languages_)) return c;
    return nullptr;
  }

  static size_t AddCapped(size_t a, size_t b) { return std::min(a + b, kSvgMaxDrawn + 1); }

  // The elements walking from `first` draws, uses expanded, at most kSvgMaxDrawn + 1.
  size_t DrawnCount(const CXmlElement* first) {
    size_t total = 0;
    for (const CXmlElement* e = first; e && total <= kSvgMaxDrawn; e = e->NextSibling())
      total = AddCapped(total, ElementCount(*e));
    return total;
  }

  // What Visit draws for the element, each element referred to counted once per use.
  // An element met again inside its own count (a use of itself) counts nothing, as
  // Use draws nothing for it.
  size_t ElementCount(const CXmlElement& e) {
    if (Hidden(e)) return 0;
    const auto known = counted_.find(&e);
    if (known != counted_.end()) return known->second;
    counted_[&e] = 0;
    size_t n = 1;
    const std::u16string& name = Name(e);
    if (name == u"use") {
      const CXmlElement* referred = UseTarget(e);
      if (referred && !Disabled(e) && !HiddenTarget(*referred)) {
        const CXmlElement& target = *referred;
        if (Name(target) == u"symbol" || Name(target) == u"svg") {
          const auto inner = childrenCounted_.find(&target);
          const size_t children =
              inner != childrenCounted_.end() ? inner->second : DrawnCount(target.FirstChild());
          childrenCounted_[&target] = children;
          n = AddCapped(n, children);
        } else {
          n = AddCapped(n, ElementCount(target));
        }
      }
    } else if (name == u"switch") {
      if (const CXmlElement* chosen = Chosen(e)) n = AddCapped(n, ElementCount(*chosen));
    } else if (IsContainer(name)) {
      n = AddCapped(n, DrawnCount(e.FirstChild()));
    }
    counted_[&e] = n;
    return n;
  }

  static std::u16string Trim(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t' || s[b] == u'\n' || s[b] == u'\r')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t' || s[e - 1] == u'\n' || s[e - 1] == u'\r')) --e;
    return s.substr(b, e - b);
  }

  void Walk(const CXmlElement* e) {
    for (; e; e = e->NextSibling()) Visit(*e, false);
  }

  void Visit(const CXmlElement& e, bool root) {
    if (Hidden(e)) return;
    const std::u16string& n = Name(e);
    if (IsShape(n)) {
      Shape(e);
      return;
    }
    if (n == u"use") {
      Use(e);
      return;
    }
    if (!IsContainer(n)) return;
    // A nested viewport of no width or height shows nothing.
    if (!root && n == u"svg" && Disabled(e)) return;
    CQvObject* remembered = stack_.list.Tail();
    bool entered = false, clipped = false, clippedByPath = false;
    if (root) {
      entered = EnterRoot(e);
    } else {
      ParseTransform(e);
      clippedByPath = PushClipPath(e);
      // A nested viewport: its viewBox fitted into its own box at x, y.
      if (n == u"svg") entered = PushViewport(e, nullptr, clipped);
    }
    Enter(e);
    if (n == u"switch") {
      if (const CXmlElement* chosen = Chosen(e)) Visit(*chosen, false);
    } else {
      Walk(e.FirstChild());
    }
    Leave();
    LeaveViewport(entered);
    if (clipped) clips_.pop_back();
    if (clippedByPath) clips_.pop_back();
    PopTo(remembered);
  }

  // The element's own transform, pushed onto the stack. Without the attribute, the
  // transform property of the style or a style sheet's rule stands in for it; with
  // it, the attribute rules, as librsvg has it.
  void ParseTransform(const CXmlElement& e) {
    std::u16string t;
    // A transform of any length: editors write long chains of long numbers.
    if (const CXmlElemAttr* a = e.FindAttr(u"transform")) {
      SvgParseTransform(a->value, stack_);
      return;
    }
    const std::u16string css = Specified(e, u"transform", TransformValue);
    if (!css.empty() && CssTransform(css, t) && !t.empty()) SvgParseTransform(t, stack_);
  }

  // The outermost viewport: user units are pixels, 96 to the inch, turned into
  // millimetres; within that the svg element's transform, and within that its viewBox
  // fitted into its size. Its size in pixels is the viewport percentages count in (a
  // percentage of a window the file does not know gives none).
  bool EnterRoot(const CXmlElement& e) {
    stack_.Push(kSvgPixelMm, 0, 0, kSvgPixelMm, 0, 0, 3);
    ParseTransform(e);
    double m[6];
    if (SvgViewportMap(e, FontSize(e), m)) stack_.Push(m[0], m[1], m[2], m[3], m[4], m[5], 6);
    auto side = [this, &e](const char16_t* name) {
      const CXmlElemAttr* a = e.FindAttr(name);
      return a && a->value.find(u'%') == std::u16string::npos ? Length(e, name, 0) : 0.0;
    };
    const double width = side(u"width"), height = side(u"height");
    return EnterViewport(e, width > 0 && height > 0, width, height);
  }

  // An svg (or a symbol drawn by a use) as a viewport of the user units around it:
  // translated to its x, y and its viewBox fitted into its width and height (the use's
  // when it gives them).
  // True when it entered a viewport of a known size, which the caller leaves with
  // LeaveViewport.
  bool PushViewport(const CXmlElement& e, const CXmlElement* use, bool& clipped) {
    const CXmlElement& placed = use ? *use : e;
    const double x = use ? 0.0 : Length(e, u"x", 0), y = use ? 0.0 : Length(e, u"y", 0);
    double width = 0, height = 0;
    // A percentage is a part of the viewport around, and a missing side is all of it.
    // Only when that viewport's size is not known does the viewBox's own size stand.
    // A symbol's size is the use's alone; an svg's own stands where the use gives none.
    const bool own = !use || Name(e) != u"symbol";
    auto side = [&](const char16_t* name, double around, double& out) {
      for (const CXmlElement* from : {&placed, &e}) {
        if (from == &e && from != &placed && !own) continue;
        const CXmlElemAttr* a = from->FindAttr(name);
        double v = 0;
        if (!a || !SvgUserLength(a->value, v, FontSize(*from)) || !(v > 0)) continue;
        if (a->value.find(u'%') == std::u16string::npos) {
          out = v;
          return true;
        }
        if (around > 0) {
          out = around * v / 100;
          return true;
        }
      }
      out = around;
      return around > 0;
    };
    const SvgPt around = viewports_.empty() ? SvgPt{0, 0} : viewports_.back();
    const bool hasWidth = side(u"width", around.x, width), hasHeight = side(u"height", around.y, height);
    // An svg shows only what lies in its box (a symbol, as librsvg draws it, all it
    // holds), unless its overflow is visible.
    clipped = false;
    const std::u16string overflow = Specified(e, u"overflow", OverflowValue);
    if (Name(e) == u"svg" && hasWidth && hasHeight && overflow != u"visible" && overflow != u"auto") {
      SvgClip clip;
      const SvgPt corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
      for (const SvgPt& c : corners) clip.corner.push_back(Map(c));
      clips_.push_back(clip);
      clipped = true;
    }
    if (x != 0 || y != 0) stack_.Push(1, 0, 0, 1, x, y, 1);
    double m[6];
    if (SvgViewBoxMap(e, width, height, hasWidth, hasHeight, m)) stack_.Push(m[0], m[1], m[2], m[3], m[4], m[5], 6);
    return EnterViewport(e, hasWidth && hasHeight, width, height);
  }

  // The user-unit size inside the element's viewport: its viewBox, or else its box.
  bool EnterViewport(const CXmlElement& e, bool hasBox, double width, double height) {
    SvgPt inside;
    if (!SvgViewBoxSize(e, inside.x, inside.y)) {
      if (!hasBox) return false;
      inside = {width, height};
    }
    viewports_.push_back(inside);
    return true;
  }
  void LeaveViewport(bool entered) {
    if (entered) viewports_.pop_back();
  }

  // The element a use refers to by its href ("#id"), or none.
  const CXmlElement* UseTarget(const CXmlElement& use) const {
    const CXmlElemAttr* href = names_.Href(use);
    if (!href || href->value.size() < 2 || href->value[0] != u'#') return nullptr;
    const auto found = ids_.find(href->value.substr(1));
    return found == ids_.end() ? nullptr : found->second;
  }

  // A use (or a nested svg) whose width or height is zero or negative draws nothing,
  // whatever it refers to.
  static bool Disabled(const CXmlElement& use) {
    for (const char16_t* name : {u"width", u"height"}) {
      const CXmlElemAttr* a = use.FindAttr(name);
      double v = 0;
      if (a && a->value.size() < kSvgMaxNumberText && SvgUserLength(a->value, v) && !(v > 0)) return true;
    }
    return false;
  }
  // Whether a use's target is hidden by its display: a symbol's display does not apply,
  // as it is never drawn where it stands.
  bool HiddenTarget(const CXmlElement& target) const { return Name(target) != u"symbol" && Hidden(target); }

  // A use draws the element it refers to (and all it holds) at its own x, y, under
  // its own transform; a symbol or svg referred to is a viewport of the use's size.
  void Use(const CXmlElement& e) {
    const CXmlElement* referred = UseTarget(e);
    if (!referred) return;
    const CXmlElement& target = *referred;
    // A reference to itself or to one of the uses it is drawn by would never end.
    if (std::find(using_.begin(), using_.end(), &e) != using_.end() || using_.size() >= kSvgMaxUseDepth) return;
    if (Disabled(e) || HiddenTarget(target)) return;
    CQvObject* remembered = stack_.list.Tail();
    ParseTransform(e);
    const double x = Length(e, u"x", 0), y = Length(e, u"y", 0);
    if (x != 0 || y != 0) stack_.Push(1, 0, 0, 1, x, y, 1);
    // The use's clip path lies in its user space moved by its x, y, as librsvg has it.
    const bool clippedByPath = PushClipPath(e);
    using_.push_back(&e);
    // What a use draws inherits from the use, not from where it stands in the file.
    Enter(e);
    const std::u16string& n = Name(target);
    if (n == u"symbol" || n == u"svg") {
      // An svg keeps its transform where a use draws it; a symbol has none.
      if (n == u"svg") ParseTransform(target);
      bool clipped = false;
      const bool entered = PushViewport(target, &e, clipped);
      Enter(target);
      Walk(target.FirstChild());
      Leave();
      LeaveViewport(entered);
      if (clipped) clips_.pop_back();
    } else {
      Visit(target, false);
    }
    Leave();
    using_.pop_back();
    if (clippedByPath) clips_.pop_back();
    PopTo(remembered);
  }

  // ---- Attributes and mapping --------------------------------------------------------

  static bool Text(const CXmlElement& e, const char16_t* name, std::u16string& out) {
    const CXmlElemAttr* a = e.FindAttr(name);
    if (a == nullptr || a->value.size() >= kSvgMaxText) return false;
    out = a->value;
    return true;
  }

  // The font size an element's em and ex count in: its own font-size (the style over
  // the attribute; em and % of the size it inherits), else the one it inherits.
  double FontSize(const CXmlElement& e) const {
    const double inherited = fontSizes_.empty() ? kSvgDefaultFontSize : fontSizes_.back();
    SvgDeclared given;
    if (const CXmlElemAttr* a = e.FindAttr(u"font-size")) given = {true, false, Trim(a->value)};
    if (const CXmlElemAttr* style = e.FindAttr(u"style")) ReadDeclaration(style->value, u"font-size", given);
    double v = 0;
    if (!given.given || given.value.size() >= kSvgMaxNumberText || !SvgUserLength(given.value, v, inherited))
      return inherited;
    if (given.value.find(u'%') != std::u16string::npos) v = inherited * v / 100;
    return v > 0 ? v : inherited;  // a keyword or a size of nothing leaves the inherited one
  }

  // A length attribute in user units (a unit such as mm converted); its default when
  // absent or too long to be a number, 0 when it starts with no number.
  // A percentage is a part of the viewport's width (x, width...), height (y, height...)
  // or, for a radius, of its diagonal over the square root of 2.
  double Length(const CXmlElement& e, const char16_t* name, double fallback) const {
    const CXmlElemAttr* a = e.FindAttr(name);
    if (a == nullptr || a->value.size() >= kSvgMaxNumberText) return fallback;
    double v = 0;
    if (!SvgUserLength(a->value, v, FontSize(e))) return 0.0;
    if (a->value.find(u'%') == std::u16string::npos || viewports_.empty()) return v;
    const std::u16string_view n = name;
    const SvgPt around = viewports_.back();
    double whole = std::sqrt((around.x * around.x + around.y * around.y) / 2);
    if (n == u"width" || n.find(u'x') != std::u16string_view::npos) whole = around.x;
    if (n == u"height" || n.find(u'y') != std::u16string_view::npos) whole = around.y;
    return v * whole / 100;
  }

  // A radius (rx, ry of an ellipse or a rectangle's corners) in user units; false when
  // it is auto: absent, "auto", no number or negative, so that it takes the other's.
  bool Radius(const CXmlElement& e, const char16_t* name, double& r) const {
    const CXmlElemAttr* a = e.FindAttr(name);
    double v = 0;
    if (a == nullptr || a->value.size() >= kSvgMaxNumberText || !SvgUserLength(a->value, v, FontSize(e)) || v < 0)
      return false;
    r = Length(e, name, 0);
    return std::isfinite(r);
  }

  static bool Finite(std::initializer_list<double> values) {
    for (double v : values)
      if (!std::isfinite(v)) return false;
    return true;
  }

  // Inside a path the points stay in the file's coordinates: the shape is mapped whole.
  SvgPt Map(SvgPt p) const {
    if (!inPath_ && !stack_.IsEmpty()) stack_.Apply(p.x, p.y);
    return p;
  }

  void PopTo(CQvObject* remembered) {
    while (stack_.list.Tail() != remembered && stack_.Pop()) {
    }
  }

  void Mark(GXHANDLE e) {
    if (e) made_.push_back(e);
  }

  // ---- Shapes ------------------------------------------------------------------------

  void Shape(const CXmlElement& e) {
    if (!Visible(e) || !Inked(e)) return;
    const size_t before = made_.size();
    CQvObject* remembered = stack_.list.Tail();
    ParseTransform(e);
    const bool clippedByPath = PushClipPath(e);
    const std::u16string& n = Name(e);
    if (n == u"line")
      Line(e);
    else if (n == u"rect")
      Rect(e);
    else if (n == u"circle")
      Circle(e);
    else if (n == u"ellipse")
      Ellipse(e);
    else if (n == u"polyline" || n == u"polygon")
      Polyline(e, n == u"polygon");
    else
      Path(e);
    PopTo(remembered);
    if (!clips_.empty() && made_.size() > before) Clip(made_.back(), Filled(e), ClosedKind(n));
    if (clippedByPath) clips_.pop_back();
  }

  // Whether the shape's inside is painted: what is cut of it is then an area again.
  bool Filled(const CXmlElement& e) const {
    if (Name(e) == u"line") return false;
    if (paintUnsure_) return true;
    const SvgPaint p = PaintOf(e);
    return !p.given || (!p.fillNone && !p.fillClear);
  }
  static bool ClosedKind(const std::u16string& n) {
    return n == u"rect" || n == u"circle" || n == u"ellipse" || n == u"polygon";
  }

  // The one shape or use of a clip path that is not hidden, in `only` (none when it
  // holds none); false when it holds more than one.
  bool OnlyDrawnChild(const CXmlElement& clipPath, const CXmlElement*& only) const {
    only = nullptr;
    for (const CXmlElement* c = clipPath.FirstChild(); c; c = c->NextSibling()) {
      if (!IsShape(Name(*c)) && Name(*c) != u"use") continue;
      if (Hidden(*c)) continue;
      if (only) return false;
      only = c;
    }
    return true;
  }

  // A clip path whose one shape is a convex outline of straight sides (a rectangle, a
  // polygon, a path of lines: the page or frame editors clip to) cuts the element as
  // a viewport's box does; any other clip path leaves the element whole.
  bool PushClipPath(const CXmlElement& e) {
    const std::u16string ref = Specified(e, u"clip-path", ClipPathValue);
    if (ref.empty() || ref == u"none") return false;
    const size_t hash = ref.find(u'#'), close = ref.rfind(u')');
    if (hash == std::u16string::npos || close == std::u16string::npos || close <= hash) return false;
    std::u16string id = Trim(ref.substr(hash + 1, close - hash - 1));
    if (!id.empty() && (id.back() == u'"' || id.back() == u'\'')) id.pop_back();
    // The id as written (the value was read in lower case).
    const CXmlElemAttr* attr = e.FindAttr(u"clip-path");
    const CXmlElemAttr* style = e.FindAttr(u"style");
    for (const CXmlElemAttr* a : {attr, style}) {
      if (!a) continue;
      const size_t at = Lower(a->value).find(u"#" + id);
      if (at != std::u16string::npos) {
        id = a->value.substr(at + 1, id.size());
        break;
      }
    }
    const auto found = ids_.find(id);
    if (found == ids_.end() || Name(*found->second) != u"clipPath") return false;
    const CXmlElement& clipPath = *found->second;
    // A clip path that draws nothing shows nothing of what it clips: a clip of no
    // corners holds no point.
    if (ClipsAll(clipPath)) {
      clips_.push_back(SvgClip{});
      return true;
    }
    if (const CXmlElemAttr* units = clipPath.FindAttr(u"clipPathUnits"))
      if (Trim(units->value) == u"objectBoundingBox") return false;
    if (clipPath.FindAttr(u"clip-path")) return false;
    const CXmlElement* only = nullptr;
    if (!OnlyDrawnChild(clipPath, only)) return false;
    if (only == nullptr || !IsShape(Name(*only))) return false;
    std::vector<SvgPt> outline;
    if (!StraightOutline(*only, outline)) return false;
    CQvObject* remembered = stack_.list.Tail();
    ParseTransform(clipPath);
    ParseTransform(*only);
    SvgClip clip;
    for (const SvgPt& p : outline) clip.corner.push_back(Map(p));
    PopTo(remembered);
    if (!Convex(clip)) return false;
    clips_.push_back(std::move(clip));
    return true;
  }

  // Whether a clip path holds no shape that draws: none at all, or its one shape a
  // rectangle or circle of no size.
  bool ClipsAll(const CXmlElement& clipPath) const {
    const CXmlElement* only = nullptr;
    if (!OnlyDrawnChild(clipPath, only)) return false;
    if (only == nullptr) return true;
    const std::u16string& n = Name(*only);
    if (n == u"rect") {
      const double w = Length(*only, u"width", 0), h = Length(*only, u"height", 0);
      return !(w > 0) || !(h > 0);
    }
    if (n == u"circle") return !(Length(*only, u"r", 0) > 0);
    return false;
  }

  // The outline of a rectangle with square corners, a polygon, or a path of one closed
  // run of straight lines; false for any other shape.
  bool StraightOutline(const CXmlElement& e, std::vector<SvgPt>& out) const {
    const std::u16string& n = Name(e);
    out.clear();
    if (n == u"rect") {
      double rx = 0, ry = 0;
      if ((Radius(e, u"rx", rx) && rx > 0) || (Radius(e, u"ry", ry) && ry > 0)) return false;
      const double x = Length(e, u"x", 0), y = Length(e, u"y", 0);
      const double w = Length(e, u"width", 0), h = Length(e, u"height", 0);
      if (!Finite({x, y, w, h}) || !(w > 0) || !(h > 0)) return false;
      out = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
      return true;
    }
    CStrWordList words;
    if (n == u"polygon") {
      e.GetAttrWords(u"points", words);
      std::vector<double> v;
      for (CStrWord* w = words.First(); w; w = CStrWordList::Next(w)) {
        if (w->key != 1) return false;
        v.push_back(CQvStr::ToDouble(w->word));
      }
      if (v.size() % 2 != 0) return false;
      for (size_t i = 0; i + 1 < v.size(); i += 2) out.push_back({v[i], v[i + 1]});
      return out.size() >= 3;
    }
    if (n != u"path") return false;
    e.GetAttrWords(u"d", words);
    char16_t cmd = 0;
    bool closed = false;
    std::vector<double> v;
    SvgPt cur{0, 0};
    auto run = [&]() -> bool {
      const bool rel = cmd >= u'a';
      const char16_t up = rel ? static_cast<char16_t>(cmd - 32) : cmd;
      const size_t need = up == u'H' || up == u'V' ? 1 : 2;
      if (v.size() != need) return true;
      SvgPt p = cur;
      if (up == u'M' || up == u'L') p = rel ? SvgPt{cur.x + v[0], cur.y + v[1]} : SvgPt{v[0], v[1]};
      else if (up == u'H') p.x = rel ? cur.x + v[0] : v[0];
      else p.y = rel ? cur.y + v[0] : v[0];
      if (up == u'M' && !out.empty()) return false;  // a second run
      out.push_back(p);
      cur = p;
      v.clear();
      if (up == u'M') cmd = rel ? u'l' : u'L';
      return true;
    };
    for (CStrWord* w = words.First(); w; w = CStrWordList::Next(w)) {
      if (closed) return false;
      if (w->key == 2) {
        if (!v.empty()) return false;
        for (char16_t c : w->word) {
          if (c == u'z' || c == u'Z') {
            closed = true;
            continue;
          }
          if (closed || std::u16string_view(u"MmLlHhVv").find(c) == std::u16string_view::npos) return false;
          if (out.empty() && c != u'M' && c != u'm') return false;
          cmd = c;
        }
        continue;
      }
      if (cmd == 0) return false;
      v.push_back(CQvStr::ToDouble(w->word));
      if (!run()) return false;
    }
    if (!v.empty()) return false;
    if (out.size() >= 2 && std::fabs(out.back().x - out.front().x) < kSvgTol &&
        std::fabs(out.back().y - out.front().y) < kSvgTol)
      out.pop_back();
    return out.size() >= 3;
  }

  // Whether the corners turn all one way (points in a line between them allowed).
  static bool Convex(const SvgClip& c) {
    const size_t n = c.corner.size();
    int turn = 0;
    for (size_t i = 0; i < n; ++i) {
      const SvgPt& a = c.corner[i];
      const SvgPt& b = c.corner[(i + 1) % n];
      const SvgPt& d = c.corner[(i + 2) % n];
      const double cross = (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x);
      if (!std::isfinite(cross)) return false;
      if (std::fabs(cross) < 1e-12) continue;
      const int sign = cross > 0 ? 1 : -1;
      if (turn != 0 && sign != turn) return false;
      turn = sign;
    }
    return turn != 0;
  }

  // ---- Clipping to the viewports around ------------------------------------------------

  bool Inside(const SvgPt& p) const {
    for (const SvgClip& c : clips_)
      if (!(c.Side(p) >= -1e-9)) return false;
    return true;
  }

  // The part of the segment a-b inside every clip, as the parameters t0 <= t1 along it;
  // false when none is.
  bool ClipSegment(const SvgPt& a, const SvgPt& b, double& t0, double& t1) const {
    t0 = 0, t1 = 1;
    for (const SvgClip& c : clips_) {
      const double sign = c.Orientation();
      if (sign == 0) return false;
      for (size_t i = 0; i < c.corner.size(); ++i) {
        const SvgPt& p = c.corner[i];
        const SvgPt& q = c.corner[(i + 1) % c.corner.size()];
        auto side = [&](const SvgPt& r) { return sign * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)); };
        const double fa = side(a), fb = side(b);
        if (fa < 0 && fb < 0) return false;
        if (fa >= 0 && fb >= 0) continue;
        const double t = fa / (fa - fb);
        if (fa < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
      }
    }
    return t1 - t0 > 1e-12;
  }

  // The part of a closed outline inside every clip, cut edge by edge (the clips are
  // convex); fewer than three corners when nothing of it is inside.
  std::vector<SvgPt> ClipPolygon(std::vector<SvgPt> poly) const {
    for (const SvgClip& c : clips_) {
      const double sign = c.Orientation();
      if (sign == 0) return {};
      for (size_t i = 0; i < c.corner.size() && !poly.empty(); ++i) {
        const SvgPt& p = c.corner[i];
        const SvgPt& q = c.corner[(i + 1) % c.corner.size()];
        auto side = [&](const SvgPt& r) { return sign * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)); };
        std::vector<SvgPt> kept;
        for (size_t j = 0; j < poly.size(); ++j) {
          const SvgPt& a = poly[j];
          const SvgPt& b = poly[(j + 1) % poly.size()];
          const double fa = side(a), fb = side(b);
          if (fa >= 0) kept.push_back(a);
          if ((fa >= 0) != (fb >= 0)) {
            const double t = fa / (fa - fb);
            kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
          }
        }
        poly = std::move(kept);
      }
    }
    std::vector<SvgPt> out;
    for (const SvgPt& v : poly)
      if (out.empty() || std::fabs(v.x - out.back().x) > kSvgTol || std::fabs(v.y - out.back().y) > kSvgTol)
        out.push_back(v);
    while (out.size() > 1 && std::fabs(out.back().x - out.front().x) <= kSvgTol &&
           std::fabs(out.back().y - out.front().y) <= kSvgTol)
      out.pop_back();
    double area = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const SvgPt& p = out[i];
      const SvgPt& q = out[(i + 1) % out.size()];
      area += p.x * q.y - q.x * p.y;
    }
    if (!(std::fabs(area) > 1e-12)) out.clear();
    return out;
  }

  // An entity that crosses the edge of a clip is replaced by what lies inside (curves
  // as the engine's chords); one wholly outside is removed. A filled closed outline
  // stays a closed outline, cut along the clip's edge, as its painted area is; any other
  // becomes the open pieces of its outline inside, as its stroke is.
  void Clip(GXHANDLE entity, bool filled, bool closedKind) {
    std::vector<std::vector<SvgPt>> outlines;
    gxExpEntity(entity, 1);
    bool allInside = true;
    while (gxExpGetPline(0) > 0) {
      std::vector<SvgPt> pts;
      double x, y;
      while (gxExpGetVertex(&x, &y)) {
        pts.push_back({x, y});
        allInside = allInside && Inside(pts.back());
      }
      outlines.push_back(std::move(pts));
    }
    if (allInside) return;
    std::u16string id;
    if (const char16_t* text = gxPropGetStr(entity, 5045)) id = text;
    gxEntErase(entity, 1);
    erased_ = true;
    auto add = [&](const std::vector<SvgPt>& piece, bool closed) {
      if (GXHANDLE p = gxBlockAddPolyline(block_, 0, closed ? 1 : 0, 0)) {
        for (const SvgPt& v : piece) gxPlineAddVer(p, nullptr, v.x, v.y);
        gxPlineEnd(p);
        if (!id.empty()) gxPropPutStr(p, 5045, id.c_str());
      }
    };
    for (const std::vector<SvgPt>& pts : outlines) {
      const bool ends = pts.size() >= 3 && std::fabs(pts.back().x - pts.front().x) <= kSvgTol &&
                        std::fabs(pts.back().y - pts.front().y) <= kSvgTol;
      if (filled && (closedKind || ends)) {
        const std::vector<SvgPt> area = ClipPolygon(pts);
        if (area.size() >= 3) add(area, true);
        continue;
      }
      std::vector<SvgPt> piece;
      auto flush = [&] {
        if (piece.size() >= 2) add(piece, false);
        piece.clear();
      };
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double t0 = 0, t1 = 0;
        if (!ClipSegment(pts[i], pts[i + 1], t0, t1)) {
          flush();
          continue;
        }
        const SvgPt a{pts[i].x + (pts[i + 1].x - pts[i].x) * t0, pts[i].y + (pts[i + 1].y - pts[i].y) * t0};
        const SvgPt b{pts[i].x + (pts[i + 1].x - pts[i].x) * t1, pts[i].y + (pts[i + 1].y - pts[i].y) * t1};
        if (t0 > 0 || piece.empty()) {
          flush();
          piece.push_back(a);
        }
        piece.push_back(b);
        if (t1 < 1) flush();
      }
      flush();
    }
  }

 public:
  // Whether some entity was replaced by its clipped pieces: the block is then purged.
  bool Erased() const { return erased_; }

 private:

  void Line(const CXmlElement& e) {
    const SvgPt a = Map({Length(e, u"x1", 0), Length(e, u"y1", 0)});
    const SvgPt b = Map({Length(e, u"x2", 0), Length(e, u"y2", 0)});
    if (!Finite({a.x, a.y, b.x, b.y})) return;
    Mark(gxBlockAddLine(block_, a.x, a.y, b.x, b.y));
  }

  // The whole stack as one matrix.
  void Matrix(double m[6]) const { stack_.Compose(m); }

  // An ellipse or arc of the file's coordinates mapped by the whole stack: an
  // uneven scale or a skew makes an ellipse of a circle and turns an ellipse's axes.
  GXHANDLE AddMappedEllipse(const SvgEllipseArc& arc, bool whole) {
    double m[6];
    Matrix(m);
    const SvgEngineEllipse e = SvgToEngineEllipse(SvgMapEllipseArc(arc, m), whole);
    if (!Finite({e.cx, e.cy, e.a, e.b, e.rotation, e.start, e.sweep}) || !(e.b > 0)) return nullptr;
    return gxBlockAddEllipse(block_, e.cx, e.cy, e.a, e.b, e.rotation, e.start, e.sweep);
  }

  void Circle(const CXmlElement& e) {
    // Without a radius there is no circle.
    const double cx = Length(e, u"cx", 0), cy = Length(e, u"cy", 0), r = Length(e, u"r", 0);
    double m[6];
    Matrix(m);
    if (r > 0 && std::isfinite(r) && !SvgIsSimilarity(m)) {
      Mark(AddMappedEllipse({cx, cy, r, r, 0, 0, 0}, true));
      return;
    }
    const SvgPt o = Map({cx, cy}), p = Map({cx + r, cy});
    const double radius = SvgDist(o, p);
    if (!Finite({o.x, o.y, radius}) || !(r > 0)) return;
    Mark(gxBlockAddCircle(block_, o.x, o.y, radius, 0));
  }

  void Ellipse(const CXmlElement& e) {
    const double cx = Length(e, u"cx", 0), cy = Length(e, u"cy", 0);
    // A radius that is auto takes the other's; with both auto there is no ellipse.
    double rx = 0, ry = 0;
    const bool hasRx = Radius(e, u"rx", rx), hasRy = Radius(e, u"ry", ry);
    if (!hasRx && !hasRy) return;
    if (!hasRx) rx = ry;
    if (!hasRy) ry = rx;
    // A radius of 0 draws nothing (the engine would keep its own radii instead).
    if (!(rx > 0) || !(ry > 0)) return;
    double m[6];
    Matrix(m);
    if (std::isfinite(rx) && std::isfinite(ry) && !SvgIsSimilarity(m)) {
      Mark(AddMappedEllipse({cx, cy, rx, ry, 0, 0, 0}, true));
      return;
    }
    const SvgPt o = Map({cx, cy}), p = Map({cx + rx, cy}), q = Map({cx, cy + ry});
    const double r1 = SvgDist(o, p), r2 = SvgDist(o, q);
    const double angle = stack_.IsEmpty() ? 0.0 : SvgAngleTo(o, p);
    if (!Finite({o.x, o.y, r1, r2, angle})) return;
    GXHANDLE el = gxBlockAddEllipse(block_, o.x, o.y, r1, r2, 0, 0, 0);
    if (el && angle != 0) gxPropPutFloat(el, 5267, angle);
    Mark(el);
  }

  // An engine rectangle through the mapped centre and side midpoints; its corner
  // radius, when it has one, from the mapped point one radius right of the centre.
  void Rect(const CXmlElement& e) {
    const double x = Length(e, u"x", 0), y = Length(e, u"y", 0);
    // Without a width or a height there is no rectangle.
    const double w = Length(e, u"width", 0), h = Length(e, u"height", 0);
    double rx = 0, ry = 0;
    const bool hasRx = Radius(e, u"rx", rx), hasRy = Radius(e, u"ry", ry);
    if (!hasRx) rx = ry;
    if (!hasRy) ry = rx;
    double r = rx > 0 || ry > 0 ? std::min(rx, ry) : 0.0;
    if (!Finite({x, y, w, h, r}) || !(w > 0) || !(h > 0)) return;
    // A radius beyond half the shorter side is cut to it, as SVG viewers draw it.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    const SvgPt o0{x + w / 2, y + h / 2};
    const SvgPt o = Map(o0), left = Map({x, o0.y}), right = Map({x + w, o0.y});
    const SvgPt top = Map({o0.x, y}), bottom = Map({o0.x, y + h});
    const double width = SvgDist(left, right), height = SvgDist(top, bottom);
    const double angle = stack_.IsEmpty() ? 0.0 : SvgAngleTo(left, right);
    if (!Finite({o.x, o.y, width, height, angle})) return;
    GXHANDLE rect = gxBlockAddRect(block_, o.x, o.y, width, height, angle, 0);
    if (rect == nullptr) return;
    if (r > 0) {
      const SvgPt k = Map({o0.x + r, o0.y});
      gxPropPutFloat(rect, 5377, SvgDist(o, k));
    }
    Mark(rect);
  }

  // The points are read up to the first that is no number, and a coordinate left
  // without its pair is dropped: SVG draws a faulty list up to its fault.
  void Polyline(const CXmlElement& e, bool closed) {
    CStrWordList words;
    e.GetAttrWords(u"points", words);
    std::vector<double> values;
    for (CStrWord* w = words.First(); w; w = CStrWordList::Next(w)) {
      const double v = w->key == 1 ? CQvStr::ToDouble(w->word.substr(0, 254)) : NAN;
      if (!std::isfinite(v)) break;
      values.push_back(v);
    }
    const size_t points = values.size() / 2;
    if (points < 2) return;
    GXHANDLE p = gxBlockAddPolyline(block_, 0, closed ? 1 : 0, 0);
    if (p == nullptr) return;
    for (size_t i = 0; i < points; ++i) {
      const SvgPt at = Map({values[2 * i], values[2 * i + 1]});
      gxPlineAddVer(p, nullptr, at.x, at.y);
    }
    gxPlineEnd(p);
    Mark(p);
  }

  // ---- Paths -------------------------------------------------------------------------

  // The path's lines, curves and arcs, built in the file's own coordinates, become
  // one shape that the engine then maps by the whole transform stack; the id goes
  // on the shape as its text data (never as a link to another object).
  void Path(const CXmlElement& e) {
    std::u16string id;
    const bool hasId = Text(e, u"id", id);
    CStrWordList words;
    if (e.GetAttrWords(u"d", words) == 0) return;
    if (!gxBlockBeginShape(block_)) return;
    inPath_ = true;
    BuildPath(words);
    inPath_ = false;
    GXHANDLE shape = gxBlockAddShape(block_);
    if (shape == nullptr) return;
    if (!stack_.IsEmpty()) gxEntTransform(shape, &stack_);
    if (hasId) gxPropPutStr(shape, 5045, id.c_str());
    Mark(shape);
  }

  static int ValueCount(char16_t c) {
    switch (c) {
      case u'M': case u'L': case u'T': return 2;
      case u'H': case u'V': return 1;
      case u'C': return 6;
      case u'S': case u'Q': return 4;
      case u'A': return 7;
      default: return -1;
    }
  }

  void AddLineTo(const SvgPt& to) {
    if (std::fabs(to.x - cur_.x) <= kSvgTol && std::fabs(to.y - cur_.y) <= kSvgTol) return;
    const SvgPt a = Map(cur_), b = Map(to);
    Mark(gxBlockAddLine(block_, a.x, a.y, b.x, b.y));
    cur_ = to;
  }

  void AddCurve(int fit, std::initializer_list<SvgPt> points) {
    GXHANDLE p = gxBlockAddPolyline(block_, fit, 0, 0);
    if (p == nullptr) return;
    for (const SvgPt& q : points) {
      const SvgPt at = Map(q);
      gxPlineAddVer(p, nullptr, at.x, at.y);
    }
    gxPlineEnd(p);
    Mark(p);
  }

  // The arc by the SVG rules: an ellipse of the given radii turned by the x-axis
  // rotation through both ends (radii scaled up when they cannot reach), a line when
  // a radius is 0. A circular arc that the stack keeps circular stays an engine arc,
  // which the shape's transform maps; any other is an elliptical arc mapped here,
  // since the shape's transform leaves ellipses in place.
  void AddArc(const double* v, const SvgPt& end) {
    SvgEllipseArc arc;
    switch (SvgArcToCentre(cur_.x, cur_.y, v[0], v[1], v[2], v[3] != 0, v[4] != 0, end.x, end.y, arc)) {
      case SvgArcKind::kNone: break;
      case SvgArcKind::kLine: AddLineTo(end); break;
      case SvgArcKind::kArc: {
        // A sliver too thin for an engine arc is its chord, within a billionth of its radius.
        if (!(std::fabs(arc.dt) > 1e-4)) {
          AddLineTo(end);
          break;
        }
        double m[6];
        Matrix(m);
        if (arc.rx == arc.ry && SvgIsSimilarity(m))
          Mark(gxBlockAddArc(block_, arc.cx, arc.cy, arc.rx, arc.rotation + arc.t1, arc.dt));
        else
          Mark(AddMappedEllipse(arc, false));
        break;
      }
    }
    cur_ = end;
  }

  void Run(char16_t cmd, bool rel, const double* v) {
    const SvgPt base = cur_;
    auto pt = [&](int i) { return rel ? SvgPt{base.x + v[i], base.y + v[i + 1]} : SvgPt{v[i], v[i + 1]}; };
    switch (cmd) {
      case u'M':
        cur_ = start_ = pt(0);
        active_ = u'L';
        break;
      case u'L': AddLineTo(pt(0)); break;
      case u'H': AddLineTo({rel ? base.x + v[0] : v[0], base.y}); break;
      case u'V': AddLineTo({base.x, rel ? base.y + v[0] : v[0]}); break;
      case u'C':
      case u'S': {
        const bool smooth = cmd == u'S';
        const SvgPt c1 = !smooth ? pt(0)
                         : (lastRan_ == u'C' || lastRan_ == u'S') ? SvgPt{2 * base.x - ctrl_.x, 2 * base.y - ctrl_.y}
                                                                   : base;
        const SvgPt c2 = pt(smooth ? 0 : 2), e = pt(smooth ? 2 : 4);
        AddCurve(7, {base, c1, c2, e});
        ctrl_ = c2;
        cur_ = e;
        break;
      }
      case u'Q':
      case u'T': {
        const bool smooth = cmd == u'T';
        const SvgPt c = !smooth ? pt(0)
                        : (lastRan_ == u'Q' || lastRan_ == u'T') ? SvgPt{2 * base.x - ctrl_.x, 2 * base.y - ctrl_.y}
                                                                  : base;
        const SvgPt e = pt(smooth ? 0 : 2);
        AddCurve(5, {base, c, e});
        ctrl_ = c;
        cur_ = e;
        break;
      }
      case u'A': AddArc(v, pt(5)); break;
      default: break;
    }
    lastRan_ = cmd;
  }

  void CloseSubpath() {
    if (std::fabs(start_.x - cur_.x) > kSvgTol || std::fabs(start_.y - cur_.y) > kSvgTol) {
      const SvgPt a = Map(cur_), b = Map(start_);
      Mark(gxBlockAddLine(block_, a.x, a.y, b.x, b.y));
    }
    cur_ = start_;
    lastRan_ = u'Z';
  }

  // A command letter; false for a letter that is no command, or one that comes where
  // the path cannot take it (anything but a move first).
  bool Dispatch(char16_t letter) {
    const char16_t upper = letter >= u'a' && letter <= u'z' ? static_cast<char16_t>(letter - 32) : letter;
    if (lastRan_ == 0 && upper != u'M') return false;
    if (upper == u'Z') {
      CloseSubpath();
      // Numbers after a close-path are a fault: no command takes them.
      active_ = 0;
      return true;
    }
    if (ValueCount(upper) < 0) return false;
    active_ = upper;
    relative_ = letter != upper;
    waiting_ = true;
    return true;
  }

  // The path data is drawn up to its first fault, as SVG draws it: a letter that is no
  // command (a lone e too), numbers where no command takes them, a command given fewer
  // numbers than it needs before the next letter, an arc flag other than 0 or 1.
  void BuildPath(CStrWordList& words) {
    cur_ = start_ = ctrl_ = {0, 0};
    active_ = 0;
    lastRan_ = 0;
    waiting_ = false;
    double values[7];
    int count = 0;
    for (CStrWord* w = words.First(); w; w = CStrWordList::Next(w)) {
      const std::u16string text = w->word.substr(0, 126);
      if (w->key == 2) {
        // Letters in one word ("zM") are commands one after the other.
        for (char16_t letter : text) {
          if (active_ != 0 && (waiting_ || count > 0)) return;
          if (!Dispatch(letter)) return;
        }
        continue;
      }
      if (active_ == 0) return;
      // An arc's two flags are single digits that need no separator ("a5 5 0 1010 0"
      // is flags 1 and 0, then x 10), so a flag takes one digit and leaves the rest.
      std::u16string_view rest = text;
      while (!rest.empty()) {
        std::u16string_view value = rest;
        const bool flag = active_ == u'A' && (count == 3 || count == 4);
        if (flag && rest.size() > 1 && (rest[0] == u'0' || rest[0] == u'1')) value = rest.substr(0, 1);
        rest.remove_prefix(value.size());
        const double v = CQvStr::ToDouble(std::u16string(value));
        if (!std::isfinite(v) || (flag && v != 0 && v != 1)) return;
        values[count++] = v;
        if (count < ValueCount(active_)) continue;
        count = 0;
        waiting_ = false;
        Run(active_, relative_, values);
      }
    }
  }

  GXHANDLE block_;
  SvgNames names_;
  std::vector<std::string> languages_;  // the user's, that switch elements choose by
  std::unordered_map<std::u16string, const CXmlElement*> ids_;
  std::vector<SvgSheetRule> sheet_;
  std::vector<SvgPt> viewports_;  // the user-unit size inside each viewport entered
  std::vector<double> fontSizes_;  // the font size each element being walked passes on
  std::vector<bool> visible_;      // and the visibility
  std::vector<SvgPaint> paints_;   // and the paint
  bool paintUnsure_ = false;       // a style sheet's rule of paint applies to elements not known
  std::vector<const CXmlElement*> using_;  // the uses being drawn, outermost first
  std::unordered_map<const CXmlElement*, size_t> counted_;          // ElementCount's answers
  std::unordered_map<const CXmlElement*, size_t> childrenCounted_;  // a symbol's or svg's contents
  GxXformStack stack_;
  std::vector<GXHANDLE> made_;
  std::vector<SvgClip> clips_;  // the boxes of the viewports around, mapped, outermost first
  bool erased_ = false;         // an entity was replaced by its clipped pieces
  bool inPath_ = false;
  SvgPt cur_{0, 0}, start_{0, 0}, ctrl_{0, 0};
  char16_t active_ = 0;
  char16_t lastRan_ = 0;
  bool relative_ = false;
  bool waiting_ = false;  // the active command has had no numbers since its letter
};

}  // namespace

int SvgParseTransform(const std::u16string& text, GxXformStack& stack) {
  // Each function takes the numbers within its own parentheses, so that the optional
  // ones (a rotation's centre, a second scale factor, a translation's y) are read
  // as such and never taken from the next function. A value with a fault anywhere (a
  // name no function has, a wrong count of numbers, a unit, a stray word or comma)
  // is no transform at all, as renderers take it; only a last parenthesis left
  // open at the very end is closed.
  std::string s;
  for (char16_t c : text) s.push_back(c < 128 ? static_cast<char>(c) : '?');
  struct Fn {
    const char* name;
    int kind;
  };
  static const Fn kFns[] = {{"translate", 1}, {"rotate", 2}, {"scale", 3},
                            {"skewX", 4},     {"skewY", 5},  {"matrix", 6}};
  struct Found {
    double a, b, c, d, e, f;
    int kind;
  };
  std::vector<Found> found;
  const size_t n = s.size();
  size_t i = 0;
  auto blanks = [&] {
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  };
  blanks();
  while (i < n) {
    if (!found.empty() && s[i] == ',') {
      ++i;
      blanks();
    }
    const size_t nameStart = i;
    while (i < n && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    const std::string name = s.substr(nameStart, i - nameStart);
    const Fn* fn = nullptr;
    for (const Fn& f : kFns)
      if (name == f.name) fn = &f;
    if (fn == nullptr) return 0;
    blanks();
    if (i >= n || s[i] != '(') return 0;
    ++i;
    std::vector<double> v;
    bool closed = false;
    while (true) {
      blanks();
      if (i >= n) break;  // open at the very end
      if (s[i] == ')') {
        closed = true;
        ++i;
        break;
      }
      if (!v.empty() && s[i] == ',') {
        ++i;
        blanks();
      }
      const char c = i < n ? s[i] : '\0';
      if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return 0;
      char* end = nullptr;
      const double x = platform::StrtodC(s.c_str() + i, &end);
      if (end == s.c_str() + i || !std::isfinite(x)) return 0;
      v.push_back(x);
      i = static_cast<size_t>(end - s.c_str());
      if (i < n && std::isalpha(static_cast<unsigned char>(s[i]))) return 0;  // a unit
    }
    const size_t count = v.size();
    const double a = fn->kind >= 2 && fn->kind <= 5 && count > 0 ? v[0] * kSvgDegrees : 0.0;
    switch (fn->kind) {
      case 1:
        if (count != 1 && count != 2) return 0;
        found.push_back({1, 0, 0, 1, v[0], count == 2 ? v[1] : 0.0, 1});
        break;
      case 2: {
        if (count != 1 && count != 3) return 0;
        // About (cx, cy): there to the origin, turned, and back.
        const double cs = std::cos(a), sn = std::sin(a);
        const double cx = count == 3 ? v[1] : 0.0, cy = count == 3 ? v[2] : 0.0;
        found.push_back({cs, sn, -sn, cs, cx - cs * cx + sn * cy, cy - sn * cx - cs * cy, 2});
        break;
      }
      case 3:
        if (count != 1 && count != 2) return 0;
        found.push_back({v[0], 0, 0, count == 2 ? v[1] : v[0], 0, 0, 3});
        break;
      case 4:
        if (count != 1) return 0;
        found.push_back({1, 0, std::tan(a), 1, 0, 0, 4});
        break;
      case 5:
        if (count != 1) return 0;
        found.push_back({1, std::tan(a), 0, 1, 0, 0, 5});
        break;
      default:
        if (count != 6) return 0;
        found.push_back({v[0], v[1], v[2], v[3], v[4], v[5], 6});
        break;
    }
    if (!closed) break;
    blanks();
  }
  for (const Found& f : found) stack.Push(f.a, f.b, f.c, f.d, f.e, f.f, f.kind);
  return static_cast<int>(found.size());
}

bool SvgImportFile(const char16_t* path, GXHANDLE drawing, std::string* error) {
  if (path == nullptr) {
    if (error) *error = "no file name";
    return false;
  }
  CXmlReader reader;
  if (!reader.ReadFile(path)) {
    if (error) *error = reader.LastError();
    return false;
  }
  SvgImporter importer(nullptr);
  importer.Read(reader.FirstRoot());
  // As SVG viewers do, a file whose outermost element is not an SVG svg element is
  // refused: it is some other XML, or SVG under a namespace it does not declare.
  const CXmlElement* root = reader.FirstRoot();
  if (root == nullptr || importer.Name(*root) != u"svg") {
    if (error) *error = "the file's outermost element is not an SVG svg element";
    return false;
  }
  if (importer.RootCount(*root) > kSvgMaxDrawn) {
    // Every element counts towards the limit, not only the copies uses draw.
    if (error)
      *error = "the file has more than " + std::to_string(kSvgMaxDrawn) +
               " elements, each copy drawn through a use counted as one";
    return false;
  }
  if (!gxDrwNew(drawing, path, nullptr)) {
    if (error) *error = "the drawing cannot be emptied";
    return false;
  }
  GXHANDLE block = gxDrwGetFirstObject(drawing, 10);
  importer.SetBlock(block);
  importer.DrawRoot(*root);
  if (importer.Erased()) gxBlockPurge(block);
  if (gxBlockGetFirstEnt(block)) {
    gxBlockSelectEnt(block, nullptr, 1);
    gxBlockSelMirror(block, 0, 0, 100, 0, 0, 0);
    gxBlockUnselect(block);
  }
  return true;
}
