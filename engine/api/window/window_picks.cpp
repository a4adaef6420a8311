// Picking through the window exports: the topmost entity under a pixel or in a
// square, every entity a point or rectangle catches (into the library's one pick
// result list), and entity lookups by id and key. Interface picks run with host
// events off, so no pick filter or other host procedure fires during them.

#include <string>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"
#include "engine/view/window.h"

namespace {

using gx::Report;

// The pick result list: one for the whole library, not per window.
std::vector<GxDbEntity*>& PickList() {
  static std::vector<GxDbEntity*> list;
  return list;
}

// Host events off and the window's pixel size in force for the length of a pick.
class PickScope {
 public:
  explicit PickScope(const GxWindow& w)
      : events_(EngineCtx().eventsEnabled), pixelSize_(ViewPixelSize()) {
    EngineCtx().eventsEnabled = false;
    SetViewPixelSize(w.Scale());
  }
  ~PickScope() {
    SetViewPixelSize(pixelSize_);
    EngineCtx().eventsEnabled = events_;
  }
  PickScope(const PickScope&) = delete;
  PickScope& operator=(const PickScope&) = delete;

 private:
  bool events_;
  double pixelSize_;
};

GxExtents Square(const CGePoint& c, double half) { return {c.x - half, c.y - half, c.x + half, c.y + half}; }

// The pick square about a pixel, or about the last cursor point when both pixel
// coordinates are negative.
GxExtents PixelSquare(const GxWindow& w, int px, int py) {
  const CGePoint c = (px < 0 && py < 0) ? w.cursorWorld : w.PixelToWorld(px, py);
  return Square(c, w.PickBoxSize());
}

GXHANDLE PickOne(GxWindow& w, const GxExtents& square) {
  GxDbBlock* block = w.CurrentBlock();
  if (!block) return nullptr;
  const PickScope scope(w);
  GxDbEntity* e = block->GetEntAtPoint(square, w.PickBoxSize());
  return e == GxDbBlock::RefusedPick() ? nullptr : gx::HandleOf(e);
}

// Marks what the rectangle catches and lists at most `maximum` of them in drawing
// order (a negative maximum is no limit); every mark is cleared afterwards.
int PickMany(GxWindow* w, const GxExtents& rect, bool crossing, int maximum) {
  std::vector<GxDbEntity*>& list = PickList();
  list.clear();
  if (!w || maximum == 0) return 0;
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return 0;
  int marked = 0;
  {
    const PickScope scope(*w);
    marked = block->MarkEntsInRect(rect, crossing);
  }
  const auto limit = static_cast<unsigned>(maximum);
  const unsigned count = std::min(static_cast<unsigned>(marked), limit);
  list.reserve(count);
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if ((e->flags & gx::kEntMarked) && list.size() < count) list.push_back(e);
    e->flags &= ~static_cast<std::uint32_t>(gx::kEntMarked);
  }
  return static_cast<int>(list.size());
}

}  // namespace

GX_API GXHANDLE gxWndGetEntByPoint(GXHANDLE window, int px, int py) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, Report::kYes);
  if (!w) return nullptr;
  return PickOne(*w, PixelSquare(*w, px, py));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxWndGetEntByPoint2(GXHANDLE window, double x, double y, double halfSize) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, halfSize);
  GxWindow* w = gx::CheckViewWindow(window, Report::kYes);
  if (!w) return nullptr;
  return PickOne(*w, Square({x, y}, halfSize));
} GX_EXPORT_CATCH()

GX_API int gxWndGetEntsByPoint(GXHANDLE window, int px, int py, int maximum) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, Report::kYes);
  return PickMany(w, w ? PixelSquare(*w, px, py) : GxExtents{}, true, maximum);
} GX_EXPORT_CATCH()

GX_API int gxWndGetEntsByRect(GXHANDLE window, double x1, double y1, double x2, double y2, int crossing,
                              int maximum) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxWindow* w = gx::CheckViewWindow(window, Report::kYes);
  const GxExtents rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return PickMany(w, rect, crossing != 0, maximum);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxWndGetEntity(int index) try {
  GX_ENTRY_GUARD();
  std::vector<GxDbEntity*>& list = PickList();
  if (index == -1) {
    list.clear();
    list.shrink_to_fit();
    return nullptr;
  }
  // Compared unsigned: every other negative index is simply out of range.
  if (static_cast<unsigned>(index) >= list.size()) return nullptr;
  return gx::HandleOf(list[static_cast<std::size_t>(index)]);
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxWndGetEntByID(GXHANDLE window, int id) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, Report::kYes);
  if (!w || !w->CurrentBlock()) return nullptr;
  return gx::HandleOf(w->CurrentBlock()->FindEntity(id));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxWndGetEntByIDH(GXHANDLE window, const char16_t* hexId) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, Report::kYes);
  if (!w || !w->CurrentBlock() || hexId == nullptr || hexId[0] == 0) return nullptr;
  return gx::HandleOf(w->CurrentBlock()->FindEntity(HexStrToHandle(hexId)));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxWndGetEntByKey(GXHANDLE window, int key) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, Report::kYes);
  if (!w || !w->CurrentBlock()) return nullptr;
  for (GxDbEntity* e = w->CurrentBlock()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (!e->IsErased() && e->key == key) return gx::HandleOf(e);
  return nullptr;
} GX_EXPORT_CATCH()
