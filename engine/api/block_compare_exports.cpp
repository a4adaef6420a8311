// Whole-block analysis and clean-up: comparing two blocks by their pictures,
// rasterising a block, measuring the travel between a layer's entities, ordering
// by layers, and the clean-up of imported drawings (duplicates and joins).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/made_undo.h"
#include "engine/api/block_cleanup.h"
#include "engine/api/block_raster.h"
#include "engine/api/drawing_dialogs.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/api/window_link.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/circle.h"

namespace gx {
namespace {

BlockRasterService*& Installed() {
  static BlockRasterService* service = nullptr;
  return service;
}

}  // namespace

BlockRasterService* BlockRaster() { return Installed(); }
void SetBlockRaster(BlockRasterService* service) { Installed() = service; }

}  // namespace gx

namespace {

using gx::Handle;

// The size a block without anything shown is drawn at.
constexpr GxExtents kEmptyBox{0.0, 0.0, 100.0, 100.0};

// Drawn and measured by the pictures: shown, and neither a clip rectangle nor a
// construction line (which have no extent of their own).
bool Pictured(const GxDbEntity* e) {
  return e->IsSelectable() && e->TypeCode() != gx::kTypeClipRect && e->TypeCode() != gx::kTypeXline;
}

GxExtents ShownBox(GxDbBlock* block) {
  GxExtents box;
  bool any = false;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (!Pictured(e)) continue;
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    const GxExtents& x = e->extents;
    box = any ? GxExtents{std::min(box.xMin, x.xMin), std::min(box.yMin, x.yMin), std::max(box.xMax, x.xMax),
                          std::max(box.yMax, x.yMax)}
              : x;
    any = true;
  }
  if (!any || (box.xMin == 0 && box.yMin == 0 && box.xMax == 0 && box.yMax == 0)) return kEmptyBox;
  return box;
}

GxExtents Union(const GxExtents& a, const GxExtents& b) {
  return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax), std::max(a.yMax, b.yMax)};
}

void RefreshExtents(GxDbBlock* block) {
  block->RecalcExtents();
  block->UpdateExtents(nullptr);
}

// Two circles of the pixel size at opposite corners of the common box make both
// pictures cover the same area, so that their pixels line up.
void AddCornerMarks(GxDbBlock* block, const GxExtents& box, double p, std::vector<GxDbEntity*>& marks) {
  UndoSuspend quiet(block->Drawing());
  EventsOff off;
  for (const CGePoint& at : {CGePoint{box.xMin, box.yMax}, CGePoint{box.xMax, box.yMin}}) {
    auto* c = static_cast<GxDbCircle*>(block->AppendEntity(GxDbCircle::New(block)));
    if (!c) continue;
    c->cx = at.x;
    c->cy = at.y;
    c->radius = p;
    c->UpdateExtents();
    marks.push_back(c);
  }
}

void EraseMarks(const std::vector<GxDbEntity*>& marks) {
  for (GxDbEntity* e : marks) {
    UndoSuspend quiet(e->Drawing());
    EventsOff off;
    e->SetErased(true);
  }
}

// The pixels per metre an image file records for a pixel size (a drawing unit being
// a millimetre) fit its 32-bit field only down to about 5e-7; below, the picture
// would be drawn at a scale no coordinate survives, so it is refused.
bool DensityFits(double pixelSize) {
  const double perMetre = 1000 / pixelSize + 0.5;
  return perMetre >= 0 && perMetre < 2147483647.0;
}

// The window side for a length, or -1 when the count is beyond any window (a tiny
// pixel size): its conversion to int is not defined.
int PixelsAcross(double size, double p) {
  const double count = size / p;
  return count >= 0 && count < 1e9 ? static_cast<int>(count) : -1;
}

GxCompareResult* MakeResult(const gx::MonoPicture& diff) {
  auto* r = new GxCompareResult{};
  r->type = 0;
  r->width = diff.width;
  r->height = diff.height;
  r->widthBytes = (diff.width + 31) / 32 * 4;
  r->planes = 1;
  r->bitsPixel = 1;
  const std::size_t size = static_cast<std::size_t>(r->widthBytes) * static_cast<std::size_t>(diff.height);
  auto* bits = new std::uint8_t[size]();
  for (int y = 0; y < diff.height; ++y)
    std::memcpy(bits + static_cast<std::size_t>(y) * r->widthBytes,
                diff.bits.data() + static_cast<std::size_t>(y) * diff.stride,
                static_cast<std::size_t>(std::min(diff.stride, r->widthBytes)));
  r->bits = bits;
  return r;
}

// The rasterising rectangle and picture size of gxBlockRasterize and its memory
// form; false when there is nothing to draw.
bool RasterFrame(GxDbBlock* block, double x1, double y1, double x2, double y2, int& width, int& height,
                 GxExtents& rect) {
  if (!(width > 0 || height > 0)) return false;
  rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (rect.xMin == 0 && rect.yMin == 0 && rect.xMax == 0 && rect.yMax == 0) {
    const GxExtents limits = block->GetExtents();
    const CGePoint c = limits.Centre();
    const double hw = limits.Width() * 1.01 / 2, hh = limits.Height() * 1.01 / 2;
    rect = {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
  }
  if (rect.Width() == 0 && rect.Height() == 0) return false;
  const double aspect = rect.Height() == 0 ? 1e9 : rect.Width() / rect.Height();
  // The side left open follows the other; one beyond any picture is refused before
  // its conversion to int, which would not be defined.
  const double other = width < 1 ? height * aspect + 0.5 : height < 1 ? width / aspect + 0.5 : 1;
  if (!(other < 1e9)) return false;
  if (width < 1)
    width = static_cast<int>(other);
  else if (height < 1)
    height = static_cast<int>(other);
  return width > 0 && height > 0 && rect.Width() > 0;
}

bool RenderFrame(GxDbBlock* block, double x1, double y1, double x2, double y2, int width, int height,
                 gx::RgbPicture& out, double& pixelSize) {
  gx::BlockRasterService* raster = gx::BlockRaster();
  GxExtents rect;
  if (!raster || !RasterFrame(block, x1, y1, x2, y2, width, height, rect)) return false;
  pixelSize = rect.Width() / width;
  if (!DensityFits(pixelSize)) return false;
  // The picture is a side effect: hosts never see a window or an event of it.
  const GxExtents savedView = block->savedView;
  EventsOff off;
  const bool ok = raster->Render(block, rect, width, height, pixelSize, out);
  block->savedView = savedView;
  return ok;
}

// A picture that could not be made (nothing to draw, more pixels than a picture may
// hold, no view to draw with) fails with a code: 0 alone reads as success to a host
// that checks the code.
int NoPicture() {
  gx::SetErrorMessage(u"The picture cannot be drawn.");
  gx::SetErrorCode(gx::kErrInternal);
  return 0;
}

// A picture drawn whole whose file could not be written: the write-failure code, as a failed
// drawing save reports it.
int PictureNotWritten(const char16_t* path) {
  gx::SetErrorMessage(u"Cannot write the picture " + std::u16string(path) + u".");
  gx::SetErrorCode(gx::kErrSave);
  return 0;
}

// A device-independent bitmap without file header: the info header, then the rows
// bottom-up, three bytes a pixel (blue, green, red), each row padded to 4 bytes.
std::vector<std::uint8_t> ToDib(const gx::RgbPicture& picture, double pixelSize) {
  const int rowBytes = (picture.width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> out(40 + static_cast<std::size_t>(rowBytes) * picture.height, 0);
  auto put32 = [&out](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  const auto ppm = static_cast<std::uint32_t>(1000 / pixelSize + 0.5);
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(picture.width));
  put32(8, static_cast<std::uint32_t>(picture.height));
  out[12] = 1;   // planes
  out[14] = 24;  // bits per pixel
  put32(20, static_cast<std::uint32_t>(rowBytes * picture.height));
  put32(24, ppm);
  put32(28, ppm);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* row = out.data() + 40 + static_cast<std::size_t>(picture.height - 1 - y) * rowBytes;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t px = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
      row[3 * x] = static_cast<std::uint8_t>(px);
      row[3 * x + 1] = static_cast<std::uint8_t>(px >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(px >> 16);
    }
  }
  return out;
}

// The jump length as the drawing's linear precision writes it: 0 decimals the
// nearest integer, otherwise up to 8 decimals with trailing zeros dropped.
std::u16string JumpText(double value, int precision) {
  return FormatDouble(value, precision < 0 ? 8 : std::min(precision, 8), true, true, u'.');
}

// The host widget of an engine window given as a box's parent; none for anything
// that is not a live engine window (the box then has no owner, or is not shown).
bool ParentWidget(GXHANDLE window, void*& widget) {
  widget = nullptr;
  void* w = window ? gx::CheckWindow(window, gx::Report::kNo) : nullptr;
  if (!w) return false;
  const auto& link = gx::WindowLink();
  if (link.parentWidget) widget = link.parentWidget(w);
  return true;
}

// Crumbs smaller than half the tolerance go before a join (as the selection join does).
void EraseCrumbs(const std::vector<GxDbEntity*>& entities, double tolerance) {
  for (GxDbEntity* e : entities)
    if (e->IsDegenerate(tolerance / 2)) e->SetErased(true);
}

}  // namespace

GX_API int gxBlockCompare(GXHANDLE blockA, GXHANDLE blockB, GxCompareResult** result, double pixelSize) try {
  GX_ENTRY_GUARD();
  GX_FINITE(pixelSize);
  gx::ClearErrorMessage();
  // Only B sets the code; the stored message tells a bad A (or B) from the 0 "they differ".
  GxDbBlock* b = gx::CheckBlock(blockB, gx::Report::kYes);
  GxDbBlock* a = gx::CheckBlock(blockA, gx::Report::kNo);
  if (!a || !b) {
    gx::SetErrorMessage(u"Invalid block object.");
    return 0;
  }
  if (!(pixelSize > 0)) {
    gx::RefuseArgument(__func__, "the pixel size must be above 0");
    return 0;
  }
  RefreshExtents(a);
  RefreshExtents(b);
  const GxExtents box = Union(ShownBox(a), ShownBox(b));
  std::vector<GxDbEntity*> marks;
  AddCornerMarks(a, box, pixelSize, marks);
  if (b != a) AddCornerMarks(b, box, pixelSize, marks);
  RefreshExtents(a);
  RefreshExtents(b);
  const int across = PixelsAcross(box.Width(), pixelSize);
  const int down = PixelsAcross(box.Height(), pixelSize);
  const int windowWidth = across + 4;
  const int windowHeight = down + 4;
  int same = 0;
  gx::BlockRasterService* raster = gx::BlockRaster();
  // A compare that could not draw fails with a code as well as its message: 0 with
  // code 0 is the answer "they differ".
  if (across < 0 || down < 0) {
    gx::SetErrorMessage(u"The pictures are too large to draw at this pixel size.");
    gx::SetErrorCode(gx::kErrInternal);
  } else if (!raster) {
    gx::SetErrorMessage(u"Create temporary window failed.");
    gx::SetErrorCode(gx::kErrInternal);
  } else {
    gx::MonoPicture diff;
    const auto outcome = raster->Compare(a, b, windowWidth, windowHeight, pixelSize, result ? &diff : nullptr);
    if (outcome == gx::BlockRasterService::CompareOutcome::kNoWindow) {
      gx::SetErrorMessage(u"Create temporary window failed.");
      gx::SetErrorCode(gx::kErrInternal);
    } else if (outcome == gx::BlockRasterService::CompareOutcome::kNoPicture) {
      gx::SetErrorMessage(u"The pictures are too large to draw at this pixel size.");
      gx::SetErrorCode(gx::kErrInternal);
    } else {
      same = outcome == gx::BlockRasterService::CompareOutcome::kSame ? 1 : 0;
      if (result && diff.width > 0 && diff.height > 0) *result = MakeResult(diff);
    }
  }
  EraseMarks(marks);
  RefreshExtents(a);
  RefreshExtents(b);
  return same;
} GX_EXPORT_CATCH()

GX_API void gxBlockCompareResultRelease(GxCompareResult* result) try {
  GX_ENTRY_GUARD_OR();
  if (!result) return;
  delete[] static_cast<std::uint8_t*>(result->bits);
  delete result;
} GX_EXPORT_CATCH_OR()

GX_API int gxBlockRasterize(GXHANDLE blockHandle, const char16_t* path, double x1, double y1, double x2, double y2,
                            int width, int height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block || !path || !*path) return 0;
  gx::RgbPicture picture;
  double pixelSize = 0;
  if (!RenderFrame(block, x1, y1, x2, y2, width, height, picture, pixelSize)) return NoPicture();
  return gx::BlockRaster()->Save(picture, pixelSize, path) ? 1 : PictureNotWritten(path);
} GX_EXPORT_CATCH()

GX_API int gxBlockRasterizeMem(GXHANDLE blockHandle, void* memory, double x1, double y1, double x2, double y2,
                               int width, int height) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return 0;
  gx::RgbPicture picture;
  double pixelSize = 0;
  if (!RenderFrame(block, x1, y1, x2, y2, width, height, picture, pixelSize)) return NoPicture();
  const std::vector<std::uint8_t> dib = ToDib(picture, pixelSize);
  if (dib.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
  if (memory) std::memcpy(memory, dib.data(), dib.size());
  return static_cast<int>(dib.size());
} GX_EXPORT_CATCH()

GX_API int gxBlockRasterize2(GXHANDLE blockHandle, const char16_t* path, double pixelSize) try {
  GX_ENTRY_GUARD();
  GX_FINITE(pixelSize);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return 0;
  const GxExtents box = ShownBox(block);
  gx::BlockRasterService* raster = gx::BlockRaster();
  if (!path || !*path || !(pixelSize > 0) || !raster) return 0;
  // Sides beyond any picture are refused before they are converted to int.
  const double across = box.Width() / pixelSize + 0.5, down = box.Height() / pixelSize + 0.5;
  if (!(across < 1e9 && down < 1e9) || !DensityFits(pixelSize)) return NoPicture();
  const int windowWidth = static_cast<int>(across) + 4;
  const int windowHeight = static_cast<int>(down) + 4;
  EventsOff off;
  gx::MonoPicture picture;
  if (!raster->RenderMono(block, box, windowWidth, windowHeight, pixelSize, picture)) return NoPicture();
  return raster->SaveMono(picture, pixelSize, path) ? 1 : PictureNotWritten(path);
} GX_EXPORT_CATCH()

GX_API double gxBlockGetJumpsLen(GXHANDLE blockHandle, GXHANDLE layerHandle, GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  GxDrawing* drawing = block ? block->Drawing() : nullptr;
  if (!drawing) return 0.0;
  const GxDbTableRecord* layer = layerHandle ? gx::CheckRecord(layerHandle, gx::kAnySubKind, gx::Report::kYes)
                                             : drawing->Layers().Current();
  if (!layer) return 0.0;
  double total = 0.0;
  bool first = true;
  CGePoint previous;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->IsErased() || e->layer != layer) continue;
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    const CGePoint centre = e->extents.Centre();
    if (!first) total += previous.DistanceTo(centre);
    previous = centre;
    first = false;
  }
  void* parent = nullptr;
  if (ParentWidget(window, parent)) {
    const std::u16string text =
        u"Jumps Length = " + JumpText(total, drawing->linearPrec) + u"\nLayer: '" + layer->GetDisplayName() + u"'";
    gx::DrawingDialogs().Message(parent, text, gx::kBoxInformation);
  }
  return total;
} GX_EXPORT_CATCH()

GX_API int gxBlockSortTSP(GXHANDLE blockHandle, GXHANDLE layerHandle) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  GxDrawing* drawing = block ? block->Drawing() : nullptr;
  if (!drawing) return 0;
  if (!layerHandle) return drawing->Layers().Current() ? 1 : 0;
  return gx::CheckRecord(layerHandle, gx::kAnySubKind, gx::Report::kYes) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxBlockOrderByLayers(GXHANDLE blockHandle, GXHANDLE parentWindow) try {
  GX_ENTRY_GUARD();
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return 0;
  // The box is offered over an engine window only; it opens once the sorting has
  // run long enough.
  std::unique_ptr<GxProgress> progress;
  void* parent = nullptr;
  if (ParentWidget(parentWindow, parent))
    progress = gx::DrawingDialogs().OpenProgress(parent, GetLangStr(u"LAYERS_ORDER"));
  gx::OrderStep step(*block);
  block->SortByLayers(progress.get());
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockDelOverLines(GXHANDLE blockHandle, double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(tolerance);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return 0;
  gx::DeleteOverlappingLines(block, tolerance);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxBlockJoinAllEx(GXHANDLE blockHandle, double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(tolerance);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return 0;
  gx::JoinAllByLayers(block, tolerance);
  return 1;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxBlockJoinAll(GXHANDLE blockHandle, double tolerance) try {
  GX_ENTRY_GUARD();
  GX_FINITE(tolerance);
  GxDbBlock* block = gx::CheckBlock(blockHandle, gx::Report::kYes);
  if (!block) return nullptr;
  std::vector<GxDbEntity*> all;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (!e->IsErased()) all.push_back(e);
  EraseCrumbs(all, tolerance);
  std::erase_if(all, [](const GxDbEntity* e) { return e->IsErased(); });
  GxDbEntity* polyline = nullptr;
  block->JoinEntities(all, tolerance, &polyline);
  return Handle(polyline);
} GX_EXPORT_CATCH()
