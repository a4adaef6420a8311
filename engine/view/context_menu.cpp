// The view's context menu (chosen by what lies under the cursor) and the
// object-snap popup of Shift with the right button.

#include "engine/view/context_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/database/db_helpers.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/arc.h"
#include "engine/entities/line.h"
#include "engine/entities/mline.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rplan.h"
#include "engine/raster/block_ref.h"
#include "engine/raster/image_ref.h"
#include "engine/tin/tin_model.h"
#include "engine/view/active_vport.h"
#include "engine/view/window.h"

namespace {

// One target shared by all windows: BuildContextMenu resets and fills it, and the LivePopup
// functions check it before a chosen command uses it. A menu built in another window replaces it,
// which is why the window is stored too.
GxPopupTarget g_target;

// The engine's one TIN as the view shows it: its boundary counts while the window
// shows the TIN with the boundary layer on.
bool ShownTinBoundary(GxWindow& w, std::vector<CGePoint>& outline, bool& stepMode) {
  gx::tin::CTinModel& m = gx::tin::TheTinModel();
  // A boundary needs three points to enclose an area. On this exit outline and stepMode stay as
  // the caller passed them.
  if (!w.options.tinShown || m.PointCount() == 0 || !m.Flag(12) || m.BoundaryCount() < 3) return false;
  outline.clear();
  for (const auto& p : m.BoundaryPolygon()) outline.push_back({p[0], p[1]});
  stepMode = m.StepRunning();
  return true;
}

// Returns whether the item had an effect: a deletion that removes nothing gives false, while
// clearing the boundary counts as done even if it was empty. The view is redrawn in either case.
bool RunTinItem(GxWindow& w, int id) {
  gx::tin::CTinModel& m = gx::tin::TheTinModel();
  bool done = false;
  switch (id) {
    // While a step triangulation is running, the same item advances it by one step instead of
    // triangulating everything at once.
    case 32180: done = m.StepRunning() ? m.TriangulationStep() : m.Triangulate(nullptr, nullptr); break;
    case 32181: done = m.DeleteTrianglesInBoundary() > 0; break;
    case 32182: done = m.DeletePointsInBoundary() > 0; break;
    case 32183:
      m.ClearBoundary();
      done = true;
      break;
    default: break;  // saving asks for a file: the TIN subsystem's window operations
  }
  w.Redraw();
  return done;
}

GxTinMenuOps g_tinOps{&ShownTinBoundary, &RunTinItem};
RPlanVertexDialogHook g_rplanDialog = nullptr;
ArcRadiusDialogHook g_arcRadiusDialog = nullptr;

using Menu = std::vector<GxMenuItem>;

// The parameters put enabled before checked, while GxMenuItem takes checked before enabled; keep
// the swap in mind when adding a call, since both are bool and the compiler will not notice.
void Item(Menu& m, const char16_t* key, int id, bool enabled = true, bool checked = false) {
  m.push_back({id, GetLangStr(key), checked, enabled});
}
// A separator is a default item; its id is 0, so 0 cannot serve as a command id in a menu.
void Separator(Menu& m) { m.push_back({}); }

// Turns the grip size into a world distance, so the catching area keeps its size on screen at any
// zoom. With a grip size of 5 and a scale of 0.5 the tolerance is 2.5 units.
double GripTolerance(const GxWindow& w) { return EngineCtx().selOptions.gripSize * w.Scale(); }

// Grips of lines and arcs count with inclusive bounds, vertices of polylines,
// multilines and road plans with strict ones.
bool WithinInclusive(const CGePoint& p, const CGePoint& g, double h) {
  // The catching area is a square, not a circle: a point off by h in both x and y still hits.
  return std::fabs(p.x - g.x) <= h && std::fabs(p.y - g.y) <= h;
}

// Stores the id beside the pointer so that LivePopupEntity can look the entity up again. Callers
// that hit a vertex pass grip -1 and fill the vertex fields themselves.
void TakeEntity(GxDbEntity* e, int grip) {
  g_target.entity = e;
  g_target.entityId = e->Id();
  g_target.grip = grip;
}

// Adds items only after a hit; on false the menu and the target are untouched, so the caller can
// fall back to the selection menu. The search stops at the first hit, so on a line shorter than
// the tolerance the start wins over the middle and the end.
bool BuildLineGripMenu(GxWindow& w, Menu& m, GxDbLine* line, const CGePoint& at) {
  const CGePoint grips[3] = {line->Start(), {(line->x1 + line->x2) / 2, (line->y1 + line->y2) / 2}, line->End()};
  const double h = GripTolerance(w);
  int hit = -1;
  for (int i = 0; i < 3 && hit < 0; ++i)
    if (WithinInclusive(at, grips[i], h)) hit = i;
  if (hit < 0) return false;
  TakeEntity(line, hit);
  // Extending, or continuing with an arc, needs a free end, so the middle grip offers only the
  // rotations.
  const bool ends = hit != 1;
  Item(m, u"LMI_ROTATE", 32152);
  if (ends) Item(m, u"LMI_EXTEND", 32151);
  Separator(m);
  Item(m, u"LMI_ROT180", 32153);
  Item(m, u"LMI_ROT90", 32154);
  Item(m, u"LMI_ROT45", 32155);
  if (ends) {
    Separator(m);
    Item(m, u"LMI_CONTARC", 32156);
    Item(m, u"LMI_CONTARC90", 32157);
  }
  return true;
}

bool BuildArcGripMenu(GxWindow& w, Menu& m, GxDbArc* arc, const CGePoint& at) {
  const double h = GripTolerance(w);
  int hit = -1;
  for (int i = 0; i < 3 && hit < 0; ++i) {
    // Gives the angles of start, middle and end. The product is a double before it is divided, so
    // i / 2 is not truncated: start 0 and sweep 90 degrees give 0, 45 and 90.
    const double a = arc->start + arc->sweep * i / 2;
    const CGePoint g{arc->cx + arc->radius * std::cos(a), arc->cy + arc->radius * std::sin(a)};
    if (WithinInclusive(at, g, h)) hit = i;
  }
  if (hit < 0) return false;
  TakeEntity(arc, hit);
  Item(m, u"LMI_REVERSE", 32160);
  Item(m, u"LMI_INVERSE", 32161);
  Separator(m);
  if (hit == 1) {
    Item(m, u"LMI_ARCRAD", 32164);
  } else {
    Item(m, u"LMI_CONTARC", 32162);
    Item(m, u"LMI_CONTLINE", 32163);
  }
  return true;
}

// The current-vertex items are offered only while a property sheet or pane exists to show that
// vertex.
bool HasPropWindow(const GxWindow& w) { return w.PropSheet() != nullptr || w.options.propPane != nullptr; }

bool BuildPlineVertexMenu(GxWindow& w, Menu& m, GxDbPolyline* pl, const CGePoint& at) {
  GxVertex* v = pl->FindVertexNear(at, GripTolerance(w));
  if (!v) return false;
  TakeEntity(pl, -1);
  g_target.vertex = v;
  // The index is kept with the pointer because LivePopupVertex later compares the two to see
  // whether the vertex is still in its place.
  g_target.vertexIndex = pl->IndexOfVertex(v);
  if (HasPropWindow(w)) {
    Item(m, u"LMI_CURVER", 32121);
    Separator(m);
  }
  const bool closed = pl->IsClosed();
  if (pl->fitType == 0) {
    Item(m, u"LMI_BULGE", 32128);
    // On a closed polyline the neighbours wrap round: the first vertex follows the last. An open
    // end keeps a null neighbour and so gets no fillet item.
    GxVertex* prev = v->PrevVertex() ? v->PrevVertex() : (closed ? pl->Last() : nullptr);
    GxVertex* next = v->NextVertex() ? v->NextVertex() : (closed ? pl->First() : nullptr);
    // A fillet needs straight segments on both sides: prev's value belongs to the segment arriving
    // at v, v's own to the one leaving it. Comparing with v rules out a closed polyline of one
    // vertex, which would be its own neighbour.
    if (prev && next && prev != v && next != v && prev->value == 0 && v->value == 0) {
      Item(m, u"LMI_FILLET", 32127);
      Separator(m);
    } else {
      Separator(m);
    }
  } else if (pl->fitType == 101) {
    Item(m, u"LMI_RADIUS", 32133);
    Item(m, u"LMI_RADIUSALL", 32134);
    Separator(m);
  } else if (pl->fitType == 102) {
    if (v->value != 0) {
      Item(m, u"LMI_FIXVER", 32131);
    } else {
      Item(m, u"LMI_UNFIXVER", 32132);
    }
    Separator(m);
  }
  // Deleting is offered only while at least two vertices would remain.
  if (pl->Count() > 2) Item(m, u"LMI_DELVER", 32126);
  Item(m, u"LMI_INSVER1", 32122);
  Item(m, u"LMI_INSVER2", 32123);
  Separator(m);
  Item(m, u"LMI_FROMFILE", 32137);
  // Only matters for an open polyline; a closed one has no ends to continue from and gets the
  // items for opening it and moving its first vertex instead.
  const bool end = v == pl->First() || v == pl->Last();
  if (closed) {
    Separator(m);
    Item(m, u"LMI_UNCLOSE", 32135);
    if (v != pl->First()) Item(m, u"LMI_FIRSTVER", 32125);
  } else if (end) {
    Item(m, u"LMI_CONTINUE", 32124);
    Separator(m);
    Item(m, u"LMI_CLOSE", 32136);
  }
  Separator(m);
  Item(m, u"LMI_REVERS", 32129);
  return true;
}

bool BuildMlineVertexMenu(GxWindow& w, Menu& m, GxDbMline* ml, const CGePoint& at) {
  GxVertex* v = ml->FindVertexNear(at, GripTolerance(w));
  if (!v) return false;
  TakeEntity(ml, -1);
  g_target.vertex = v;
  g_target.vertexIndex = ml->IndexOfVertex(v);
  if (HasPropWindow(w)) {
    Item(m, u"LMI_CURVER", 32147);
    Separator(m);
  }
  if (ml->Count() > 2) Item(m, u"LMI_DELVER", 32148);
  Item(m, u"LMI_INSVER1", 32149);
  Item(m, u"LMI_INSVER2", 32150);
  return true;
}

bool BuildRPlanVertexMenu(GxWindow& w, Menu& m, GxDbRPlan* rp, const CGePoint& at) {
  const double h = GripTolerance(w);
  // Vertices are tried before segments, because a point near a vertex is usually near a segment as
  // well and the segment test would otherwise take it.
  if (GxRPlanRec* v = rp->FindVertexNear(at, h)) {
    TakeEntity(rp, -1);
    g_target.rpVertex = v;
    g_target.rpIndex = rp->IndexOfVertex(v);
    Item(m, u"LMI_RPVERPRM", 32146);
    if (HasPropWindow(w)) Item(m, u"LMI_CURVER", 32141);
    Separator(m);
    if (v == rp->Last()) Item(m, u"LMI_CONTINUE", 32142);
    Item(m, u"LMI_DELVER", 32144);
    return true;
  }
  GxRPlanRec* segment = nullptr;
  CGePoint foot;
  if (!rp->FindSegmentAt(at, h, segment, foot) || !segment) return false;
  TakeEntity(rp, -1);
  g_target.rpVertex = segment;
  // A segment is recorded by the vertex that starts it; rpSegment tells this apart from a hit on
  // the vertex itself, and hitPoint holds the place found on the segment.
  g_target.rpIndex = rp->IndexOfVertex(segment);
  g_target.rpSegment = true;
  g_target.hitPoint = foot;
  Item(m, u"LMI_INSVER", 32143);
  return true;
}

void BuildMagnifierMenu(const GxWindow& w, Menu& m) {
  Item(m, u"LMI_MAG_PRM", 433);
  Separator(m);
  static const char16_t* const keys[6] = {u"LMI_MAG_ZOOM4",  u"LMI_MAG_ZOOM6",  u"LMI_MAG_ZOOM8",
                                          u"LMI_MAG_ZOOM10", u"LMI_MAG_ZOOM12", u"LMI_MAG_ZOOM14"};
  // The ids run from 434 to 439 in the order of the magnifier's steps, so step 2 checks item 436.
  // The key list and the step numbering have to stay in the same order.
  for (int i = 0; i < 6; ++i) Item(m, keys[i], 434 + i, true, w.Magnifier().step == i);
  Separator(m);
  Item(m, u"LMI_MAG_OFF", 432);
}

bool IsShapeBlockCandidate(std::int16_t type) {
  return type == gx::kTypeLine || type == gx::kTypePolyline || type == gx::kTypeCircle || type == gx::kTypeArc ||
         type == gx::kTypeEllipse || type == gx::kTypeRect;
}

void BuildSelectionMenu(GxWindow& w, Menu& m) {
  GxDbBlock* block = w.CurrentBlock();
  const std::vector<GxDbEntity*> sel = block->Selection().Entities();
  // Set only when exactly one entity is selected; offset, block editing and shape editing depend
  // on its type.
  const GxDbEntity* only = sel.size() == 1 ? sel.front() : nullptr;
  Item(m, u"LMI_UNSELALL", 1003);
  Separator(m);
  Item(m, u"LMI_COPY", 306);
  Item(m, u"LMI_CBCOPY", 302);
  Item(m, u"LMI_MOVE", 308);
  Item(m, u"LMI_ROTATE", 309);
  Item(m, u"LMI_SCALE", 310);
  Item(m, u"LMI_MIRROR", 311);
  Item(m, u"LMI_EXPLODE", 312);
  Item(m, u"LMI_SPLIT", 313);
  Item(m, u"LMI_JOIN", 314);
  Item(m, u"LMI_CONN", 357);
  if (only) {
    const std::int16_t t = only->TypeCode();
    if (t == gx::kTypeLine || t == gx::kTypePolyline || t == gx::kTypeCircle || t == gx::kTypeArc ||
        t == gx::kTypeXline || t == gx::kTypeEllipse || t == gx::kTypeRect)
      Item(m, u"LMI_OFFSET", 323);
  }
  Item(m, u"LMI_ALIGN", 318);
  Separator(m);
  Item(m, u"LMI_ERASE", 307);
  if (only && only->TypeCode() == gx::kTypeBlockRef) {
    // Stays null unless the reference leads to a block that passes the checks below.
    g_target.blockToEdit = nullptr;
    GxDrawing* d = block->Drawing();
    if (const auto* ref = dynamic_cast<const GxDbBlockRef*>(only); ref && d) {
      GxDbBlock* target = ref->RefBlock();
      // Contains comes first: the block pointer is looked up among the drawing's records before
      // anything is read through it. Keep this order, or a reference to a removed block would be
      // dereferenced.
      if (target && d->Blocks().Records().Contains(target) && target->BlockKind() == 3 &&
          !(target->flags & 0x80000000u))
        g_target.blockToEdit = target;
    }
    Item(m, u"LMI_EDITBLOCK", 32191);
  } else if (block->BlockKind() == 3) {
    Item(m, u"LMI_BLOCKBASE", 320);
  } else if (only && only->TypeCode() == gx::kTypeShape) {
    TakeEntity(const_cast<GxDbEntity*>(only), 0);
    Item(m, u"LMI_EDITSHAPE", 32193);
  } else {
    Item(m, u"LMI_CREBLOCK", 508);
    // An empty selection has to start as false, because the loop below would not run and could not
    // clear the flag.
    bool shapeable = !sel.empty();
    for (const GxDbEntity* e : sel) shapeable = shapeable && IsShapeBlockCandidate(e->TypeCode());
    if (shapeable) Item(m, u"LMI_CRESHAPE", 239);
  }
}

// Segment a-b crosses or touches the box.
bool SegmentMeetsBox(const CGePoint& a, const CGePoint& b, const GxExtents& box) {
  // Clips the segment's parameter range 0..1 against the four sides in turn (Liang-Barsky); the
  // segment meets the box if some range is left. For (0,5)-(10,5) and a box from 4 to 6 both ways,
  // the left side raises t0 to 0.4 and the right side lowers t1 to 0.6, so the result is true.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.xMin, box.xMax - a.x, a.y - box.yMin, box.yMax - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so there is nothing to divide by: it lies either
    // wholly outside, which q < 0 shows, or is not limited by this side. A segment of length zero
    // takes this path four times and is tested as a point.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    // Equal values pass, so merely touching a corner counts as meeting the box.
    if (t0 > t1) return false;
  }
  return true;
}

// Even-odd rule: counts the edges that a ray from p towards larger x crosses, and an odd count
// means inside. For a square from 0 to 10 and p = (5,5) only the edge at x = 10 is crossed.
bool InsidePolygon(const std::vector<CGePoint>& poly, const CGePoint& p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const CGePoint& a = poly[i];
    const CGePoint& b = poly[j];
    // The first comparison skips horizontal edges, so the division never has b.y equal to a.y.
    // Being strict for both ends alike, it also counts a corner shared by two edges only once when
    // the ray passes through it.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Decides by position: on the boundary line only the edit item, inside it the whole TIN menu,
// outside it false, so that the caller goes on to the next kind of menu.
bool BuildTinMenu(GxWindow& w, Menu& m, const CGePoint& at) {
  std::vector<CGePoint> outline;
  bool stepMode = false;
  if (!g_tinOps.boundary || !g_tinOps.boundary(w, outline, stepMode) || outline.size() < 3) return false;
  const GxExtents view = w.VisibleRect();
  // The boundary counts as visible if all its points are strictly in view or one of its edges
  // meets the view. When the view lies wholly within the boundary and no edge is on screen, the
  // ordinary menu appears.
  bool visible = true;
  for (const CGePoint& p : outline)
    visible = visible && p.x > view.xMin && p.x < view.xMax && p.y > view.yMin && p.y < view.yMax;
  for (std::size_t i = 0; !visible && i < outline.size(); ++i)
    visible = SegmentMeetsBox(outline[i], outline[(i + 1) % outline.size()], view);
  if (!visible) return false;
  const GxExtents pick = w.PickBox(at);
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (SegmentMeetsBox(outline[i], outline[(i + 1) % outline.size()], pick)) {
      Item(m, u"CMD_TIN_BNDEDIT", 32185);
      return true;
    }
  }
  if (!InsidePolygon(outline, at)) return false;
  // The full stop after the text is the only sign in the menu that the item will do a single step.
  m.push_back({32180, GetLangStr(u"LMI_TIN_TRANG") + (stepMode ? u"." : u""), false, true});
  Separator(m);
  Item(m, u"CMD_TIN_DELTR", 32181);
  Item(m, u"CMD_TIN_DELPT", 32182);
  Separator(m);
  Item(m, u"CMD_TIN_BNDCLR", 32183);
  Item(m, u"CMD_TIN_BNDSAVE", 32184);
  return true;
}

void AppendRecentCmdItems(const GxWindow& w, Menu& m) {
  bool added = false;
  // Looks at the five newest entries rather than collecting five items: an entry without a
  // registered command uses up its place and is not replaced by an older one.
  for (int i = 0; i < 5; ++i) {
    std::u16string title;
    const int id = w.GetRecentCommand(i, nullptr, &title);
    if (id == 0 || !w.FindCommandById(id)) continue;
    m.push_back({id, title, false, true});
    added = true;
  }
  // Without this condition a menu with no recent commands would open with a separator.
  if (added) Separator(m);
}

bool PageUnlimited(const GxDbBlock* block) { return block && block->page.paperId == 100; }

void BuildGeneralMenu(GxWindow& w, Menu& m, bool layout, bool unlimited) {
  AppendRecentCmdItems(w, m);
  Item(m, u"LMI_ZOOMEXT", 403);
  // Zooming to the page needs a layout whose page has limits.
  if (layout && !unlimited) Item(m, u"LMI_ZOOMPAGE", 404);
  Item(m, u"LMI_ZOOMWIN", 421);
  Item(m, u"LMI_ZOOMPREV", 405, w.HistoryCount() > 0);
  if (!w.Limits().IsEmpty()) Item(m, u"LMI_ZOOMLIM", 406);
  Separator(m);
  Item(m, u"LMI_OSNAP", 102);
  Item(m, u"LMI_PTRACK", 103);
  Item(m, u"LMI_GRID", 101);
  Separator(m);
  if (w.SelectionAllowed() != 0) {
    Item(m, u"LMI_EDITMODE_OFF", 430);
  } else {
    Item(m, u"LMI_EDITMODE_ON", 429);
  }
}

// The magnifier occupies the corner at the largest x and y pixels. A window 800 wide with a
// magnifier 100 wide gives 700 < x < 800, bounds excluded. The test uses the stored cursor pixel,
// not the world point handed to BuildContextMenu.
bool InMagnifierBox(const GxWindow& w) {
  const auto& mag = w.Magnifier();
  const int width = static_cast<int>(w.PixelWidth());
  const int height = static_cast<int>(w.PixelHeight());
  return mag.on && width - mag.width < w.cursorPixel.x && w.cursorPixel.x < width &&
         height - mag.height < w.cursorPixel.y && w.cursorPixel.y < height;
}

}  // namespace

GxPopupTarget& PopupTarget() { return g_target; }
void ClearPopupTarget() { g_target = {}; }

GxDbEntity* LivePopupEntity(const GxWindow& window) {
  // Another window, or a block switched since the menu opened, makes the target invalid before its
  // block is searched.
  if (g_target.window != &window || !g_target.entity || g_target.block != window.CurrentBlock() || !g_target.block)
    return nullptr;
  GxDbEntity* e = g_target.block->FindEntity(g_target.entityId);
  // The stored pointer is compared, not followed: only the entity just found is read. A failed
  // search gives null, which cannot equal the non-null target, so IsErased is not reached.
  return e == g_target.entity && !e->IsErased() ? e : nullptr;
}

// Fetches the vertex again by index and compares addresses without reading through the old
// pointer. If vertices were removed or inserted before it, the index leads elsewhere and the
// answer is null.
GxVertex* LivePopupVertex(const GxWindow& window) {
  GxDbEntity* e = LivePopupEntity(window);
  if (!e || !g_target.vertex) return nullptr;
  if (auto* pl = dynamic_cast<GxDbPolyline*>(e))
    return pl->GetVertexAt(g_target.vertexIndex) == g_target.vertex ? g_target.vertex : nullptr;
  if (auto* ml = dynamic_cast<GxDbMline*>(e))
    return ml->GetVertex(g_target.vertexIndex) == g_target.vertex ? g_target.vertex : nullptr;
  return nullptr;
}

GxRPlanRec* LivePopupRPlanVertex(const GxWindow& window) {
  // A dead target arrives as null, and dynamic_cast passes null on, so one test covers both a lost
  // entity and one of another type.
  auto* rp = dynamic_cast<GxDbRPlan*>(LivePopupEntity(window));
  if (!rp || !g_target.rpVertex) return nullptr;
  return rp->GetVertex(g_target.rpIndex) == g_target.rpVertex ? g_target.rpVertex : nullptr;
}

void SetTinMenuOps(const GxTinMenuOps& ops) { g_tinOps = ops; }
const GxTinMenuOps& TinMenuOps() { return g_tinOps; }
void SetRPlanVertexDialog(RPlanVertexDialogHook hook) { g_rplanDialog = hook; }
void SetArcRadiusDialog(ArcRadiusDialogHook hook) { g_arcRadiusDialog = hook; }
bool RPlanVertexDialog(GxWindow& window, GxDbEntity* rplan, GxRPlanRec* vertex) {
  return g_rplanDialog && g_rplanDialog(window, rplan, vertex);
}
bool ArcRadiusDialog(GxWindow& window, GxDbEntity* arc) { return g_arcRadiusDialog && g_arcRadiusDialog(window, arc); }

// Cases are tried in a fixed order and the first that fits builds the menu: no block, magnifier,
// one selected entity, several, TIN, viewport, then the general or block menu. Items are appended,
// so the caller passes an empty list.
bool GxWindow::BuildContextMenu(std::vector<GxMenuItem>& m, const CGePoint& at) {
  // Must come before any builder, because each fills only the fields of its own kind of hit and
  // leaves the rest as they are.
  ClearPopupTarget();
  g_target.window = this;
  g_target.block = block_;
  if (!block_) {
    BuildGeneralMenu(*this, m, false, true);
    return true;
  }
  if (InMagnifierBox(*this)) {
    BuildMagnifierMenu(*this, m);
    return true;
  }
  const bool layout = block_->BlockKind() == 2;
  const bool unlimited = PageUnlimited(block_);
  const std::vector<GxDbEntity*> sel = block_->Selection().Entities();
  if (sel.size() == 1) {
    GxDbEntity* e = sel.front();
    bool built = false;
    switch (e->TypeCode()) {
      // The type code alone justifies the static casts. Multilines, road plans and images are
      // checked with dynamic_cast, and if that fails the entity just gets the selection menu.
      case gx::kTypeLine: built = BuildLineGripMenu(*this, m, static_cast<GxDbLine*>(e), at); break;
      case gx::kTypePolyline: built = BuildPlineVertexMenu(*this, m, static_cast<GxDbPolyline*>(e), at); break;
      case gx::kTypeArc: built = BuildArcGripMenu(*this, m, static_cast<GxDbArc*>(e), at); break;
      case gx::kTypeMline:
        if (auto* ml = dynamic_cast<GxDbMline*>(e)) built = BuildMlineVertexMenu(*this, m, ml, at);
        break;
      case gx::kTypeRoadPlan:
        if (auto* rp = dynamic_cast<GxDbRPlan*>(e)) built = BuildRPlanVertexMenu(*this, m, rp, at);
        break;
      case gx::kTypeImageRef: {
        // Inside or on the picture's own (possibly turned) outline.
        const auto* ref = dynamic_cast<const GxDbImageRef*>(e);
        if (ref && ref->ContainsPoint(at)) {
          // built stays false here on purpose of the flow below: the two image items and their
          // separator are followed by the complete selection menu.
          TakeEntity(e, -1);
          Item(m, u"LMI_IMGRES", 331);
          Item(m, u"LMI_IMGPOS", 332);
          Separator(m);
        }
        break;
      }
      default: break;
    }
    if (!built) BuildSelectionMenu(*this, m);
    return true;
  }
  if (sel.size() > 1) {
    BuildSelectionMenu(*this, m);
    return true;
  }
  // Reached only with nothing selected, so a selection hides the TIN items even inside the
  // boundary.
  if (BuildTinMenu(*this, m, at)) return true;
  const std::uint8_t kind = block_->BlockKind();
  if (kind == 1 || kind == 2) {
    bool viewportCase = false;
    if (kind == 2) {
      if (GxDbEntity* vp = FindViewportAt(*block_, at)) {
        viewportCase = true;
        g_target.viewport = vp;
        GxDrawing* d = GetDrawing();
        // Active viewports are looked up in model space, although the click happened in a layout.
        const bool active = d && FindActVport(*d->ModelSpace(), vp);
        if (active) {
          Item(m, u"LMI_VP_MODEL", 426);
          Item(m, u"LMI_VP_DEACT", 428);
        } else {
          Item(m, u"LMI_VP_ACT", 427);
        }
        Item(m, u"LMI_VP_LAYERS", 501);
        Separator(m);
        Item(m, u"LMI_ZOOMEXT", 403);
        if (!unlimited) Item(m, u"LMI_ZOOMPAGE", 404);
      }
    } else if (FindActVportAt(*block_, at)) {
      // In model space the viewport items appear only over an active viewport; elsewhere the
      // general menu follows.
      viewportCase = true;
      Item(m, u"LMI_VP_LAYOUT", 426);
      Separator(m);
      Item(m, u"LMI_ZOOMEXT", 403);
    }
    if (!viewportCase) {
      BuildGeneralMenu(*this, m, layout, unlimited);
      return true;
    }
    Item(m, u"LMI_ZOOMWIN", 421);
    Item(m, u"LMI_ZOOMPREV", 405);
    // Paste belongs to the viewport menus alone; the general menu does not contain it.
    if (ClipboardHasData()) {
      Separator(m);
      Item(m, u"LMI_CBPASTE", 303);
    }
    return true;
  }
  // Both labels carry id 319, so the command itself has to tell a shape from a block.
  if (block_->shape) {
    Item(m, u"LMI_CLOSESHAPE", 319);
  } else {
    Item(m, u"LMI_CLOSEBLOCK", 319);
    Item(m, u"LMI_BLOCKBASE", 320);
  }
  Separator(m);
  BuildGeneralMenu(*this, m, false, unlimited);
  return true;
}

int GxWindow::RunContextMenu(const CGePoint& at) {
  std::vector<GxMenuItem> items;
  if (!BuildContextMenu(items, at) || items.empty()) return -1;
  // Copies the shared flag before the menu opens. After the window is deleted its member can no
  // longer be read, but this copy still can.
  const std::shared_ptr<bool> alive = alive_;
  const int chosen = CommandMenuService().Show(*this, items, cursorPixel);
  if (!*alive) return 0;  // the host deleted the window while the menu was up
  return chosen;
}

// Works in two ways. In an idle window a choice changes the lasting snap settings; during a
// command or a drag it sets a one-shot override and leaves those settings alone. Returns false
// only when the menu is dismissed.
bool GxWindow::TrackSnapMenu(int x, int y) {
  GxOsnapPrm& snap = *osnapPrm;
  const bool idle = !running_ && !(block_ && block_->Selection().currentGrip >= 0) && !dragVport_;
  const bool wasOn = snap.on != 0;
  struct Mode {
    const char16_t* key;
    int id;
    std::uint32_t bit;
  };
  // Null keys stand for separators. The bits do not follow the order of the ids (1105 is 256, 1106
  // is 16), so they have to be looked up here and cannot be computed.
  static const Mode modes[] = {
      {u"SNAP_MENU_ENDPOINT", 1102, 2}, {u"SNAP_MENU_MIDPOINT", 1103, 4}, {u"SNAP_MENU_INTERSEC", 1107, 32},
      {nullptr, 0, 0},
      {u"SNAP_MENU_CENTER", 1104, 8},   {u"SNAP_MENU_QUADRANT", 1105, 256}, {u"SNAP_MENU_TANGENT", 1109, 128},
      {nullptr, 0, 0},
      {u"SNAP_MENU_PERPEND", 1108, 64}, {u"SNAP_MENU_NODE", 1101, 1},       {u"SNAP_MENU_INSERT", 1110, 512},
      {u"SNAP_MENU_NEAR", 1106, 16},
  };
  auto shown = [&](std::uint32_t bit) {
    // A pending one-shot mode hides the lasting ones, and only its own item is checked. The value
    // 1024 matches no bit in the table, so then nothing is checked.
    if (snap.oneShot != 0) return snap.oneShot == bit;
    return snap.on != 0 && (snap.modes & bit) != 0;
  };
  std::vector<GxMenuItem> items;
  if (idle) {
    Item(items, u"DG_OSNAP_ON", kSnapMenuOnOff, true, wasOn);
    Separator(items);
    if (!wasOn) {
      // Built with snapping on, so that every mode whose bit is set shows checked.
      snap.on = 1;
      snap.NotifyChanged();
    }
  }
  for (const Mode& mode : modes) {
    if (!mode.key) {
      Separator(items);
      continue;
    }
    Item(items, mode.key, mode.id, true, shown(mode.bit));
  }
  if (!idle) {
    Item(items, u"SNAP_MENU_NONE", 1100);
  } else if (!wasOn) {
    // Switched back before the menu is shown, so that snapping is on only while the items are
    // being built and a dismissed menu leaves no change.
    snap.on = 0;
    snap.NotifyChanged();
  }
  const std::shared_ptr<bool> alive = alive_;
  const int chosen = CommandMenuService().Show(*this, items, {x, y});
  if (chosen < 0) return false;
  // Returns before snap or Redraw is touched, since both are reached through the window.
  if (!*alive) return true;
  if (!idle) {
    if (chosen == 1100) snap.oneShot = 1024;
    for (const Mode& mode : modes)
      if (mode.key && mode.id == chosen) snap.oneShot = mode.bit;
  } else if (chosen == kSnapMenuOnOff) {
    snap.on = snap.on ? 0 : 1;
    snap.NotifyChanged();
  } else {
    for (const Mode& mode : modes) {
      if (!mode.key || mode.id != chosen) continue;
      // With snapping on the bit is inverted; with it off only a clear bit is set.
      const bool state = snap.oneShot != 0 ? snap.oneShot == mode.bit : (snap.on != 0 && (snap.modes & mode.bit));
      // With snapping on and modes 0x2, choosing bit 4 finds state false and the bit clear, so the
      // xor gives 0x6. With snapping off and bit 2 already set, state is false but the bit is not,
      // and modes stays 0x2.
      if (state == ((snap.modes & mode.bit) != 0)) {
        snap.modes ^= mode.bit;
        snap.NotifyChanged();
      }
    }
  }
  Redraw();
  return true;
}
