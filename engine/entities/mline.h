#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/entities/pline_vertex.h"
#include "shared/util/qv_list.h"

class GxDbMlineStyle;
struct GxPropRowInfo;

/// The multi-line (type code 127): a path of vertices along which the parallel
/// lines of a multi-line style are drawn, at the style's offsets times the
/// entity's scale, with the style's caps and joints. The path is fitted by fit
/// type (lines and bulge arcs, quadratic or cubic B-spline, rounded corners)
/// before the offsets apply.
class GxDbMline : public GxDbEntity, public GxVertexOwner, public GxVertexListSource {
 public:
  enum MlineFlag : std::int32_t {
    kMlClosed = 0x1,
    kMlFixedRadii = 0x8,  // the radius rows of fit 101 are read-only
    kMlChamfer = 0x10,  // fit 101 corners are chamfered
  };
  // Style flag bits the drawing reads.
  enum MlineStyleFlag : std::uint32_t {
    kMlsJoints = 1u << 1,
    kMlsStartLine = 1u << 4,
    kMlsStartArc = 1u << 6,
    kMlsEndLine = 1u << 8,
    kMlsEndArc = 1u << 10,
  };
  // Files from this version on carry the reserved double and the vertex bulges.
  static constexpr int kVersionBulges = 58;

  explicit GxDbMline(GxDbBlock* block, std::int64_t key = 0);
  ~GxDbMline() override;
  static std::unique_ptr<GxDbMline> New(GxDbBlock* block) { return std::make_unique<GxDbMline>(block); }

  // ---- Virtual operations --------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"MLine"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  /// After a copy from another drawing: the style of the same name there.
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool insideTest) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return vertexCount * 24; }
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 1; }
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  // ---- GxVertexOwner -----------------------------------------------------------------
  CQvList& VertexList() override { return vertices_; }
  int VertexFitType() const override { return fitType; }
  bool WrapsToFirst() const override { return IsClosed(); }
  std::vector<CGePoint> VertexPoints() const override;

  bool GetGeomSized(void* buffer, std::size_t capacity) const;

  // ---- Vertices ----------------------------------------------------------------------
  GxVertex* First() const { return static_cast<GxVertex*>(vertices_.Head()); }
  GxVertex* Last() const { return static_cast<GxVertex*>(vertices_.Tail()); }
  std::int32_t Count() const { return vertexCount; }
  bool Holds(const GxVertex* v) const { return vertices_.Contains(v); }
  bool IsClosed() const { return mlFlags & kMlClosed; }
  GxVertex* AddVertex(const CGePoint& p, double bulge = 0.0);
  /// Before `before` (appended when null).
  GxVertex* InsertVertex(GxVertex* before, const CGePoint& p, double bulge = 0.0);
  GxVertex* AppendVertexCopy(const GxVertex& source);
  /// A vertex 50·d from the picked vertex of this multi-line, after or before it.
  GxVertex* InsertVertexNear(double d, bool after);
  /// Refuses the only vertex and one not in the list; a closed multi-line left
  /// with one vertex is opened.
  bool DeleteVertex(GxVertex* v);
  void DeleteAllVertices();
  GxVertex* GetVertex(int index) const;
  int IndexOfVertex(const GxVertex* v) const;
  GxVertex* FindVertexNear(const CGePoint& p, double tol) const;
  GxVertex* CurrentVertex() const { return current_; }
  /// The vertex before / after (wrapping round when closed), or null.
  GxVertex* PrevOf(const GxVertex* v) const;
  GxVertex* NextOf(const GxVertex* v) const;

  // ---- Settings -----------------------------------------------------------------------
  void SetStyle(GxDbMlineStyle* s);
  /// The drawing's multi-line style of that name (case ignored); false when none.
  bool SetStyleByName(std::u16string_view name);
  bool SetStyleBySerial(std::uint64_t serial);
  bool SetJustification(int j);
  bool SetScale(double s);
  /// Returns the previous closed state.
  bool SetClosed(bool closed);
  bool SetFitType(int fit);
  void Reverse();
  bool SetBulgeThrough(GxVertex* v, const CGePoint& p);
  bool GetBulgeMidpoint(const GxVertex* v, CGePoint& out) const;

  /// Signed distance of element i from the path (positive to the right).
  double ElementDistance(int i) const;
  int ElementCount() const;

  // ---- Fields ----------------------------------------------------------------------------
  std::int32_t mlFlags = 0;
  GxDbMlineStyle* style = nullptr;
  std::int32_t justification = 1;
  double scale = 1.0;
  std::int32_t fitType = 0;
  double reserved = 0.0;
  double length = 0.0;
  double area = 0.0;

 private:
  GxVertex* Link(GxVertex* before, GxVertex* v);
  /// The fitted path into the fit buffer (the fit type's generator).
  void FitPath(int stepMode, double resolution) const;

  CQvList vertices_;
  std::int32_t vertexCount = 0;
  GxVertex* current_ = nullptr;
  std::int64_t loadedStyleId_ = 0;
  mutable std::vector<std::uint8_t> keptGeom_;
};

/// A new empty multi-line of the block, not yet appended, with the drawing's
/// current style, scale (when > 0) and justification (when 0..2).
std::unique_ptr<GxDbMline> NewMlineOfDrawing(GxDbBlock* block);

/// Creates and appends an empty multi-line with the drawing's current style,
/// scale (when > 0) and justification (when 0..2) and the fit type (when 0, 5, 6
/// or 101); extents computed, no entity-added report, no undo.
GxDbMline* BlockAddMline(GxDbBlock* block, int fitType, bool closed);

/// Registers the multi-line with the block's factory.
void RegisterMlineEntity();
