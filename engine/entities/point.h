#pragma once

#include <string>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/entity_common.h"

class GxDbPntStyle;
class GxDbTextStyle;

/// A marked point: a position drawn as a small symbol, optionally through a point
/// style with a block symbol and a one-line label. Type code 107.
class GxDbPoint : public GxDbEntity, public GxPointSource {
 public:
  // The geometry record: x, y, label offset x, y, block angle, label angle.
  static constexpr int kGeomSize = 48;
  // Longest label the file reader takes; setters cut longer texts to it so that a
  // saved drawing always loads again.
  static constexpr std::size_t kMaxLabel = 254;

  explicit GxDbPoint(GxDbBlock* block);
  static std::unique_ptr<GxDbPoint> New(GxDbBlock* block) { return std::make_unique<GxDbPoint>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Point"; }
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
  void MoveFast(const CGePoint& v) override { Move(v); }
  int GetPropCount() const override { return 10; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  /// What the view draws: the mark by the style's (or the point's own) mode and
  /// size, the style's block symbol and the label.
  GxPointInfo GetPointInfo() const override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool HitRect(const GxExtents& rect, bool crossing) const;
  CGePoint Position() const { return {x, y}; }
  /// The style's text style when the label is drawn through it, else null.
  const GxDbTextStyle* LabelTextStyle() const;
  bool HasBlockSymbol() const;
  int GripCount() const;

  // ---- Setters ------------------------------------------------------------------------
  bool SetX(double v);
  bool SetY(double v);
  bool SetPosition(const CGePoint& p);
  bool SetBlockAngle(double a);
  bool SetTextDX(double v);
  bool SetTextDY(double v);
  bool SetTextOffset(const CGePoint& v);
  bool SetTextAngle(double a);
  bool SetText(std::u16string_view text);
  bool SetPntStyle(GxDbPntStyle* style);
  bool SetPntStyleBySerial(std::uint64_t serial);
  bool SetPntStyleByName(std::u16string_view name);
  void SetMode(std::int32_t m);
  void SetSize(double s);

  double x = 0.0;
  double y = 0.0;
  GxDbPntStyle* pntStyle = nullptr;
  double blockAngle = 0.0;
  double labelDx = 1.0;
  double labelDy = 1.0;
  double labelAngle = 0.0;
  std::u16string label;
  std::int32_t labelLength = 0;
  std::int32_t mode = 0;
  double size = 0.0;

 private:
  void ReportPosition(double oldX, double oldY);
  int DetailLevel(const GxPaintBuf& buf, const GxDbTextStyle& ts) const;
};

// Point style setters that live with the point (the record's property put calls them).
/// 4270: stored only for 0.1 <= value <= 10.
bool PntStyleSetWidthFactor(GxDbPntStyle& style, double value);
/// 4268: empty clears the text style (flag 0x2000); else the drawing's style of that
/// name; false when none has it.
bool PntStyleSetTextStyleByName(GxDbPntStyle& style, std::u16string_view name);
/// 4266: the same with the drawing's blocks and flag 0x1000.
bool PntStyleSetBlockByName(GxDbPntStyle& style, std::u16string_view name);
