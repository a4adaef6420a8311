/*
 * Measures polygons clicked in the window and keeps them in a list of its own, outside the
 * drawing. Step 1 waits for a first vertex and step 2 adds vertices to the polygon at open_, which
 * is the last in the list while one is open. Snap decides whether the cursor is on that polygon's
 * first vertex, and the following click reads this decision to close it, so Snap has to run before
 * OnLButtonDown. Paint draws from the same list, and Finish empties it unless the menu's keep
 * choice cleared clearOnFinish_ first.
 */
#include "engine/commands/area_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/db_helpers.h"
#include "engine/database/engine_context.h"
#include "engine/view/window.h"

namespace {

// These ids tie the rows of the right-click menu to the cases that handle them. 0 stays free: the
// divider row uses it and OnRButtonDown takes it as nothing chosen.
constexpr int kAreaUndoVertex = 4;
constexpr int kAreaUndoPolygon = 5;
constexpr int kAreaClearAll = 2;
constexpr int kAreaExitKeep = 1;
constexpr int kAreaExitClear = 3;

// The measuring look is the window's (properties 410-413): label colour, line
// colour and width, label height (a negative height counts as its size).
int AreaLabelHeight(const GxWindowOptions& o) { return o.distFontHeight < 0 ? -o.distFontHeight : o.distFontHeight; }
constexpr int kDiagonalCrossHatch = 6;

// The area-weighted centre of a closed outline; the vertex mean for a degenerate one.
CGePoint Centroid(const std::vector<CGePoint>& v) {
  // The cross products sum to twice the signed area, which is why the final divisor is 3a and not
  // 6a. The sign cancels, so both directions give the same point. For the unit square a = 2 and cx
  // = 3, so x = 3 / 6 = 0.5.
  double a = 0, cx = 0, cy = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const CGePoint& p = v[i];
    const CGePoint& q = v[(i + 1) % v.size()];
    const double cross = p.x * q.y - q.x * p.y;
    a += cross;
    cx += (p.x + q.x) * cross;
    cy += (p.y + q.y) * cross;
  }
  // Vertices on one line enclose nothing and would divide by zero. For (0,0), (1,0), (2,0) every
  // cross product is 0 and the mean (1,0) is returned.
  if (std::fabs(a) < 1e-300) {
    CGePoint m;
    for (const CGePoint& p : v) m = {m.x + p.x / v.size(), m.y + p.y / v.size()};
    return m;
  }
  return {cx / (3 * a), cy / (3 * a)};
}

}  // namespace

CCmd_AREA::CCmd_AREA(GxWindow* window) : CBaseCmd(kId, u"AREA", u"CMD_AREA", window) {}

double CCmd_AREA::PolygonArea(const std::vector<CGePoint>& v) {
  const std::size_t n = v.size();
  if (n < 3) return 0.0;
  double sum = 0.0;
  // Adding n - 1 instead of subtracting 1 keeps the unsigned index from wrapping at i = 0. For
  // (0,0), (4,0), (0,3) only the second vertex contributes, 4 * (0 - 3) = -12, and half its
  // absolute value is 6.
  for (std::size_t i = 0; i < n; ++i) sum += v[i].x * (v[(i + n - 1) % n].y - v[(i + 1) % n].y);
  return std::fabs(sum / 2.0);
}

double CCmd_AREA::Total() const {
  double t = 0.0;
  for (const auto& p : polygons_) t += PolygonArea(p);
  return t;
}

// Rebuilds the count from the list, so it must be called after every change to polygons_.
void CCmd_AREA::Recount() {
  vertexTotal_ = 0;
  for (const auto& p : polygons_) vertexTotal_ += static_cast<long long>(p.size());
}

void CCmd_AREA::ShowTotal() {
  const double total = Total();
  const std::u16string title = GetLangStr(u"CMD_AREA");
  // With no area yet, as after the first two clicks of a first polygon, the prompt shows the bare
  // title.
  Owner()->SetCmdPrompt(total > 0 ? title + u" = " + TrimmedDecimals(total, 5) : title);
}

// Leaves step alone; a caller that goes on running has to set it back to 1 itself.
void CCmd_AREA::ClearAll() {
  polygons_.clear();
  open_ = -1;
  Recount();
}

// Does not empty polygons_: a measurement kept by the previous run stays and counts in the new
// total. Clearing is switched on again, so that this run drops everything unless the user chooses
// to keep it.
bool CCmd_AREA::Start(int) {
  open_ = -1;
  clearOnFinish_ = true;
  snappedToFirst_ = false;
  step = 1;
  Owner()->SetCmdPrompt(u"CMD_AREA");
  return true;
}

void CCmd_AREA::Finish(int, int) {
  if (clearOnFinish_) ClearAll();
}

bool CCmd_AREA::Snap(const CGePoint& in, CGePoint& out, bool) {
  // Reset before any early return, or an earlier hit would make the next click close the polygon
  // far from its first vertex.
  snappedToFirst_ = false;
  if (open_ < 0) return false;
  // An open polygon has at least one vertex, since it starts with one and undo refuses to remove
  // the last, so front() is valid.
  const CGePoint& f = polygons_[static_cast<std::size_t>(open_)].front();
  const GxWindow* w = Owner();
  // The aperture is set in pixels and scaled to world units, so it feels the same at any zoom. It
  // is a square test, each axis on its own.
  const double a = (EngineCtx().selOptions.pickBoxSize + 1) * w->Scale();
  if (std::fabs(in.x - f.x) > a || std::fabs(in.y - f.y) > a) return false;
  out = f;
  snappedToFirst_ = true;
  return true;
}

void CCmd_AREA::OnLButtonDown(const CGePoint& point, GxPixel, bool, bool) {
  if (step == 1) {
    // last_ is the vertex the rubber band and the distance at the cursor start from.
    last_ = point;
    polygons_.push_back({point});
    open_ = static_cast<int>(polygons_.size()) - 1;
    step = 2;
  } else if (step == 2 && open_ >= 0) {
    auto& poly = polygons_[static_cast<std::size_t>(open_)];
    if (!snappedToFirst_) {
      last_ = point;
      // A second click on the same spot adds no zero-length edge.
      if (!(poly.back() == point)) poly.push_back(point);
    } else if (poly.size() > 2) {
      open_ = -1;
      step = 1;
    }
  }
  Recount();
  ShowTotal();
  Owner()->Redraw();
}

void CCmd_AREA::OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel, bool, bool, GxRgb color) {
  GxWindow* w = Owner();
  if (step == 1) {
    w->SetCursorText(u"POINT_1");
    return;
  }
  if (step != 2 || open_ < 0) return;
  w->SetCursorText(TrimmedDecimals(last_.DistanceTo(point), 3));
  const GxPen keep = dc.Pen();
  dc.SetPen({w->options.distLineColor, w->options.distLineWidth, GxPenStyle::kSolid});
  w->DrawLine(dc, last_, point);
  // The pen goes back before the dotted closing edge, which is drawn in the colour passed in.
  dc.SetPen(keep);
  const auto& poly = polygons_[static_cast<std::size_t>(open_)];
  if (poly.size() > 1) w->DrawDottedLine(dc, point, poly.front(), color);
}

void CCmd_AREA::Paint(GxPaintDevice& dc, GxRgb) {
  if (polygons_.empty()) return;
  GxWindow* w = Owner();
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  const GxRgb textColor = w->options.distLabelColor;
  const GxRgb lineColor = w->options.distLineColor;
  const GxPen linePen{lineColor, 1, GxPenStyle::kSolid};
  const GxPen markPen{textColor, 1, GxPenStyle::kSolid};
  for (std::size_t i = 0; i < polygons_.size(); ++i) {
    const auto& poly = polygons_[i];
    std::vector<GxPixel> px;
    px.reserve(poly.size());
    for (const CGePoint& p : poly) px.push_back(w->WorldToPixel(p));
    // The polygon in progress gets an open outline with vertex marks, without hatch or label. Its
    // first vertex is a larger hollow square, showing where to click to close.
    if (static_cast<int>(i) == open_) {
      dc.SetPen(linePen);
      w->DrawPtbuf(dc, poly.data(), static_cast<int>(poly.size()), false);
      dc.SetPen(markPen);
      dc.SetBrush({textColor, 0, 255});
      for (std::size_t k = 0; k < px.size(); ++k) {
        const GxPixel& c = px[k];
        if (k == 0) {
          const GxPixel sq[5] = {{c.x - 5, c.y - 5}, {c.x + 5, c.y - 5}, {c.x + 5, c.y + 5}, {c.x - 5, c.y + 5},
                                 {c.x - 5, c.y - 5}};
          dc.Polyline(sq, 5);
        } else {
          dc.FillRect({c.x - 2, c.y - 2, c.x + 3, c.y + 3}, textColor);
        }
      }
      continue;
    }
    // Only the hatch lines: the background stays as it is.
    dc.SetPen(linePen);
    dc.SetBrush({lineColor, kDiagonalCrossHatch, 255});
    dc.SetBackground(MakeRgb(255, 255, 255), false);
    dc.Polygon(px.data(), static_cast<int>(px.size()));
    const GxPixel at = w->WorldToPixel(Centroid(poly));
    dc.SetTextColor(textColor);
    // The label gets an opaque background so the hatch does not run through the digits; it is
    // switched off again for the next polygon.
    dc.SetBackground(MakeRgb(255, 255, 255), true);
    dc.Text(at.x, at.y, TrimmedDecimals(PolygonArea(poly), 3), FontSpec(AreaLabelHeight(w->options), kTextCenter | kTextBaseline));
    dc.SetBackground(MakeRgb(255, 255, 255), false);
  }
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}

void CCmd_AREA::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const int chosen = ShowCommandMenu(*w, {{kAreaUndoVertex, GetLangStr(u"AREA_MENU_UNDOVER"), false},
                                          {kAreaUndoPolygon, GetLangStr(u"AREA_MENU_UNDOPGON"), false},
                                          {kAreaClearAll, GetLangStr(u"AREA_MENU_CLEAR"), false},
                                          {0, {}, false},
                                          {kAreaExitKeep, GetLangStr(u"DIST_MENU_EXIT"), false},
                                          {kAreaExitClear, GetLangStr(u"DIST_MENU_EXITCLR"), false}});
  if (chosen <= 0) {
    if (chosen < 0) w->SetMenuOpen(false);
    return;
  }
  w->SetMenuOpen(false);
  switch (chosen) {
    case kAreaUndoVertex:
      // The first vertex cannot be undone, which keeps front() and back() valid; last_ moves back
      // so the rubber band starts from the new end.
      if (open_ >= 0 && polygons_[static_cast<std::size_t>(open_)].size() > 1) {
        auto& poly = polygons_[static_cast<std::size_t>(open_)];
        poly.pop_back();
        last_ = poly.back();
        Recount();
      }
      break;
    case kAreaUndoPolygon:
      if (!polygons_.empty()) {
        // The last polygon is the open one if there is one, so open_ is reset before its entry
        // goes and the next click starts afresh.
        open_ = -1;
        polygons_.pop_back();
        Recount();
        step = 1;
        ShowTotal();
      }
      break;
    case kAreaClearAll:
      ClearAll();
      step = 1;
      ShowTotal();
      break;
    case kAreaExitKeep:
      // An unfinished polygon is dropped, as only closed ones are kept on display.
      if (open_ >= 0 && open_ == static_cast<int>(polygons_.size()) - 1) polygons_.pop_back();
      open_ = -1;
      Recount();
      // Must be set before Exit, because Finish reads it to decide whether to clear.
      clearOnFinish_ = false;
      Exit();
      break;
    case kAreaExitClear:
      clearOnFinish_ = true;
      Exit();
      break;
    default: break;
  }
  w->Redraw();
}
