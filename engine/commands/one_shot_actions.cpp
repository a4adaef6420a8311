/*
 * Runs the one-shot actions that ask the user something or work on the selection, each a function
 * taking the window and returning whether it achieved anything. RegisterCommandOneShots ties them
 * to command ids. An action checks the block and drawing, asks through a menu, value prompt or
 * dialog service, and changes nothing if the answer is refused. Actions that edit the drawing wrap
 * the work in one undo group, then refresh the window. The last coarsening deviation, hatch step
 * and hatch angle live in file-level variables, so they are shared by all windows.
 */
#include "engine/commands/one_shot_actions.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/commands/compare_drawings.h"
#include "engine/commands/tin_window_ops.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/image_filling.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/entities/polyline.h"
#include "engine/entities/shape.h"
#include "engine/raster/block_ref.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// These numbers are the item ids handed to the menu, which returns the chosen one; FindMenu runs
// neither search for any other answer.
constexpr int kFindById = 1;
constexpr int kFindBlockRefs = 2;
constexpr std::int16_t kTypePolyline = 102;

// The deviation last typed for coarsening, offered the next time.
double g_coarseDeviation = 0.01;

// Spaces are dropped wherever they stand, so "12 34" reads as 1234. Empty text, a character
// outside ASCII, trailing letters or a number too large for 64 bits gives false, and then out must
// not be used.
bool ReadId(std::u16string_view text, std::int64_t& out) {
  std::string ascii;
  for (char16_t c : text) {
    if (c == u' ') continue;
    if (c >= 128) return false;
    ascii.push_back(static_cast<char>(c));
  }
  if (ascii.empty()) return false;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), out);
  return ec == std::errc() && end == ascii.data() + ascii.size();
}

// Only the erased flag is tested, so a block whose entities were all erased counts as empty
// although its list is not.
bool HasShownEntity(const GxDbBlock& block) {
  for (GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (!e->IsErased()) return true;
  return false;
}

// Looks through every block of the drawing, not just the one shown, and stops at the first block
// that knows the id. Text that is no number ends in the same "Not Found" as an unknown id.
bool FindById(GxWindow& w) {
  GxDrawing* d = w.GetDrawing();
  GxValueRequest r;
  r.title = GetLangStr(u"FIND_BY_ID");
  r.prompt = GetLangStr(u"PROMPT_ID");
  r.maxLength = 15;
  w.PlacePromptAtCursor(r);
  if (!d || !ValueInputService().Ask(r)) return false;
  std::int64_t id = 0;
  GxDbEntity* found = nullptr;
  GxDbBlock* foundIn = nullptr;
  if (ReadId(r.text, id)) {
    for (GxDbTableRecord* rec = d->Blocks().First(); rec && !found; rec = GxDbSymbolTable::NextOf(rec)) {
      auto* block = static_cast<GxDbBlock*>(rec);
      if (GxDbEntity* e = block->FindEntity(id)) {
        found = e;
        foundIn = block;
      }
    }
  }
  if (!found) {
    w.MsgBox(u"Not Found", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  // FindEntity can return an erased entity, so this has to be tested before the window changes
  // block or selection.
  if (found->IsErased()) {
    w.MsgBox(u"Entity is deleted", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  // The entity's block must be the one shown before selecting, because ZoomToSelection works on
  // what the window shows.
  if (foundIn != w.CurrentBlock()) w.SetBlock(foundIn, true);
  foundIn->UnselectAll();
  foundIn->SelectEntity(found, true);
  w.ZoomToSelection();
  w.Redraw();
  return true;
}

// Selects every reference of the named block (case ignored) in the block shown.
bool FindBlockRefs(GxWindow& w) {
  GxValueRequest r;
  r.title = GetLangStr(u"FIND_BLOCKREFS");
  r.prompt = u"Block name";
  r.maxLength = 15;
  w.PlacePromptAtCursor(r);
  GxDrawing* d = w.GetDrawing();
  GxDbBlock* shown = w.CurrentBlock();
  if (!d || !shown || !ValueInputService().Ask(r)) return false;
  GxDbBlock* named = nullptr;
  for (GxDbTableRecord* rec = d->Blocks().First(); rec && !named; rec = GxDbSymbolTable::NextOf(rec))
    if (CQvStr::EqualsNoCase(rec->Name(), r.text)) named = static_cast<GxDbBlock*>(rec);
  // The references are gathered first, so a search without a hit leaves the present selection as
  // it was.
  std::vector<GxDbEntity*> refs;
  if (named) {
    for (GxDbEntity* e = shown->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      const auto* ref = dynamic_cast<const GxDbBlockRef*>(e);
      if (ref && !e->IsErased() && ref->RefBlock() == named) refs.push_back(e);
    }
  }
  if (refs.empty()) {
    w.MsgBox(u"Not Found", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  shown->UnselectAll();
  for (GxDbEntity* e : refs) shown->SelectEntity(e, true);
  std::u16string text = u"%d entities have been found";
  const std::string n = std::to_string(refs.size());
  text.replace(text.find(u"%d"), 2, std::u16string(n.begin(), n.end()));
  w.MsgBox(text, gx::kMbOk | gx::kMbIconError);
  w.ZoomToSelection();
  w.Redraw();
  return true;
}

bool FindMenu(GxWindow& w, int, int) {
  GxDbBlock* block = w.CurrentBlock();
  if (!block) return false;
  if (!HasShownEntity(*block)) {
    w.MsgBox(GetLangStr(u"DG_QS_NOENTS"), gx::kMbOk | gx::kMbIconWarning);
    return false;
  }
  // The lambda is called on the spot to give the menu the cursor's pixel position.
  const int chosen = CommandMenuService().Show(
      w, {{kFindById, GetLangStr(u"FIND_BY_ID"), false}, {kFindBlockRefs, GetLangStr(u"FIND_BLOCKREFS"), false}},
      [&w] {
        GxPixel at;
        CGePoint world;
        w.GetCursorPos(at, world);
        return at;
      }());
  bool result = false;
  if (chosen == kFindById) result = FindById(w);
  else if (chosen == kFindBlockRefs) result = FindBlockRefs(w);
  w.TakeFocus();
  return result;
}

// CoarsenKeep measures against straight chords, so one vertex with a non-zero value is enough to
// refuse the polyline.
bool IsStraightPolyline(GxDbPolyline& pl) {
  if (pl.fitType != 0 && pl.fitType != 101 && pl.fitType != 102) return false;
  for (GxVertex* v = pl.First(); v; v = v->NextVertex())
    if (v->value != 0) return false;
  return true;
}

// Distance from p to the endless line through a and b: the cross product divided by the chord
// length. For a (0, 0), b (20, 0) and p (10, 0.05) it is |10*0 - 0.05*20| / 20 = 0.05. When a and
// b coincide, as at the ends of a closed outline, there is no line and the distance to a is used.
double ChordDistance(const CGePoint& a, const CGePoint& b, const CGePoint& p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len == 0) return p.DistanceTo(a);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Works on the first straight polyline of the selection only; further ones stay as they are.
// Returns true only if a vertex was removed.
bool CoarsenPolyline(GxWindow& w, int, int) {
  GxDbBlock* block = w.CurrentBlock();
  GxDrawing* d = w.GetDrawing();
  if (!block || !d) return false;
  const std::vector<GxDbEntity*> selected = block->Selection().Entities();
  if (selected.empty()) {
    w.MsgBox(GetLangStr(u"PROP_NOSEL"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxDbPolyline* pl = nullptr;
  for (GxDbEntity* e : selected)
    if (e->TypeCode() == kTypePolyline && IsStraightPolyline(*static_cast<GxDbPolyline*>(e))) {
      pl = static_cast<GxDbPolyline*>(e);
      break;
    }
  if (!pl) {
    w.MsgBox(GetLangStr(u"DELVERS_SIMPLE"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  GxValueRequest r;
  r.title = GetLangStr(u"COARSE_VAL_TITLE");
  r.prompt = GetLangStr(u"COARSE_VAL_DELTA");
  r.text = LengthText(d, g_coarseDeviation);
  w.PlacePromptAtCursor(r);
  if (!ValueInputService().Ask(r)) return false;
  const double deviation = CQvStr::ToDouble(r.text);
  // Written as a negated comparison so that NaN is refused too. The remembered deviation changes
  // only after this test.
  if (!(deviation > 0) || !std::isfinite(deviation)) return false;
  g_coarseDeviation = deviation;
  // Points and vertices are filled side by side, so keep[i] speaks for vertices[i], and the list
  // is walked completely before any vertex is deleted from it.
  std::vector<CGePoint> points;
  std::vector<GxVertex*> vertices;
  for (GxVertex* v = pl->First(); v; v = v->NextVertex()) {
    points.push_back(v->Point());
    vertices.push_back(v);
  }
  const std::vector<bool> keep = CoarsenKeep(points, deviation);
  int removed = 0;
  d->Undo().BeginGroup();
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (!keep[i] && pl->DeleteVertex(vertices[i])) ++removed;
  pl->UpdateExtents();
  block->UpdateExtents();
  d->Undo().EndGroup();
  // The grips were built for the old vertices and have to follow the deletion.
  block->Selection().BuildGrips(true);
  std::u16string text = GetLangStr(u"DELVERS_MSG");
  // Fills the first "%d" with the vertices removed and the second with the one polyline treated; a
  // translation with fewer placeholders simply ends the loop.
  for (int n : {removed, 1}) {
    const std::size_t at = text.find(u"%d");
    if (at == std::u16string::npos) break;
    const std::string s = std::to_string(n);
    text.replace(at, 2, std::u16string(s.begin(), s.end()));
  }
  w.MsgBox(text, gx::kMbOk | gx::kMbIconInformation);
  w.Redraw();
  return removed > 0;
}

// All or nothing on the types: a single selected entity of another type code ends the action
// before the undo group is opened.
bool ShapeFromSelection(GxWindow& w, int, int) {
  GxDbBlock* block = w.CurrentBlock();
  GxDrawing* d = w.GetDrawing();
  if (!block || !d) return false;
  const std::vector<GxDbEntity*> selected = block->Selection().Entities();
  if (selected.empty()) return false;
  for (GxDbEntity* e : selected) {
    switch (e->TypeCode()) {
      case 101: case 102: case 103: case 104: case 109: case 118: break;
      default: return false;
    }
  }
  d->Undo().BeginGroup();
  auto* shape = static_cast<GxDbShape*>(block->AppendEntity(GxDbShape::New(block)));
  int taken = 0;
  if (shape)
    for (GxDbEntity* e : selected) taken += shape->AddEntity(*e) ? 1 : 0;
  // A shape that took no entity is removed again inside the same undo group, and the null pointer
  // then makes the action report false.
  if (shape && taken == 0 && block->LastEntity() == shape) {
    block->DeleteLastEntity();
    shape = nullptr;
  }
  if (shape) {
    shape->UpdateExtents();
    shape->ResetBasePoint();
    block->UpdateExtents(shape);
    block->AnnounceAdded(shape);
  }
  d->Undo().EndGroup();
  w.UpdateFromBlock();
  w.Redraw();
  return shape != nullptr;
}

// The step and angle of the hatch-lines dialog, offered again next time.
double g_hatchLineStep = 1.0;
double g_hatchLineAngle = 0.0;
constexpr std::int16_t kTypeShape = 160;

// Hatch lines of the kind (1 line parts, 2 polylines) into every selected shape.
bool HatchShapesWithLines(GxWindow& w, int kind) {
  GxDbBlock* block = w.CurrentBlock();
  GxDrawing* d = w.GetDrawing();
  if (!block || !d) return false;
  // The dialog edits copies, so cancelling it leaves the remembered step and angle untouched.
  double step = g_hatchLineStep, angle = g_hatchLineAngle;
  if (CommandDialogs().HatchLines(w, step, angle) != gx::kIdOk) return false;
  g_hatchLineStep = step;
  g_hatchLineAngle = angle;
  int made = 0;
  d->Undo().BeginGroup();
  for (GxDbEntity* e : block->Selection().Entities())
    if (e->TypeCode() == kTypeShape && block->HatchShape(e, step, angle, kind)) ++made;
  d->Undo().EndGroup();
  w.UpdateFromBlock();
  w.Redraw();
  return made > 0;
}

}  // namespace

// Works with a stack of spans instead of recursion. For (0,0) (1,0.001) (2,0) (3,1) (4,0) and
// 0.01, point 3 lies 1 off the first chord and stays; in span 0 to 3 point 2 is farthest at about
// 0.63 and stays; in span 0 to 2 point 1 is only 0.001 off and goes.
std::vector<bool> CoarsenKeep(const std::vector<CGePoint>& points, double deviation) {
  std::vector<bool> keep(points.size(), points.size() <= 2);
  // Also keeps the code below from calling front() on an empty vector or computing size() - 1 from
  // zero.
  if (points.size() <= 2) return keep;
  keep.front() = keep.back() = true;
  // Split at the farthest point while it lies beyond the deviation.
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, points.size() - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    double farthest = -1;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      const double dist = ChordDistance(points[a], points[b], points[i]);
      if (dist > farthest) {
        farthest = dist;
        at = i;
      }
    }
    // A point exactly at the deviation is dropped. The split index lies strictly between a and b,
    // so both new spans are shorter and the loop ends; neighbouring points leave farthest at -1.
    if (farthest > deviation) {
      keep[at] = true;
      spans.push_back({a, at});
      spans.push_back({at, b});
    }
  }
  return keep;
}

void RegisterCommandOneShots() {
  gx::tinops::RegisterTinOneShots();
  gx::RegisterCompareDrawings();
  RegisterOneShotBody(105, &FindMenu);
  RegisterOneShotBody(120, &CoarsenPolyline);
  RegisterOneShotBody(239, &ShapeFromSelection);
  // Both ids share one body, and the lambdas supply the kind that the body's own id and mode
  // arguments do not carry.
  RegisterOneShotBody(341, [](GxWindow& w, int, int) { return HatchShapesWithLines(w, 1); });
  RegisterOneShotBody(342, [](GxWindow& w, int, int) { return HatchShapesWithLines(w, 2); });
}
