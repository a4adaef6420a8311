#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/view/entity_sources.h"
#include "shared/geometry/ge_point.h"

class CQvFont;
class GxDbTextStyle;
class GxDrawing;
struct GxPropRowInfo;
class CGePolyline;


/// The placement fields that single-line texts and attribute definitions share.
struct GxTextLine {
  CGePoint insertion;
  CGePoint origin;  // derived: start of the base line
  CGePoint alignPoint;  // second point of alignments 11 and 12, else derived: end of the base line
  double height = 1.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  double oblique = 0.0;
  std::uint8_t align = 0;
  std::uint8_t textFlags = 0;
  double length = 0.0;  // derived: along the base line

  static constexpr std::uint8_t kBackward = 2;
  static constexpr std::uint8_t kUpsideDown = 4;
  bool Backward() const { return textFlags & kBackward; }
  bool UpsideDown() const { return textFlags & kUpsideDown; }
  bool TwoPoint() const { return align == 11 || align == 12; }

  /// The eight points of the cell box: lower left, upper left, upper right, lower
  /// right, then the middles of left, top, right and bottom sides.
  void GetBoxPoints(double effectiveHeight, CGePoint out[8]) const;
};

/// The values of a text-style list row: the drawing's text styles by serial number
/// (at most 2000), in table order or sorted by name without regard to case.
std::vector<std::int64_t> TextStyleSerials(const GxDrawing* drawing, bool byName);

/// Valid alignment codes: 0..8, 11 and 12.
bool IsTextAlign(int code);
/// Places a line of characters: origin, length and alignment point; for the
/// two-point alignments the rotation and the own height (11) or width factor (12).
/// `spacing` is extra advance per character; `monoLength` makes the length end at
/// the pen rather than at the last glyph's right edge.
void LayoutTextLine(GxTextLine& g, CQvFont* font, std::u16string_view text, double height, double widthFactor,
                    double spacing, bool monoLength);

/// The single-line text: one line of characters drawn with the stroke font or the
/// TrueType outlines of its text style. Type code 110; a negative height makes a
/// screen label drawn by the view at a fixed pixel size.
class GxDbText : public GxDbEntity, public GxScreenTextSource {
 public:
  static constexpr std::size_t kMaxText = 4089;  // what the file record admits
  static constexpr int kMaxDrawn = 500;
  static constexpr int kGeomSize = 11 * 8 + 2 + 8;

  explicit GxDbText(GxDbBlock* block);
  ~GxDbText() override;

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Text"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery& query) override;
  int GetGeomSize() const override { return kGeomSize; }
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock* target) override;
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override { return 15; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The property window's rows: the text through the text dialog, the style and
  /// alignment as lists, the rows that the alignment fixes read-only.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  GxScreenTextInfo GetScreenText() const override;

  // ---- Setters (false when the value is refused) ---------------------------------------
  bool SetTextStyle(GxDbTextStyle* style);
  bool SetStyleByName(std::u16string_view name);
  bool SetStyleById(std::uint64_t serial);
  /// Drops characters below 32; keeps at most kMaxText characters.
  bool SetText(std::u16string_view text);
  bool SetAlign(int code);
  bool SetHeight(double height);
  bool SetPosition(const CGePoint& p);
  bool SetWidthFactor(double factor);
  bool SetRotation(double angle);
  bool SetOblique(double angle);
  bool SetCharSpacing(double spacing);
  bool SetAlignPoint(const CGePoint& p);
  bool SetUpsideDown(bool on);
  bool SetBackward(bool on);

  // ---- Queries ---------------------------------------------------------------------------
  /// With `own` the stored value; otherwise 0 stands for the style's value.
  double GetHeight(bool own = false) const;
  double GetWidthFactor(bool own = false) const;
  double GetOblique(bool own = false) const;
  bool IsScreenLabel() const { return line.height < 0.0; }
  bool IsBlank() const;
  const std::u16string& Text() const { return text_; }
  const std::u16string& DisplayText() const { return display_; }
  GxDbTextStyle* Style() const { return style_; }
  CQvFont* Font() const;

  /// Rebuilds the display string from the raw text's control codes.
  void DecodeText();
  void Layout();
  /// Decodes and lays out again when a change is pending (before drawing or
  /// reading a derived value outside the block's extents update).
  void EnsureLayout() const;
  /// Reports the placement fields that differ from a geometry record.
  void ReportChanges(const GxTextLine& old, double oldSpacing);

  GxTextLine line;
  double charSpacing = 0.0;
  std::int32_t pixelX = 0;
  std::int32_t pixelY = 0;

 private:
  int DetailFor(const GxPaintBuf& buf, double* sizeOut) const;
  int RunFlags(double size) const;
  // Draws the characters into sub-buffers (at most kMaxDrawn).
  void DrawChars(GxPaintBuf& buf, int detail, int runFlags) const;

  GxDbTextStyle* style_ = nullptr;
  std::u16string text_;
  std::u16string display_;
};

/// The glyph detail of a text's characters in a tessellation request: 0 (cell
/// boxes) to 7, from the request, the drawing's text detail and the characters'
/// size on screen, which goes to `sizeOut` in pixels.
int TextGlyphDetail(const GxDbEntity& e, const GxDbTextStyle* style, double height, const GxPaintBuf& buf,
                    double* sizeOut);
/// The same with the font's curvedness given: curved glyphs (TrueType, or a vector
/// font with on-curve point flags) take more detail as they grow.
int TextGlyphDetailCurved(const GxDbEntity& e, bool curved, double height, const GxPaintBuf& buf,
                          double* sizeOut);
/// Run flags of a text's glyphs from its style's fill settings and its own fill
/// flag and lineweight: 0, 1, 7, 15 or 17.
int TextGlyphRunFlags(const GxDbEntity& e, const GxDbTextStyle* style);
/// The drawing's current text style, or its first one.
GxDbTextStyle* CurrentTextStyle(GxDrawing* drawing);
/// The text's style in a drawing by id when loading; null when none has the id.
GxDbTextStyle* TextStyleById(GxDrawing* drawing, std::int64_t id);
/// The smallest glyph size in pixels (library setting 41); the interface registers
/// its reader.
void RegisterSmallestGlyphSize(int (*reader)());
int SmallestGlyphSize();
/// A new text appended to the block with the drawing's current text style and the
/// style's height, width factor, oblique angle, rotation, alignment and mirroring;
/// set up without undo or events, not yet announced.
GxDbText* BlockNewText(GxDbBlock* block);
