/*
 * Replaces a polyline's vertices with points read from a text file, and records such changes so
 * that undo can restore the whole vertex list. A load runs from the file dialog through a check of
 * the raw bytes to the points reader, and the polyline is touched only once the points have
 * passed. Vertices travel as plain copies, so an undo record holds no pointer into the polyline
 * and finds it again by id.
 */
#include "engine/view/polyline_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/api/small_exports.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/polyline.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/window.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/geometry/item_point_list.h"

namespace {

// The points reader takes at most this many characters of a line.
constexpr std::size_t kMaxLine = 254;

// Where the next points file dialog starts: the folder of the last one chosen.
std::u16string& PointsFolder() {
  // Shared by the whole process rather than kept per window; empty until a file has been chosen.
  static std::u16string folder;
  return folder;
}

// Does nothing when the id no longer finds a polyline. Recording is suspended because replaying a
// step must not record another.
void Apply(GxDrawing& d, std::int64_t id, const std::vector<GxPlineVertexCopy>& vs) {
  auto* p = dynamic_cast<GxDbPolyline*>(d.FindEntity(id));
  if (!p) return;
  UndoSuspend quiet(&d);
  SetPlineVertices(*p, vs);
}

// The file must be one the reader takes as it is: a line it would cut in two
// would be read as two points that the file never held.
bool FileIsWellFormed(const std::string& native) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(native, ec);
  if (ec || size > kMaxPointsFileBytes) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(native.c_str(), "rb"), &std::fclose);
  if (!f) return false;
  std::size_t run = 0;
  for (int c; (c = std::fgetc(f.get())) != EOF;) {
    if (c == '\0') return false;
    // CR and LF both end a run, so CRLF files pass too. The count is in bytes: a line of 254
    // passes, the 255th byte refuses the file.
    if (c == '\n' || c == '\r') {
      run = 0;
    } else if (++run > kMaxLine) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Records no undo itself: callers suspend recording around it and add a record afterwards if they
// want one.
void SetPlineVertices(GxDbPolyline& p, const std::vector<GxPlineVertexCopy>& vs) {
  p.Clear();
  for (const GxPlineVertexCopy& v : vs) p.AddVertex({v.x, v.y}, v.bulge, v.startWidth, v.endWidth);
  p.flags |= gx::kEntChanged;
  p.UpdateExtents();
  if (GxDbBlock* b = p.Block()) b->UpdateExtents(&p);
}

std::vector<GxPlineVertexCopy> CopyPlineVertices(const GxDbPolyline& polyline) {
  std::vector<GxPlineVertexCopy> out;
  out.reserve(polyline.Count());
  for (GxVertex* v = polyline.First(); v; v = v->NextVertex())
    out.push_back({v->x, v->y, v->value, v->startWidth, v->endWidth});
  return out;
}

void CUndoPlineVertices::Undo(GxDrawing& d) { Apply(d, entityId, before); }
void CUndoPlineVertices::Redo(GxDrawing& d) { Apply(d, entityId, after); }

void RecordPlineVertices(GxDbPolyline& polyline, std::vector<GxPlineVertexCopy> before) {
  GxDrawing* d = polyline.Drawing();
  std::vector<GxPlineVertexCopy> after = CopyPlineVertices(polyline);
  // The comparison is exact, so loading the points a polyline already has, with no bulges or
  // widths, adds no step.
  if (!d || after == before) return;
  d->Undo().AddAlways(std::make_unique<CUndoPlineVertices>(polyline.Id(), std::move(before), std::move(after)));
}

bool ReadPolylinePoints(std::u16string_view path, std::vector<CGePoint>& points) {
  points.clear();
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(path);
  if (!utf8) return false;
  if (!FileIsWellFormed(platform::MapPath(*utf8).string())) return false;
  CItemPointList list;
  if (gx::LoadPointsFile(path, list) < 2) return false;
  for (CItemPoint* p = list.First(); p; p = p->NextPoint()) {
    // One infinite or NaN coordinate refuses the whole file; the points copied so far are dropped
    // so that failure leaves the list empty.
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) {
      points.clear();
      return false;
    }
    points.push_back(*p);
  }
  return points.size() >= 2;
}

bool LoadPolylineFromFile(GxWindow& w, GxDbPolyline* polyline, bool undoable) {
  std::vector<CGePoint> pts;
  bool ok = false;
  if (polyline) {
    GxFileRequest r;
    r.filter = u"Points  (*.txt)|*.txt|";
    r.defaultExt = u"txt";
    r.folder = PointsFolder();
    r.owner = w.View();
    if (FileDialogService().OpenFile(r)) {
      // Remembered before the file is read, so a refused file still moves the next dialog to its
      // folder.
      PointsFolder() = FolderOf(r.path);
      ok = ReadPolylinePoints(r.path, pts);
    }
  }
  // A null polyline, a cancelled dialog and a refused file all arrive here with ok still false.
  if (!ok) {
    w.MsgBox(GetLangStr(u"PLINE_ERRFILE"), gx::kMbOk | gx::kMbIconError);
    w.TakeFocus();
    return false;
  }
  // Must be copied before the replacement below, which clears the old vertices.
  std::vector<GxPlineVertexCopy> before = CopyPlineVertices(*polyline);
  std::vector<GxPlineVertexCopy> after;
  GxExtents box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const CGePoint& p : pts) {
    after.push_back({p.x, p.y, 0, 0, 0});
    box.Grow(p);
  }
  {
    // The suspension ends with this block, before the single record for the whole change is made.
    UndoSuspend quiet(polyline->Drawing());
    SetPlineVertices(*polyline, after);
  }
  if (undoable) RecordPlineVertices(*polyline, std::move(before));
  if (!w.ViewLocked()) {
    // A margin around the points: a box 100 wide becomes 103.
    box.ScaleAboutCenter(1.03);
    w.ZoomBox(box);
  }
  w.Redraw();
  w.TakeFocus();
  return true;
}
