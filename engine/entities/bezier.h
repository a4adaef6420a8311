#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/entity_common.h"
#include "shared/util/qv_list.h"

class GxDbBezier;
struct GxInsertXform;

/// One vertex of a Bezier curve: its point and the handles towards the previous
/// and the next vertex, each as a length (0 or less: no handle) and a direction.
/// Vertices cross the interface as handles, so each is known to the registry of
/// live objects while it exists.
class GxBezVertex : public CQvObject {
 public:
  GxBezVertex(GxDbBezier* owner, const CGePoint& p, double inLength, double inAngle, double outLength,
              double outAngle);
  /// A copy of the point and both handles for a new owner.
  GxBezVertex(GxDbBezier* owner, const GxBezVertex& source);
  GxBezVertex(const GxBezVertex&) = delete;
  GxBezVertex& operator=(const GxBezVertex&) = delete;
  ~GxBezVertex() override;

  /// x, y, in length, in angle, out length, out angle.
  void SetData(const double values[6]);
  void GetData(double values[6]) const;
  /// 0 the in handle, 1 the out handle; other values change nothing.
  void SetHandle(int which, double length, double angle);
  bool IsValid() const;

  CGePoint Point() const { return {x, y}; }
  bool HasIn() const { return inLength > 0.0; }
  bool HasOut() const { return outLength > 0.0; }
  /// The control points of the handles.
  CGePoint InPoint() const;
  CGePoint OutPoint() const;
  GxBezVertex* NextVertex() const { return static_cast<GxBezVertex*>(Next()); }
  GxBezVertex* PrevVertex() const { return static_cast<GxBezVertex*>(Prev()); }

  GxDbBezier* owner = nullptr;
  double x = 0.0, y = 0.0;
  double inLength = 0.0, inAngle = 0.0;
  double outLength = 0.0, outAngle = 0.0;
};

/// A piecewise Bezier curve through its vertices: between two vertices a straight
/// segment, a quadratic span (one handle facing the other vertex) or a cubic span
/// (both). Its points come out of the fit buffer; explodes into a plain polyline.
/// Type 306.
class GxDbBezier : public GxDbEntity, public GxVertexListSource {
 public:
  static constexpr int kVertexRecordSize = 48;  // six doubles
  enum : std::int32_t { kCurveClosed = 0x1 };

  explicit GxDbBezier(GxDbBlock* block);
  ~GxDbBezier() override;
  static std::unique_ptr<GxDbBezier> New(GxDbBlock* block) { return std::make_unique<GxDbBezier>(block); }

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Bezier"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return kVertexRecordSize * count_; }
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
  int GetPropCount() const override { return 0; }
  bool GetPropRow(int, GxPropRow&) const override { return false; }
  bool PropToText(int, std::u16string&) const override { return false; }
  bool PropFromText(int, std::u16string_view) override { return false; }
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  // ---- Vertex-label source ------------------------------------------------------------
  std::vector<CGePoint> VertexPoints() const override;

  // ---- Vertices --------------------------------------------------------------------------
  GxBezVertex* AddVertex(const CGePoint& p, double inLength = 0.0, double inAngle = 0.0, double outLength = 0.0,
                         double outAngle = 0.0);
  /// Inserts before `before` (null appends).
  GxBezVertex* InsertVertex(GxBezVertex* before, const CGePoint& p, double inLength = 0.0, double inAngle = 0.0,
                            double outLength = 0.0, double outAngle = 0.0);
  GxBezVertex* AppendVertexCopy(const GxBezVertex& v);
  /// False for a vertex of another list, or for the current vertex when it has no
  /// neighbour to become current instead.
  bool RemoveVertex(GxBezVertex* v);
  /// Sets the entity's closed flag and the curve's closed bit; returns the old bit.
  bool SetClosed(bool closed);
  /// Moves a vertex, reporting vertex x and y with its position; false when the
  /// point is unchanged or (point stored) while the block previews.
  bool SetVertexPoint(const CGePoint& p, GxBezVertex* v, int position);
  /// Whether the vertex polygon runs clockwise.
  bool IsClockwise(std::uint8_t* out = nullptr) const;
  /// The curve's points into the fit buffer at the curve resolution and pixel size.
  void GetPoints(const GxInsertXform* chain, int curveRes, double pixelSize) const;
  void ClearVertices();
  /// The geometry record into `buffer`; when `length` is too small it goes to the
  /// curve's own buffer instead, which SetGeom then takes.
  void GetGeom(void* buffer, std::size_t length) const;

  bool IsClosed() const { return (curveFlags & kCurveClosed) != 0; }
  GxBezVertex* First() const { return static_cast<GxBezVertex*>(vertices_.Head()); }
  GxBezVertex* Last() const { return static_cast<GxBezVertex*>(vertices_.Tail()); }
  GxBezVertex* VertexAt(int index) const;
  /// Whether the handle is a live vertex of this curve.
  GxBezVertex* FindVertex(const void* handle) const;
  int Count() const { return count_; }
  GxBezVertex* Current() const { return current_; }
  const CQvList& Vertices() const { return vertices_; }
  bool HasOwnGeomBuffer() const { return geomBuffer_ != nullptr; }

  std::int32_t curveFlags = 0;
  double area = 0.0;
  double length = 0.0;
  std::uint8_t clockwise = 0;
  /// Set while a host builds the curve vertex by vertex; gxBezierEnd announces it.
  std::uint8_t building = 0;
  /// The undo group (GxUndoList::OpenGroupSerial) that recorded the curve's add, 0
  /// when none did.
  std::uint64_t addedInGroup = 0;
  /// The curve's add is recorded in the undo group open now: undoing that group
  /// takes the whole curve away and redo gives it back as it stands, so its edits
  /// need no records of their own.
  bool AddedInOpenGroup() const;

 private:
  GxBezVertex* Adopt(std::unique_ptr<GxBezVertex> v, GxBezVertex* before);
  // A vertex change: the measures are stale and so are the extents.
  void VerticesChanged();
  // Transforms end here: a boundary of an associative hatch updates it.
  void AfterTransform();

  CQvList vertices_;
  std::int32_t count_ = 0;
  GxBezVertex* current_ = nullptr;
  mutable std::unique_ptr<std::vector<std::uint8_t>> geomBuffer_;
};

/// Appends an empty curve that a host builds vertex by vertex (`building` set) and
/// records its add in the open undo group; the host is told of it when it ends it.
GxDbBezier* BlockAddBezier(GxDbBlock* block);
/// Ends building: clears `building`, computes the extents and announces the curve
/// (once, without another undo record); nothing for a curve that is not being built.
void FinishBezier(GxDbBezier* curve);

/// The curve's factory entry; the engine's start-up calls it once.
void RegisterBezierEntity();
