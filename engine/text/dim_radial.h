#pragma once
// Radial (134) and diametric (135) dimensions: a circle given by its centre and a
// point on it, measured as radius or diameter, with the text on the ray from the
// centre through that point.

#include "engine/text/dim.h"

class GxDbDimRadial : public GxDbDim {
 public:
  static constexpr int kGeomSize = 56;
  static constexpr std::int32_t kTextInside = 4;

  GxDbDimRadial(GxDbBlock* block, std::int16_t typeCode);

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
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override { return IsDiametric() ? 11 : 10; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool IsDiametric() const { return kind == gx::kTypeDimFirst + 4; }
  bool TextInside() const { return (dimFlags_ & kTextInside) != 0; }
  /// The text keeps its distance from the arrow, on its side of the circle.
  void SetCenter(const CGePoint& p);
  void SetRadiusPoint(const CGePoint& p);
  /// With a tolerance (below 0: half the text height) a point near the present
  /// ray snaps onto it; otherwise the ray turns towards the point.
  void SetTextPoint(const CGePoint& p, double tolerance);
  double Radius() const { return centre.DistanceTo(radiusPoint); }
  /// The point of the circle opposite the radius point.
  CGePoint FarEnd() const;

  CGePoint centre, radiusPoint, textPoint;
  double direction = 0.0;

 protected:
  const GxPropRowDef* RowTable(int& count) const override;

 private:
  void Measure();
  void CheckTextInside();
  void ReportChanges(const double* old);
  /// 0..5 for centre x .. text point y, 6 the far end's x, 7 its y, -1 otherwise.
  int PropIndex(int id) const;
};

class GxDbDimRad : public GxDbDimRadial {
 public:
  explicit GxDbDimRad(GxDbBlock* block) : GxDbDimRadial(block, gx::kTypeDimFirst + 3) {}
  const char16_t* GetTypeName() const override { return u"Radial Dimension"; }
};

class GxDbDimDia : public GxDbDimRadial {
 public:
  explicit GxDbDimDia(GxDbBlock* block) : GxDbDimRadial(block, gx::kTypeDimFirst + 4) {}
  const char16_t* GetTypeName() const override { return u"Diametric Dimension"; }
};

/// A new radial or diametric dimension appended to the block with the drawing's
/// current dimension style; not yet announced.
GxDbDimRadial* BlockNewDimRadial(GxDbBlock* block, bool diametric);
