#pragma once
// TrueType and OpenType faces through FreeType, found by family name through
// fontconfig. Kept apart so that neither library's headers reach the rest of the
// engine.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CQvFontChar;

class GxTrueTypeFace {
 public:
  /// Outline limits of one glyph; a glyph beyond them is missing.
  static constexpr std::size_t kMaxPoints = 2000;
  static constexpr std::size_t kMaxContours = 200;

  ~GxTrueTypeFace();
  /// The face of a family (bold and italic as asked), or the face in `file` when
  /// that names an existing font file; null when neither opens.
  static std::unique_ptr<GxTrueTypeFace> Open(std::u16string_view family, std::u16string_view file, bool bold,
                                              bool italic);

  /// Outline units per nominal character height: the top of the letter I.
  double EmUnit() const { return em_; }
  bool HasChar(std::uint32_t code) const;
  /// The glyph's outline divided by the em unit; null when the face lacks it or
  /// it exceeds the limits.
  std::unique_ptr<CQvFontChar> Glyph(std::uint32_t code) const;
  /// The advance of a character in em squares (what an outline font of that pixel
  /// size advances); a code the face lacks advances by its missing-glyph box.
  double AdvanceEm(std::uint32_t code) const;
  /// The nominal height (top of the capital I) in em squares.
  double NominalHeightEm() const;
  /// The face's average character width in em squares: its declared average
  /// where it has one (what text renderers stretch against), otherwise the
  /// advance of "x".
  double AverageWidthEm() const;
  const std::string& Path() const { return path_; }

 private:
  GxTrueTypeFace() = default;
  void* face_ = nullptr;  // FT_Face
  double em_ = 10000.0;
  std::string path_;
};

/// One installed outline font file.
struct GxSystemFontFile {
  std::u16string family;  // first family name
  std::string path;
  std::uint64_t size = 0;
};

/// The installed TrueType and OpenType font files (ttf, ttc, otf), by path.
std::vector<GxSystemFontFile> ListSystemFontFiles();
/// Releases fontconfig's caches (library unload); the next listing loads them again.
void ReleaseSystemFontList();
