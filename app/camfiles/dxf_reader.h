#pragma once
// The CAM DXF reader: LINE, ARC, CIRCLE, SOLID, POLYLINE, LWPOLYLINE, INSERT and
// MLINE entities straight into contours on one new layer of one new image.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include <Standard_Handle.hxx>

#include "app/cam/cam_types.h"
#include "app/cam/poly_vertex.h"
#include "app/camfiles/cam_file_request.h"

class CVirtualFile;
class DVDrill;
class DVJobData;
class DVLayer;
class IPrjSpec;

/// Entity kinds of the head record.
enum : int {
  DXF_LINE = 0,
  DXF_CIRCLE = 3,
  DXF_ARC = 4,
  DXF_SOLID = 5,
  DXF_INSERT = 6,
  DXF_POLYLINE = 7,
  DXF_LWPOLYLINE = 8,
  DXF_MLINE = 11,
};

struct TDxfEntityHead {
  int nKind = 0;
  std::string strLayer, strLineType;
  int nColor = 0;
  double fThickness = 0, fLineTypeScale = 0;
};

/// The plane an entity lies in (its extrusion, groups 210, 220, 230): its points are
/// coordinates of that plane's own axes (the DXF arbitrary axis rule), seen from above.
struct TDxfPlane {
  double nx = 0, ny = 0, nz = 1;
  /// The world's plane seen from above: coordinates stand as they are.
  bool IsWorld() const;
  /// Tilted away from the z axis: circles are seen as ellipses.
  bool IsTilted() const;
  /// The point (x, y, z) of the plane, seen from above.
  TPoint2d ToWorld(double x, double y, double z) const;
};

struct TDxfVertex {
  double x = 0, y = 0, z = 0;
  double fStartWidth = 0, fEndWidth = 0, fBulge = 0;
};

struct TDxfPolyline {
  std::vector<TDxfVertex> vertices;
  double fElevation = 0;                  // LWPOLYLINE 38, POLYLINE 30
  double fStartWidth = 0, fEndWidth = 0;  // POLYLINE 40/41
  double fConstWidth = -1;                // LWPOLYLINE 43
  int nFlags = 0;
};

struct TDxfInsert {
  double x = 0, y = 0, z = 0;
  double sx = 1, sy = 1, sz = 1;
  double fRotation = 0;  // degrees
  std::string strBlock;
};

/// One entity stored in a block.
struct TDxfBlockEntity {
  int nKind = 0;
  TPoint2d centre;
  double fRadius = 0, fStartAngle = 0, fEndAngle = 0;
  TPoint2d p1, p2;       // LINE ends
  TPoint2d corners[4];   // SOLID
  TDxfInsert insert;     // INSERT
  TDxfPolyline polyline; // POLYLINE, LWPOLYLINE
};

struct TDxfBlock {
  std::string strName, strLayer;
  int nFlags = 0;
  double x = 0, y = 0, z = 0;
  std::vector<TDxfBlockEntity> entities;
};

struct TDxfMLineStyle {
  std::string strName;
  int nFlags = 0;
};

struct TDxfMLine {
  std::vector<std::vector<TPoint2d>> elements;
  std::string strStyle;
  int nElements = 0;
  int nFlags = 0;
};

/// Reads one DXF file into contours; one instance per read.
class CCAMDxfReader {
 public:
  explicit CCAMDxfReader(IPrjSpec* prjSpec);
  ~CCAMDxfReader();

  /// 1 when the end of the file was reached; 0 when it cannot be opened, ends inside
  /// an entity, or a block inserts itself (the contours read stay in the job).
  int Read(DVJobData& job, const TCamFileRequest& request);

  /// The union of closed contours (overlapping ones merge, contained ones vanish).
  static void UniteContours(std::vector<DVVertexList>& input, std::vector<DVVertexList>& result);

 private:
  bool ReadPair();
  void SkipEntity();
  void ReadHeadGroup();
  void ParseLine();
  void ParseArc();
  void ParseCircle();
  void ParseSolid();
  void ParsePolyline(TDxfPolyline& polyline);
  void ParseInsert(TDxfInsert& insert);
  void ParseMLine();
  void ParseMLineStyle();
  void ParseBlock();
  bool ParseBlockEntity(TDxfBlockEntity& entity);
  /// Takes groups 210, 220 and 230 into the current entity's plane.
  bool TakePlaneGroup();
  void ParsePolylineGroups(TDxfPolyline& polyline);
  /// An arc (angles in degrees) or a whole circle of the current plane in world terms:
  /// true when it was added as the chords it is seen as (a tilted plane), else false
  /// with the centre and angles changed to what they are seen as.
  bool ArcToWorld(TPoint2d& centre, double z, double radius, double& a1, double& a2, bool whole);
  /// A polyline of the current plane brought into world coordinates.
  void PolylineToWorld(TDxfPolyline& polyline) const;

  Handle(DVDrill) NewContour();
  void Attach(const Handle(DVDrill)& drill);
  void BuildPolyline(const TDxfPolyline& polyline);
  void ExpandInsert(const TDxfInsert& insert, int depth);
  /// Attaches a contour for each outline, moved by `by`.
  void AttachMoved(const std::vector<DVVertexList>& outlines, const TPoint2d& by);
  void BuildMLines();

  IPrjSpec* m_pPrjSpec;
  std::unique_ptr<CVirtualFile> m_file;
  int m_nCode = 0;
  std::string m_strValue;
  TDxfEntityHead m_head;
  TDxfPlane m_plane;  // of the entity being parsed
  bool m_bPlaneInsertWarned = false;
  std::vector<TDxfBlock> m_blocks;
  std::vector<TDxfMLineStyle> m_styles;
  DVLayer* m_pLayer = nullptr;
  std::vector<TDxfMLine> m_mlines;
  int m_bMLine = 0;
  std::string m_strLastLayer;
  bool m_bEnd = false;    // the data ended
  bool m_bFailed = false; // an error that fails the file
  std::set<std::string> m_expanding;  // blocks being expanded, to stop cycles
  long m_nExpanded = 0;
  // United outlines of a block at the origin by block position, rotation and x and y
  // scale (the bits of the doubles).
  using TUnitedBlockKey = std::tuple<size_t, uint64_t, uint64_t, uint64_t>;
  std::map<TUnitedBlockKey, std::vector<DVVertexList>> m_unitedBlocks;
};

namespace dxf_outline {
struct TDxfSidePoint {
  double x = 0, y = 0, bulge = 0;
};
/// The offset points of the banded segments of a polyline (right and left side).
void BandSidePoints(const TDxfPolyline& polyline, bool closed, std::vector<TDxfSidePoint>& right,
                    std::vector<TDxfSidePoint>& left, std::vector<bool>* banded = nullptr);
/// Joins the side points of one side into a side polyline.
std::vector<TDxfSidePoint> JoinSidePoints(const std::vector<TDxfSidePoint>& points, bool closed);
/// Appends the side polyline to a vertex list (line and arc vertices).
void AddBulgePoints(const std::vector<TDxfSidePoint>& points, DVVertexList& list);
/// The outline contours of the banded segments (two for a closed polyline, one for
/// an open one); none when no segment is banded.
std::vector<DVVertexList> BandOutlines(const std::vector<TDxfSidePoint>& right,
                                       const std::vector<TDxfSidePoint>& left, bool closed);
/// Removes each vertex within 1e-6 of the one before it (arc vertices are kept).
void RemoveRepeats(DVVertexList& list);
}  // namespace dxf_outline
