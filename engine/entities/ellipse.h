#pragma once

#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_ellipse.h"

/// The ellipse and elliptical arc: centre, two radii, the rotation of the first
/// axis, and a start angle and signed sweep that are true directions from the
/// centre (sweep 0 is the full ellipse). Type code 109.
class GxDbEllipse : public GxDbEntity, public CGeEllipse {
 public:
  // The geometry record: centre x, y, a, b, rotation, start, sweep, sector byte.
  static constexpr int kGeomSize = 57;

  explicit GxDbEllipse(GxDbBlock* block);
  static std::unique_ptr<GxDbEllipse> New(GxDbBlock* block) { return std::make_unique<GxDbEllipse>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Ellipse"; }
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
  /// Segments of a full turn for a paint request.
  int Resolution(const GxPaintBuf& buf) const;
  bool IsFull() const { return sweep == 0.0; }
  CGePoint StartPoint() const { return GetPointAtAngle(start); }
  CGePoint EndPoint() const { return GetPointAtAngle(GetEndAngle()); }

  // ---- Setters (each stores, then reports a change unless suspended) ----------------
  bool SetCenter(const CGePoint& p);
  bool SetCenterX(double x) { return SetCenter({x, cy}); }
  bool SetCenterY(double y) { return SetCenter({cx, y}); }
  bool SetMajorRadius(double r);
  bool SetMinorRadius(double r);
  bool SetRatio(double k);
  bool SetRotation(double angle);
  bool SetStartAngle(double angle);
  bool SetArcAngle(double sweep);
  bool SetSector(bool on);

  void ReportChanges(const CGeEllipse::Geom& old);
  /// Radial distance scaled to the first radius (positive outside); true when not 0.
  bool GetSideDistance(const CGePoint& p, double& distance) const;

 private:
  CGeEllipse::Geom CurrentGeom() const;
  void FinishChange(const CGeEllipse::Geom& old);
  void UpdateClosedFlag();
  bool StoreDouble(double& field, double value, int id);
};
