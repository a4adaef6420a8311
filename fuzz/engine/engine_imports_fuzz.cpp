// The engine's readers of pictures, fonts and survey files from other tools, one per
// input: the first byte modulo 12 picks the reader, the rest is the file (see
// scripts/fuzz). What a reader accepts is used as the engine uses it, and values the
// reader promises (finite coordinates) are checked, so a bad value read shows up.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/shapefile_import.h"
#include "engine/api/vextral64.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/raster/bri_image.h"
#include "engine/raster/dib.h"
#include "engine/raster/ecw_view.h"
#include "engine/raster/image_bridge.h"
#include "engine/text/font_char.h"
#include "engine/text/truetype_face.h"
#include "engine/tin/tin_model.h"
#include "engine/view/polyline_file.h"
#include "fuzz/fuzz_files.h"

namespace {

// A picture read is converted as the view and the image records convert it, over a
// corner small enough that a large picture costs no more than a small one.
void UsePicture(CQvDib& picture) {
  if (!picture.IsValid()) return;
  const int cols = std::min(picture.Width(), 48);
  const int rows = static_cast<int>(std::min<std::uint32_t>(picture.RowCount(), 48));
  std::vector<std::uint32_t> argb;
  picture.ToArgb(0, cols - 1, 0, rows - 1, argb);
  picture.drawMode = 1;
  picture.ToArgb(picture.Width() - cols, picture.Width() - 1, 0, rows - 1, argb);
  if (std::uint64_t(picture.Stride()) * picture.RowCount() <= (8u << 20)) {
    CQvDib grey;
    grey.ToGray(picture);
    CQvDib copy;
    copy.Copy(picture);
    std::vector<std::uint8_t> image(picture.GetPackedBmp(nullptr, false));
    picture.GetPackedBmp(image.data(), false);
    CQvDib again;
    if (!again.LoadBmpImage(image.data(), image.size())) std::abort();
  }
}

void Bitmap(const std::uint8_t* data, std::size_t size, int form) {
  CQvDib picture;
  bool ok = false;
  switch (form) {
    case 0: ok = picture.LoadBmpImage(data, size); break;
    case 1: ok = picture.LoadPackedDib(data, size, true, size % 2 == 0); break;
    case 2: ok = picture.LoadPackedDib(data, size, false, size % 2 == 0); break;
    default: ok = picture.LoadCompressedBmp(data, size); break;
  }
  if (ok) UsePicture(picture);
}

void TiledRaster(const std::u16string& path) {
  CBriImage image;
  if (!image.Read(path)) return;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  image.GetExtents(x0, y0, x1, y1);
  for (double area : {0.0, 1.0, 1e6, 1e12}) image.LevelForArea(area);
  for (const auto& level : image.levels) {
    int seen = 0;
    for (const auto& tile : level.tiles) {
      if (tile && ++seen <= 2) UsePicture(*tile);
    }
  }
}

void Jpeg2000(const std::u16string& path) {
  EcwViewPtr view = EcwOpenFileView(path);
  if (!view) return;
  EcwFileInfo info;
  if (!EcwGetFileInfo(view.get(), info) || info.columns == 0 || info.rows == 0) return;
  // The whole picture at a thumbnail's size, then one corner cell, as the view reads them.
  constexpr int kSide = 32;
  std::vector<std::uint8_t> buffer(std::size_t(kSide) * kSide * 3);
  int w = 0, h = 0;
  EcwReadView(view.get(), 0, 0, int(info.columns) - 1, int(info.rows) - 1, kSide, kSide, kSide * 3, buffer.data(), w,
              h);
  EcwReadView(view.get(), 0, 0, 0, 0, 1, 1, kSide * 3, buffer.data(), w, h);
}

void LibraryPicture(const std::u16string& path) {
  CQvDib picture;
  if (gx::raster::LoadFreeImage(picture, path)) UsePicture(picture);
}

void OutlineFont(const std::u16string& path) {
  const std::unique_ptr<GxTrueTypeFace> face = GxTrueTypeFace::Open(u"", path, false, false);
  if (!face) return;
  face->NominalHeightEm();
  face->AverageWidthEm();
  for (std::uint32_t code : {0x20u, 0x41u, 0x49u, 0x67u, 0x78u, 0xE9u, 0x4E2Du, 0x1F600u, 0xFFFFu}) {
    face->HasChar(code);
    face->AdvanceEm(code);
    if (const std::unique_ptr<CQvFontChar> glyph = face->Glyph(code)) {
      for (std::uint32_t i = 0; i < glyph->PolylineCount(); ++i) glyph->GetPolylinePointCount(i);
    }
  }
}

void Shapefile(const std::u16string& path) {
  GxDrawing drawing;
  drawing.InitNew();
  GxDbBlock* model = drawing.ModelSpace();
  if (gx::ImportShapefile(model, path, nullptr) <= 0) return;
  const GxExtents box = model->GetExtents();
  if (!std::isfinite(box.xMin) || !std::isfinite(box.yMin) || !std::isfinite(box.xMax) || !std::isfinite(box.yMax)) {
    std::fprintf(stderr, "a shapefile gave entities outside the number range\n");
    std::abort();
  }
  drawing.SaveToMem(nullptr, 0);
}

// A surface read is bounded and triangulated (points only) and contoured when it is
// small, as the TIN commands do after a load.
void UseSurface(gx::tin::CTinModel& model) {
  // Every point, not only the extents: a NaN height hides behind the finite ones there.
  for (const gx::tin::CTinPoint* p = model.FirstPoint(); p; p = p->NextPoint()) {
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) {
      std::fprintf(stderr, "a surface file gave a point outside the number range\n");
      std::abort();
    }
  }
  if (model.PointCount() <= 200 && model.TriangleCount() == 0 && model.AutoBoundary(0)) {
    std::int64_t taken = 0, made = 0;
    model.Triangulate(&taken, &made);
  }
  // Contouring costs a pass over the triangles per level: a wide range at a fine step
  // is slow by its nature (the operator chooses the step), not a fault of the reader.
  const double levels = (model.extents[5] - model.extents[4]) / model.isolineStep;
  if (model.TriangleCount() <= 200 && levels <= 2000) model.GenerateIsolines();
  model.RenumberPoints();
}

void TinFile(const std::u16string& path) {
  gx::tin::CTinModel model;
  if (model.LoadFile(path)) UseSurface(model);
}

void SurveyText(const std::u16string& path) {
  gx::tin::CTinModel model;
  if (model.ReadTot(path)) UseSurface(model);
}

void PointsText(const std::string& native) {
  gx::tin::CTinModel model;
  if (model.ReadPointsText(std::fopen(native.c_str(), "r"))) UseSurface(model);
}

void PolylinePoints(const std::u16string& path) {
  std::vector<CGePoint> points;
  if (!ReadPolylinePoints(path, points)) return;
  for (const CGePoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::u16string config = fuzz_files::ScratchFolder().u16string();
  gxPropPutStr(nullptr, 17, config.c_str());
  // Loads the picture decoders and the image library as the host's start does.
  gxInitialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int reader = data[0] % 12;
  ++data;
  --size;
  if (reader <= 3) {
    Bitmap(data, size, reader);
    return 0;
  }
  const std::string native = fuzz_files::MemFilePath(data, size);
  if (native.empty()) return 0;
  const std::u16string path = fuzz_files::Utf16(native);
  switch (reader) {
    case 4: TiledRaster(path); break;
    case 5: Jpeg2000(path); break;
    case 6: LibraryPicture(path); break;
    case 7: OutlineFont(path); break;
    case 8: Shapefile(path); break;
    case 9: TinFile(path); break;
    case 10: SurveyText(path); break;
    default:
      PointsText(native);
      PolylinePoints(path);
      break;
  }
  return 0;
}
