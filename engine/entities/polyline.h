#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/pline_vertex.h"
#include "engine/entities/vertex_values.h"
#include "engine/geometry/fit_vertex.h"
#include "shared/util/qv_list.h"

class CGePolyline;
class CItemPointList;
struct FitSource;
struct GxInsertXform;
class GxXformStack;
struct GxPropRowInfo;

/// The polyline entity (type code 102): vertices joined, by fit type, by straight
/// segments and bulge arcs, rounded or chamfered corners, or a fitted curve; open
/// or closed, with a constant or per-vertex width, optionally filled.
class GxDbPolyline : public GxDbEntity, public GxVertexOwner, public GxVertexListSource {
 public:
  // Polyline flags (the `plineFlags` word, stored in the file record).
  enum PlineFlag : std::uint32_t {
    kPlClosed = 0x1,
    kPlConstWidth = 0x4,
    kPlConstRadius = 0x8,
    kPlChamfer = 0x10,
    kPlStartVector = 0x20,
    kPlEndVector = 0x40,
    kPlHasValues = 0x80,  // file record: vertices carry their value slot
    kPlEndOfPathBytes = 0x100,  // records below version 146: a byte after each vertex
    kPlWidths = 0x400,
  };
  static constexpr int kVersionNoEndPathBytes = 146;
  static constexpr int kVersionClosedSplineVertex = 62;
  static constexpr int kVersionNoIgnoredDoubles = 41;

  explicit GxDbPolyline(GxDbBlock* block, std::int64_t key = 0);
  ~GxDbPolyline() override;
  /// A polyline for the block, not yet in its list.
  static std::unique_ptr<GxDbPolyline> New(GxDbBlock* block) { return std::make_unique<GxDbPolyline>(block); }

  // ---- Virtual operations ------------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Polyline"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing*) override { return true; }
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  /// UpdateExtents for a polyline just built (gxPlineEnd): the extents now and, for a
  /// plain bulge run, length, area and sense when they are first read, as for a
  /// polyline read from a file. Most contours a host builds are never asked for them.
  double UpdateExtentsOfNew();
  bool HitTest(const GxExtents& rect, bool crossing, bool insideTest) override;
  bool GetSnapPoints(GxOsnapQuery& query) override;
  int GetGeomSize() const override;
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
  void MoveFast(const CGePoint&) override {}  // the polyline has no fast move
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The full row for the property window: choices and the rows greyed out in
  /// the polyline's present state.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  // ---- GxVertexOwner ---------------------------------------------------------------------
  CQvList& VertexList() override { return Vertices(); }
  int VertexFitType() const override { return fitType; }
  bool WrapsToFirst() const override { return plineFlags & kPlClosed; }

  /// The vertex positions in list order (the view numbers them).
  std::vector<CGePoint> VertexPoints() const override;

  /// Capacity of GetGeom's block too small for the polyline: it writes into its
  /// own copy, which SetGeom then reads.
  bool GetGeomSized(void* buffer, std::size_t capacity) const;

  // ---- Vertex list ---------------------------------------------------------------------------
  GxVertex* First() const { return static_cast<GxVertex*>(Vertices().Head()); }
  GxVertex* Last() const { return static_cast<GxVertex*>(Vertices().Tail()); }
  std::uint32_t Count() const { return vertexCount; }
  /// The vertex the property window shows (null for none).
  GxVertex* CurrentVertex() const {
    Vertices();
    return currentVertex_;
  }
  void SetCurrentVertex(GxVertex* v) {
    Vertices();
    currentVertex_ = v;
  }
  /// True while the vertices are held as plain values only (see AppendVertices).
  bool IsCompact() const { return !compactVertices_.empty(); }
  /// The compact vertices in list order; empty once vertex objects were made.
  const FitVertexValues& CompactVertices() const { return compactVertices_; }
  bool IsClosed() const { return plineFlags & kPlClosed; }
  GxVertex* GetVertexAt(int index) const;
  int IndexOfVertex(const GxVertex* v) const;

  /// Appends a vertex (the main road's way of adding one).
  GxVertex* AddVertex(const CGePoint& p, double bulge = 0.0, double startWidth = 0.0, double endWidth = 0.0);
  /// Links a new vertex in front of `before` (at the tail when null).
  GxVertex* InsertVertex(GxVertex* before, const CGePoint& p, double bulge = 0.0, double startWidth = 0.0,
                         double endWidth = 0.0);
  /// Refuses the only vertex and a vertex not in the list.
  bool DeleteVertex(GxVertex* v);
  bool DeleteLastVertex();
  /// Deletes every vertex; no undo, measures and changed flag untouched.
  void Clear();
  /// Copies the vertices and closed flag of a source with vertices.
  bool AssignFrom(const GxDbPolyline& source);
  /// Appends a copy of any vertex (point, z, value, flag byte, widths).
  GxVertex* AppendVertexCopy(const GxVertex& v);
  /// Appends n vertices given as x, y and bulge each (widths 0), as n calls of
  /// AddVertex would. To a polyline without vertex objects they go as plain values
  /// (see IsCompact); the objects are made from them when first asked for. The
  /// number appended.
  std::size_t AppendVertices(const double* xyBulge, std::size_t n);

  // ---- Settings over all vertices --------------------------------------------------------
  void SetClosed(bool closed);
  void SetFitType(int code);
  void SetStartVectorAngle(double angle);
  void SetEndVectorAngle(double angle);
  void SetHasStartVector(bool on);
  void SetHasEndVector(bool on);
  /// Fit 101 only: the constant radius, written into every vertex.
  void SetRoundRadius(double radius);
  void SetElevation(double z);
  void SetConstantWidth(double w);
  void SetVertexValues(std::uint32_t n);
  bool SetVertexValue(std::uint32_t i, double value);

  // ---- Vertex setters (report the vertex property with the vertex's index) ---------------
  bool MoveVertex(GxVertex* v, const CGePoint& p, int index);
  bool SetVertexX(double x, GxVertex* v, int index);
  bool SetVertexY(double y, GxVertex* v, int index);
  bool SetVertexZ(double z, GxVertex* v, int index);
  bool SetArcThrough(GxVertex* v, const CGePoint& p);
  bool GetArcMidpoint(const GxVertex* v, CGePoint& out) const;

  // ---- Display and measures ------------------------------------------------------------------
  /// Runs the generator of the fit type into the fit buffer.
  void RunFitGenerator(const GxInsertXform* chain, int stepMode, double resolution) const;
  /// The fitted outline as a vertex list (see the fit generators); with `close` a
  /// closed polyline's first point is repeated and the list left open.
  void BuildFitPoints(CGePolyline& target, bool fine, bool close) const;
  double ComputeLength() const;
  /// Exact area for fit 0 and 101; also sets the clockwise flag.
  double ComputeArea();
  void UpdateClockwise();
  /// Length, area and turning sense as of the last measure. A polyline read from a
  /// file takes its box from the record and is measured on the first of these calls.
  double Length() const {
    if (unmeasured_) MeasureLate();
    return length_;
  }
  double Area() const {
    if (unmeasured_) MeasureLate();
    return area_;
  }
  bool IsClockwise() const {
    if (unmeasured_) MeasureLate();
    return clockwise_ != 0;
  }
  bool HasVertexWidths() const;
  /// Per vertex (end width of the vertex before, start width of this one), the
  /// first pairing with the last; true when any width is above 0.
  bool GetVertexWidths(std::vector<std::pair<double, double>>& out);
  /// The fitted outline into the list; true when it has a point.
  bool HasFitPoints(CGePolyline& list) const;
  /// 0 outside, 1 inside, 2 on the outline.
  int ContainsPoint(const CGePoint& p);

  // ---- Editing and queries ---------------------------------------------------------------------
  void Reverse();
  bool SetStartVertex(GxVertex* v);
  bool SetFromVertexList(const CGePolyline& list);
  bool MakeRegularPolygon(const CGePoint& centre, int n, double radius, double startAngle, bool inscribed);
  bool GetPointAtDistance(double d, CGePoint& out, double* angle) const;
  /// Distance from the point to the fitted outline; `along` the distance along it.
  double GetClosestPoint(const CGePoint& p, CGePoint* closest, double* along) const;
  /// Seven-vertex arrow outline from a straight three-vertex polyline (tip, head base, tail).
  bool MakeArrow(double shaftWidth, double headWidth);
  /// Appends one vertex per point (z, value and widths 0); the number appended.
  int AppendPoints(const CGePoint* pts, int n);
  int AppendPointList(const CItemPointList& list);
  /// Puts the drawing's circle and spline resolutions back to their defaults when
  /// they hold values the curve generators do not take.
  void NormalizeResolutions();
  /// Removes vertices within `tol` of the kept one before them; the number removed.
  int RemoveDuplicateVertices(double tol);
  /// Keeps the vertices where the outline leaves a 0.01 band; the new count (0: none).
  int ReduceVertices();
  /// A new vertex near V (50 d away): after it or before it.
  GxVertex* InsertVertexNear(GxVertex* v, double d, bool after);
  double SetVertexStartWidth(GxVertex* v, double w);
  double SetVertexEndWidth(GxVertex* v, double w);
  /// Keeps the width flags true to a width a vertex was given directly: a positive
  /// one makes the polyline wide, one other than the constant width ends it.
  void NoteVertexWidth(double w);
  /// Fit 101: tangent points and bulge of the vertex's rounding.
  bool GetRoundParams(const GxVertex* v, CGePoint& t1, double& bulge, CGePoint& t2) const;
  bool IsStraightCorner(const GxVertex* v) const;
  void TransformByInserts(const GxInsertXform* chain);
  /// Maps every vertex through the transform list (a shape's import transforms);
  /// a mirroring list turns the bulges. No reports.
  void TransformByStack(const GxXformStack& stack);
  /// Every vertex z equals the elevation.
  bool IsAtElevation() const;
  /// Closed, filled and filled with the background colour.
  bool IsFillBackground() const;
  void SetFillBackground(bool on);
  bool SetFromPoints(const CGePoint* pts, int n, bool closed);
  /// Copies of the source's vertices (not its closed flag); false for an empty source.
  bool AssignVertices(const GxDbPolyline& source);
  void ApplyConstantWidth() { SetConstantWidth(constantWidth); }
  void SetChamfer(bool on);
  void SetHasConstRadius(bool on);
  /// Moves the end vertex (last or first) onto whichever point lies nearer the line
  /// through it and its neighbour.
  bool TrimToFilletEnd(bool lastEnd, const CGePoint& p1, const CGePoint& p2);
  /// Rounds the corner at V, between two straight segments, with an arc of the
  /// radius: a new vertex at the first tangent point carries the arc's bulge and
  /// V moves to the second. False when a side is missing or bulged, or the arc
  /// does not fit on the segments.
  bool FilletVertex(GxVertex* v, double radius);
  bool MoveEndVertex(bool lastEnd, const CGePoint& p);
  /// Closed polylines: the point at distance d and the nearest crossing of the
  /// inward normal there (probe length `length`, <= 0 twice the extents' diagonal).
  bool GetOppositePoint(double d, double length, CGePoint& opposite, CGePoint* atDistance) const;
  /// A closed four-vertex polyline with equal corner angles as a rectangle.
  bool GetRectParams(CGePoint& centre, double& width, double& height, double& angle) const;
  /// Fit 7: the handle line of grip i (control point to its curve vertex).
  bool GetBezierHandle(int i, CGePoint& from, CGePoint& to) const;
  /// First vertex strictly within `tol` of the point in x and y.
  GxVertex* FindVertexNear(const CGePoint& p, double tol) const;
  /// Fit 0, 101 or 102 with every value slot 0.
  bool IsPlain() const;
  /// One grip per vertex for very large plain polylines; grows the counter.
  void AddVertexGrips(std::vector<GxGrip>& grips, int& counter) const;
  /// Splits into `parts` pieces of equal length appended to the block; their number.
  int Split(int parts, GxDbBlock* block);
  /// Offset at the signed distance (positive to the right of travel); false when
  /// locked or too short. `created` tells whether a polyline was made.
  bool OffsetPolyline(double distance, int* created, GxDbPolyline** made);
  /// Signed distance of a point from the fitted outline (positive on the right).
  bool GetSignedDistance(const CGePoint& p, double& out) const;

  /// Visits each segment (vertex, far end), the closing one when closed.
  template <class F>
  void ForEachSegment(F&& visit) const {
    for (const GxVertex* v = First(); v; v = v->NextVertex()) {
      const GxVertex* next = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
      if (!next || next == v) return;
      visit(v, next);
    }
  }

  // ---- Fields ------------------------------------------------------------------------------------
  std::uint32_t plineFlags = 0;
  std::uint32_t vertexCount = 0;
  std::vector<double> vertexValues;
  double constantWidth = 0.0;
  double startVectorAngle = 0.0;
  double endVectorAngle = 0.0;
  double constantRadius = 0.0;
  // Beside the flags below rather than among the doubles: it would leave a hole there.
  std::int32_t fitType = 0;
  std::uint8_t building = 0;

 private:
  // Read through Length, Area and IsClockwise; the two flags share the word above.
  std::uint8_t clockwise_ = 0;
  // kMeasured, or why the measure waits for its first reader.
  std::uint8_t unmeasured_ = 0;
  static constexpr std::uint8_t kMeasured = 0;
  static constexpr std::uint8_t kUnmeasuredRead = 1;   // box from the file record
  static constexpr std::uint8_t kUnmeasuredBuilt = 2;  // UpdateExtentsOfNew
  /// A turn of the sense by a transform keeps the measure of the outline as it was
  /// (as when it was measured at once), so a built polyline's measure is taken first.
  void MeasureBeforeTurn() const {
    if (unmeasured_ == kUnmeasuredBuilt) MeasureLate();
  }
  double length_ = 0.0;
  double area_ = 0.0;

  /// Length, area and the clockwise flag of a polyline whose box was taken from its
  /// record: the measure that reading skipped.
  void MeasureLate() const;
  /// Box, length, area and clockwise flag of a plain bulge run from its n vertices;
  /// false (nothing set) when the run must be tessellated to measure it.
  bool MeasureRun(const FitVertex* vertices, const CGePoint* points, std::size_t n, GxExtents& box);
  /// For a plain run just read: takes the record's box where the vertices bear it out
  /// (see LoadData) and leaves the rest of the measure for later; false when the
  /// outline must be measured now.
  bool TakeRecordBox(const FitVertex* vertices, std::size_t n);
  GxVertex* NewVertex(const CGePoint& p, double bulge, double startWidth, double endWidth);
  /// Fit 0 without widths and with two vertices or more: extents, length and area
  /// follow from the vertices and bulges alone.
  bool IsPlainBulgeRun() const;
  /// For such a polyline, sets extents, their size, length, area and the clockwise
  /// flag from its n vertices given as arrays in list order, and clears the changed
  /// flag; false (nothing set) when the fitted run must be made for them.
  bool MeasurePlainOutline(const FitVertex* vertices, const CGePoint* points, std::size_t n);
  /// AddVertex for a record being read when no undo step can be made: the same
  /// vertex and flags without the per-vertex undo and drawing look-ups.
  GxVertex* AppendReadVertex(const CGePoint& p, double bulge, double startWidth, double endWidth);
  /// Reads the n vertex records of a plain read in one go and makes the vertices in
  /// room taken at once; false (stream untouched or short, no vertex made) when the
  /// record holds fewer.
  bool ReadPlainVertices(CQvStream& s, std::size_t n, bool elevation, bool widths);
  void AfterVertexAdded(GxVertex* v);
  /// Keeps the width flags true to a vertex just added: the file record carries
  /// per-vertex widths only while they are set.
  void NoteVertexWidths(double startWidth, double endWidth);
  void AfterVertexRemoved();
  void RecordAdded(const GxVertex* v);
  /// Fills `scratch` with the fit generators' view of the vertices.
  void FillFitSource(FitSource& src, std::vector<FitVertex>& scratch) const;
  /// Reports and hatch update at the end of a transform.
  void FinishTransform();
  void ReportVertex(int id, double oldValue, double newValue, int index);

  // Remembers vertices read into neighbouring pool slots, so that the polyline can
  // give them back whole when it goes (see ReleaseReadRun).
  void NoteReadRun(void* const* room, std::size_t n);
  // True when a record's vertices (n rows of `fields` doubles) can be kept as compact
  // values: no widths, every vertex in the plane, and no vertices in the list yet.
  bool KeepsReadCompact(const double* raw, std::size_t n, std::size_t fields, bool elevation, bool widths) const;
  // Makes a record's vertices as objects in neighbouring pool slots, for those that
  // hold more than compact values do (widths, elevation).
  void ReadVertexObjects(const double* raw, std::size_t n, std::size_t fields, bool elevation, bool widths);
  // Gives the vertices back as the run they were read into, without reading them, when
  // the list holds just what was read (its membership unchanged since); false otherwise.
  bool ReleaseReadRun();

  /// The vertex list, made from the compact values first if there are any. Every
  /// use of the list goes through here.
  CQvList& Vertices() const {
    if (!compactVertices_.empty()) MakeVertexObjects();
    return vertexObjects_;
  }
  /// Turns the compact values into vertex objects, in order and as AppendVertices
  /// makes them for a list that has objects, and drops the values.
  void MakeVertexObjects() const;

  // Read only through Vertices(), apart from the places that make or free the
  // objects themselves (AppendVertices, MakeVertexObjects, ReadPlainVertices, Clear
  // and the read run's bookkeeping).
  mutable CQvList vertexObjects_;
  // x, y and value of each vertex while no vertex objects exist: a board opens with
  // millions of vertices that are drawn and measured but never handed out, and an
  // object takes 112 bytes of fresh memory against these 24.
  FitVertexValues compactVertices_;
  GxVertex* currentVertex_ = nullptr;
  // The vertices as read from a file: `readRunCount_` neighbouring pool slots from
  // `readRun_`, while the list's change number is still `readRunChanges_`.
  GxVertex* readRun_ = nullptr;
  std::uint64_t readRunChanges_ = 0;
  std::uint32_t readRunCount_ = 0;
  // Only for a GetGeom into too small a block, so held apart: most polylines never
  // have one.
  mutable std::unique_ptr<std::vector<std::uint8_t>> geomScratch_;
};

/// Creates and appends a polyline: with undo recording off it takes the fit type,
/// the closed flag and, with a source, copies of its vertices, and is announced
/// (unless the block's one-shot skip mark is set, which it clears); without a
/// source it is left `building`, to be announced when finished.
GxDbPolyline* BlockAddPolyline(GxDbBlock* block, int fitType, bool closed, const GxDbPolyline* source);
/// Ends a polyline built vertex by vertex: clears `building`, announces it and
/// updates its extents.
void FinishPolyline(GxDbPolyline* polyline);

/// Registers the polyline with the block's factory, the split and undo hooks and
/// the explode helpers. The engine's start-up calls it once.
void RegisterPolylineEntity();
