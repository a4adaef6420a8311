#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"

// Type code of the arrow entity.
inline constexpr std::int16_t kTypeArrow = 301;

/// A filled-outline arrow from a start point to an end point: a straight shaft and
/// a triangular spike whose tip is the end point. The shaft and spike sizes are
/// fractions of the arrow's length, so it keeps its proportions when stretched or
/// scaled. Type 301; explodes into one closed polyline.
class GxDbArrow : public GxDbEntity {
 public:
  /// The geometry GetGeom and SetGeom exchange: both points, time and sharp start.
  static constexpr int kGeomSize = 4 * 8 + 4 + 1;
  static constexpr double kDefaultWidth = 0.0572;
  static constexpr double kDefaultSpikeWidth = 0.1168;
  static constexpr double kDefaultSpikeLength = 0.115;
  // Files before these versions lack the sharp byte and the size fractions.
  static constexpr int kVersionSharp = 114;
  static constexpr int kVersionFractions = 126;

  explicit GxDbArrow(GxDbBlock* block);
  static std::unique_ptr<GxDbArrow> New(GxDbBlock* block) { return std::make_unique<GxDbArrow>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Arrow"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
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
  int Explode(GxDbBlock* target) override;
  int Offset(double distance, GxDbBlock* target) override;
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Geometry ----------------------------------------------------------------------
  CGePoint Start() const { return {x1, y1}; }
  CGePoint End() const { return {x2, y2}; }
  double Length() const;
  /// Direction from start to end in [0, 2π).
  double Angle() const;
  /// The outline: 7 points, or 6 with a sharp start; their number.
  int GetOutline(CGePoint out[7]) const;

  // ---- Setters (each reports its change unless the block previews) --------------------
  void SetStartPoint(const CGePoint& p);
  void SetEndPoint(const CGePoint& p);
  void SetPoints(const CGePoint& start, const CGePoint& end);
  bool SetStartX(double v);
  bool SetStartY(double v);
  bool SetEndX(double v);
  bool SetEndY(double v);
  /// Keeps the start point and the length.
  void SetAngle(double angle);
  /// 0 does nothing; a negative length reverses the direction.
  void SetLength(double length);
  /// False outside 0.01..0.5.
  bool SetWidth(double v);
  /// False outside 0.01..1.
  bool SetSpikeWidth(double v);
  /// False outside 0.05..0.5.
  bool SetSpikeLength(double v);
  /// False for a negative or the current value.
  bool SetTime(std::int32_t v);
  void SetSharp(bool on);

  struct Geom {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t time = 0;
    std::uint8_t sharp = 0;
  };
  Geom CurrentGeom() const { return {x1, y1, x2, y2, time, sharp}; }
  /// Reports each coordinate that differs from `old` and marks the extents stale.
  void ReportGeomChanges(const Geom& old);

  double x1 = 0.0, y1 = 0.0;
  double x2 = 0.0, y2 = 0.0;
  double width = kDefaultWidth;
  double spikeWidth = kDefaultSpikeWidth;
  double spikeLength = kDefaultSpikeLength;
  std::int32_t time = 0;
  std::uint8_t sharp = 0;

 private:
  // Stores a fraction in its range; false outside.
  bool SetFraction(double& field, double v, double lo, double hi, int id);
  bool SetCoordinate(double& field, double v, int id);
  void CopyArrowFields(GxDbArrow& to) const;
};

/// The block's add: an arrow from start to end with the default sizes, built with
/// undo recording and change events held off; neither announced nor recorded.
GxDbArrow* BlockAddArrow(GxDbBlock* block, const CGePoint& start, const CGePoint& end);

/// The arrow's factory entry; the engine's start-up calls it once.
void RegisterArrowEntity();
