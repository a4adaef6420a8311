#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/entity_common.h"

class CGePolyline;

/// A rectangle by centre, width, height and rotation, with rounded or chamfered
/// corners, the start corner and running direction of its outline (the operator
/// program cuts along it from there) and an optional cell grid. Type code 118.
class GxDbRect : public GxDbEntity, public GxRectGridSource {
 public:
  /// The geometry that GetGeom and SetGeom exchange; packed into 49 bytes.
  struct Geom {
    double cx = 0, cy = 0, width = 1, height = 1, angle = 0, radius = 0;
    std::uint8_t chamfer = 0;
  };
  static constexpr int kGeomSize = 49;
  // Widths and heights at or below this are refused.
  static constexpr double kMinSize = 1e-5;
  // Room BuildOutline needs: four arcs of at most 65 points, or 8 points and more.
  static constexpr int kMaxOutline = 4 * 65 + 2;
  // Grid cells along each side, as the setters allow.
  static constexpr int kMaxCells = 100;

  explicit GxDbRect(GxDbBlock* block);
  static std::unique_ptr<GxDbRect> New(GxDbBlock* block) { return std::make_unique<GxDbRect>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Rectangle"; }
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

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Grid marks the view draws -------------------------------------------------------
  bool HasGrid() const override { return grid != 0; }
  std::vector<CGePoint> GridPoints() const override;

  // ---- Setters --------------------------------------------------------------------
  bool SetCenterX(double x);
  bool SetCenterY(double y);
  bool SetCenter(const CGePoint& p);
  bool SetWidth(double w);
  bool SetHeight(double h);
  bool SetAngle(double a);
  bool SetRadius(double r);
  bool SetChamfer(std::uint8_t on);
  void SetDirection(std::uint8_t clockwise);
  bool ToggleDirection();
  bool SetStartCorner(int corner);
  bool SetCellsW(int n);
  bool SetCellsH(int n);
  bool SetCellWidth(double w) { return SetWidth(cellsW * w); }
  bool SetCellHeight(double h) { return SetHeight(cellsH * h); }
  /// Limits the radius to half the smaller side; returns the radius before.
  double ClampRadius();
  /// Centre, and width, height and radius when above 1e-5; the angle as given.
  void SetParams(const CGePoint& centre, double w, double h, double r, double a, std::uint8_t chamfer,
                 bool report);
  void ReportChanges(const Geom& old);

  // ---- Outline and measures ------------------------------------------------------------
  /// The outline from the start corner in the running direction: 4 points (a fifth
  /// slot repeats the first), 8 for cut corners, 4k for round ones; 0 when the corner
  /// arc cannot be made. `out` holds kMaxOutline points.
  int BuildOutline(CGePoint* out, bool forceStraight, std::int64_t perCircle) const;
  /// The outline as an explicitly closed vertex list (closed flag off).
  void GetOutline(CGePolyline& list, int perCircle) const;
  bool ContainsPoint(const CGePoint& p) const;
  bool SignedDistance(const CGePoint& p, double& distance) const;
  bool GetPointAtDistance(double d, CGePoint& point, double& direction) const;
  /// Corners at the even indices, edge middles at the odd, clockwise from left bottom.
  void GetGripPoints(CGePoint out[8]) const;
  /// The grid's nodes, border included; empty with the grid off.
  int GetGridNodes(std::vector<CGePoint>& out) const;
  double GetArea() const;
  double GetPerimeter() const;
  double GetCellWidth() const { return width / cellsW; }
  double GetCellHeight() const { return height / cellsH; }

  Geom CurrentGeom() const { return {cx, cy, width, height, angle, radius, chamfer}; }

  double cx = 0.0, cy = 0.0;
  double width = 1.0, height = 1.0;
  double angle = 0.0;
  double radius = 0.0;
  std::uint8_t chamfer = 0;
  std::uint8_t clockwise = 1;
  std::uint8_t startCorner = 0;
  std::uint8_t grid = 0;
  std::int16_t cellsW = 3;
  std::int16_t cellsH = 3;

 private:
  // Own frame to drawing: rotated by the angle, moved by the centre.
  void Place(CGePoint* pts, int n) const;
  void Touch();
};

/// Appends a rectangle set with SetParams (no reports), with its extents; the
/// entity-added report follows unless the block's skip mark is set, which is cleared.
GxDbRect* BlockAddRect(GxDbBlock* block, const CGePoint& centre, double w, double h, double r, double angle,
                       std::uint8_t chamfer, bool filled);

/// The rectangle's outline with straight corners for the main program: points and
/// the bulge of the segment after each (quarter arcs at the rounded corners).
int RectPolyline(const GxDbRect& r, double* xs, double* ys, double* bulges);

/// The rectangle's factory entry and reversal; the engine's start-up calls it once.
void RegisterRectEntity();
