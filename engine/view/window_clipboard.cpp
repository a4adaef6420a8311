// Clipboard exchange of the view window: the selection as a whole drawing in
// the native format ("CF_TESSIK3", written and read), plain polyline lists
// ("CF_GXPLINES", read only) and pictures saved as numbered files.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/entities/polyline.h"
#include "engine/raster/dib.h"
#include "engine/raster/image_bridge.h"
#include "engine/view/clipboard_service.h"
#include "engine/view/entity_sources.h"
#include "engine/view/message_box.h"
#include "engine/view/view_helpers.h"
#include "engine/view/window.h"
#include "shared/geometry/item_pline_list.h"

namespace {

constexpr std::string_view kFormatDrawing = "CF_TESSIK3";
constexpr std::string_view kFormatPolylines = "CF_GXPLINES";
// Block flag of the block a clipboard image's selection was copied from.
constexpr std::uint32_t kBlockClipSource = 0x8;

void MarkSelection(GxDbBlock* block, bool on) {
  for (GxDbEntity* e : block->Selection().Entities()) {
    if (on) e->flags |= gx::kEntClipboard;
    else e->flags &= ~static_cast<std::uint32_t>(gx::kEntClipboard);
  }
  if (on) block->flags |= kBlockClipSource;
  else block->flags &= ~kBlockClipSource;
}

using gxview::LowerAscii;

using gxview::Q;

}  // namespace

bool GxWindow::ClipboardCopy(bool cut) {
  GxDrawing* d = GetDrawing();
  if (!block_ || !d || block_->Selection().count == 0) return false;
  GxClipboardService& cb = ClipboardService();
  if (!cb.Open()) return false;
  // What was on the clipboard goes even when the copy then fails.
  cb.Empty();
  const std::int64_t length = d->SaveToMem(nullptr, 0);
  bool taken = false;
  if (length > 0) {
    // 32 zero bytes follow the image.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length) + 32, 0);
    MarkSelection(block_, true);
    const std::int64_t written = d->SaveToMem(bytes.data(), length);
    if (written == length) taken = cb.SetData(kFormatDrawing, bytes);
  }
  MarkSelection(block_, false);
  if (!taken) {
    MsgBox(GetLangStr(u"CB_ERRWRITE"), gx::kMbOk | gx::kMbIconError);
    // A cut that did not reach the clipboard keeps what it would have erased:
    // erased, it would be left nowhere but in the undo list.
    if (cut) {
      Redraw();
      return false;
    }
  }
  if (cut) {
    // One undo step brings the cut back.
    d->Undo().BeginGroup();
    block_->SelErase();
    d->Undo().EndGroup();
    UpdateDrawingExtents();
  } else {
    block_->UnselectAll();
  }
  Redraw();
  return taken;
}

bool GxWindow::ClipboardPaste(const CGePoint* point) {
  GxDrawing* d = GetDrawing();
  if (!block_ || !d) return false;
  if (block_->Selection().count > 0) block_->UnselectAll();
  GxClipboardService& cb = ClipboardService();
  bool pasted = false;
  std::vector<GxDbEntity*> added;
  std::vector<std::uint8_t> bytes;
  GxUndoList& undo = d->Undo();
  undo.BeginGroup();
  if (cb.Open()) {
    GxDbEntity* tailBefore = block_->LastEntity();
    if (cb.GetData(kFormatDrawing, bytes)) {
      GxDrawing source;
      if (!source.LoadFromMem(bytes.data(), bytes.size())) {
        MsgBox(GetLangStr(u"CB_ERRREAD"), gx::kMbOk | gx::kMbIconError);
      } else {
        GxDbBlock* from = nullptr;
        for (GxDbTableRecord* r = source.Blocks().First(); r && !from; r = GxDbSymbolTable::NextOf(r))
          if (r->flags & kBlockClipSource) from = static_cast<GxDbBlock*>(r);
        if (from) {
          block_->CopyFromBlock(*from, false, true);
          d->RegenAll();
          pasted = true;
        }
      }
      // References to blocks the paste changed take the new content; the marks go.
      for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
        auto* b = static_cast<GxDbBlock*>(r);
        for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
          const auto* ref = dynamic_cast<const GxBlockRefSource*>(e);
          GxBlockRefInfo info;
          if (!e->IsErased() && ref && ref->GetBlockRefInfo(info) && info.block &&
              (info.block->flags & gx::kBlockChanged))
            e->UpdateExtents();
        }
      }
      for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
        r->flags &= ~static_cast<std::uint32_t>(gx::kBlockHandled | gx::kBlockChanged);
    } else if (cb.GetData(kFormatPolylines, bytes)) {
      CItemPlineList list;
      // A block that does not read (shorter than its counts announce) pastes
      // nothing and says nothing: it is another program's data.
      if (list.ReadFromMemory(bytes.data(), bytes.size())) {
        for (CItemPline* item = list.First(); item; item = item->NextPline()) {
          auto* pl = static_cast<GxDbPolyline*>(block_->AppendEntity(std::make_unique<GxDbPolyline>(block_)));
          if (!pl) continue;
          for (CGeVertex* v = item->First(); v; v = v->NextVertex()) pl->AddVertex(v->Point(), 0.0, 0.0, 0.0);
          pl->UpdateExtents();
          block_->UpdateExtents(pl);
          block_->Selection().Add(pl);
          pasted = true;
        }
      }
    }
    for (GxDbEntity* e = tailBefore ? GxDbBlock::NextOf(tailBefore) : block_->FirstEntity(); e;
         e = GxDbBlock::NextOf(e))
      added.push_back(e);
  }
  for (GxDbEntity* e : added) NotifyEntAdded(d, e, false);
  if (pasted && point) {
    GxExtents box;
    if (block_->GetSelExtents(box)) block_->SelMove({point->x - box.xMin, point->y - box.yMin}, false, false);
  }
  undo.EndGroup();
  if (pasted) {
    block_->Selection().BuildGrips(false);
    if (block_->Selection().count > 0) NotifySelChanged(block_);
    UpdateDrawingExtents();
  }
  Redraw();
  return pasted;
}

bool GxWindow::ClipboardHasData() {
  GxClipboardService& cb = ClipboardService();
  if (!cb.Open()) return false;
  if (cb.HasFormat(kFormatDrawing) || cb.HasFormat(kFormatPolylines)) return true;
  // The settings CBDIBFIL (stem), CBDIBEXT and CBDIBNUM (next number, off at 0).
  gx::LibrarySettings& s = gx::Library();
  if (s.clipboardPictureNumber <= 0 || s.clipboardPictureBase.empty()) return false;
  GxRasterImage picture;
  if (!cb.GetPicture(picture)) return false;
  // "stem number .ext": a blank before the number and one before the dot.
  const std::string number = std::to_string(s.clipboardPictureNumber);
  const std::u16string name = s.clipboardPictureBase + u" " + std::u16string(number.begin(), number.end()) + u" ." +
                              s.clipboardPictureExt;
  std::u16string ext;
  const std::size_t dot = name.rfind(u'.');
  if (name.size() >= 3 && dot != std::u16string::npos && dot > 0) ext = LowerAscii(name.substr(dot + 1, 5));
  if (ext.empty()) return false;
  // BMP is the engine's own; every other format needs the image library, and
  // without it nothing is written.
  if (ext != u"bmp" && !gx::raster::ImageLibLoaded()) return false;
  // A bottom-up picture, as the image library keeps its rows.
  const auto w = static_cast<std::size_t>(std::max(picture.width, 0));
  if (picture.pixels.size() != w * static_cast<std::size_t>(std::max(picture.height, 0))) return false;
  std::vector<std::uint32_t> rows(picture.pixels.size());
  for (std::size_t y = 0, h = static_cast<std::size_t>(picture.height); y < h; ++y)
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y * w), w,
                rows.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * w));
  CQvDib dib;
  if (!dib.Create(picture.width, picture.height, 32, nullptr, rows.data(), false)) return false;
  const bool written = ext == u"bmp" ? dib.SaveBmp(name) : gx::raster::SaveFreeImage(dib, name);
  if (written) ++s.clipboardPictureNumber;
  return false;
}
