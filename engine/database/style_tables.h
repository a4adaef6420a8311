#pragma once

#include <array>
#include <memory>
#include <unordered_map>

#include "engine/database/table_record.h"
#include "shared/geometry/ge_point.h"

class CQvFont;
class GxDbBlock;
class GxDbLinetype;
class GxDbTextStyle;

/// Measures the TrueType face of a style at a font size of 1000 units: the height
/// of its capital I and its average character width, both per unit of font size.
/// False when the face cannot be opened. The text subsystem installs it.
using GxWinFontMeter = bool (*)(const GxDbTextStyle& style, double& capitalHeight, double& averageWidth);
/// Installs the meter (null removes it).
void RegisterWinFontMeter(GxWinFontMeter meter);

/// A text style: font and the defaults of new texts. The font object is bound by
/// the text subsystem.
class GxDbTextStyle : public GxDbTableRecord {
 public:
  static constexpr std::size_t kMaxFontFile = 159;
  enum StyleFlag : std::uint32_t { kUpsideDown = 0x2, kBackward = 0x4, kBold = 0x1000 };

  GxDbTextStyle() : GxDbTableRecord(gx::kTableTextStyle) {}
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;

  const std::u16string& FontFile() const { return fontFile_; }
  /// Stores the font file (cut to 159 characters); the kind follows the extension
  /// ("ttf" TrueType, "shx"/"vxg" stroke) or the given flag.
  void SetFont(std::u16string_view file, bool trueType);
  /// For a TrueType style: measures its face and stores `ttScale` (the capital's
  /// height per font size) and `ttWidthRatio` (average character width per font
  /// size). A stroke-font style, or a face that cannot be measured, keeps them.
  /// True when a value changed.
  bool MeasureWinFont();

  std::uint8_t trueType = 0;
  double height = 2.5;
  double widthFactor = 1.0;
  double oblique = 0.0;
  double rotation = 0.0;
  std::int32_t alignment = 0;
  double lineSpacing = 1.0;
  double charSpacing = 0.0;
  std::int32_t monoWidth = 0;
  double ttScale = 1.0;  // measured by the text subsystem, not saved
  double ttWidthRatio = 1.0;
  std::uint8_t curvedGlyphs = 0;
  std::uint8_t filledGlyphs = 0;
  std::uint8_t fillOption = 1;
  CQvFont* font = nullptr;  // owned by the text subsystem's registry

 private:
  std::u16string fontFile_ = u"simplex";
};

/// A dimension style.
class GxDbDimStyle : public GxDbTableRecord {
 public:
  static constexpr std::size_t kMaxAffix = 15;
  GxDbDimStyle() : GxDbTableRecord(gx::kTableDimStyle) {}
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;
  bool BindRefs(GxDrawing* source) override;

  /// Kind of arrow 0 (first), 1 (second) or 2 (leader); -1 for another number.
  int ArrowKind(int which) const;
  /// Setback and length of an arrow at the style's size; returns the length
  /// (the full size for kinds without a length).
  double GetArrowExtents(int which, double& setback, double& length) const;
  /// The outline of an arrow at `tip` pointing back along `angle`: at most 36
  /// points. False for kind 19 ("None") or an arrow number other than 0..2.
  bool GetArrowShape(int which, const CGePoint& tip, double angle, CGePoint* out, int& count, bool& filled) const;

  double extBeyond = 1.25;
  double extOffset = 0.625;
  double arrowSize = 2.5;
  double centreMark = 2.5;
  std::int32_t arrow1 = 0;
  std::int32_t arrow2 = 0;
  std::int64_t arrowLeader = 0;
  GxDbTableRecord* textStyle = nullptr;
  double textHeight = 2.5;
  double textGap = 0.625;
  std::int32_t textVertical = 1;
  std::int32_t textHorizontal = 0;
  std::int32_t linearUnit = 2;
  std::int32_t linearPrec = 2;
  std::int32_t decimalSep = '.';
  double roundOff = 0.0;
  std::u16string affix = u"<>";  // prefix, '<', '>', suffix; at most 15 characters
  double measureScale = 1.0;
  std::int32_t linearFlags = 0;
  std::int32_t angularUnit = 0;
  std::int32_t angularPrec = 0;
  std::int32_t angularFlags = 0;
  double overallScale = 1.0;

 private:
  std::int64_t textStyleId_ = 0;
};

/// A point style.
class GxDbPntStyle : public GxDbTableRecord {
 public:
  enum : std::uint32_t { kHasBlock = 0x1000, kHasTextStyle = 0x2000 };
  GxDbPntStyle() : GxDbTableRecord(gx::kTablePntStyle) {}
  /// 4271 point mode, 4272 point size (0 is stored as -1).
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;
  bool BindRefs(GxDrawing* source) override;

  void SetBlock(GxDbBlock* b);
  void SetTextStyle(GxDbTableRecord* style);
  /// Size 0 is stored as -1.
  void SetSize(double s) { size = s == 0.0 ? -1.0 : s; }

  GxDbBlock* block = nullptr;
  double blockScale = 1.0;
  GxDbTableRecord* textStyle = nullptr;
  double textHeight = 2.5;
  double textWidth = 1.0;
  std::int32_t mode = 0;
  double size = -1.0;

 private:
  std::int64_t blockId_ = 0;
  std::int64_t textStyleId_ = 0;
};

/// A multi-line style: 2..16 elements kept sorted by offset, largest first.
class GxDbMlineStyle : public GxDbTableRecord {
 public:
  static constexpr int kMaxElements = 16;
  struct Element {
    double offset = 0.0;
    std::int32_t color = gx::kColorByLayer;
    GxDbLinetype* linetype = nullptr;
    std::int64_t linetypeId = 0;  // between Load and BindRefs
  };

  GxDbMlineStyle();
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;
  bool BindRefs(GxDrawing* source) override;

  bool AddElement();
  bool DeleteElement(int index);
  void SortElements();

  std::array<Element, kMaxElements> elements;
  std::int32_t count = 2;
  double minOffset = -0.5;
  double maxOffset = 0.5;
  std::uint8_t changed = 0;
};

class GxDbTextStyleTable : public GxDbSymbolTable {
 public:
  explicit GxDbTextStyleTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableTextStyle) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbTextStyle>(); }
  /// Null when the name exists; an empty name takes the first free "Style%d" below 100.
  GxDbTextStyle* Add(std::u16string_view name, std::u16string_view font, bool trueType);
  /// The style of the same name in this drawing, or a copy of `other` added.
  GxDbTextStyle* Import(const GxDbTextStyle& other) { return static_cast<GxDbTextStyle*>(FindOrCopy(other)); }
};

class GxDbDimStyleTable : public GxDbSymbolTable {
 public:
  explicit GxDbDimStyleTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableDimStyle) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbDimStyle>(); }
  GxDbDimStyle* Add(std::u16string_view name);
  GxDbDimStyle* Import(const GxDbDimStyle& other) { return static_cast<GxDbDimStyle*>(FindOrCopy(other)); }
};

class GxDbPntStyleTable : public GxDbSymbolTable {
 public:
  explicit GxDbPntStyleTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTablePntStyle) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbPntStyle>(); }
  GxDbPntStyle* AddNew(std::u16string_view name, std::int32_t mode, double size);
  /// The style of the same name in this drawing, or a new one with the same values
  /// whose block and text style are bound by name.
  GxDbPntStyle* Bind(const GxDbPntStyle& other) { return static_cast<GxDbPntStyle*>(FindOrCopy(other)); }
};

class GxDbMlineStyleTable : public GxDbSymbolTable {
 public:
  explicit GxDbMlineStyleTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableMlineStyle) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbMlineStyle>(); }
  GxDbMlineStyle* Add(std::u16string_view name);
  /// Nothing (false) for a protected style (0x1000), an empty name or a name any
  /// style has.
  bool Rename(GxDbMlineStyle* style, std::u16string_view name);
  void SortAllElements();
  /// With true keeps a copy of every style's state; with false drops the copies.
  void SaveState(bool keep);
  /// Puts back the kept copy of every style that has one and drops it.
  void RestoreState();

 private:
  std::unordered_map<const GxDbMlineStyle*, std::unique_ptr<GxDbMlineStyle>> saved_;
};
