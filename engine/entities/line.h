#pragma once

#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"
#include "shared/geometry/ge_line.h"

class GxDbDimStyle;
class GxXformStack;

/// Arrowhead outline of a dimension style's arrow (0 first, 1 second, 2 leader) at
/// a tip pointing along `angle`; false for the kind "None". The dimension code
/// registers it; without it lines draw no arrowheads (the setback still applies).
using GxArrowShapeBuilder = bool (*)(const GxDbDimStyle& style, int which, const CGePoint& tip, double angle,
                                     std::vector<CGePoint>& points, bool& filled);
void RegisterArrowShapeBuilder(GxArrowShapeBuilder builder);

/// The straight segment: two end points with an optional Z, width and arrowhead
/// (borrowed from a dimension style) at each end. Type code 101.
class GxDbLine : public GxDbEntity, public CGeLine {
 public:
  static constexpr int kGeomSize = 32;

  explicit GxDbLine(GxDbBlock* block);
  /// A line for the block, not yet in its list.
  static std::unique_ptr<GxDbLine> New(GxDbBlock* block) { return std::make_unique<GxDbLine>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Line"; }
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
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double distance, GxDbBlock* target) override;
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  /// The hit test by its own flags: crossing mode, and the inside test of a
  /// solid width outline.
  bool HitRect(const GxExtents& rect, bool crossing, bool insideTest) const;
  /// Full description of a property row (edit kind, read-only flag, value list).
  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Setters (false when the value is refused or unchanged) -----------------------
  bool SetXStart(double x);
  bool SetYStart(double y);
  bool SetZStart(double z);
  bool SetXEnd(double x);
  bool SetYEnd(double y);
  bool SetZEnd(double z);
  bool SetStartWidth(double w);
  bool SetEndWidth(double w);
  bool SetSolid(bool solid);
  bool SetStart(const CGePoint& p);
  bool SetEndPoint(const CGePoint& p);
  bool SetPoints(const CGePoint& start, const CGePoint& end);
  bool SetAngle(double angle);
  bool SetLength(double length);
  /// Arrow style of the start (0) or end (1); null clears it.
  bool SetArrowStyle(int which, GxDbDimStyle* style);
  bool SetArrowStyleByName(int which, std::u16string_view name);
  bool SetArrowStyleBySerial(int which, std::uint64_t serial);
  bool ClearArrowStyle(int which) { return SetArrowStyle(which, nullptr); }
  bool IsSolid() const { return flags & gx::kEntSolid; }
  bool HasWidths() const { return startWidth != 0.0 || endWidth != 0.0; }

  // ---- Other operations -------------------------------------------------------------
  /// Reports every end coordinate that differs from the old record; marks the extents stale.
  void ReportChanges(const CGeLine& old);
  /// Points of the width outline (3 or 4; none without widths).
  int GetWidthOutline(CGePoint out[4]) const;
  void TransformByStack(const GxXformStack& stack);
  /// Signed distance (positive right of start→end); true when not 0.
  bool GetSideDistance(const CGePoint& p, double& distance) const;
  void MoveNearerEnd(const CGePoint& p);
  void MoveEndToNearest(const CGePoint& a, const CGePoint& b, int& index);
  bool TrimToFilletEnd(const CGePoint& p, double a, const CGePoint& q, double b);
  /// n equal lines (2..1000) appended to the block; the count made.
  int Split(int n, GxDbEntity** first = nullptr);
  /// "L=... A=..." for the end grips.
  bool GetGripLabel(int key, std::u16string& text) const;

  double startZ = 0.0;
  double endZ = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  GxDbDimStyle* arrowStyle[2] = {nullptr, nullptr};

 private:
  CGeLine Geom() const { return *this; }
  // The end coordinates after a transform, reported against `old`.
  void FinishTransform(const CGeLine& old);
};
