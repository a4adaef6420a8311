/*
 * Turns a text with inline codes into a list of positioned characters and keeps the checked
 * settings that steer this. Layout first lets a scanner read the text from start to end, appending
 * records to `chars_` along a single endless line. The wrapping step then gives the records line
 * numbers and moves each new line back to the left, and the placing step sets heights, alignment
 * and the block size. The steps share `chars_` and must run in that order, since each relies on
 * positions left by the one before. The setters store values without laying out, so a change shows
 * only after the next Layout.
 */
#include "engine/text/mtext_body.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/database/style_tables.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/text/style_font.h"
#include "shared/geometry/ge_point.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Parameters of inline codes and the parts of stacked text are read into fixed
// buffers in the file format's own limits.
constexpr std::size_t kMaxParam = 80;
constexpr std::size_t kMaxStackPart = 30;
// Stands for no wrap limit: the overrun test can then be made without a special case.
constexpr double kNoWrap = 1e30;

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Only A to Z are folded; other letters must match exactly.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Reads a number the way "%lf" does: leading blanks skipped, the longest
// readable prefix taken; false when nothing is readable.
bool ReadDouble(std::u16string_view s, double& out) {
  std::string narrow;
  // One byte per character; anything beyond ASCII becomes '?', which ends the number there.
  for (char16_t c : s) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
  std::size_t i = 0;
  while (i < narrow.size() && (narrow[i] == ' ' || narrow[i] == '\t')) ++i;
  // from_chars, unlike "%lf", does not accept a leading plus.
  if (i < narrow.size() && narrow[i] == '+') ++i;
  const char* first = narrow.data() + i;
  const char* last = narrow.data() + narrow.size();
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr == first) return false;
  out = v;
  return true;
}

// _wtoi and _wtof: a number that cannot be read is 0.
long ReadIntOrZero(std::u16string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  long v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    // Digits past this limit are skipped, not added. The largest result is 99,999,999 * 10 + 9 =
    // 999,999,999, which fits a 32-bit long.
    if (v < 100000000) v = v * 10 + (s[i] - u'0');
  }
  return negative ? -v : v;
}

double ReadDoubleOrZero(std::u16string_view s) {
  double v = 0.0;
  return ReadDouble(s, v) ? v : 0.0;
}

// "%X" over at most four characters.
bool ReadHex4(std::u16string_view s, unsigned& out) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  unsigned v = 0;
  std::size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    const char16_t c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else break;
    v = v * 16 + d;
  }
  if (digits == 0) return false;
  out = v;
  return true;
}

}  // namespace

// One layout run: the state in force while the text is read.
class GxMText::Scanner {
 public:
  explicit Scanner(GxMText& body) : b_(body), text_(body.text_) {}

  void Run() {
    const GxDbTextStyle* style = b_.style_;
    // A height of 0 means the style's height is used; without a style it stays 0. The slant below
    // follows the same rule.
    const double h = b_.height_ != 0.0 || !style ? b_.height_ : style->height;
    styleWidth_ = style ? style->widthFactor : 1.0;
    w_ = styleWidth_;
    q0_ = b_.oblique_ != 0.0 || !style ? b_.oblique_ : style->oblique;
    q_ = q0_;
    styleFont_ = b_.StyleFontOrDefault();
    f_ = styleFont_;
    u_ = h;
    savedU_ = h;
    p_ = h;
    b_.chars_.clear();
    b_.chars_.reserve(text_.size() + 2);

    const std::size_t n = text_.size();
    std::size_t pos = 0;
    while (pos < n) {
      const char16_t c = text_[pos];
      const bool escaped = pos > 0 && text_[pos - 1] == u'\\';
      if (c == u'{' && !escaped) {
        savedU_ = u_;
        savedOver_ = over_;
        savedUnder_ = under_;
        ++pos;
      } else if (c == u'}' && !escaped) {
        // Height and line flags go back to what they were at the '{'. Width factor and font return
        // to the style's values and colour to kColorOwn, whatever they were before the group.
        u_ = savedU_;
        w_ = styleWidth_;
        f_ = styleFont_;
        color_ = GxMTextChar::kColorOwn;
        over_ = savedOver_;
        under_ = savedUnder_;
        ++pos;
      } else if (c == u'%') {
        pos = Percent(pos);
      } else if (c == u'\\') {
        // A backslash as the last character has no code after it and is dropped.
        pos = pos + 1 >= n ? pos + 1 : Code(pos);
      } else {
        Put(c);
        ++pos;
      }
    }
  }

 private:
  // Handles "%%" followed by a letter or three digits and returns where reading goes on. "%%065"
  // gives 0 * 100 + 6 * 10 + 5 = 65. When nothing matches, as with "%%256", one '%' is stored and
  // reading moves on by one, so the sequence appears as typed.
  std::size_t Percent(std::size_t pos) {
    const std::size_t n = text_.size();
    if (pos + 2 < n && text_[pos + 1] == u'%') {
      const char16_t d = text_[pos + 2];
      switch (AsciiLower(d)) {
        case u'd': Put(0x00B0); return pos + 3;
        case u'p': Put(0x00B1); return pos + 3;
        case u'c': Put(0x2205); return pos + 3;
        case u'%': Put(u'%'); return pos + 3;
        default: break;
      }
      if ((d == u'0' || d == u'1' || d == u'2') && pos + 4 < n && IsDigit(text_[pos + 3]) && IsDigit(text_[pos + 4])) {
        const int code = (d - u'0') * 100 + (text_[pos + 3] - u'0') * 10 + (text_[pos + 4] - u'0');
        if (code >= 1 && code <= 255) {
          Put(static_cast<char16_t>(code));
          return pos + 5;
        }
      }
    }
    Put(u'%');
    return pos + 1;
  }

  static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

  // A code's parameter from `pos` up to ';'. `ok` is false when the reading
  // stopped early (or found nothing); `pos` then stays where it stopped.
  std::u16string_view Param(std::size_t& pos, bool& ok) const {
    const std::size_t n = text_.size();
    const std::size_t start = pos;
    // The ';' must lie within the first kMaxParam characters, so a parameter has at most 79. What
    // follows an early stop is read by Run as ordinary text.
    while (pos < n && pos - start < kMaxParam) {
      const char16_t c = text_[pos];
      if (c == u';') {
        ok = pos > start;
        ++pos;
        // `pos` is already past the ';', hence the extra 1 taken off the length.
        return std::u16string_view(text_).substr(start, pos - 1 - start);
      }
      if (c < 32 || c == u'\\' || c == u'{' || c == u'}') break;
      ++pos;
    }
    ok = false;
    return std::u16string_view(text_).substr(start, pos - start);
  }

  // Carries out the code at the backslash at `pos` and returns where reading goes on. For an
  // unknown letter that is `pos + 1`: only the backslash vanishes and the letter is stored as
  // text.
  std::size_t Code(std::size_t pos) {
    const std::size_t n = text_.size();
    const char16_t k = text_[pos + 1];
    std::size_t at = pos + 2;
    bool ok = false;
    switch (k) {
      case u'O': case u'o': over_ = !over_; return pos + 2;
      case u'L': case u'l': under_ = !under_; return pos + 2;
      case u'~': Put(GxMTextChar::kHardBlank); return pos + 2;
      case u'\\': case u'{': case u'}': Put(k); return pos + 2;
      case u'P': LineBreak(); return pos + 2;
      case u'C': case u'c': {
        const auto v = Param(at, ok);
        // The value is clamped because the colour is held in 16 bits: 40000 becomes 32767.
        if (ok) color_ = static_cast<std::int16_t>(std::clamp<long>(ReadIntOrZero(v), -32768, 32767));
        return at;
      }
      case u'F': case u'f': {
        auto v = Param(at, ok);
        if (ok) {
          // Only the part before the first '|' names the font: "name|b0|i0" looks up "name".
          const std::size_t bar = v.find(u'|');
          if (bar != std::u16string_view::npos) v = v.substr(0, bar);
          f_ = b_.FindFont(v);
        }
        return at;
      }
      case u'H': case u'h': {
        auto v = Param(at, ok);
        if (!ok) return at;
        // `ok` guarantees at least one character, so back() is valid. With a height of 3, "2x"
        // gives 6 while "2" gives 2.
        const bool relative = v.back() == u'x';
        if (relative) v.remove_suffix(1);
        double value = 0.0;
        if (ReadDouble(v, value)) {
          // The old height must be kept before it is overwritten; Stack aligns its parts against
          // it.
          p_ = u_;
          u_ = relative ? u_ * value : value;
        }
        return at;
      }
      case u'W': case u'w': {
        const auto v = Param(at, ok);
        double value = 0.0;
        if (ok && ReadDouble(v, value)) w_ = value;
        return at;
      }
      case u'Q': case u'q': {
        const auto v = Param(at, ok);
        double value = 0.0;
        // Without a parameter the slant returns to the starting one; a parameter that is no number
        // leaves it as it is.
        if (!ok) q_ = q0_;
        else if (ReadDouble(v, value)) q_ = value * kDegToRad;
        return at;
      }
      case u'A': case u'a': {
        const auto v = Param(at, ok);
        if (ok && v[0] >= u'0' && v[0] <= u'2') stackAlign_ = v[0] - u'0';
        return at;
      }
      // Skipped up to its ';' without effect. There is no length limit here, so without a ';' the
      // rest of the text is consumed.
      case u'T': case u't': {
        while (at < n && text_[at] != u';') ++at;
        return at < n ? at + 1 : n;
      }
      case u'S': case u's': return Stack(at);
      case u'p': {
        const auto v = Param(at, ok);
        if (!ok) {
          LineBreak();
        } else if (v[0] == u'l' && !b_.chars_.empty() && b_.chars_.back().code == GxMTextChar::kLineBreak) {
          // An indent right after a line break. The break recorded the pen before this move, and
          // WrapLines subtracts that value: a break at 10 with an indent of 2 puts the next
          // character at 12, which ends up at 2.
          pen_ += ReadDoubleOrZero(v.substr(1));
        }
        return at;
      }
      case u'U': case u'u': {
        if (n - pos < 6 || text_[pos + 2] != u'+') return pos + 1;
        unsigned code = 0;
        if (ReadHex4(std::u16string_view(text_).substr(pos + 3, 4), code)) {
          Put(static_cast<char16_t>(code));
          // The check above lets a code with three digits at the end of the text through, so `pos
          // + 7` may lie past the end.
          return std::min(pos + 7, n);
        }
        return pos + 2;
      }
      default: return pos + 1;
    }
  }

  std::size_t Stack(std::size_t at) {
    const std::size_t n = text_.size();
    std::u16string upper, lower;
    int kind = -1;
    for (; at < n && text_[at] != u';'; ++at) {
      const char16_t c = text_[at];
      // Only the first separator splits the stack; later ones belong to the lower part, so "a/b/c"
      // gives "a" over "b/c".
      if (kind < 0 && (c == u'^' || c == u'/' || c == u'#')) {
        kind = c == u'^' ? 0 : c == u'/' ? 1 : 2;
        continue;
      }
      std::u16string& part = kind < 0 ? upper : lower;
      // Characters over the limit are dropped, but reading goes on to the ';' so that they don't
      // turn into ordinary text.
      if (part.size() < kMaxStackPart) part.push_back(c);
    }
    if (at < n) ++at;  // the ';'
    if (upper.empty() && lower.empty()) return at;
    // The gap is about a third of the current height. For height 3 set after height 6 it is about
    // 1: alignment 0 gives offsets 1 and 0 with the bar at 0.5, alignment 1 gives 3.5 and -0.5
    // with the bar at 3, and alignment 2 gives 3 and -1.
    const double g = 0.333 * u_;
    double upperOffset = 0.0, lowerOffset = 0.0;
    if (stackAlign_ == 0) {
      upperOffset = g;
      barOffset_ = g / 2;
    } else if (stackAlign_ == 1) {
      barOffset_ = p_ / 2;
      upperOffset = g / 2 + p_ / 2;
      lowerOffset = upperOffset - g - u_;
    } else {
      // The bar keeps the offset of the stack before it (0 when none).
      upperOffset = p_ - u_;
      lowerOffset = upperOffset - g - u_;
    }
    const double start = pen_;
    const double upperWidth = StackPart(upper, upperOffset);
    const double upperEnd = pen_;
    // Both parts start at the same pen position; afterwards the pen continues from whichever
    // reached further.
    pen_ = start;
    const double lowerWidth = StackPart(lower, lowerOffset);
    pen_ = std::max(upperEnd, pen_);
    if (kind == 1 || kind == 2) {
      GxMTextChar bar;
      bar.code = GxMTextChar::kBar;
      bar.height = static_cast<float>(u_);
      bar.width = bar.advance = static_cast<float>(std::max(upperWidth, lowerWidth));
      bar.widthFactor = static_cast<float>(w_);
      bar.oblique = static_cast<float>(q_);
      bar.x = start;
      bar.stackOffset = barOffset_;
      bar.color = color_;
      // Appended after both parts though it starts at their left. The wrap and alignment steps
      // measure a line's end by its last record, and the bar carries the wider part's width.
      b_.chars_.push_back(bar);
    }
    return at;
  }

  double StackPart(const std::u16string& part, double offset) {
    double sum = 0.0;
    for (char16_t c : part) {
      GxMTextChar& r = Put(c);
      r.stackOffset = offset;
      // Overline and underline do not apply inside a stack.
      r.flags = 0;
      sum += c == u' ' ? r.advance : r.width;
    }
    return sum;
  }

  // Appends one character at the pen with the state in force and moves the pen. Without a font or
  // a glyph the character is still recorded with width 0, and the pen moves by the character
  // spacing alone. The returned reference holds only until the next append.
  GxMTextChar& Put(char16_t c) {
    GxMTextChar r;
    r.code = c;
    r.height = static_cast<float>(u_);
    double charWidth = 0.0, charAdvance = 0.0;
    if (f_) {
      if (const CQvFontChar* rec = f_->GetChar(c, true)) {
        charWidth = rec->width;
        charAdvance = rec->advance;
      }
    }
    r.width = static_cast<float>(w_ * u_ * charWidth);
    // Spacing is a fraction of the height and is scaled like the glyph: advance 0.8 plus spacing
    // 0.2, at width factor 0.5 and height 2, moves the pen by 1.
    const double advance = (charAdvance + b_.charSpacing_) * w_ * u_;
    r.advance = static_cast<float>(advance);
    r.widthFactor = static_cast<float>(w_);
    r.oblique = static_cast<float>(q_);
    r.font = f_;
    r.x = pen_;
    r.color = color_;
    r.flags = static_cast<std::uint8_t>((over_ ? GxMTextChar::kOverline : 0) | (under_ ? GxMTextChar::kUnderline : 0));
    pen_ += advance;
    b_.chars_.push_back(r);
    return b_.chars_.back();
  }

  // The pen does not go back here; the record's x tells WrapLines how far to shift the text after
  // it.
  void LineBreak() {
    GxMTextChar r;
    r.code = GxMTextChar::kLineBreak;
    r.height = static_cast<float>(u_);
    r.x = pen_;
    r.font = f_;
    b_.chars_.push_back(r);
  }

  GxMText& b_;
  const std::u16string& text_;
  double styleWidth_ = 1.0;
  double w_ = 1.0;
  double q_ = 0.0;
  double q0_ = 0.0;
  CQvFont* styleFont_ = nullptr;
  CQvFont* f_ = nullptr;
  std::int16_t color_ = GxMTextChar::kColorOwn;
  bool over_ = false;
  bool under_ = false;
  bool savedOver_ = false;
  bool savedUnder_ = false;
  int stackAlign_ = 0;
  double u_ = 0.0;
  double savedU_ = 0.0;
  // The height before the latest height code, or the starting height.
  double p_ = 0.0;
  double barOffset_ = 0.0;
  // Runs on across line breaks, so x grows over the whole text until WrapLines splits it.
  double pen_ = 0.0;
};

GxMText::GxMText() = default;
GxMText::~GxMText() = default;

void GxMText::SetText(std::u16string_view text) {
  text_.clear();
  for (char16_t c : text) {
    // Control characters, raw line ends among them, are dropped and do not count towards the
    // limit.
    if (c < 32) continue;
    if (text_.size() >= kMaxText) break;
    text_.push_back(c);
  }
}

bool GxMText::SetAlign(int code) {
  if (code < 0 || code > 8) return false;
  // The code is 3 * vertical + horizontal, taken apart again in PlaceLines: 5 is 3 * 1 + 2, middle
  // and right.
  align_ = static_cast<std::uint8_t>(code);
  return true;
}

double GxMText::GetHeight(bool own) const {
  if (height_ == 0.0 && !own && style_) return style_->height;
  return height_;
}

double GxMText::GetOblique(bool own) const {
  if (oblique_ == 0.0 && !own && style_) return style_->oblique;
  return oblique_;
}

// A factor of 0.6 equals one text height: height 2.5 and factor 1.2 give 5. The stored height is
// used alone, so the result is 0 while the height comes from the style.
double GxMText::GetLineSpacingDistance() const { return lineSpacing_ / 0.6 * height_; }

bool GxMText::SetHeight(double h) {
  // Written as a negation so that NaN is refused too; the range checks below do the same.
  if (!(h >= 0.0)) return false;
  height_ = h;
  return true;
}

bool GxMText::SetWidthFactor(double f) {
  if (!(f == 0.0 || (f >= 0.05 && f <= 20.0))) return false;
  widthFactor_ = f;
  return true;
}

bool GxMText::SetOblique(double a) {
  if (!(std::fabs(a) <= kMaxOblique)) return false;
  oblique_ = a;
  return true;
}

void GxMText::SetRotation(double a) {
  // A value that is not finite is ignored and the old angle stays.
  if (std::isfinite(a)) rotation_ = NormalizeAngle(a);
}

bool GxMText::SetWrapWidth(double w) {
  if (!(w >= 0.0) || !std::isfinite(w)) return false;
  wrapWidth_ = w;
  return true;
}

bool GxMText::SetLineSpacing(double s) {
  if (!(s >= 0.25 && s <= 4.0)) return false;
  lineSpacing_ = s;
  return true;
}

bool GxMText::SetLineSpacingDistance(double d) {
  // The distance can only be turned into a factor by a stored height; with 0 this would divide by
  // zero.
  if (height_ == 0.0) return false;
  return SetLineSpacing(d / height_ * 0.6);
}

bool GxMText::SetCharSpacing(double c) {
  if (!(c >= 0.0 && c <= 3.0)) return false;
  charSpacing_ = c;
  return true;
}

bool GxMText::IsBlank() const {
  // An empty text counts as blank; one that holds only inline codes does not.
  return std::all_of(text_.begin(), text_.end(), [](char16_t c) { return c == u' '; });
}

CQvFont* GxMText::StyleFontOrDefault() const {
  if (style_) return gx::text::StyleFont(*style_);
  return GxFontReg::Get().BuiltIn(0);
}

CQvFont* GxMText::FindFont(std::u16string_view name) {
  for (const LoadedFont& f : fonts_)
    if (EqualNoCase(f.name, name)) return f.font.get();
  const GxAvaFont* known = GxFontReg::Get().FindFont(name, 0);
  if (!known) {
    // Unknown names are not remembered: the style's font stands in each time.
    return StyleFontOrDefault();
  }
  auto font = std::make_unique<CQvFont>();
  GxFontReg::Get().LoadFont(*font, name, known->trueType);
  fonts_.push_back({std::u16string(name), std::move(font)});
  // The font is held through a pointer, so this address stays valid when `fonts_` grows. Laid-out
  // characters keep it, so a font must not be removed while `chars_` refers to it.
  return fonts_.back().font.get();
}

void GxMText::Layout() {
  Scanner(*this).Run();
  while (!chars_.empty() && chars_.back().code == GxMTextChar::kLineBreak) chars_.pop_back();
  if (chars_.empty()) {
    lineCount_ = 0;
    return;
  }
  WrapLines();
  PlaceLines();
}

void GxMText::WrapLines() {
  // A wrap width no larger than widthFactor_ * height_ turns wrapping off, 0 included.
  const double wrap = wrapWidth_ > widthFactor_ * height_ ? wrapWidth_ : kNoWrap;
  std::uint16_t line = 0;
  const std::size_t n = chars_.size();
  std::size_t wordStart = 0;
  std::ptrdiff_t prev = -1;
  auto shiftFrom = [&](std::size_t from, double dx) {
    // Goes to the end of the text, not of the line: x still runs on, so everything later must move
    // along and take the new line number until a further break raises it.
    for (std::size_t j = from; j < n; ++j) {
      chars_[j].x -= dx;
      chars_[j].line = line;
    }
  };
  auto overruns = [&]() {
    // Tests the record before the current one, which is the end of a word when called at a space,
    // a break or the end.
    if (prev < 0) return false;
    const GxMTextChar& p = chars_[static_cast<std::size_t>(prev)];
    return p.code != u' ' && p.x + p.width > wrap;
  };
  // A word that already starts its line stays there and opens no empty line.
  auto wrapWord = [&]() {
    if (chars_[wordStart].x > 0.0) {
      // With a wrap width of 10, a word from 7 to 12 moves to the next line: 7 is subtracted from
      // it and from all that follows, so it starts at 0.
      ++line;
      shiftFrom(wordStart, chars_[wordStart].x);
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    GxMTextChar& c = chars_[i];
    if (c.code == u' ' && prev < 0) {
      // Spaces at the very start are dropped, but the x of later characters keeps their advance,
      // so the text stays indented.
      c.code = GxMTextChar::kDropped;
      continue;
    }
    if (c.code == GxMTextChar::kLineBreak) {
      // The word before the break must be settled first, because wrapping it changes both `line`
      // and c.x.
      if (overruns()) wrapWord();
      ++line;
      shiftFrom(i, c.x);
      // Only marked here, since erasing would upset the indexes in use; the mark also makes the
      // next character start a word.
      c.code = GxMTextChar::kDropped;
      wordStart = i;
    } else if (c.code == u' ') {
      if (overruns()) wrapWord();
    } else if (prev < 0 || chars_[static_cast<std::size_t>(prev)].code == u' ' ||
               chars_[static_cast<std::size_t>(prev)].code == GxMTextChar::kDropped) {
      wordStart = i;
    }
    prev = static_cast<std::ptrdiff_t>(i);
  }
  // The last word has no space or break after it to trigger the test.
  if (overruns()) wrapWord();
  lineCount_ = static_cast<std::uint32_t>(line) + 1;
  // Spaces can go only now, as they marked the word ends; the gaps remain in the x values.
  std::erase_if(chars_, [](const GxMTextChar& c) { return c.code == GxMTextChar::kDropped || c.code == u' '; });
}

void GxMText::PlaceLines() {
  double y = 0.0;
  double lineHeight = 0.0;
  double lastLineY = 0.0;
  std::size_t first = 0;
  for (std::uint32_t line = 0; line < lineCount_; ++line) {
    std::size_t end = first;
    double tallest = -1.0;
    // Relies on the records being in line order, which WrapLines ensures.
    while (end < chars_.size() && chars_[end].line == line) {
      tallest = std::max(tallest, static_cast<double>(chars_[end].height));
      ++end;
    }
    // A line without characters takes the height of the line before it.
    if (end > first) lineHeight = tallest;
    y -= lineHeight;
    for (std::size_t j = first; j < end; ++j) chars_[j].y = y;
    lastLineY = y;
    // Adds the rest of the line distance. With height 3 and factor 1.2 the first line lies at -3,
    // y drops by another 3 to -6, and the next line lies at -9.
    y -= (lineSpacing_ / 0.6 - 1.0) * lineHeight;
    first = end;
  }
  const double total = std::fabs(lastLineY);
  const int vertical = align_ / 3;
  // Bottom alignment lifts the last line to 0, middle lifts by half and top leaves the lines below
  // 0. With lines at -3 and -9, middle adds 4.5 and gives 1.5 and -4.5.
  const double dy = vertical == 0 ? total : vertical == 1 ? total / 2 : 0.0;
  for (GxMTextChar& c : chars_) c.y += dy;

  const int horizontal = align_ % 3;
  if (horizontal != 0) {
    const double f = horizontal == 1 ? 0.5 : 1.0;
    std::size_t start = 0;
    while (start < chars_.size()) {
      std::size_t end = start;
      while (end < chars_.size() && chars_[end].line == chars_[start].line) ++end;
      const GxMTextChar& last = chars_[end - 1];
      // Centred lines move left by half their right end, right-aligned ones by all of it, so a
      // line ending at 8 then ends at 4 or 0.
      const double dx = f * (last.x + last.width);
      for (std::size_t j = start; j < end; ++j) chars_[j].x -= dx;
      start = end;
    }
  }

  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const GxMTextChar& c : chars_) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x + c.width);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y + c.height);
  }
  blockWidth_ = maxX - minX;
  blockHeight_ = maxY - minY;
  // Comes after the measuring, so the block size is that of the unmirrored text.
  if (mirrored_)
    for (GxMTextChar& c : chars_) c.x = -c.x;
}
