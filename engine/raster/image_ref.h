#pragma once
// GxDbImageRef: a raster picture of the drawing's image table placed in a block,
// with its own size, rotation, flips, grey levels, resampling and transparency.
// The reference owns no pixels; it keeps a processed copy only when a step
// (grey, flip, resample, rotate) is needed.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "shared/geometry/ge_point.h"

class CQvDib;
class GxDbImage;
struct GxPropRowInfo;

class GxDbImageRef : public GxDbEntity, public GxRasterSource, public GxImageRecordUser {
 public:
  static constexpr int kGeomSize = 41;
  // Old files carry this in the transparency mode: their pixels are made square
  // at the first update.
  static constexpr std::int32_t kOldFileMarker = 12345;

  explicit GxDbImageRef(GxDbBlock* block);
  ~GxDbImageRef() override;

  const char16_t* GetTypeName() const override { return u"Image Ref"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool pick) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return kGeomSize; }
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The full row of the property window: kinds, state names and the flags that
  /// follow the transparency mode and keep ratio.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  /// What the view draws: the display picture stretched over the outline's box.
  GxRasterInfo GetRasterInfo() const override;

  // ---- Setters: each reports a change and marks the extents stale ----------------
  void SetImage(GxDbImage* image);
  bool SetImageByName(std::u16string_view name);
  void RestoreImageRecord(std::int64_t id) override;
  void SetCenterX(double x);
  void SetCenterY(double y);
  void SetCenter(const CGePoint& p);
  bool SetWidth(double w);
  bool SetHeight(double h);
  bool SetSize(double w, double h);
  bool SetPixelSize(double size);
  bool SetPixelSizeX(double size);
  bool SetPixelSizeY(double size);
  void SetKeepRatio(bool on);
  void SetRotation(double radians);
  void SetBorder(bool on);
  bool SetTransparency(std::int32_t mode);
  void SetTransparentColor(std::int32_t colour);
  bool SetAlpha(std::int32_t alpha);
  void SetGrey(bool on);
  void SetFlipHorizontal(bool on);
  void SetFlipVertical(bool on);
  void SetUnscaled(bool on);
  bool SetUnscaledScale(double scale);
  bool SetUnscaledAlign(std::int32_t align);
  /// Resamples to pixelWidth x pixelHeight with the filter at the next update
  /// (below 5 either way: back to the record's pixels); width and height above 0
  /// also set the placed size. False for a filter above 5.
  bool Resize(std::int32_t pixelWidth, std::int32_t pixelHeight, std::int32_t filter, double width, double height);
  /// Puts the stored resample size, filter and placed size back as they were (undo).
  void SetSize(std::uint32_t pixelWidth, std::uint32_t pixelHeight, std::int32_t filter, double width, double height);
  /// The display picture's pixel (column, storage row): its world position and
  /// colour (or grey level with the grey query); false outside or for an unknown
  /// depth, which clears the last-pixel fields.
  bool GetPixel(int column, int row, double& x, double& y, std::int32_t& value);

  // ---- Derived values ---------------------------------------------------------------
  int EffectivePixelWidth() const;
  int EffectivePixelHeight() const;
  double PixelSizeX() const;
  double PixelSizeY() const;
  /// Corners left-bottom, left-top, right-top, right-bottom, rotated about the centre.
  void GetOutline(CGePoint out[4]) const;
  GxExtents GetBox() const;
  /// The box an unscaled reference covers at `viewScale` drawing units per screen
  /// pixel, placed by its alignment (10 pixels square without a picture).
  GxExtents GetUnscaledBox(double viewScale) const;
  bool ContainsPoint(const CGePoint& p) const;
  const CQvDib* DisplayImage() const { return display_; }
  GxDbImage* Image() const { return image_; }

  std::int32_t placeNumber = 0;
  CGePoint centre;
  double width = 1.0, height = 1.0;
  std::uint32_t targetWidth = 0, targetHeight = 0;
  double rotation = 0.0;
  bool border = true;
  std::uint8_t reserved = 0;
  std::int32_t transparency = 0;
  std::int32_t transparentColour = 0xFFFFFF;
  std::uint8_t alpha = 120;
  bool keepRatio = true;
  bool unscaled = false;
  double unscaledScale = 1.0;
  std::uint8_t unscaledAlign = 0;
  bool grey = false;
  std::int32_t filter = 3;
  bool flipHorizontal = false, flipVertical = false;
  double lastX = 0, lastY = 0;
  std::int32_t lastColour = 0;
  std::uint8_t lastGrey = 0;
  bool greyQuery = false;

 private:
  int SetImageByHandle(const GxPropValue& v);
  struct Geom {
    double cx, cy, w, h, rot;
    bool flipV;
  };
  Geom CurrentGeom() const { return {centre.x, centre.y, width, height, rotation, flipVertical}; }
  void ReportGeomChanges(const Geom& old);
  void ReportDouble(int id, double oldValue, double newValue);
  void Stale() { flags |= gx::kEntChanged; }
  /// Rebuilds the display picture: grey, flips, resampling, rotation in that
  /// order, stopping at the first step that fails.
  bool UpdateDisplayImage();
  /// The processed picture to work on, made from the record's first.
  CQvDib* Processed();
  void RebuildArgb();

  GxDbImage* image_ = nullptr;
  const CQvDib* display_ = nullptr;
  std::unique_ptr<CQvDib> processed_;
  std::vector<std::uint32_t> argb_;
};

/// Adds a reference of the record with its left-bottom corner at `at`; sizes 0
/// follow the picture's shape. Null when neither size is above 0.
GxDbImageRef* AddImageRef(GxDbBlock* block, GxDbImage* image, const CGePoint& at, double width, double height,
                          bool border);
/// A reference drawn at its pixel size times `scale` at any zoom.
GxDbImageRef* AddImageRefUns(GxDbBlock* block, GxDbImage* image, const CGePoint& at, double scale, int align,
                             bool border);
/// A placeholder the host paints (event 141); null for place number 0 or sizes not above 0.
GxDbImageRef* AddImagePlace(GxDbBlock* block, std::int32_t place, const CGePoint& at, double width, double height,
                            bool border);
/// A reference sized by the picture's pixels at `dpi` dots per inch (millimetres).
GxDbImageRef* AddImageRefFromRecord(GxDbBlock* block, GxDbImage* image, const CGePoint& at, double dpi, bool border);
void RegisterImageRefEntity();
