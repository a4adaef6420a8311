#pragma once
// Entity records of a read DXF document, one class per entity kind. Coordinates stay
// in the entity's own coordinate system as the file gave them; angles are radians
// unless a field says otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/dxf/reader/dxf_records.h"
#include "shared/geometry/item_pline_list.h"

// Entity kinds (the list-item kind of each entity record). 5 and 22 are not used.
enum DxfEntityKind : int16_t {
  kDxfPoint = 1,
  kDxfLine = 2,
  kDxfLwPolyline = 3,
  kDxfPolyline = 4,
  kDxfCircle = 6,
  kDxfArc = 7,
  kDxfEllipse = 8,
  kDxfText = 9,
  kDxfMText = 10,
  kDxfInsert = 11,
  kDxfSolid = 12,
  kDxfXline = 13,
  kDxfRay = 14,
  kDxfTrace = 15,
  kDxf3dFace = 16,
  kDxfViewport = 17,
  kDxfWipeout = 18,
  kDxfDimension = 19,
  kDxfSpline = 20,
  kDxfHatch = 21,
  kDxfAttdef = 23,
};

inline constexpr double kDxfTwoPi = 6.283185307179586;

/// Direction of the vector (dx, dy) as an angle in [0, 2π); 0 for the zero vector.
double DirAngle(double dx, double dy);
/// Direction angle in [0, 2π) of the ellipse point at parameter t, in the ellipse's own
/// axes; k is the major axis length over the minor axis length.
double EllipseParamToAngle(double t, double k);

/// Values every entity may carry.
class CDxfEntity : public CQvObject {
 public:
  CDxfEntity(CDxfDoc* owner, DxfEntityKind entityKind);
  CDxfEntity(const CDxfEntity& other);
  CDxfEntity& operator=(const CDxfEntity&) = delete;
  CDxfEntity* NextEntity() const { return static_cast<CDxfEntity*>(Next()); }

  uint64_t handle = 0;
  int32_t entKind = 0;
  CDxfBlock* ownerBlock = nullptr;
  CDxfLayer* layer = nullptr;
  CDxfLtype* ltype = nullptr;
  double ltScale = 1.0;
  int32_t lineWeight = -1;
  /// 0 ByBlock, 1..255 palette, 256 ByLayer.
  int32_t color = 256;
  /// -1 none; else red in the low byte, then green, then blue.
  int32_t trueColor = -1;
  double thickness = 0.0;
  DxfPoint extrusion{0.0, 0.0, 1.0};
  bool invisible = false;
};

class CDxfEntPoint : public CDxfEntity {
 public:
  explicit CDxfEntPoint(CDxfDoc* owner) : CDxfEntity(owner, kDxfPoint) {}
  DxfPoint pos;
};

class CDxfEntLine : public CDxfEntity {
 public:
  explicit CDxfEntLine(CDxfDoc* owner) : CDxfEntity(owner, kDxfLine) {}
  DxfPoint start;
  DxfPoint end;
};

class CDxfEntCircle : public CDxfEntity {
 public:
  explicit CDxfEntCircle(CDxfDoc* owner) : CDxfEntity(owner, kDxfCircle) {}
  DxfPoint center;
  double radius = 1.0;
};

class CDxfEntArc : public CDxfEntity {
 public:
  explicit CDxfEntArc(CDxfDoc* owner) : CDxfEntity(owner, kDxfArc) {}
  DxfPoint center;
  double radius = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
};

class CDxfEntEllipse : public CDxfEntity {
 public:
  explicit CDxfEntEllipse(CDxfDoc* owner) : CDxfEntity(owner, kDxfEllipse) {}
  DxfPoint center;
  /// End of the major axis relative to the centre.
  DxfPoint majorAxis;
  /// Minor to major.
  double ratio = 1.0;
  double startParam = 0.0;
  double endParam = kDxfTwoPi;
};

class CDxfEntText : public CDxfEntity {
 public:
  explicit CDxfEntText(CDxfDoc* owner) : CDxfEntity(owner, kDxfText) {}
  void SetText(std::u16string_view value) { text.assign(value); }

  DxfPoint pos;
  DxfPoint alignPos;
  bool hasAlignPos = false;  // group 11, 21 or 31 came
  std::u16string text;
  CDxfStyle* style = nullptr;
  double height = 0.0;
  double widthFactor = 1.0;
  double rotation = 0.0;
  double oblique = 0.0;
  int32_t hJust = 0;
  int32_t vJust = 0;
  bool backward = false;
  bool upsideDown = false;
};

/// ATTRIB: the attribute of one block reference, a text with a tag and flags
/// (1 invisible, 2 constant, 4 verify, 8 preset).
class CDxfEntAttrib : public CDxfEntText {
 public:
  explicit CDxfEntAttrib(CDxfDoc* owner) : CDxfEntText(owner) {}

  std::u16string tag;
  int32_t flags = 0;
};

class CDxfEntMText : public CDxfEntity {
 public:
  explicit CDxfEntMText(CDxfDoc* owner) : CDxfEntity(owner, kDxfMText) {}
  void SetText(std::u16string_view value) { text.assign(value); }

  std::u16string text;
  CDxfStyle* style = nullptr;
  DxfPoint pos;
  double height = 0.0;
  double refWidth = 0.0;
  int32_t attach = 1;
  int32_t direction = 1;
  double hWidth = 0.0;
  double vHeight = 0.0;
  double rotation = 0.0;
  // The rotation came from a direction vector (group 11, in world coordinates), not
  // from group 50 (in the text's own plane).
  bool worldDirection = false;
  int32_t spacingStyle = 1;
  double spacingFactor = 1.0;
  int32_t bgFlags = 0;
  int32_t bgColor = 0;
  double bgScale = 1.0;
  int32_t colType = 0;
  int32_t colCount = 0;
  int32_t colFlow = 0;
  int32_t colAutoHeight = 0;
  double colWidth = 0.0;
  double colGutter = 0.0;
};

class CDxfEntInsert : public CDxfEntity {
 public:
  explicit CDxfEntInsert(CDxfDoc* owner) : CDxfEntity(owner, kDxfInsert) {}
  CDxfEntInsert(const CDxfEntInsert& other);
  void SetBlockName(std::u16string_view value) { blockName.assign(value); }

  CDxfBlock* block = nullptr;
  std::u16string blockName;
  DxfPoint pos;
  DxfPoint scale{1.0, 1.0, 1.0};
  /// Radians.
  double rotation = 0.0;
  int32_t colCount = 1;
  int32_t rowCount = 1;
  double colSpacing = 0.0;
  double rowSpacing = 0.0;
  /// Attributes; the reader passes ATTRIB entities over, so this stays empty.
  CQvList attribs;
  /// The tags and values of the ATTRIB entities that follow the INSERT, in their order.
  std::vector<std::pair<std::u16string, std::u16string>> attribValues;
  /// The same ATTRIB entities whole: each a text of its own place, size and style,
  /// invisible when its flags say so.
  std::vector<CDxfEntAttrib> attribTexts;
};

/// ATTDEF: an attribute definition of a block, a text with a tag, a prompt and a
/// default value.
class CDxfEntAttdef : public CDxfEntity {
 public:
  explicit CDxfEntAttdef(CDxfDoc* owner) : CDxfEntity(owner, kDxfAttdef) {}

  std::u16string tag;
  std::u16string prompt;
  std::u16string value;
  DxfPoint pos;
  double height = 0.0;
  double widthFactor = 1.0;
  /// Radians.
  double rotation = 0.0;
  double oblique = 0.0;
  int32_t flags = 0;
};

/// SOLID, TRACE and 3DFACE: four corners.
class CDxfEntCorners : public CDxfEntity {
 public:
  CDxfEntCorners(CDxfDoc* owner, DxfEntityKind entityKind) : CDxfEntity(owner, entityKind) {}
  /// 3 when the fourth corner equals the third exactly, else 4.
  int CornerCount() const;
  DxfPoint corners[4];
};

class CDxfEntSolid : public CDxfEntCorners {
 public:
  explicit CDxfEntSolid(CDxfDoc* owner) : CDxfEntCorners(owner, kDxfSolid) {}
};

class CDxfEntTrace : public CDxfEntCorners {
 public:
  explicit CDxfEntTrace(CDxfDoc* owner) : CDxfEntCorners(owner, kDxfTrace) {}
};

class CDxfEnt3dFace : public CDxfEntCorners {
 public:
  explicit CDxfEnt3dFace(CDxfDoc* owner) : CDxfEntCorners(owner, kDxf3dFace) {}
  int32_t edgeFlags = 0;
};

/// XLINE and RAY: a base point and a direction vector.
class CDxfEntXline : public CDxfEntity {
 public:
  explicit CDxfEntXline(CDxfDoc* owner, DxfEntityKind entityKind = kDxfXline) : CDxfEntity(owner, entityKind) {}
  DxfPoint base;
  DxfPoint dir;
};

class CDxfEntRay : public CDxfEntXline {
 public:
  explicit CDxfEntRay(CDxfDoc* owner) : CDxfEntXline(owner, kDxfRay) {}
};

class CDxfEntViewport : public CDxfEntity {
 public:
  explicit CDxfEntViewport(CDxfDoc* owner) : CDxfEntity(owner, kDxfViewport) {}
  DxfPoint center;
  double width = 0.0;
  double height = 0.0;
};

class CDxfEntWipeout : public CDxfEntity {
 public:
  explicit CDxfEntWipeout(CDxfDoc* owner) : CDxfEntity(owner, kDxfWipeout) {}
  CDxfEntWipeout(const CDxfEntWipeout& other);
  CVertex* AddVertex();

  CQvList clipVertices;
  DxfPoint pos;
  DxfPoint uVector;
  DxfPoint vVector;
  double imageSizeU = 0.0;
  double imageSizeV = 0.0;
  int32_t clipCount = 0;
  int32_t clipType = 0;
  int32_t clipState = 0;
  int32_t brightness = 50;
  int32_t contrast = 50;
  int32_t fade = 0;
  bool showImage = false;
  bool showUnaligned = false;
  bool useClip = false;
  bool transparent = false;
};

class CDxfEntDim : public CDxfEntity {
 public:
  explicit CDxfEntDim(CDxfDoc* owner) : CDxfEntity(owner, kDxfDimension) {}
  void SetBlockName(std::u16string_view value) { blockName.assign(value); }

  int32_t version = 0;
  CDxfBlock* block = nullptr;
  /// The anonymous block that holds the dimension's picture.
  std::u16string blockName;
  DxfPoint defPoint;
  DxfPoint textPoint;
  int32_t dimType = 0;
  int32_t attach = 1;
  int32_t spacingStyle = 1;
};

class CDxfEntSpline : public CDxfEntity {
 public:
  explicit CDxfEntSpline(CDxfDoc* owner) : CDxfEntity(owner, kDxfSpline) {}
  /// Each setter drops the array and makes a zeroed one of the new size (none for 0).
  void SetKnotCount(int32_t n);
  void SetCtrlCount(int32_t n);
  void SetFitCount(int32_t n);

  std::vector<DxfPoint> ctrlPoints;
  std::vector<DxfPoint> fitPoints;
  std::vector<double> knots;
  int32_t knotCount = 0;
  int32_t ctrlCount = 0;
  int32_t fitCount = 0;
  int32_t degree = 0;
  /// The last weight read (group 41).
  double weight = 0.0;
  /// The control points' weights (a rational spline's), one per point; empty when the
  /// file gives none.
  std::vector<double> weights;
  double knotTol = 1e-7;
  double ctrlTol = 1e-7;
  double fitTol = 1e-10;
  DxfPoint startTangent;
  DxfPoint endTangent;
  bool closed = false;
  bool periodic = false;
  bool rational = false;
  bool planar = false;
  bool linear = false;
};

// Pattern name of a hatch holds at most this many characters.
inline constexpr std::size_t kDxfPatternNameMax = 254;

class CDxfEntHatch : public CDxfEntity {
 public:
  explicit CDxfEntHatch(CDxfDoc* owner) : CDxfEntity(owner, kDxfHatch) {}
  CDxfEntHatch(const CDxfEntHatch& other);

  std::u16string patternName;
  /// One outline per completed boundary path, in file order.
  CItemPlineList loops;
  bool solidFill = false;
  bool associative = false;
  /// As declared by group 91.
  int32_t pathCount = 0;
  int32_t hatchStyle = 0;
  int32_t patternType = 0;
  /// Degrees, as read.
  double patternAngle = 0.0;
  double patternScale = 1.0;
  bool patternDouble = false;
  int32_t patternLineCount = 0;
};

class CDxfEntLWPolyline : public CDxfEntity {
 public:
  explicit CDxfEntLWPolyline(CDxfDoc* owner) : CDxfEntity(owner, kDxfLwPolyline) {}
  CDxfEntLWPolyline(const CDxfEntLWPolyline& other);
  CVertex* AddVertex();
  /// True when the polyline is a whole circle drawn with 2 to 4 arcs; gives centre and
  /// radius (the radius only when it is above 0). Only x and y are looked at.
  bool IsCircle(double& cx, double& cy, double& radius) const;

  CQvList vertices;
  /// As declared by group 90; the vertices themselves are counted by their 10 groups.
  int32_t vertexCount = 0;
  bool closed = false;
  double elevation = 0.0;
  double constWidth = 0.0;
  /// Vertices whose bulge is not 0.
  int32_t arcCount = 0;
};

class CDxfEntPolyline : public CDxfEntity {
 public:
  explicit CDxfEntPolyline(CDxfDoc* owner) : CDxfEntity(owner, kDxfPolyline) {}
  CDxfEntPolyline(const CDxfEntPolyline& other);
  CVertex* AddVertex();

  CQvList vertices;
  double elevation = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  int32_t meshM = 0;
  int32_t meshN = 0;
  int32_t smoothM = 0;
  int32_t smoothN = 0;
  bool closed = false;
  bool curveFit = false;
  bool splineFit = false;
  bool is3d = false;
  bool isMesh = false;
  bool meshClosedN = false;
  bool isPolyface = false;
  bool ltContinuous = false;
  int32_t smoothType = 0;
};
