#pragma once
// What the renderer needs to know of the entity kinds that it cannot draw from
// their tessellation alone. An entity class implements the matching interface
// and the renderer finds it by dynamic_cast; a class that implements none is
// drawn from its tessellation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_point.h"

class GxDbBlock;
class GxDrawing;
class GxPaintBuf;

struct GxBlockRefInfo {
  GxDbBlock* block = nullptr;
  CGePoint insertion;
  double xScale = 1.0;
  double yScale = 1.0;
  double rotation = 0.0;
  int rows = 1;
  int columns = 1;
  double rowSpacing = 0.0;
  double columnSpacing = 0.0;
  double arrayAngle = 0.0;
  /// Attribute values by tag (invisible attributes are left out).
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
};

/// Block references (105).
class GxBlockRefSource {
 public:
  virtual ~GxBlockRefSource() = default;
  virtual bool GetBlockRefInfo(GxBlockRefInfo& out) const = 0;
};

/// External references (199): the loaded drawing, or none.
class GxXrefSource {
 public:
  virtual ~GxXrefSource() = default;
  virtual GxDrawing* LoadedDrawing() const = 0;
  virtual CGePoint Insertion() const = 0;
  virtual double XScale() const { return 1.0; }
  virtual double YScale() const { return 1.0; }
  virtual double Rotation() const { return 0.0; }
};

struct GxPointInfo {
  CGePoint position;
  double angle = 0.0;
  int mode = 0;  // display mode
  double size = 0.0;
  GxDbBlock* symbol = nullptr;  // the point style's symbol block, or none
  double symbolSize = 1.0;
  /// The point's label is drawn from its tessellation (a style with a text style).
  bool drawLabel = false;
};

/// Points (107).
class GxPointSource {
 public:
  virtual ~GxPointSource() = default;
  virtual GxPointInfo GetPointInfo() const = 0;
};

/// Construction lines and rays (108).
class GxXlineSource {
 public:
  virtual ~GxXlineSource() = default;
  virtual CGePoint XlinePoint() const = 0;
  virtual double XlineAngle() const = 0;
  virtual bool IsRay() const = 0;
};

/// Texts of negative height drawn at a fixed pixel size (110, 111).
struct GxScreenTextInfo {
  CGePoint insertion;
  double height = 0.0;  // negative: pixels
  double rotation = 0.0;
  int align = 0;  // 1..8
  int offsetX = 0;
  int offsetY = 0;
  std::u16string text;
};

class GxScreenTextSource {
 public:
  virtual ~GxScreenTextSource() = default;
  virtual GxScreenTextInfo GetScreenText() const = 0;
};

/// What one viewport changes of a layer's look inside it; an empty field keeps
/// the layer's own value.
struct GxVportLayerOverride {
  std::int64_t layerId = 0;
  std::optional<std::int32_t> color;
  std::optional<std::int32_t> fillColor;
  std::optional<std::int16_t> lineweight;
};

/// Viewports (116) of a paper layout.
struct GxViewportInfo {
  GxExtents paperRect;
  CGePoint modelCentre;
  double zoom = 1.0;  // model units per paper unit
  double rotation = 0.0;
  bool active = false;
  bool frameVisible = true;
  bool zoomLocked = false;
  /// Per-viewport layer records (layer id, visible here).
  std::vector<std::pair<std::int64_t, bool>> layers;
  /// Per-viewport colour and lineweight of layers.
  std::vector<GxVportLayerOverride> overrides;
};

class GxViewportSource {
 public:
  virtual ~GxViewportSource() = default;
  virtual GxViewportInfo GetViewportInfo() const = 0;
  /// Sets the active flag (activating a viewport in model space).
  virtual void SetViewportActive(bool active) { (void)active; }
  /// Sets what the viewport shows: the model centre, model units per paper unit
  /// and the twist (edits of its active-viewport record in model space).
  virtual void SetViewportView(const CGePoint& centre, double zoom, double rotation) {
    (void)centre;
    (void)zoom;
    (void)rotation;
  }
};

/// Raster entities (115 image reference, 121, 161, 303): a picture stretched into
/// a world rectangle. Pixels are 0xAARRGGBB rows top-down; none draws the frame
/// with its diagonals.
struct GxRasterInfo {
  CGePoint corner;  // lower left
  double width = 0.0;
  double height = 0.0;
  const std::uint32_t* pixels = nullptr;
  int pixelWidth = 0;
  int pixelHeight = 0;
  bool frame = false;
  /// Without pixels, a non-zero host image number lets the host draw it (event 141).
  int hostImage = 0;
  /// Turned by its own rotation: the picture's outline within the box.
  bool turned = false;
  CGePoint outline[4];
};

class GxRasterSource {
 public:
  virtual ~GxRasterSource() = default;
  virtual GxRasterInfo GetRasterInfo() const = 0;
};

/// Entities that show an image record: undo and redo put the record back by the id
/// they recorded (0: none), which a host's handle put could not express.
class GxImageRecordUser {
 public:
  virtual ~GxImageRecordUser() = default;
  virtual void RestoreImageRecord(std::int64_t id) = 0;
};

/// An active-viewport record of model space: the frame of what a paper viewport
/// shows, with its handles.
struct GxActVportInfo {
  CGePoint corners[4];
  CGePoint centre;
  CGePoint rotationHandle;
  CGePoint pivot;
  GxExtents box;
};

/// Items of a model-space block's active-viewport list implement this.
class GxActVportSource {
 public:
  virtual ~GxActVportSource() = default;
  virtual GxActVportInfo GetActVportInfo() const = 0;
};

/// Texts drawn with an outline font (111).
struct GxWinTextInfo {
  CGePoint insertion;
  CGePoint corners[4];  // lower left, lower right, upper right, upper left
  double height = 0.0;  // negative: pixels
  double widthFactor = 0.0;  // 0: the style's default
  double rotation = 0.0;
  int align = 0;
  std::u16string text;
  std::u16string faceName;
  double heightRatio = 1.0;  // of the text style
  double widthRatio = 1.0;
  double defaultWidthFactor = 1.0;
};

class GxWinTextSource {
 public:
  virtual ~GxWinTextSource() = default;
  virtual GxWinTextInfo GetWinText() const = 0;
};

/// Multi-line texts (122): piece by piece into the paint buffer.
class GxMTextSource {
 public:
  virtual ~GxMTextSource() = default;
  /// Tessellates piece i; its colour index (0 ByBlock, 1..255 palette, 256
  /// ByLayer, 257 the text's own colour). False when there is no piece i.
  virtual bool TessellatePiece(int i, GxPaintBuf& buf, int& colorIndex) const = 0;
};

/// Points arrays (304): points in the cells of a spatial index.
struct GxPointArrayCell {
  GxExtents bounds;
  std::vector<std::array<double, 3>> points;  // x, y, z
};

struct GxPointArrayInfo {
  bool display = true;
  int mode = 0;
  double size = 0.0;
  double labelThreshold = 0.0;  // pixel size at or below which z values are written
  double density1 = 0.0;  // thinning distances
  double density2 = 0.0;
  const std::vector<GxPointArrayCell>* cells = nullptr;
};

class GxPointArraySource {
 public:
  virtual ~GxPointArraySource() = default;
  virtual GxPointArrayInfo GetPointArrayInfo() const = 0;
  /// Told how many points the last paint drew.
  virtual void SetDrawnCount(std::int64_t) {}
};

/// One generated dash of a hatch: a point or a segment with its bounding box.
struct GxHatchDash {
  bool point = false;
  CGePoint a;
  CGePoint b;
  GxExtents box;
};

/// Hatches (124) whose tessellation marks the paint buffer with the dash mode
/// keep their dashes here for the renderer to draw directly.
class GxHatchDashSource {
 public:
  virtual ~GxHatchDashSource() = default;
  virtual const std::vector<GxHatchDash>& HatchDashes() const = 0;
};

/// Entities whose vertices the single-selection labels number (polylines,
/// multi-lines, road plans, Bezier curves, 3D faces).
class GxVertexListSource {
 public:
  virtual ~GxVertexListSource() = default;
  virtual std::vector<CGePoint> VertexPoints() const = 0;
};

/// Shape entities whose geometry the window edits as a temporary named block.
class GxShapeEditSource {
 public:
  virtual ~GxShapeEditSource() = default;
  /// Copies the shape's geometry into the (empty) block.
  virtual void FillBlock(GxDbBlock& block) const = 0;
  /// Takes the geometry back from the edited block.
  virtual void SetFromBlock(const GxDbBlock& block) = 0;
};

/// Attribute definitions (120): shown only through a reference's attribute.
class GxAttdefSource {
 public:
  virtual ~GxAttdefSource() = default;
  virtual std::u16string AttTag() const = 0;
  /// Takes the value to show (the entity then needs new extents and layout).
  virtual void TakeAttValue(const std::u16string& value) = 0;
  /// Shows the tag again once the value is drawn: left holding a reference's value,
  /// the definition would answer that value's extents until the next paint.
  virtual void ReleaseAttValue() = 0;
};

/// Rectangles (118) that may carry a grid of points.
class GxRectGridSource {
 public:
  virtual ~GxRectGridSource() = default;
  virtual bool HasGrid() const = 0;
  virtual std::vector<CGePoint> GridPoints() const = 0;
};

/// Camera views (303): the camera's picture in the entity's extents.
class GxCameraViewSource {
 public:
  virtual ~GxCameraViewSource() = default;
};

/// The camera device whose picture the camera views show.
class GxCameraDevice {
 public:
  virtual ~GxCameraDevice() = default;
  virtual bool IsLive() const = 0;
  /// Repaint interval of the live view in ms (0: no repaints).
  virtual int RefreshIntervalMs() const = 0;
  /// Shortest time between two grabbed frames in ms.
  virtual int FrameIntervalMs() const = 0;
  /// Grabs one frame into the current picture.
  virtual void Snap() = 0;
  /// The last frame while live, else the built-in placeholder picture.
  virtual GxRasterInfo CurrentPicture() const = 0;
};

class GxProgress;

/// Entities that take their content from a file the user picks (points arrays,
/// big raster images, ECW pictures); the view's file commands create, load and
/// zoom to them.
class GxFileEntitySource {
 public:
  virtual ~GxFileEntitySource() = default;
  /// The file the entity was loaded from (empty when none).
  virtual std::u16string SourceFile() const = 0;
  /// Loads the file; true when the entity holds its content afterwards.
  virtual bool LoadSourceFile(std::u16string_view path, GxProgress* progress) = 0;
};
