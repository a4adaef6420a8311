#pragma once
// GxDbBRI: a tiled big raster file (*.bri) shown over its own world rectangle. The
// frame comes from the file; the entity cannot be moved, scaled or copied, and
// only its border flag can be changed.

#include <memory>
#include <string>
#include <string_view>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/raster/bri_image.h"

struct GxPropRowInfo;

class GxDbBRI : public GxDbEntity, public GxFileEntitySource {
 public:
  static constexpr std::size_t kMaxPath = 255;

  explicit GxDbBRI(GxDbBlock* block);

  const char16_t* GetTypeName() const override { return u"Big Raster Image"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock*) const override { return nullptr; }
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool pick) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return 0; }
  bool GetGeom(void*) const override { return false; }
  bool SetGeom(const void*) override { return false; }
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int, const CGePoint&, double, int) override { return false; }
  void Move(const CGePoint&) override {}
  void Scale(const CGePoint&, double, double) override {}
  void Rotate(const CGePoint&, double) override {}
  void Mirror(const CGePoint&, const CGePoint&) override {}
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The property window's rows: the file's name and path, its size in pixels, the
  /// box's size and the pixel size (read-only), and the border as a yes/no choice.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  std::u16string SourceFile() const override { return path; }
  bool LoadSourceFile(std::u16string_view file, GxProgress*) override { return LoadFile(file); }

  /// Reads the tiled file; on success the box becomes the image's rectangle and
  /// the path the file's. A failure keeps both.
  bool LoadFile(std::u16string_view file);
  void SetBorder(bool on);
  const CBriImage& Image() const { return image_; }

  std::u16string path;
  GxExtents box{0, 0, 0, 0};
  bool border = false;

 private:
  CBriImage image_;
};

void RegisterBigRasterEntity();

/// Makes the box a big raster file shows while it is read (titled with the file's
/// name, "Loading image..."); with none installed no box shows.
using BriLoadBoxMaker = std::unique_ptr<GxProgress> (*)();
void SetBriLoadBoxMaker(BriLoadBoxMaker make);
