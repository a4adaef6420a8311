#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/entity_common.h"

// Type code of the camera-view frame.
inline constexpr std::int16_t kTypeCamera = 303;

/// An axis-parallel rectangle in which the view shows the camera's picture (the
/// view draws the picture; the entity only holds the frame). Type 303.
class GxDbCamera : public GxDbEntity, public GxCameraViewSource {
 public:
  static constexpr int kGeomSize = 4 * 8;

  explicit GxDbCamera(GxDbBlock* block);
  static std::unique_ptr<GxDbCamera> New(GxDbBlock* block) { return std::make_unique<GxDbCamera>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Camera"; }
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
  void Mirror(const CGePoint&, const CGePoint&) override {}
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
  GxExtents Frame() const { return {left, bottom, right, top}; }

  // ---- Setters -----------------------------------------------------------------------
  /// All four 0: nothing; else stores the corners as given and reports what changed.
  void SetFrame(double l, double b, double r, double t);
  /// Reports left, bottom, width and height where they differ from `old`.
  void ReportChanges(const GxExtents& old);
  /// Moves the frame, keeping its size.
  void SetLeft(double l);
  void SetBottom(double b);
  /// False unless above 0 and different.
  bool SetWidth(double w);
  bool SetHeight(double h);

  double left = 0.0, bottom = 0.0;
  double right = 100.0, top = 70.0;
};

/// The block's add: a frame of the rectangle (sorted) when both sizes are above 0,
/// else null; built with undo recording and change events held off.
GxDbCamera* BlockAddCamera(GxDbBlock* block, double left, double bottom, double width, double height);

/// The camera frame's factory entry; the engine's start-up calls it once.
void RegisterCameraEntity();
