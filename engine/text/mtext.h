#pragma once
// The multi-line text entity: a multi-line text body placed in a drawing by an
// insertion point and a rotation, drawn character by character. Type code 122.

#include <cstdint>
#include <string>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/text/mtext_body.h"
#include "shared/geometry/ge_point.h"

class GxPaintBuf;
struct GxPaintSubBuf;
struct GxPropRowInfo;

class GxDbMText : public GxDbEntity, public GxMText, public GxMTextSource {
 public:
  /// The longest text a file record gives back; setters keep no more, so what is
  /// stored always reads back.
  static constexpr std::size_t kMaxStoredText = 7900;
  static constexpr int kMaxDrawn = 500;
  static constexpr int kGeomSize = 11 * 8 + 2;

  explicit GxDbMText(GxDbBlock* block);
  ~GxDbMText() override;

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"MText"; }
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
  int GetPropCount() const override { return 18; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;
  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  bool TessellatePiece(int i, GxPaintBuf& buf, int& colorIndex) const override;

  // ---- Setters (false when the value is refused) ---------------------------------------
  bool SetTextStyle(GxDbTextStyle* style);
  bool SetStyleByName(std::u16string_view name);
  bool SetStyleById(std::uint64_t serial);
  /// Drops characters below 32; keeps at most kMaxStoredText characters.
  bool SetText(std::u16string_view text);
  bool SetAlign(int code);
  bool SetCharHeight(double h);
  bool SetPosition(const CGePoint& p);
  bool SetX(double x) { return SetPosition({x, insertion_.y}); }
  bool SetY(double y) { return SetPosition({insertion_.x, y}); }
  bool SetWidthFactor(double f);
  bool SetRotation(double angle);
  bool SetOblique(double angle);
  bool SetWrapWidth(double w);
  bool SetLineSpacing(double s);
  bool SetLineSpacingDistance(double d);
  bool SetCharSpacing(double c);
  bool SetMirror(bool on);

  const CGePoint& Position() const { return insertion_; }
  /// The four corners of the wrap frame (lower left, upper left, upper right,
  /// lower right); false while the wrap width is 0.
  bool GetFrameCorners(CGePoint out[4]) const;
  /// Where a laid-out character's left end (or, with `rightEnd`, its right end)
  /// lies in the drawing.
  CGePoint CharToDrawing(const GxMTextChar& c, bool rightEnd = false) const;
  /// Draws laid-out character i, into the sub-buffer when given; its colour number
  /// goes to `color`. False when there is no character i or it cannot be drawn.
  bool PaintChar(int i, GxPaintBuf& buf, GxPaintSubBuf* sub, int& color) const;
  /// Lays out again when a change is pending.
  void EnsureLayout() const;

 private:
  bool PaintCharAt(int i, GxPaintBuf& buf, GxPaintSubBuf* sub, int detail, int runFlags) const;
  void ReportChanges(const std::uint8_t* oldGeom);
  void UpdateRotationCache();

  CGePoint insertion_;
  double cos_ = 1.0;
  double sin_ = 0.0;
};

/// A new multi-line text appended to the block with the drawing's current text
/// style and its defaults; set up without undo or events, not yet announced.
GxDbMText* BlockNewMText(GxDbBlock* block);
