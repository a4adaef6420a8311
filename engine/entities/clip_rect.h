#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"

/// A named, numbered rectangle of model space (centre, width, height, angle) that
/// marks a region without being part of the drawing: never drawn, picked or
/// counted in the extents, but snapped to, grip-edited and saved. Type 117.
class GxDbClipRect : public GxDbEntity {
 public:
  static constexpr int kGeomSize = 5 * 8;
  static constexpr std::size_t kMaxName = 15;
  // Files from this version on store the id as a number and carry the name.
  static constexpr int kVersionNumericId = 107;
  // Sizes at or below this are refused.
  static constexpr double kMinSize = 1e-5;

  explicit GxDbClipRect(GxDbBlock* block);
  static std::unique_ptr<GxDbClipRect> New(GxDbBlock* block) { return std::make_unique<GxDbClipRect>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"ClipRect"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  void Tessellate(GxPaintBuf&) const override {}
  double UpdateExtents() override;
  bool HitTest(const GxExtents&, bool, bool) override { return false; }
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
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Geometry ----------------------------------------------------------------------
  /// Corners (even) and edge midpoints (odd), from the lower-left corner of the own
  /// frame: lower left, left, upper left, top, upper right, right, lower right, bottom.
  void GetOutline(CGePoint out[8]) const;
  double GetPerimeter() const { return 2.0 * (width + height); }
  double GetArea() const { return width * height; }

  // ---- Setters -----------------------------------------------------------------------
  void SetCentre(const CGePoint& p);
  void SetCentreX(double x);
  void SetCentreY(double y);
  /// False unless above 1e-5; true without a report for the current value.
  bool SetWidth(double w);
  bool SetHeight(double h);
  /// Normalised into [0, 2π); false for the current angle.
  bool SetAngle(double a);
  /// Keeps the first 15 characters; no report.
  void SetName(std::u16string_view name);
  void SetId(std::int32_t value) { id = value; }

  struct Geom {
    double cx = 0, cy = 0, width = 1, height = 1, angle = 0;
  };
  Geom CurrentGeom() const { return {cx, cy, width, height, angle}; }
  /// Reports each value that differs from `old`.
  void ReportGeomChanges(const Geom& old);

  std::u16string name;
  std::int32_t id = 0;
  double cx = 0.0, cy = 0.0;
  double width = 1.0;
  double height = 1.0;
  double angle = 0.0;

 private:
  void DragCorner(int outlineIndex, const CGePoint& p);
  void DragEdge(int outlineIndex, const CGePoint& p);
};

/// The block's clip-rectangle add: only in model space (null elsewhere), with the
/// drawing's clip-rectangle colour, the first layer flagged 0x80, lineweight 0 and
/// id 2. Neither announced nor recorded.
GxDbClipRect* BlockAddClipRect(GxDbBlock* block);

/// The clip rectangle's factory entry; the engine's start-up calls it once.
void RegisterClipRectEntity();
