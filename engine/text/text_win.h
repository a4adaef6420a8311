#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/database/entity.h"
#include "engine/view/entity_sources.h"
#include "shared/geometry/ge_point.h"

class CGePolyline;
class GxDbTextStyle;
struct GxPropRowInfo;

/// A single-line text drawn by the view with an outline font of its text style
/// rather than with glyph strokes. The entity measures the text with that font and
/// keeps the box the text fills; its tessellation is that box. A negative height
/// makes a screen label of that many pixels, drawn at the insertion point, with no
/// extent in drawing units. Type code 111.
class GxDbTextWin : public GxDbEntity, public GxWinTextSource {
 public:
  /// What the file record reads back; longer texts are cut when set.
  static constexpr std::size_t kMaxText = 2045;
  static constexpr int kGeomSize = 12 * 8 + 2 * 4 + 3 * 8 + 8 + 8 + 8;

  explicit GxDbTextWin(GxDbBlock* block);

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"WinText"; }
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
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override { return 9; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The property window's rows: the text through the text dialog, style and
  /// alignment as lists.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  GxWinTextInfo GetWinText() const override;

  // ---- Setters (false when the value is refused) ---------------------------------------
  /// Drops characters below 32; keeps at most kMaxText characters.
  bool SetText(std::u16string_view text);
  /// -50 and above; negative makes a screen label.
  bool SetHeight(double h);
  /// 0 (the style's) or 0.05..20.
  bool SetWidthFactor(double w);
  bool SetRotation(double angle);
  /// 0..8: the point of the text box at the insertion point.
  bool SetAlign(int code);
  bool SetStyle(GxDbTextStyle* style);
  bool SetStyleByName(std::u16string_view name);
  bool SetStyleById(std::uint64_t serial);
  bool SetPosition(const CGePoint& p);
  bool SetPosX(double x) { return SetPosition({x, insertion.y}); }
  bool SetPosY(double y) { return SetPosition({insertion.x, y}); }
  /// -50..50 pixels each.
  bool SetPixelOffset(int x, int y);

  // ---- Queries ---------------------------------------------------------------------------
  double GetHeight(bool own = false) const;
  double GetWidthFactor(bool own = false) const;
  bool IsScreenLabel() const { return height < 0.0; }
  bool IsBlank() const;
  const std::u16string& Text() const { return text_; }
  /// The text with its control codes expanded.
  std::u16string GetDisplayText() const;
  GxDbTextStyle* Style() const { return style_; }
  /// Lower left, lower right, upper right, upper left.
  const CGePoint* GetCorners() const { return corners_; }
  /// The four corners as a closed vertex list.
  void GetOutline(CGePolyline& out) const;
  /// Measured length along the base line.
  double Width() const { return width_; }
  const CGePoint& BoxOrigin() const { return boxOrigin_; }

  CGePoint insertion;
  std::int32_t pixelX = 0;
  std::int32_t pixelY = 0;
  double height = 1.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  std::int8_t align = 0;

 private:
  // Measures the text with the style's face and lays out the box.
  void Measure();
  void LayOutBox(double h, double length);

  GxDbTextStyle* style_ = nullptr;
  std::u16string text_;
  CGePoint boxOrigin_;
  double width_ = 0.0;
  CGePoint corners_[4];
};

/// The outline face a text style draws its Windows-font texts with: its font when
/// that is an outline font, else the name the system matches (to a default face).
std::u16string TextWinFace(const GxDbTextStyle* style);
/// Length of a text in em squares of the face (what the view draws it with at an
/// em of one unit); negative when no face opens.
double MeasureTextWinEm(std::u16string_view face, bool bold, std::u16string_view text);
/// The capital height and average character width of a style's face per unit of
/// font size (the text style's meter); false when no face opens.
bool MeasureTextWinFont(const GxDbTextStyle& style, double& capitalHeight, double& averageWidth);
/// Forgets the opened faces (ForgetStyleFonts calls it).
void ForgetTextWinFaces();

/// A new Windows-font text appended to the block with the drawing's current text
/// style and that style's height, width factor, rotation and alignment; set up
/// without undo or events.
GxDbTextWin* BlockNewTextWin(GxDbBlock* block);
