#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/geometry/rplan_rec.h"
#include "shared/util/qv_list.h"

struct GxPropRowInfo;

/// The road plan (type code 141): the horizontal alignment of a road as a polygon
/// of intersection points, each inner one with an optional curve (entry clothoid,
/// circular arc, exit clothoid), its stationing and its centre line.
class GxDbRPlan : public GxDbEntity, public GxVertexListSource {
 public:
  static constexpr double kDefaultMarkerSize = 15.0;

  explicit GxDbRPlan(GxDbBlock* block, std::int64_t key = 0);
  ~GxDbRPlan() override;
  static std::unique_ptr<GxDbRPlan> New(GxDbBlock* block) { return std::make_unique<GxDbRPlan>(block); }

  // ---- Virtual operations --------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Road Plan"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing*) override { return true; }
  void Tessellate(GxPaintBuf& buf) const override;
  /// Fits every curve, computes the stations, the total length and the valid flag.
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool insideTest) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override;
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint&, double, double) override {}
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  std::vector<CGePoint> VertexPoints() const override;
  /// Capacity of GetGeom's block too small: the road plan keeps the record itself.
  bool GetGeomSized(void* buffer, std::size_t capacity) const;

  // ---- Vertices ------------------------------------------------------------------------
  GxRPlanRec* First() const { return static_cast<GxRPlanRec*>(vertices_.Head()); }
  GxRPlanRec* Last() const { return static_cast<GxRPlanRec*>(vertices_.Tail()); }
  std::int32_t Count() const { return vertexCount; }
  bool Holds(const GxRPlanRec* v) const { return vertices_.Contains(v); }
  /// Appends a record without any fit test; it becomes current.
  GxRPlanRec* AddVertex(const CGePoint& p, double radius, double l1, double l2);
  /// As AddVertex at the picked point, before `before` (appended when null).
  GxRPlanRec* InsertVertex(GxRPlanRec* before, double radius, double l1, double l2);
  /// Appends a copy of a record (inputs, stations and curve; error 0).
  GxRPlanRec* AppendVertexCopy(const GxRPlanRec& source);
  /// Refuses the only vertex and a record not in the list; removes the curves that
  /// no longer fit afterwards.
  bool DeleteVertex(GxRPlanRec* v);
  void DeleteAllVertices();
  /// Moves a vertex; a move that leaves the plan invalid is undone (false).
  bool SetVertexPos(GxRPlanRec* v, const CGePoint& p);
  /// The fit test: the curve is taken only where it and both straights fit.
  bool SetVertexCurve(GxRPlanRec* v, double radius, double l1, double l2);
  bool SetCurrentVertex(int index);
  GxRPlanRec* CurrentVertex() const { return current_; }
  GxRPlanRec* GetVertex(int index) const;
  int IndexOfVertex(const GxRPlanRec* v) const;
  GxRPlanRec* FindVertexNear(const CGePoint& p, double tol) const;
  /// The straight under the point (within `tol` across it): its start vertex and
  /// the foot point.
  bool FindSegmentAt(const CGePoint& p, double tol, GxRPlanRec*& vertex, CGePoint& foot) const;
  /// Point, direction and side (0 straight, +1 left curve, -1 right curve) at a
  /// station; false outside the alignment.
  bool GetPointAtStation(double station, CGePoint& point, double& direction, int& side) const;
  /// Foot point, station and distance of a point on the drawn centre line; false
  /// when the road plan draws no line.
  bool GetDistance(const CGePoint& p, CGePoint& foot, double& station, double& distance) const;
  /// One line per vertex: x, y, R, L1, L2 with three decimals.
  bool WriteCsv(const std::u16string& fileName) const;
  void ClearFailedCurves();
  /// Deflection at an inner vertex; false for an end vertex.
  bool Deflection(const GxRPlanRec& v, double& a, bool& left) const;

  // ---- Fields ------------------------------------------------------------------------------
  std::int32_t reserved = 0;
  std::uint8_t valid = 0;
  double totalLength = 0.0;
  std::uint8_t displayMarkers = 1;
  double markerSize = kDefaultMarkerSize;

 private:
  GxRPlanRec* Link(GxRPlanRec* before, std::unique_ptr<GxRPlanRec> rec);
  void TessellateInto(GxPaintBuf& buf, bool markers) const;

  CQvList vertices_;
  std::int32_t vertexCount = 0;
  GxRPlanRec* current_ = nullptr;
  mutable std::vector<std::uint8_t> keptGeom_;
};

/// Vertex values 10041-10060 of a road-plan record (10052 the shortening D too);
/// false for other ids.
bool GetRPlanVertexProp(const GxRPlanRec& v, int id, GxPropValue& value);
/// The road plan that owns a record, or null.
GxDbRPlan* RPlanOfVertex(const GxRPlanRec* v);

/// Creates and appends an empty road plan (no entity-added report, no undo).
GxDbRPlan* BlockAddRPlan(GxDbBlock* block);
/// Selects and numbers (user keys 1, 2, ...) the chain of lines and arcs that
/// starts at the entity.
void SelectLineArcChain(GxDbEntity* start);

/// Registers the road plan with the block's factory.
void RegisterRPlanEntity();
