#pragma once
// Angular dimension (136): an arc around a vertex between two directions, given
// by a centre and two points (three-point mode) or by two lines whose crossing is
// the vertex (four-point mode). An arc point picks the measured sector and the
// arc's radius.

#include "engine/text/dim.h"

class GxDbDimAng : public GxDbDim {
 public:
  static constexpr int kGeomSize = 160;
  // Dimension flags of this kind.
  static constexpr std::int32_t kTextOnArc = 4;
  static constexpr std::int32_t kTextInner = 8;
  static constexpr std::int32_t kFourPoint = 16;
  static constexpr std::int32_t kInvalid = 32;
  static constexpr std::int32_t kNoExtLine1 = 64;
  static constexpr std::int32_t kNoExtLine2 = 128;

  explicit GxDbDimAng(GxDbBlock* block);

  const char16_t* GetTypeName() const override { return u"Angular Dimension"; }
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
  int GetPropCount() const override { return IsFourPoint() ? 18 : 16; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool IsFourPoint() const { return (dimFlags_ & kFourPoint) != 0; }
  bool IsValid() const { return (dimFlags_ & kInvalid) == 0; }
  /// Chooses the mode; only creation and loading do this.
  void SetFourPoint(bool on);

  // Point setters: store, mark for recompute and report; none recomputes.
  /// Ignored in four-point mode, where the centre is the lines' crossing.
  void SetCenter(const CGePoint& p);
  void SetPoint1(const CGePoint& p);
  void SetPoint2(const CGePoint& p);
  void SetLine1End(const CGePoint& p);
  void SetLine2End(const CGePoint& p);
  void SetArcPoint(const CGePoint& p);
  /// Ignored unless -10 < t < 10.
  void SetTextPos(double t);
  void SetShowExtLine1(bool shown);
  void SetShowExtLine2(bool shown);
  /// The text position from a point near the arc or beyond its ends; a tolerance
  /// below 0 stands for half the text height, 0 for no snapping to the middle.
  void SetTextPoint(const CGePoint& p, double tolerance);

  // Stored.
  CGePoint p1, p2;  // definition points, or the lines' start points
  CGePoint arcPoint, centre;
  double textPos = 0.5;
  CGePoint line1End, line2End;
  // Derived by the recompute.
  CGePoint ext1, ext2;
  CGePoint arcStart, arcEnd;
  CGePoint tail1, tail2;
  double arcLength = 0.0;
  CGePoint textPoint;
  double textAngle = 0.0;
  bool arrowsOutside = false;
  double radius = 100.0;

 protected:
  const GxPropRowDef* RowTable(int& count) const override;

 private:
  /// False (and the invalid bit set) when the points form no angle.
  bool Recompute();
  void ReportChanges(const double* old);
  void StorePoint(CGePoint& field, const CGePoint& p);
  double* CoordOf(int id);
  // The arc of the last valid recompute, which the drawing keeps showing while
  // the geometry forms no angle.
  CGePoint drawnCentre_;
  double drawnRadius_ = 0.0;
};

/// A new angular dimension appended to the block with the drawing's current
/// dimension style, in the mode given; not yet announced.
GxDbDimAng* BlockNewDimAng(GxDbBlock* block, bool fourPoint);
