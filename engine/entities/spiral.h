#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"

class CGePolyline;

/// An Archimedean spiral: the radius grows evenly with the turning angle from the
/// centre to the outer radius after a number of turns, optionally followed by one
/// full outer circle, squeezed along its own y axis by a ratio and rotated by an
/// angle. Drawn and exported as an open run; explodes into a polyline. Type 302.
class GxDbSpiral : public GxDbEntity {
 public:
  /// The geometry that GetGeom and SetGeom exchange (turns and flags stay out).
  struct Geom {
    double cx = 0, cy = 0, radius = 1, ratio = 1, angle = 0;
  };
  static constexpr int kGeomSize = 40;
  static constexpr double kMaxTurns = 100.0;
  // Points per turn of the exploded polyline and of its outer circle.
  static constexpr int kVertexListPerTurn = 128;

  explicit GxDbSpiral(GxDbBlock* block);
  static std::unique_ptr<GxDbSpiral> New(GxDbBlock* block) { return std::make_unique<GxDbSpiral>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Spiral"; }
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
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Setters (each reports its change unless the block previews) --------------------
  bool SetCenterX(double x);
  bool SetCenterY(double y);
  bool SetCenter(const CGePoint& p);
  /// False unless above 0.
  bool SetRadius(double r);
  /// False below 0; 0 is taken as 1.
  bool SetRatio(double ratio);
  /// The second radius (along the own y axis): false unless above 0; sets the ratio.
  bool SetRadius2(double r2);
  bool SetAngle(double a);
  /// False outside 0..100.
  bool SetTurns(double turns);
  void SetDirection(std::uint8_t clockwise);
  /// The outer-circle flag.
  void SetClosed(std::uint8_t outerCircle);
  /// Centre, radius (when above 0), angle, turns and direction with their reports.
  void SetParams(const CGePoint& centre, double radius, double angle, double turns, std::uint8_t clockwise);
  /// Reports centre, radius, ratio and angle where they differ from `old`, then marks.
  void ReportChanges(const Geom& old);

  double GetTurnDistance() const { return radius / turns; }

  // ---- Curve ---------------------------------------------------------------------------
  /// The curve at n points per turn (n > 0): centre, turns·n points, the outer
  /// circle's n points when it is on; squeezed and rotated. Their number.
  int GetPoints(std::vector<CGePoint>& out, int perTurn) const;
  /// The curve at 128 points per turn as a vertex list.
  void GetVertexList(CGePolyline& list) const;
  /// The axis ends: along the own x axis (+, −), then along the own y axis (+, −).
  void GetAxisPoints(CGePoint out[4]) const;

  Geom CurrentGeom() const { return {cx, cy, radius, ratio, angle}; }

  double cx = 0.0, cy = 0.0;
  // Last point of the curve at 32 points per turn, kept by UpdateExtents.
  double endX = 0.0, endY = 0.0;
  double radius = 1.0;
  double ratio = 1.0;
  double angle = 0.0;
  double turns = 3.0;
  std::uint8_t clockwise = 0;
  std::uint8_t outerCircle = 1;

 private:
  // The unrotated curve with `circlePoints` points of outer circle.
  void BuildCurve(std::vector<CGePoint>& out, int perTurn, int circlePoints) const;
  void Touch() { flags |= gx::kEntChanged; }
};

/// Appends a spiral that starts from the drawing's current turns and direction
/// (with undo recording suspended); the caller sets it up and announces it.
GxDbSpiral* BlockNewSpiral(GxDbBlock* block);
/// The block's add: a new spiral set with SetParams and ratio 1 (undo recording
/// suspended), announced unless the block's skip mark is set (which it clears).
GxDbSpiral* BlockAddSpiral(GxDbBlock* block, const CGePoint& centre, double radius, double turns,
                           std::uint8_t clockwise);

/// The spiral's factory entry; the engine's start-up calls it once.
void RegisterSpiralEntity();
