#pragma once
// The engine's process-wide knowledge of fonts: the built-in stroke fonts (at
// most 15), the fonts a text style may name (stroke-font files of the Fonts folder
// and the system's TrueType families), and the font replacement pairs kept in the
// Config folder's "Vextral.fmp".

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/util/qv_object.h"

class CQvFont;

/// One font a text style may name.
class GxAvaFont : public CQvObject {
 public:
  static constexpr std::int16_t kMarker = 11277;
  GxAvaFont();
  ~GxAvaFont() override;

  bool trueType = false;
  std::u16string name;  // header name of a stroke font, or the family
  std::u16string file;  // file name without folder (a family found by name only: the family)
  std::int32_t fileSize = 0;
  std::string path;  // where the file lies on this system
};

/// The font LoadFont filled a font object from.
struct GxFontSource {
  enum Kind : std::uint8_t {
    kNothing,   // no font at all (no built-in font loaded)
    kBuiltIn,   // a built-in slot chosen by its name
    kFound,     // the available font found for the name
    kFallback,  // the name was not found or did not open: the default font instead
  };
  Kind kind = kNothing;
  // kBuiltIn: the slot; kFound, and kFallback for a listed font that did not open:
  // the available font's key; -1 for a name nothing listed answers.
  int index = 0;
};

class GxFontReg {
 public:
  static constexpr int kMaxBuiltIn = 15;
  /// Resource ids of the three fonts the engine carries.
  static constexpr int kResSimplex = 101;
  static constexpr int kResComplex = 102;
  static constexpr int kResMonotxt = 103;

  /// The registry of the process.
  static GxFontReg& Get();
  GxFontReg();
  ~GxFontReg();

  // ---- Built-in stroke fonts ------------------------------------------------------------
  /// Loads one of the engine's own fonts by resource id; with `asDefault` it goes
  /// to slot 0.
  bool AddResFont(std::u16string_view name, int resourceId, bool asDefault);
  bool AddBinFont(std::u16string_view name, const void* image, std::size_t size);
  bool AddFileFont(std::u16string_view name, const std::u16string& path);
  /// Slot `index` (negative: the last), or null.
  CQvFont* BuiltIn(int index) const;
  /// The built-in font whose name equals the text exactly.
  CQvFont* BuiltInByName(std::u16string_view name) const;
  int BuiltInCount() const { return count_; }

  // ---- Available fonts -----------------------------------------------------------------
  /// Lists the stroke-font files of the folder, then the system's TrueType families.
  void Init(const std::u16string& fontsFolder);
  /// 0 any kind, 1 TrueType only, 2 stroke only.
  GxAvaFont* FindFont(std::u16string_view name, int kind) const;
  /// What FindFont looks a name up by: "n" and the name itself for a name without an
  /// extension (compared with the fonts' names in any case), else "f" and the file it
  /// compares with the listed files (the folder dropped, "x.shx" and "x.shp" both
  /// "x.vxg"). Two names with one key find the same font, or none.
  static std::u16string LookupKey(std::u16string_view name);
  /// Fills the font for a name: 0 found and opened, 1 the default TrueType font
  /// instead, 2 a copy of built-in slot 0. `source`, when given, learns which font
  /// that was.
  int LoadFont(CQvFont& font, std::u16string_view name, bool wantTrueType, GxFontSource* source = nullptr) const;
  /// Adds the families of a name ("A & B" lists two) not yet listed; the last
  /// added, or null.
  GxAvaFont* AddTrueTypeFamily(std::u16string_view names, std::u16string_view file, std::int32_t size,
                               const std::string& path = {});
  static std::u16string StripStyleWords(std::u16string_view face);
  GxAvaFont* First() const { return fonts_.empty() ? nullptr : fonts_.front().get(); }
  GxAvaFont* Next(const GxAvaFont* font) const;
  GxAvaFont* DefaultTrueType() const { return defaultTrueType_; }
  std::size_t AvailableCount() const { return fonts_.size(); }
  const std::u16string& FontsFolder() const { return fontsFolder_; }

  // ---- Replacement pairs ---------------------------------------------------------------
  bool LoadReplacements(const std::u16string& path);
  bool SaveReplacements() const;
  void AddReplacement(std::u16string_view name, std::u16string_view replacement);
  void ClearReplacements() { replacements_.clear(); }
  const std::vector<std::pair<std::u16string, std::u16string>>& Replacements() const { return replacements_; }

  /// Drops everything (library unload, tests).
  void Clear();
  /// Grows with every change of the built-in or available fonts, so fonts bound
  /// earlier know to load again.
  std::uint64_t Generation() const { return generation_; }

 private:
  template <class Load>
  bool AddBuiltInWith(std::u16string_view name, bool asDefault, Load load);
  GxAvaFont* AddAvailable(bool trueType, std::u16string_view name, std::u16string_view file, std::int32_t size,
                          const std::string& path);

  std::array<std::unique_ptr<CQvFont>, kMaxBuiltIn> builtIn_;
  int count_ = 0;
  std::vector<std::unique_ptr<GxAvaFont>> fonts_;
  GxAvaFont* defaultTrueType_ = nullptr;
  std::u16string fontsFolder_;
  std::u16string replacementPath_;
  std::vector<std::pair<std::u16string, std::u16string>> replacements_;
  std::uint64_t generation_ = 0;
};

/// The VXFONT image of one of the engine's own fonts (resource 101..103), or null.
const unsigned char* BuiltInFontImage(int resourceId, std::size_t& size);
