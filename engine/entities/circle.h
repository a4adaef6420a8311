#pragma once

#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_circle.h"

/// The full circle: centre and radius, with the start angle and direction of its
/// outline (the operator program starts a machining contour there). Type code 103.
class GxDbCircle : public GxDbEntity, public CGeCircle {
 public:
  static constexpr int kGeomSize = 24;
  // Radii at or below this are refused by every setter.
  static constexpr double kMinRadius = 1e-6;

  explicit GxDbCircle(GxDbBlock* block);
  static std::unique_ptr<GxDbCircle> New(GxDbBlock* block) { return std::make_unique<GxDbCircle>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Circle"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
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
  int Offset(double distance, GxDbBlock* target) override;
  void MoveFast(const CGePoint& v) override { Move(v); }
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool HitRect(const GxExtents& rect, bool crossing, bool insideClick) const;
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  /// Outline points of the tessellation for a paint request.
  int PointCount(const GxPaintBuf& buf) const;
  /// The vertices explode gives the polyline.
  void GetExplodePoints(std::vector<CGePoint>& out) const;

  // ---- Setters --------------------------------------------------------------------
  bool SetCenter(const CGePoint& p);
  bool SetCenterX(double x);
  bool SetCenterY(double y);
  bool SetRadius(double r);
  bool SetDiameter(double d) { return SetRadius(d / 2); }
  bool SetLength(double length);
  bool SetArea(double area);
  void SetStartAngle(double angle);
  void SetClockwise(bool on);
  bool ToggleDirection();

  // ---- Other operations ------------------------------------------------------------
  void ReportChanges(const CGeCircle::Geom& old);
  /// Distance from the centre minus the radius; true when not 0.
  bool GetSideDistance(const CGePoint& p, double& distance) const;
  /// Distance from p to the circle; the nearest point and the length from it onward
  /// to the start point in the circle's direction.
  double GetDistInfo(const CGePoint& p, CGePoint* nearest, double* arcLength) const;
  bool GetPointAtLength(double s, CGePoint& point, double& tangent) const;
  /// n arcs (2..1000) from the start angle in the circle's direction.
  int Split(int n, GxDbEntity** first = nullptr);
  /// "R=..." and the centre as the label position.
  bool GetGripLabel(std::u16string& text, CGePoint& position) const;

  double startAngle = 0.0;
  std::uint8_t clockwise = 0;

 private:
  CGeCircle::Geom CurrentGeom() const { return {cx, cy, radius}; }
  void FinishChange(const CGeCircle::Geom& old);
};
