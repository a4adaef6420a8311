#pragma once
// The multi-line text body: a text with inline format codes, the paragraph
// settings that apply to all of it, and its layout into positioned characters in
// the text's own unrotated frame (relative to the insertion point). Owners (the
// multi-line text entity, the leader) place, rotate and mirror the result.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CQvFont;
class GxDbTextStyle;

/// One laid-out character.
struct GxMTextChar {
  /// Codes with a meaning of their own: the bar of a stacked fraction, a
  /// non-breaking blank, a line break (only until wrapping), a dropped record.
  static constexpr std::uint16_t kBar = 7;
  static constexpr std::uint16_t kHardBlank = 1;
  static constexpr std::uint16_t kLineBreak = 10;
  static constexpr std::uint16_t kDropped = 0;
  static constexpr std::uint8_t kOverline = 1;
  static constexpr std::uint8_t kUnderline = 2;
  /// The entity's own colour.
  static constexpr std::int16_t kColorOwn = 257;

  std::uint16_t code = 0;
  double x = 0.0;
  double y = 0.0;
  double stackOffset = 0.0;
  CQvFont* font = nullptr;
  float height = 0.0f;
  float width = 0.0f;
  float advance = 0.0f;
  float widthFactor = 0.0f;
  float oblique = 0.0f;
  std::uint8_t flags = 0;
  std::int16_t color = kColorOwn;
  std::uint16_t line = 0;
};

class GxMText {
 public:
  /// Characters a text keeps; the rest is cut.
  static constexpr std::size_t kMaxText = 7996;
  static constexpr double kMaxOblique = 1.2217304763960306;  // 70 degrees

  GxMText();
  ~GxMText();
  GxMText(const GxMText&) = delete;
  GxMText& operator=(const GxMText&) = delete;

  /// Replaces the text: characters below 32 are dropped, at most kMaxText kept.
  void SetText(std::u16string_view text);
  const std::u16string& Text() const { return text_; }
  /// 0..8, else refused.
  bool SetAlign(int code);
  int Align() const { return align_; }

  /// Rebuilds the characters, line count and block extents from the text.
  void Layout();

  /// With `own` the stored value; otherwise 0 stands for the style's value.
  double GetHeight(bool own) const;
  double GetOblique(bool own) const;
  double GetWidthFactor() const { return widthFactor_; }
  double GetRotation() const { return rotation_; }
  double GetWrapWidth() const { return wrapWidth_; }
  double GetLineSpacing() const { return lineSpacing_; }
  double GetCharSpacing() const { return charSpacing_; }
  bool IsMirrored() const { return mirrored_ != 0; }
  /// Line spacing / 0.6 x the body's own height.
  double GetLineSpacingDistance() const;

  bool SetHeight(double h);
  bool SetWidthFactor(double f);
  bool SetOblique(double a);
  void SetRotation(double a);
  bool SetWrapWidth(double w);
  bool SetLineSpacing(double s);
  bool SetLineSpacingDistance(double d);
  bool SetCharSpacing(double c);
  void SetMirror(bool flag) { mirrored_ = flag ? 1 : 0; }
  void SetStyle(GxDbTextStyle* style) { style_ = style; }
  GxDbTextStyle* Style() const { return style_; }
  /// True when the text is empty or holds only blanks.
  bool IsBlank() const;

  /// The font a font-change code names: one loaded earlier, one the registry
  /// knows (loaded now and kept), or the style's font.
  CQvFont* FindFont(std::u16string_view name);

  // Results of the last layout.
  const std::vector<GxMTextChar>& Chars() const { return chars_; }
  std::uint32_t CharCount() const { return static_cast<std::uint32_t>(chars_.size()); }
  std::uint32_t LineCount() const { return lineCount_; }
  double BlockWidth() const { return blockWidth_; }
  double BlockHeight() const { return blockHeight_; }

 protected:
  GxDbTextStyle* style_ = nullptr;
  double height_ = 1.0;
  double rotation_ = 0.0;
  double widthFactor_ = 1.0;
  double oblique_ = 0.0;
  std::uint8_t align_ = 0;
  std::uint8_t mirrored_ = 0;
  double wrapWidth_ = 0.0;
  double lineSpacing_ = 1.0;
  double charSpacing_ = 0.0;

 private:
  struct LoadedFont {
    std::u16string name;  // as the font-change code named it
    std::unique_ptr<CQvFont> font;
  };
  class Scanner;

  CQvFont* StyleFontOrDefault() const;
  void WrapLines();
  void PlaceLines();

  std::u16string text_;
  std::vector<LoadedFont> fonts_;
  double blockHeight_ = 0.0;
  double blockWidth_ = 0.0;
  std::vector<GxMTextChar> chars_;
  std::uint32_t lineCount_ = 0;
};
