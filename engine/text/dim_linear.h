#pragma once
// Linear (rotated, 131) and aligned (132) dimensions: the distance between two
// definition points along a measuring angle, or along their own direction.

#include "engine/text/dim.h"

class GxDbDimLinear : public GxDbDim {
 public:
  static constexpr int kGeomSize = 97;

  GxDbDimLinear(GxDbBlock* block, std::int16_t typeCode);

  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing*) override { return true; }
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
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override { return IsAligned() ? 10 : 11; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool IsAligned() const { return kind == gx::kTypeDimFirst + 1; }
  bool SetPoint1(const CGePoint& p);
  bool SetPoint2(const CGePoint& p);
  /// Linear only: the measuring angle (normalised).
  bool SetAngle(double angle);
  /// `snap` 0 places the text at P; below 0 the default snap distance. Near the
  /// middle of the dimension line the text snaps there and stays centred.
  void SetTextPoint(const CGePoint& p, double snap, bool alongOnly);
  /// D1 and D2, the measurement and the line angle from P1, P2, T and the angle.
  void GetDimLinePoints(CGePoint& d1, CGePoint& d2, double& measurement, double& lineAngle) const;

  CGePoint p1, p2, textPoint, d1, d2;
  double angle = 0.0;
  double lineAngle = 0.0;

 protected:
  const GxPropRowDef* RowTable(int& count) const override;

 private:
  void Recompute();
  void ReportChanges(const double* old);
  int PropIndex(int id) const;
};

class GxDbDimLin : public GxDbDimLinear {
 public:
  explicit GxDbDimLin(GxDbBlock* block) : GxDbDimLinear(block, gx::kTypeDimFirst) {}
  const char16_t* GetTypeName() const override { return u"Rotated Dimension"; }
};

class GxDbDimAli : public GxDbDimLinear {
 public:
  explicit GxDbDimAli(GxDbBlock* block) : GxDbDimLinear(block, gx::kTypeDimFirst + 1) {}
  const char16_t* GetTypeName() const override { return u"Aligned Dimension"; }
};

/// A new dimension of the kind (131 or 132) appended to the block with the
/// drawing's current dimension style; not yet announced.
GxDbDimLinear* BlockNewDimLinear(GxDbBlock* block, bool aligned);
