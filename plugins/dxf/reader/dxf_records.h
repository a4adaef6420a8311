#pragma once
// Table records of a read DXF document: blocks, layers, linetypes and text styles,
// and the polyline vertex. Values are kept as the file gave them after decoding.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/geometry/ge_point.h"
#include "shared/util/qv_list.h"

class CDxfDoc;
class CDxfEntity;

// Kinds and markers in the list-item header, so a record can be told apart from any
// other list item.
inline constexpr int16_t kDxfKindBlock = 1001;
inline constexpr int16_t kDxfKindLayer = 1002;
inline constexpr int16_t kDxfKindLtype = 1003;
inline constexpr int16_t kDxfKindStyle = 1004;
inline constexpr int16_t kDxfMarkerTable = 5002;
inline constexpr int16_t kDxfMarkerEntity = 5003;
inline constexpr int16_t kDxfMarkerVertex = 5004;
inline constexpr int32_t kDxfDocMarker = 5001;

// Names and file names of table records hold at most this many characters.
inline constexpr std::size_t kDxfNameMax = 255;
// Longest record description kept (the engine's limit).
inline constexpr std::size_t kDxfDescriptionMax = 1023;

/// The first `max` characters of a text; a surrogate pair is never split.
std::u16string DxfCutText(std::u16string_view text, std::size_t max);

using DxfPoint = CGePoint3d;

/// A block definition (BLOCK_RECORD and BLOCK) with the entities it owns.
class CDxfBlock : public CQvObject {
 public:
  explicit CDxfBlock(CDxfDoc* owner);
  ~CDxfBlock() override;
  CDxfBlock(const CDxfBlock&) = delete;
  CDxfBlock& operator=(const CDxfBlock&) = delete;

  /// Name (cut to 255 characters); sets spaceKind from it.
  void SetName(std::u16string_view text);
  /// Takes every value of `other` (its entities are dropped first); handle rule of Assign.
  void Assign(const CDxfBlock& other);
  /// Appends a record at the end of the entity list and makes this block its owner.
  CDxfEntity* AddEntity(std::unique_ptr<CDxfEntity> entity);
  CDxfBlock* NextBlock() const { return static_cast<CDxfBlock*>(Next()); }

  CDxfDoc* doc = nullptr;
  uint64_t handle = 0;
  std::u16string name;
  std::u16string description;
  std::u16string xrefPath;
  DxfPoint basePoint;
  int32_t insertUnits = 0;
  int32_t explodable = 1;
  int32_t scalable = 0;
  int32_t blockFlags = 0;
  /// 1 model space, 2 a paper-space layout, 0 any other block.
  int32_t spaceKind = 0;
  CQvList entities;
  /// Position in the document's block list (first wins among equal names or handles).
  uint64_t order = 0;

 private:
  void SetNameOnly(std::u16string_view text);
};

/// A layer table entry.
class CDxfLayer : public CQvObject {
 public:
  explicit CDxfLayer(CDxfDoc* owner);
  CDxfLayer(const CDxfLayer&) = delete;
  CDxfLayer& operator=(const CDxfLayer&) = delete;

  void SetName(std::u16string_view text);
  void Assign(const CDxfLayer& other);
  CDxfLayer* NextLayer() const { return static_cast<CDxfLayer*>(Next()); }

  CDxfDoc* doc = nullptr;
  uint64_t handle = 0;
  std::u16string name;
  std::u16string ltypeName = u"Continuous";
  bool isZero = false;
  int32_t color = 7;
  /// -1 none; else red in the low byte, then green, then blue.
  int32_t trueColor = -1;
  bool off = false;
  bool frozen = false;
  bool frozenNewVp = false;
  bool locked = false;
  bool plot = true;
  /// Hundredths of a millimetre; -3 the default lineweight.
  int32_t lineWeight = -3;
  /// The layer's description, which files keep in extended data of the application
  /// "AcAecLayerStandard" (its second string).
  std::u16string description;
  class CDxfLtype* ltype = nullptr;
};

class CDxfStyle;

/// One dash, gap, dot, text or shape of a linetype pattern.
struct DxfLtElement {
  double dash = 0.0;
  std::u16string text;
  int32_t shapeNumber = 0;
  uint64_t styleHandle = 0;
  CDxfStyle* style = nullptr;
  double scale = 0.0;
  double rotation = 0.0;
  bool absRotation = false;
  double xOffset = 0.0;
  double yOffset = 0.0;
};

// Text of a linetype element holds at most this many characters.
inline constexpr std::size_t kDxfLtTextMax = 15;

/// A linetype table entry with its pattern elements.
class CDxfLtype : public CQvObject {
 public:
  explicit CDxfLtype(CDxfDoc* owner);
  CDxfLtype(const CDxfLtype&) = delete;
  CDxfLtype& operator=(const CDxfLtype&) = delete;

  /// Name; "Continuous", "ByLayer" and "ByBlock" (any case) set `special` 1, 2, 3.
  void SetName(std::u16string_view text);
  void Assign(const CDxfLtype& other);
  /// Drops the elements and makes `n` zeroed ones (none for 0 or less).
  void SetElementCount(int32_t n);
  CDxfLtype* NextLtype() const { return static_cast<CDxfLtype*>(Next()); }

  CDxfDoc* doc = nullptr;
  uint64_t handle = 0;
  std::u16string name;
  std::u16string description;
  int32_t special = 0;
  std::vector<DxfLtElement> elements;
  /// As declared by group 73.
  int32_t elementCount = 0;
  int32_t flags = 0;
  double patternLength = 0.0;
};

/// A text style (or shape file) table entry.
class CDxfStyle : public CQvObject {
 public:
  explicit CDxfStyle(CDxfDoc* owner);
  CDxfStyle(const CDxfStyle&) = delete;
  CDxfStyle& operator=(const CDxfStyle&) = delete;

  /// Name; "Standard" (any case) sets isStandard.
  void SetName(std::u16string_view text);
  void Assign(const CDxfStyle& other);
  CDxfStyle* NextStyle() const { return static_cast<CDxfStyle*>(Next()); }

  CDxfDoc* doc = nullptr;
  uint64_t handle = 0;
  std::u16string name;
  std::u16string fontFile;
  std::u16string bigFontFile;
  double height = 0.0;
  double lastHeight = 0.0;
  double widthFactor = 1.0;
  /// Radians.
  double oblique = 0.0;
  bool backward = false;
  bool upsideDown = false;
  int32_t fontFlags = 0;
  bool isShape = false;
  bool vertical = false;
  bool isStandard = false;
};

/// A vertex of a POLYLINE, LWPOLYLINE or WIPEOUT.
class CVertex : public CQvObject {
 public:
  CVertex() : CQvObject(0, kDxfMarkerVertex) {}
  CVertex(const CVertex& other) = default;
  CVertex& operator=(const CVertex&) = delete;
  CVertex* NextVertex() const { return static_cast<CVertex*>(Next()); }

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  /// Tangent of a quarter of the included angle of the arc that starts here.
  double bulge = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
  double tangent = 0.0;
  int32_t index1 = 0;
  int32_t index2 = 0;
  int32_t index3 = 0;
  int32_t index4 = 0;
  int32_t vertexId = 0;
  bool fitExtra = false;
  bool fitTangent = false;
  bool splineExtra = false;
  bool splineFrame = false;
  bool poly3d = false;
  bool mesh3d = false;
  bool polyfaceVertex = false;
};

/// Appends copies of every vertex of `from` to `to`, in order.
void DxfCopyVertices(const CQvList& from, CQvList& to);
