#pragma once
// The base of the dimension entities (type codes 131 to 136) and the leader (137):
// dimension style, measurement, display and user text, the measurement-text
// formatters, the text block and the drawing steps every kind composes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/entity.h"
#include "shared/geometry/ge_point.h"

class CQvStream;
class GxDbDimStyle;
class GxPaintBuf;
struct GxPropRowDef;
struct GxPropRowInfo;

/// The laid-out dimension text: glyph outlines and the frame around them, in the
/// drawing, and the frame's width.
struct GxDimTextBlock {
  std::vector<std::vector<CGePoint>> glyphs;
  bool placeholder = false;  // drawn as its cell box
  // The frame in its own axes: corners (xa, ya)..(xb, yb) turned by `angle` about
  // the origin and moved to `at`.
  CGePoint at;
  double angle = 0.0;
  double xa = 0.0, ya = 0.0, xb = 0.0, yb = 0.0;
  double frameWidth = 0.0;

  /// The frame's corners (xa, ya), (xa, yb), (xb, yb), (xb, ya), each pulled in by `inset`.
  void Corners(CGePoint out[4], double inset = 0.0) const;
  /// True when the point lies strictly outside the frame.
  bool Outside(const CGePoint& p) const;
};

class GxDbDim : public GxDbEntity {
 public:
  static constexpr int kPropStyle = 6001;
  static constexpr int kPropMeasurement = 6003;
  static constexpr int kPropText = 6004;
  static constexpr std::size_t kMaxNumberText = 63;
  static constexpr std::size_t kMaxDisplayText = 255;
  /// The longest user text a dimension record holds.
  static constexpr std::size_t kMaxStoredText = 251;

  GxDbDim(GxDbBlock* block, std::int64_t id, std::int16_t typeCode);
  ~GxDbDim() override;

  bool SetDimStyle(GxDbDimStyle* style);
  bool SetDimStyleById(std::int64_t id);
  bool SetDimStyleByName(std::u16string_view name);
  /// The user text; "%%c" and "%%C" become the diameter sign.
  void SetText(std::u16string_view text);

  GxDbDimStyle* DimStyle() const { return style_; }
  const std::u16string& UserText() const { return userText_; }
  const std::u16string& DisplayText() const { return displayText_; }
  double Measurement() const { return measurement_; }
  std::int32_t DimFlags() const { return dimFlags_; }

  /// Rebuilds the display text from a length, coordinate or distance measurement.
  /// Without a user text and a style prefix, `defaultPrefix` goes before the number.
  void FormatLinearMeasurement(std::u16string_view defaultPrefix = {});
  /// Rebuilds the display text from an angle measurement (radians).
  void FormatAngleMeasurement();
  /// Lays the text out with the style's text settings, centred at `at` along the
  /// angle (turned by pi when it would read upside down).
  void BuildTextBlock(std::u16string_view text, const CGePoint& at, double angle, const GxPaintBuf& ctx,
                      GxDimTextBlock& out) const;

  /// Glyph detail for text of height H: from the request, the display resolution
  /// and the text style's curved-glyph setting, or the drawing's setting.
  int GlyphDetail(double height, const GxPaintBuf& ctx) const;

  // ---- Drawing steps the kinds compose --------------------------------------------------
  /// The two arrows go outside when they need more room than the measurement.
  bool ArrowsOutside() const;
  void AddDefPoint(GxPaintBuf& buf, const CGePoint& p) const;
  /// From P towards Q: starts the offset past P and ends the extension beyond Q.
  void AddExtensionLine(GxPaintBuf& buf, const CGePoint& p, const CGePoint& q) const;
  /// The dimension line from S to E with the part under the text frame left out.
  void AddClippedLine(GxPaintBuf& buf, const CGePoint& s, const CGePoint& e, const GxDimTextBlock& text) const;
  /// Arrow number 0 (first), 1 (second) or 2 (leader) at the tip, pointing back along the angle.
  void AddArrowhead(GxPaintBuf& buf, int which, const CGePoint& tip, double angle) const;
  void AddTextFrame(GxPaintBuf& buf, const GxDimTextBlock& text) const;
  void AddGlyphs(GxPaintBuf& buf, const GxDimTextBlock& text) const;

  // ---- Common properties (6001, 6003, 6004) ----------------------------------------------
  /// 1 when the id is one of the common ones (value filled), else 0.
  int GetDimProp(int id, GxPropValue& value) const;
  /// -1 when the id is not a common one, else the result.
  int SetDimProp(int id, const GxPropValue& value);
  bool DimPropToText(int id, std::u16string& out) const;
  /// -1 when the id is not a common one.
  int DimPropFromText(int id, std::u16string_view text);

  /// The row as the property window shows it: edit kind, choices and, for the
  /// style row, the drawing's dimension styles.
  virtual bool GetRowInfo(int row, GxPropRowInfo& out) const;

 protected:
  /// Stores the extents of the drawn strokes, or of `fallback` alone when nothing is
  /// drawn; answers what StoreExtents answers.
  double StoreStrokeExtents(const CGePoint& fallback);
  /// Every kind is picked by its strokes once the box tests cannot decide.
  bool HitStrokes(const GxExtents& rect, bool crossing);
  /// The kind's property rows; null when it has none described.
  virtual const GxPropRowDef* RowTable(int& count) const {
    count = 0;
    return nullptr;
  }
  /// Reads the style id of a record and finds the style; sets the stream's error
  /// and returns false when the drawing has none with the id.
  bool LoadDimStyle(CQvStream& s);
  /// Reads a stored text of at most `maxLength` characters; false (and the
  /// stream's error set) when it is longer or cut short.
  static bool LoadText(CQvStream& s, std::size_t maxLength, std::u16string& out);
  /// The user text of a record, set quietly.
  bool LoadUserText(CQvStream& s);

  std::int32_t dimFlags_ = 0;
  GxDbDimStyle* style_ = nullptr;
  double measurement_ = 0.0;
  std::u16string displayText_ = u"*";
  std::u16string userText_;

 private:
  void Compose(const std::u16string& number, std::u16string_view defaultPrefix);
};
