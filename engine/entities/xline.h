#pragma once

#include <string>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_circle.h"

/// The construction line: an infinite line through a base point at an angle, or a
/// ray from the base point. Its extents are the base point alone; the view draws
/// it clipped to what is visible. Type code 108.
class GxDbXline : public GxDbEntity, public CGeXline, public GxXlineSource {
 public:
  // The record holds base x, base y, angle and the ray byte (25 bytes); the size
  // reported for it has always been 49.
  static constexpr int kGeomSize = 49;
  static constexpr int kGeomBytes = 25;

  explicit GxDbXline(GxDbBlock* block);
  static std::unique_ptr<GxDbXline> New(GxDbBlock* block) { return std::make_unique<GxDbXline>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Xline"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  void Tessellate(GxPaintBuf&) const override {}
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
  int Offset(double distance, GxDbBlock* target) override;
  void MoveFast(const CGePoint& v) override { Move(v); }
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  CGePoint Base() const { return {bx, by}; }
  bool IsRay() const override { return ray != 0; }
  CGePoint XlinePoint() const override { return Base(); }
  double XlineAngle() const override { return angle; }

  // ---- Setters ----------------------------------------------------------------------
  bool SetBaseX(double x);
  bool SetBaseY(double y);
  bool SetAngle(double angle);
  bool SetDirection(const CGePoint& vector);
  bool SetRay(bool on);
  void SetBasePoint(const CGePoint& p);

  void ReportChanges(const CGeXline& old);
  CGePoint GetDirection() const;
  CGePoint GetSecondPoint() const;
  bool GetSideDistance(const CGePoint& p, double& distance) const;
};
