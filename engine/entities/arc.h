#pragma once

#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_arc.h"

class GxXformStack;

/// The circular arc: centre, radius, start angle and signed sweep (positive
/// counter-clockwise), optionally a sector, with two widths kept for the host.
/// Type code 104.
class GxDbArc : public GxDbEntity, public CGeArc {
 public:
  // The geometry record: centre x, centre y, radius, start, sweep, sector byte.
  static constexpr int kGeomSize = 41;
  static constexpr double kMinRadius = 1e-6;

  explicit GxDbArc(GxDbBlock* block);
  static std::unique_ptr<GxDbArc> New(GxDbBlock* block) { return std::make_unique<GxDbArc>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Arc"; }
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
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool HitRect(const GxExtents& rect, bool crossing, bool quick) const;
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  /// Segments of a full turn the arc is drawn with: |sweep|·r / 0.01, at most 512.
  int Resolution() const;
  /// The points of the tessellation (a sector ends with the centre).
  void GetOutline(std::vector<CGePoint>& out) const;
  CGePoint MidPoint() const;

  // ---- Setters (false when refused or unchanged) ------------------------------------
  bool SetCenter(const CGePoint& p);
  bool SetCenterX(double x);
  bool SetCenterY(double y);
  bool SetRadius(double r);
  bool SetStartAngle(double a);
  bool SetSweep(double s);
  bool SetSector(bool on);
  void SetStartWidth(double w);
  void SetEndWidth(double w);

  // ---- Construction (false leaves the arc as it was) ---------------------------------
  bool SetByCenter(const CGePoint& centre, const CGePoint& start, const CGePoint& end, bool clockwise);
  bool SetByEndsAndRadius(const CGePoint& start, const CGePoint& end, double radius, bool clockwise, bool large);
  bool SetByStartDirection(const CGePoint& start, double direction, const CGePoint& end);
  bool SetByEndsAndAngle(const CGePoint& start, const CGePoint& end, double angle);
  bool SetBy3Points(const CGePoint& p1, const CGePoint& p2, const CGePoint& p3);

  // ---- Other operations ------------------------------------------------------------
  void ReportChanges(const CGeArc& old);
  void TransformByStack(const GxXformStack& stack);
  bool GetSideDistance(const CGePoint& p, double& distance) const;
  bool TrimToPoint(const CGePoint& p);
  bool TrimToFilletEnd(const CGePoint& p1, const CGePoint& p2);
  /// n arcs (2..1000) of equal length in the arc's direction.
  int Split(int n, GxDbEntity** first = nullptr);

  float startWidth = 0.0f;
  float endWidth = 0.0f;

 private:
  CGeArc Geom() const { return *this; }
  void FinishChange(const CGeArc& old);
  void UpdateWidthFlag();
  // Moves the end of the arc nearer to `nearTo` onto the direction of `p`.
  bool TrimEnd(const CGePoint& p, const CGePoint& nearTo);
  template <class Build>
  bool Rebuild(Build build);
};
