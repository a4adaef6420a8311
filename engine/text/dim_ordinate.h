#pragma once
// Ordinate dimension (133): labels a feature point with its x coordinate (X datum)
// or its y coordinate (Y datum), drawn as a jogged leader to the text.

#include "engine/text/dim.h"

class GxDbDimOrd : public GxDbDim {
 public:
  static constexpr int kGeomSize = 32;
  static constexpr std::int32_t kStraightLeader = 1;
  static constexpr std::int32_t kXDatum = 2;

  explicit GxDbDimOrd(GxDbBlock* block);

  const char16_t* GetTypeName() const override { return u"Ordinate Dimension"; }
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
  int GetPropCount() const override { return 9; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool UsesXAxis() const { return (dimFlags_ & kXDatum) != 0; }
  bool StraightLeader() const { return (dimFlags_ & kStraightLeader) != 0; }
  /// The feature point; a straight leader keeps its end in line with it.
  void SetDefPoint(const CGePoint& p);
  /// The leader end. A tolerance of 0 places it as given, silently; otherwise
  /// (below 0: half the text height) an end in line with the feature point
  /// snaps into line and makes the leader straight.
  void SetTextPoint(const CGePoint& p, double tolerance);
  void SetUseXAxis(bool on);

  CGePoint feature, leaderEnd;

 protected:
  const GxPropRowDef* RowTable(int& count) const override;

 private:
  void Measure() { measurement_ = UsesXAxis() ? feature.x : feature.y; }
  void ReportChanges(const double* old);
};

/// A new ordinate dimension appended to the block with the drawing's current
/// dimension style; not yet announced.
GxDbDimOrd* BlockNewDimOrd(GxDbBlock* block);
