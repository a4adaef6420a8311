#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/gx_entity.h"
#include "app/cam/layer.h"
#include "app/cam/poly_vertex.h"

class CVertexStack;
class DVBlock;
struct S_APERTURE_PARA;

/// Result codes of DVDrill::OffsetContour.
enum : int {
  OFFSET_DONE = 200,
  OFFSET_DONE_SKIPPED = 100,
  OFFSET_NO_SIDE = -95,
  OFFSET_TOO_FEW = -96,
  OFFSET_TOO_SMALL = -97,
  OFFSET_SELF_INTERSECTING_RESULT = -98,
  OFFSET_RESULT_TOO_SMALL = -99,
  OFFSET_SHORT_PIECE = -195,
  OFFSET_NOT_CLOSED = -196,
  OFFSET_INVALID = -197,
  OFFSET_SELF_INTERSECTING = -198,
};

/// The lineweight a contour's entity is drawn with: the drawing's default.
inline constexpr int kContourLineweight = -3;

/// One contour of a job (a hole, cut-out or cutting path): vertices that each end a
/// straight segment or a circular arc. A contour drawn with a Gerber aperture keeps its
/// centre line besides the outline built from it.
class DVDrill : public GxEntity {
 public:
  explicit DVDrill(int lineTypeId = 1, int second = 1, int color = 4);
  ~DVDrill() override;

  bool IsDrill() const override { return true; }
  bool IsDrill3D() const override { return false; }
  virtual bool IsThirdKind() const { return false; }
  /// A new empty plain DVDrill (1, 1, 4), whatever the class of this one.
  virtual Handle(DVDrill) NewInstance() const;
  virtual void SetLayerType(int /*layerType*/) {}
  virtual int GetLayerType() const { return -1; }

  // --- vertex lists
  /// Appends to the input list: the centre line when m_nDCode >= 4, else the outline.
  /// A straight vertex on the last point (1e-6) is not appended.
  void AddVertex(const TPoint2d& p, const TArcData& arc);
  void AddLineVertex(const TPoint2d& p) { AddVertex(p, TArcData{}); }
  void AddOutlineVertex(const TPoint2d& p, const TArcData& arc);
  void AddOutlineLineVertex(const TPoint2d& p) { AddOutlineVertex(p, TArcData{}); }
  int IsClosed() const { return IsListClosed(m_seqVertex) ? 1 : 0; }

  // --- outside rectangle
  TBoundRect GetOutsideRect(int force);
  /// The rectangle of a list, arcs included; empty (with a warning) below 2 vertices.
  static void CalcOutsideRect(TBoundRect& rect, const DVVertexList& list);

  // --- engine style
  /// Puts colour, line type, lineweight and the unfilled flag on the linked entity.
  void ApplyEngineStyle();
  /// The same for an entity the engine has just made unfilled: the fill put, which
  /// would change nothing, is left out.
  void ApplyNewEntityStyle();

  // --- edits, backup and repair
  int Mirror(int aboutYAxis);
  int Rotate(double angle);
  static int TranslateVertices(DVVertexList& list, double dx, double dy);
  void Redisplay();
  Handle(DVDrill) Clone() const;
  int Backup();
  int Restore();
  int RestoreSecondBackup();
  int HasStartCutLine(const DVVertexList& list) const;
  int CloseContour(DVVertexList& list, double tolerance) const;
  static int AutoRepairCenterPoint(DVVertexList& list);
  void GetOutlineVertices(DVVertexList& out) const;
  static double GetPathLength(const DVVertexList& list, int from, int to, int chordOnly);
  /// Removes repeats and merges short edges of lists above four vertices; repairs the
  /// arc centres when that changed the contour.
  static int Simplify(DVVertexList& list, double tolerance);

  // --- clean-up
  static TArcData GetJoinArcData(const DVPolyVertex& prev, const DVPolyVertex& cur,
                                 const DVPolyVertex& next, const TPoint2d& from, const TPoint2d& to);
  static int RemoveCollinearVertices(DVVertexList& list);
  /// With `keptFrom`, also gives for each vertex of the merged list the index in the
  /// given list of the vertex it was kept from (the closing vertex: the last index).
  static int MergeShortEdges(DVVertexList& list, double tolerance, std::vector<int>* keptFrom = nullptr);
  /// Whether MergeShortEdges keeps every vertex of the list (5 or more vertices, every
  /// edge at least `tolerance` long): it then only closes the list on its first vertex.
  static bool MergeKeepsEveryVertex(const DVVertexList& list, double tolerance);
  static int RemoveShortEdges(DVVertexList& list, double tolerance);

  // --- inside test and self-intersections
  /// 1 inside or on the contour, 0 outside or not testable; onBoundary 1 on it.
  static int IsPointInContour(const DVVertexList& list, const TPoint2d& p, int& onBoundary, double tolerance);
  static int ProcessSelfIntersections(DVVertexList& list);

  // --- offset and aperture outlines
  int OffsetContour(double distance, double minimumLength, double halfDistance, int direction);
  int CanOffset(const DVVertexList& list, double halfDistance, int direction) const;
  void BuildPathOutline();
  /// True when BuildPathOutline, with `line` as the centre line, would add drills to
  /// the layer: a flash of several polygons, a closed track's inner outline, the
  /// further loops of an obround track. Those take the next link ids, so they are
  /// made on one thread, in order.
  bool PathOutlineAddsDrills(const DVVertexList& line) const;
  /// The centre line as the outline reads it: repeated points and the points on the
  /// first segment's line at its start dropped.
  static void TrimPathLine(DVVertexList& line);

  // Boards hold hundreds of thousands of contours: the members are ordered by size
  // (the first int fills the end of GxEntity's last word), the 0/1 flags take a byte
  // each and two small counts two bytes.
  int m_nDCode = 0;
  S_APERTURE_PARA* m_pAperture = nullptr;  // not owned
  DVLayer* m_pLayer = nullptr;                // not owned
  DVContourList* m_pOwnerList = nullptr;      // not owned: the owning block's list
  DVBlock* m_pOwnerBlock = nullptr;           // not owned
  TBoundRect m_rcOutside{0, 0, 0, 0};
  DVVertexList m_seqVertex;
  DVVertexList m_seqCenterLine;
  int m_nPolarity = 0;
  int m_nOwnerKind = 1;  // 1 layer, 0 block
  int m_nLineTypeId = 1;
  int m_nColor = 4;
  int m_bDUZ = 0;  // how many times the contour is written to a DUZ job file
  int m_nLocateModule = 0;
  std::int16_t m_nSecond = 1;
  std::int16_t m_nSection = 0;  // the roll-material section it belongs to (0 none)
  std::int8_t m_bFlash = 0;
  std::int8_t m_bRectValid = 0;
  std::int8_t m_bMarked = 0;
  std::int8_t m_bOutlineBuilt = 0;

  DEFINE_STANDARD_RTTIEXT(DVDrill, GxEntity)

 private:
  /// What Backup keeps, made on the first backup: few contours are ever backed up.
  struct TBackup {
    DVVertexList vertices;
    DVVertexList second;
    int nLayerId = 0;
    int nColor = 4;
  };

  DVVertexList& InputList() { return m_nDCode >= 4 ? m_seqCenterLine : m_seqVertex; }
  void PutEngineStyle(bool putUnfilled);
  /// Takes the vertices of a backup (emptying it), the saved colour and layer; 0 when it is empty.
  int RestoreFrom(DVVertexList& backup);
  /// Puts a new drill made for this one into this drill's layer with its polarity.
  void AdoptSibling(const Handle(DVDrill)& sibling) const;
  /// The outline of a stroke broken at the given centre-line points into strokes of
  /// their own (where it turns back along itself).
  void BuildBrokenPathOutline(const std::vector<int>& breaks);
  void BuildRoundPathOutline(bool closed);
  void BuildRectPathOutline(bool closed);
  void FinishClosedPathOutline(CVertexStack& rightStack, const char* tag);

  std::unique_ptr<TBackup> m_pBackup;
};
DEFINE_STANDARD_HANDLE(DVDrill, GxEntity)

/// The contour an entity is, or null. The handles' type record answers in a few steps;
/// a C++ down-cast compares type names, which costs more than a walk's own work on a
/// board's hundreds of thousands of contours.
inline DVDrill* AsDrill(const Handle(GxEntity)& e) {
  return !e.IsNull() && e->IsKind(STANDARD_TYPE(DVDrill)) ? static_cast<DVDrill*>(e.get()) : nullptr;
}

/// A flexible-circuit contour: a DVDrill whose process layer is a DUZ layer type
/// (type + 7 is the layer id; 43 for any type outside 0..13).
class DVDrillDUZ : public DVDrill {
 public:
  DVDrillDUZ();
  void SetLayerType(int layerType) override;
  int GetLayerType() const override;
};

/// A 3D contour of NC 3D files.
class DVDrill3D : public GxEntity {
 public:
  explicit DVDrill3D(int lineTypeId = 1, int second = 1, int color = 4);
  ~DVDrill3D() override;

  bool IsDrill() const override { return false; }
  bool IsDrill3D() const override { return true; }
  virtual Handle(DVDrill3D) NewInstance() const;
  virtual void SetLayerType(int /*layerType*/) {}
  virtual int GetLayerType() const { return -1; }

  void AddVertex(double x, double y, double z, int sense, double cx, double cy, double cz);
  void AddLineVertex(double x, double y, double z) { AddVertex(x, y, z, SENSE_LINE, 0, 0, 0); }

  DVVertexList3D m_seqVertex;
  int m_nLineTypeId = 1;
  int m_nSecond = 1;
  int m_nColor = 4;
  int m_nPolarity = 0;
  DVLayer* m_pLayer = nullptr;

  DEFINE_STANDARD_RTTIEXT(DVDrill3D, GxEntity)
};
DEFINE_STANDARD_HANDLE(DVDrill3D, GxEntity)

/// 1 when the list is one full circle (2 vertices, or 3 behind a start-cut point), with
/// its centre and radius.
int GetContourCircle(const DVVertexList& list, TPoint2d& centre, double& radius);

/// 1 when the closed contour touches or crosses itself.
int HasSelfIntersection(const DVVertexList& list);

/// Whether an inward offset by `distance` is sound: every vertex of `result` inside
/// `outline` and at least `distance - allowance` from it.
bool InwardOffsetHolds(const DVVertexList& outline, const DVVertexList& result, double distance, double allowance);
