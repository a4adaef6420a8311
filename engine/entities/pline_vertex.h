#pragma once

#include <cstdint>
#include <vector>

#include "engine/database/prop_value.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_list.h"

class GxDbEntity;

/// Handle signature of a vertex (checked by the interface before it uses one).
inline constexpr std::int16_t kVertexMarker = 13852;

/// What a vertex needs of the entity whose list holds it (a polyline, type 102, or
/// a multi-line, type 127). Those classes implement it beside GxDbEntity.
class GxVertexOwner {
 public:
  virtual ~GxVertexOwner() = default;
  virtual CQvList& VertexList() = 0;
  /// Fit type of a polyline (0 lines and arcs, 5, 6, 7, 99, 101, 102); 0 otherwise.
  virtual int VertexFitType() const = 0;
  /// True for a polyline whose closed bit is set: its last vertex has the segment
  /// back to the first.
  virtual bool WrapsToFirst() const = 0;
};

/// One vertex of a polyline or multi-line: a point with Z, the value whose meaning
/// follows the owner's fit type (the bulge of the following segment for plain
/// polylines), the widths at both ends of its segment and the end-of-path flag.
class GxVertex final : public CQvObject {
 public:
  enum : std::uint8_t { kEndOfPath = 0x1 };

  // Vertices cross the interface as handles: each one is known to the registry of
  // live objects from construction to destruction, so a vertex of a deleted
  // polyline is refused instead of read.
  GxVertex() : CQvObject(0, kVertexMarker) { Register(); }
  GxVertex(GxDbEntity* owner, const CGePoint& p, double bulge, double startWidth, double endWidth)
      : CQvObject(0, kVertexMarker), owner(owner), value(bulge), x(p.x), y(p.y), startWidth(startWidth),
        endWidth(endWidth) {
    Register();
  }
  /// Copies point, z, value, flags and widths; the user value starts at 0.
  GxVertex(GxDbEntity* owner, const GxVertex& source)
      : CQvObject(0, kVertexMarker), owner(owner), value(source.value), x(source.x), y(source.y), z(source.z),
        startWidth(source.startWidth), endWidth(source.endWidth), flags(source.flags) {
    Register();
  }
  GxVertex(const GxVertex&) = delete;
  GxVertex& operator=(const GxVertex&) = delete;
  ~GxVertex() override;
  // Vertices come from a slot pool: a drawing holds them by the million, and one
  // allocation and registry entry each made loading slow.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  /// Room for n vertices taken at once (a record's vertices: one pool lock instead of
  /// one per vertex). Each is made with MakeIn; ReturnRoom gives back what was not used.
  static void TakeRoom(std::size_t n, void** out);
  static GxVertex* MakeIn(void* room, GxDbEntity* owner, const CGePoint& p, double bulge, double startWidth,
                          double endWidth);
  static void ReturnRoom(void* const* room, std::size_t n);
  /// Destroys every vertex of the list, head first, and returns their room together.
  static void DeleteAll(CQvList& list);
  /// True when n vertices made in a row of TakeRoom's room lie in neighbouring slots,
  /// so that ReleaseRun can give them back from the first one alone.
  static bool IsRun(void* const* room, std::size_t n);
  /// Ends n vertices that lie in neighbouring pool slots from `first` and in no list
  /// any more, and returns their room, without reading them: the destructor of a pool
  /// vertex has nothing to do, so it is not run.
  static void ReleaseRun(GxVertex* first, std::size_t n);

  static bool IsVertex(const CQvObject* o) { return o && o->signature == kVertexMarker; }

  CGePoint Point() const { return {x, y}; }
  GxVertex* NextVertex() const { return static_cast<GxVertex*>(Next()); }
  GxVertex* PrevVertex() const { return static_cast<GxVertex*>(Prev()); }
  /// The owning polyline (type 102), else null.
  GxDbEntity* GetPolyline() const;
  /// 0-based position in a polyline's list; -1 for other owners or a vertex not in it.
  int GetIndex() const;
  /// The far end of this vertex's segment: the next vertex, or the first one for
  /// the last vertex of a closed polyline; null when there is no segment.
  GxVertex* SegmentEnd() const;

  // ---- Typed properties 10001..10040 (no reports, no undo, extents not marked) --------
  /// Fills the value; false for an id the vertex does not answer.
  bool GetProp(int id, GxPropValue& value) const;
  /// Takes the value; false for an id it refuses or an operation that says false.
  bool PutProp(int id, const GxPropValue& value);

  // ---- Segment operations (false without a segment) ---------------------------------
  double GetSegDeltaX() const;
  double GetSegDeltaY() const;
  double GetSegAngle() const;
  double GetSegLength() const;
  bool SetSegDeltaX(double v);
  bool SetSegDeltaY(double v);
  bool SetSegAngle(double a);
  bool SetSegLength(double v);

  // ---- Arc of the segment (the next vertex only, no closing wrap) ---------------------
  double GetArcAngle() const;
  double GetArcRadius() const;
  double GetArcLength() const;
  double GetArcHeight() const;
  bool SetArcAngle(double v);
  bool SetArcHeight(double h);
  bool SetArcLength(double v);
  bool SetArcRadius(double v);

  // ---- Plain stores ---------------------------------------------------------------------
  void SetStraight(bool fixed) { value = fixed ? 0.0 : 1.0; }
  void SetBulge(double b) { value = b; }
  void SetZ(double v) { z = v; }
  void SetPoint(const CGePoint& p) {
    x = p.x;
    y = p.y;
  }
  void SetStartWidth(double w) { startWidth = w; }
  void SetEndWidth(double w) { endWidth = w; }
  void SetEndOfPath(bool on) { flags = on ? (flags | kEndOfPath) : (flags & ~kEndOfPath); }
  void SetPointBulge(const double record[3]) {
    x = record[0];
    y = record[1];
    value = record[2];
  }
  void GetPointBulge(double record[3]) const {
    record[0] = x;
    record[1] = y;
    record[2] = value;
  }
  void PutX(const GxPropValue& v) { x = v.d; }
  void PutY(const GxPropValue& v) { y = v.d; }
  /// Zeroes z, value, flags, widths and user value; the point stays.
  void ResetAttributes();
  /// Point, z, value, widths and flags as bytes, and back (false for bytes that are
  /// not such a copy): what undo keeps of a vertex it must make again.
  std::vector<std::uint8_t> Snapshot() const;
  bool TakeSnapshot(const std::vector<std::uint8_t>& bytes);

  // The small fields share the last eight bytes: a board holds millions of vertices,
  // and every byte of them is fresh memory the open pays for.
  GxDbEntity* owner = nullptr;
  double value = 0.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  std::int32_t userValue = 0;
  std::uint8_t flags = 0;

 private:
  void Register();
  GxVertexOwner* OwnerInterface() const;
  void NoteWidth(double w);
  // Made in the pool: the pool answers for it as a handle, the registry does not know it.
  bool pooled_ = false;
  // The arc of the segment from the bulge; false without a next vertex or bulge.
  bool SegmentArc(struct CGeArc& arc) const;
};
