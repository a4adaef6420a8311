#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "shared/geometry/ge_point.h"

struct GxPropRowInfo;

/// The 3D face (type code 126): a planar patch of three or four corners in space
/// with a visibility switch per edge, drawn in plan as its visible edges and, when
/// filled, as a filled polygon. Z is kept and edited but never drawn.
class GxDbFace : public GxDbEntity, public GxVertexListSource {
 public:
  struct Corner {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    CGePoint Point() const { return {x, y}; }
    friend bool operator==(const Corner&, const Corner&) = default;
  };
  static constexpr int kGeomSize = 96;

  explicit GxDbFace(GxDbBlock* block, std::int64_t key = 0);
  static std::unique_ptr<GxDbFace> New(GxDbBlock* block) { return std::make_unique<GxDbFace>(block); }

  // ---- Virtual operations --------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"3D Face"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing*) override { return true; }
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool insideTest) override;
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
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override { return cornerCount == 4 ? 17 : 13; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  std::vector<CGePoint> VertexPoints() const override;

  /// Three corners; corner 3 becomes a copy of corner 2.
  void SetTriangle(std::uint8_t edgeFlags, const Corner& c0, const Corner& c1, const Corner& c2);
  void SetQuad(std::uint8_t edgeFlags, const Corner& c0, const Corner& c1, const Corner& c2, const Corner& c3);
  bool EdgeVisible(int edge) const { return !(edgeFlags & (1u << edge)); }
  /// Number of corners that draw (3 or 4; 0 before the face is set).
  int Corners() const { return cornerCount == 4 ? 4 : 3; }

  std::uint8_t edgeFlags = 0;
  std::array<Corner, 4> corners{};
  std::int64_t cornerCount = 0;

 private:
  // Stores one coordinate (0 x, 1 y, 2 z) of a corner as slot 27 does.
  void PutCoordinate(int corner, int axis, double value, bool alsoCopy);
};

/// Creates and appends a face of three corners (the fourth equals the third) or
/// four; extents computed, no entity-added report.
GxDbFace* BlockAddFace(GxDbBlock* block, std::uint8_t edgeFlags, const GxDbFace::Corner* corners, int count);

/// Registers the 3D face with the block's factory.
void RegisterFaceEntity();
