#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/database/entity.h"
#include "shared/geometry/ge_point.h"

class CQvFont;
class CQvFontChar;
struct CQvGlyphPlace;
struct GxPropRowInfo;
class GxDbTextStyle;

/// A line of text set along a circle: clockwise it reads upright over the top,
/// counter-clockwise along the bottom; either way the characters fill the ring
/// from the radius to the radius plus the height. The angle is where the text
/// starts, has its middle or ends (alignment 0, 1, 2). Type code 123.
class GxDbArcText : public GxDbEntity {
 public:
  static constexpr std::size_t kMaxText = 509;  // what the file record admits
  static constexpr int kMaxDrawn = 500;
  static constexpr int kGeomSize = 5 * 8;
  static constexpr double kMinRadius = 1e-6;

  explicit GxDbArcText(GxDbBlock* block);

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Arc Text"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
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
  int GetPropCount() const override { return 14; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;
  /// The full row description for the property window.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Setters (false when the value is refused) --------------------------------------
  bool SetTextStyle(GxDbTextStyle* style);
  bool SetStyleByName(std::u16string_view name);
  bool SetStyleById(std::uint64_t serial);
  /// Drops characters below 32; keeps at most kMaxText characters.
  bool SetText(std::u16string_view text);
  void SetCenter(const CGePoint& p);
  void SetCenterX(double x) { SetCenter({x, center.y}); }
  void SetCenterY(double y) { SetCenter({center.x, y}); }
  /// Above 1e-6; false also for the radius it has.
  bool SetRadius(double r);
  void SetAngle(double angle);
  void SetClockwise(bool on);
  /// 0 (the style's) and above; false also for the height it has.
  bool SetHeight(double h);
  /// 0 (the style's) or 0.05..20; false also for the factor it has.
  bool SetWidthFactor(double w);
  /// 0..10, a fraction of each character's advance; false also for the value it has.
  bool SetCharSpacing(double s);
  /// 0 left, 1 centre, 2 right; false also for the code it has.
  bool SetAlign(int code);

  // ---- Queries -------------------------------------------------------------------------
  double GetHeight(bool own = false) const;
  double GetWidthFactor(bool own = false) const;
  /// Angles where the text begins and ends on the circle, in [0, 2 pi).
  double GetStartAngle() const;
  double GetEndAngle() const;
  CGePoint GetAnglePoint() const;
  bool IsBlank() const;
  const std::u16string& Text() const { return text_; }
  const std::u16string& DisplayText() const { return display_; }
  GxDbTextStyle* Style() const { return style_; }
  CQvFont* Font() const;

  /// Rebuilds the display string from the raw text's control codes.
  void DecodeText();
  /// Reports the geometry fields that differ from a record taken before a transform.
  void ReportChanges(const std::uint8_t* oldGeom);

  CGePoint center;
  double radius = 1.0;
  double angle = 0.0;
  bool clockwise = true;
  double height = 1.0;
  double widthFactor = 1.0;
  double charSpacing = 0.0;
  std::int32_t align = 0;

 private:
  // Walks the first `limit` display characters along the arc: for each, its
  // record, its code and the placement that turns and moves it onto the circle.
  template <class Visit>
  void PlaceChars(std::size_t limit, Visit&& visit) const;
  // Length along the circle of the first `count` display characters.
  double MeasureText(std::size_t count) const;
  void EnsureDecoded() const;

  GxDbTextStyle* style_ = nullptr;
  std::u16string text_;
  std::u16string display_;
};

/// A new arc text appended to the block with the drawing's current text style
/// and that style's height and width factor; set up without undo or events, not
/// yet announced.
GxDbArcText* BlockNewArcText(GxDbBlock* block);
