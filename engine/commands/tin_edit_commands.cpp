/*
 * Implements the mouse commands that edit the shared triangulated surface, and registers them.
 * Start refuses when the model lacks what the command needs; otherwise Begin resets the common
 * state. In the commands that pick points, Snap stores the model point under the cursor in
 * picked_, and the click handler acts on that pointer instead of its own coordinates, so Snap has
 * to run first. Edits go straight to the model, usually followed by Update and a redraw. The
 * boundary commands work on outline_, a copy of the vertices: drawing hands it over when the
 * outline closes, editing rebuilds it after each change.
 */
#include "engine/commands/tin_edit_commands.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/commands/command_classes.h"
#include "engine/commands/command_menu.h"
#include "engine/database/db_helpers.h"
#include "engine/tin/tin_labels.h"
#include "engine/database/drawing.h"
#include "engine/view/message_box.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"

using gx::tin::CTinModel;
using gx::tin::CTinPoint;
using gx::tin::CTinTrian;
using gx::tin::TinOutlineVertex;

namespace {

// Null until an editor is installed; a click of the edit-point command then changes nothing.
TinPointEditor g_tinPointEditor = nullptr;

// In drawing units: the default of TinSame and the slack of TinOnSegment.
constexpr double kTinGeomTolerance = 1e-7;
constexpr int kTinMenuExit = 1;
constexpr int kTinMenuResume = 2;
// An edge that turns back within this many degrees of the previous one folds onto it.
constexpr double kTinFoldDegrees = 10;
// Dropping a vertex this close to the line of its neighbours takes it out.
constexpr double kTinStraightBend = 0.08726646259971647;

// Compares each axis by itself, not the distance: with a tolerance of 1, (0, 0) and (1, 1) are the
// same although they lie 1.41 apart.
bool TinSame(double ax, double ay, double bx, double by, double tol = kTinGeomTolerance) {
  return std::fabs(ax - bx) <= tol && std::fabs(ay - by) <= tol;
}

// Twice the signed area of triangle a, b, c: positive when c lies left of the line from a to b.
// For (0, 0), (1, 0), (0, 1) it gives 1. The size grows with the lengths, so callers use just the
// sign or zero.
double TinCross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Expects a point already known to lie on the line through a and b, as it merely tests the
// bounding box: for (0, 0) to (10, 10) the point (2, 8) would pass.
bool TinOnSegment(double ax, double ay, double bx, double by, double px, double py) {
  return std::min(ax, bx) - kTinGeomTolerance <= px && px <= std::max(ax, bx) + kTinGeomTolerance &&
         std::min(ay, by) - kTinGeomTolerance <= py && py <= std::max(ay, by) + kTinGeomTolerance;
}

// Bounded segments that meet, touching included.
bool TinSegmentsMeet(const std::array<double, 4>& s, const std::array<double, 4>& t) {
  // d1 and d2 tell on which side of t the ends of s lie, d3 and d4 the same for the ends of t
  // against s. Opposite signs in both pairs mean a true crossing.
  const double d1 = TinCross(t[0], t[1], t[2], t[3], s[0], s[1]);
  const double d2 = TinCross(t[0], t[1], t[2], t[3], s[2], s[3]);
  const double d3 = TinCross(s[0], s[1], s[2], s[3], t[0], t[1]);
  const double d4 = TinCross(s[0], s[1], s[2], s[3], t[2], t[3]);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // A zero means that this end lies on the other segment's line, so the box test decides whether
  // it touches the segment itself. This also catches collinear segments that overlap.
  if (d1 == 0 && TinOnSegment(t[0], t[1], t[2], t[3], s[0], s[1])) return true;
  if (d2 == 0 && TinOnSegment(t[0], t[1], t[2], t[3], s[2], s[3])) return true;
  if (d3 == 0 && TinOnSegment(s[0], s[1], s[2], s[3], t[0], t[1])) return true;
  if (d4 == 0 && TinOnSegment(s[0], s[1], s[2], s[3], t[2], t[3])) return true;
  return false;
}

// True when the segment meets one of the square's four sides.
bool TinCrossesBorder(const std::array<double, 4>& seg, const GxExtents& box) {
  // A segment that lies wholly inside the box meets none of the sides and so gives false.
  const std::array<double, 4> sides[4] = {{box.xMin, box.yMin, box.xMax, box.yMin},
                                          {box.xMax, box.yMin, box.xMax, box.yMax},
                                          {box.xMax, box.yMax, box.xMin, box.yMax},
                                          {box.xMin, box.yMax, box.xMin, box.yMin}};
  for (const auto& side : sides)
    if (TinSegmentsMeet(seg, side)) return true;
  return false;
}

bool TinStrictlyInside(const GxExtents& box, double x, double y) {
  return x > box.xMin && x < box.xMax && y > box.yMin && y < box.yMax;
}

// Copies coordinates and numbers, so the result does not follow later changes of the model and has
// to be built again after them. Two points or fewer count as no boundary and give an empty list.
std::vector<TinOutlineVertex> TinOutlineOfBoundary(const CTinModel& m) {
  std::vector<TinOutlineVertex> out;
  if (m.BoundaryCount() <= 2) return out;
  for (const CTinPoint* p : m.Boundary()) out.push_back({p->x, p->y, p->number});
  return out;
}

void DrawTinOutline(GxWindow& w, GxPaintDevice& dc, const std::vector<TinOutlineVertex>& outline, bool closed) {
  std::vector<CGePoint> pts;
  for (const auto& v : outline) pts.push_back({v.x, v.y});
  w.DrawPolylinePts(dc, pts.data(), static_cast<int>(pts.size()), closed);
}

}  // namespace

void SetTinPointEditor(TinPointEditor editor) { g_tinPointEditor = editor; }

// ---- common ----

CTinCmd::CTinCmd(int id, std::u16string keyword, std::u16string titleKey, GxWindow* window)
    : CBaseCmd(id, std::move(keyword), std::move(titleKey), window) {}

// The result is false in each case, so a Start can return the call directly. The focus is taken
// back after the message box so that input reaches the drawing window again.
bool CTinCmd::Refuse(std::u16string_view key) {
  GxWindow* w = Owner();
  MessageBoxService().Show(w->View(), GetLangStr(key), EngineCaption(), gx::kMbOk | gx::kMbIconError);
  w->TakeFocus();
  return false;
}

bool CTinCmd::Begin() {
  step = 1;
  // A point left from an earlier pick must not be acted on before the first snap of this run.
  picked_ = nullptr;
  Owner()->SetMenuOpen(false);
  Owner()->SetCmdPrompt(GetTitle(true));
  return true;
}

void CTinCmd::Leave() {
  Owner()->SetMenuOpen(false);
  Exit();
}

double CTinCmd::Tolerance() const { return Owner()->PickBoxSize(); }

// ---- add points ----

bool CCmd_TIN_ADDPT::Start(int) { return Begin(); }

void CCmd_TIN_ADDPT::Finish(int, int) { Model().UpdateExtents(); }

void CCmd_TIN_ADDPT::OnText(std::u16string_view text) {
  // Typed coordinates take the same path as a click; input that does not parse is ignored and the
  // command keeps waiting.
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, false, false)) OnLButtonDown(p, Owner()->WorldToPixel(p), false, false);
}

void CCmd_TIN_ADDPT::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  // New points get elevation 0, and the command stays active for the next one.
  Model().AddPointXYZ(p.x, p.y, 0);
  Owner()->SetLastPoint(&p);
  Owner()->Redraw();
}

void CCmd_TIN_ADDPT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const int chosen = ShowCommandMenu(
      *w, {{kTinMenuResume, GetLangStr(u"CMD_MENU_RESUME")}, {0, {}}, {kTinMenuExit, GetLangStr(u"CMD_MENU_EXIT")}});
  w->SetMenuOpen(false);
  // Resume, or closing the menu without a choice, leaves the command running.
  if (chosen == kTinMenuExit) Exit();
}

void CCmd_TIN_ADDPT::OnMouseMove(GxPaintDevice&, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  if (step != 1) return;
  const GxDrawing* d = Owner()->GetDrawing();
  // Without a drawing four decimals are shown; the clamp keeps a drawing's own setting within 0 to
  // 8.
  int precision = d ? d->linearPrec : 4;
  precision = std::clamp(precision, 0, 8);
  auto number = [precision](double v) {
    // Zero decimals are rounded to a whole number here, so 1234.6 reads 1235; the formatter
    // handles 1 to 8. The characters are then widened one by one, which is enough for plain
    // digits, sign and point.
    const std::string s = precision == 0 ? std::to_string(std::llround(v)) : gx::tin::FormatTinNumber(v, precision);
    return std::u16string(s.begin(), s.end());
  };
  std::u16string text = number(p.x) + u", " + number(p.y);
  if (text.size() > 255) text.resize(255);
  Owner()->SetCursorText(text);
}

// ---- edit and delete points ----

bool CCmd_TIN_EDITPT::Start(int) {
  // The delete-point command inherits this check, along with the snap and the pick box.
  if (!Model().FirstPoint()) return Refuse(u"TIN_NOPOINTS");
  return Begin();
}

void CCmd_TIN_EDITPT::Finish(int, int) { Model().UpdateExtents(); }

bool CCmd_TIN_EDITPT::Snap(const CGePoint& in, CGePoint& out, bool) {
  // Overwritten at each call, also with null, so moving away from a point releases it and a click
  // there does nothing.
  picked_ = Model().FindPointNear(in.x, in.y, Tolerance());
  if (!picked_) return false;
  out = {picked_->x, picked_->y};
  return true;
}

void CCmd_TIN_EDITPT::OnMouseMove(GxPaintDevice& dc, const CGePoint&, GxPixel, bool, bool, GxRgb) {
  Owner()->DrawPickBox(dc);
  Owner()->SetCursorText(u"TIN_PICKPT");
}

void CCmd_TIN_EDITPT::OnLButtonDown(const CGePoint&, GxPixel pixel, bool, bool) {
  // picked_ is a bare pointer into the model, so its membership is checked before it is used.
  if (!picked_ || !Model().HasPoint(picked_)) return;
  GxWindow* w = Owner();
  // The click arrives in view pixels while the editor expects screen pixels; without a view the
  // values pass unchanged.
  QPoint screen(pixel.x, pixel.y);
  if (auto* view = static_cast<QWidget*>(w->View())) screen = view->mapToGlobal(screen);
  if (g_tinPointEditor && g_tinPointEditor(*w, screen.x(), screen.y(), *picked_)) {
    // The triangles around the moved point are refreshed before the update of the whole model.
    // Both are skipped when the editor reports no change.
    Model().UpdateTrianglesOfPoint(picked_);
    Model().Update();
  }
  w->Redraw();
  w->TakeFocus();
}

void CCmd_TIN_EDITPT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Leave(); }

void CCmd_TIN_DELPT::OnLButtonDown(const CGePoint&, GxPixel, bool, bool) {
  if (!picked_ || !Model().HasPoint(picked_)) return;
  Model().DeletePoint(picked_);
  // The point is gone from the model, so the pointer is dropped at once; a second click without a
  // new snap then does nothing.
  picked_ = nullptr;
  Model().Update();
  Owner()->Redraw();
}

// ---- delete and swap triangles ----

bool CCmd_TIN_DELTR::Start(int) {
  if (!Model().FirstTrian()) return Refuse(u"TIN_NOTRI");
  return Begin();
}

void CCmd_TIN_DELTR::OnMouseMove(GxPaintDevice&, const CGePoint&, GxPixel, bool, bool, GxRgb) {
  Owner()->SetCursorText(u"TIN_PICKTR");
}

void CCmd_TIN_DELTR::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  // The triangle is looked up from the click position itself, as this command has no snap; a click
  // outside the triangles is ignored.
  CTinTrian* t = Model().TriangleAt(p.x, p.y);
  if (!t) return;
  Model().DeleteTriangle(t);
  Model().Update();
  Owner()->Redraw();
}

void CCmd_TIN_DELTR::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Leave(); }

bool CCmd_TIN_SWAPTR::Start(int) {
  // A swap replaces the edge shared by two triangles, so a single one cannot be edited.
  if (Model().TriangleCount() < 2) return Refuse(u"TIN_NOTRI");
  return Begin();
}

void CCmd_TIN_SWAPTR::OnMouseMove(GxPaintDevice& dc, const CGePoint&, GxPixel, bool, bool, GxRgb) {
  Owner()->DrawPickBox(dc);
  Owner()->SetCursorText(u"TIN_PICKTRE");
}

void CCmd_TIN_SWAPTR::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  const double h = Tolerance();
  // The pick box around the click as minimum and maximum corners: a click at (10, 20) with a half
  // side of 0.5 gives 9.5, 19.5, 10.5, 20.5.
  const double rect[4] = {p.x - h, p.y - h, p.x + h, p.y + h};
  CTinPoint *a = nullptr, *b = nullptr;
  CTinTrian* other = nullptr;
  CTinTrian* first = Model().PickEdge(rect, &a, &b, &other);
  // A hull edge has no second triangle: nothing to swap.
  if (!first || !other || !Model().SwapDiagonal(first, other)) return;
  Model().Update();
  Owner()->Redraw();
}

void CCmd_TIN_SWAPTR::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Leave(); }

// ---- define the boundary ----

bool CCmd_TIN_BND::Start(int) {
  if (Model().PointCount() < 3) return Refuse(u"TIN_NOPOINTS");
  outline_.clear();
  // The old boundary goes as soon as the command starts, after the check so that a refused start
  // keeps it. Leaving before the outline is closed leaves the model without a boundary.
  Model().ClearBoundary();
  return Begin();
}

void CCmd_TIN_BND::Finish(int, int) {
  outline_.clear();
  Owner()->Redraw();
}

bool CCmd_TIN_BND::Snap(const CGePoint& in, CGePoint& out, bool) {
  picked_ = Model().FindPointNear(in.x, in.y, Tolerance());
  if (!picked_) return false;
  out = {picked_->x, picked_->y};
  return true;
}

void CCmd_TIN_BND::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  if (outline_.size() >= 2) DrawTinOutline(*w, dc, outline_, false);
  // From three vertices on, a circle of about 5.5 pixels marks the first one, where a click closes
  // the outline.
  if (outline_.size() >= 3) w->DrawCircle(dc, {outline_[0].x, outline_[0].y}, 5.5 * w->Scale(), 24);
  if (!outline_.empty()) w->DrawLine(dc, {outline_.back().x, outline_.back().y}, p);
  w->DrawPickBox(dc);
  w->SetCursorText(u"TIN_PICKPT");
}

bool CCmd_TIN_BND::Accepts(const CGePoint& p) const {
  const double pixel = Owner()->Scale();
  // A vertex within one pixel of an existing one on both axes is refused, so the limit in drawing
  // units depends on the zoom.
  for (const auto& v : outline_)
    if (TinSame(v.x, v.y, p.x, p.y, pixel)) return false;
  if (outline_.empty()) return true;
  const TinOutlineVertex& last = outline_.back();
  if (outline_.size() >= 2) {
    const TinOutlineVertex& before = outline_[outline_.size() - 2];
    // The angle at the last vertex between the way back and the way on, brought into 0 to 360
    // degrees. With vertices (0, 0) and (10, 0), going on to (20, 0) gives 180 and is accepted;
    // turning back to (5, 0.1) gives about 358.9 and is refused as a fold.
    double turn = std::atan2(p.y - last.y, p.x - last.x) - std::atan2(before.y - last.y, before.x - last.x);
    turn = std::fmod(turn, 2 * M_PI);
    if (turn < 0) turn += 2 * M_PI;
    const double degrees = turn * 180 / M_PI;
    if (degrees < kTinFoldDegrees || degrees > 360 - kTinFoldDegrees) return false;
  }
  // The new edge, two pixels shorter at its start so it does not meet the edge it
  // continues, may meet no edge of the outline.
  const double len = std::hypot(p.x - last.x, p.y - last.y);
  // An edge this short would have nothing left after the trimming below, and a length of zero
  // would be divided by.
  if (len <= 2 * pixel) return false;
  // With a pixel of 0.5, an edge from (0, 0) to (10, 0) is tested from (1, 0).
  const double sx = last.x + (p.x - last.x) * 2 * pixel / len, sy = last.y + (p.y - last.y) * 2 * pixel / len;
  const std::array<double, 4> edge{sx, sy, p.x, p.y};
  for (std::size_t i = 0; i + 1 < outline_.size(); ++i) {
    const std::array<double, 4> other{outline_[i].x, outline_[i].y, outline_[i + 1].x, outline_[i + 1].y};
    if (TinSegmentsMeet(edge, other)) return false;
  }
  return true;
}

void CCmd_TIN_BND::OnLButtonDown(const CGePoint&, GxPixel, bool, bool) {
  CTinPoint* p = picked_;
  if (!p || !Model().HasPoint(p)) return;
  // Tested before Accepts, which would refuse the first vertex as too close to the outline. The
  // tight tolerance suffices because the outline holds copies of the point's own coordinates.
  if (!outline_.empty() && TinSame(p->x, p->y, outline_[0].x, outline_[0].y)) {
    // Closing on the first vertex: the model takes clockwise outlines only.
    Model().SetBoundaryFromPolyline(outline_);
    Leave();
    return;
  }
  if (!Accepts({p->x, p->y})) return;
  outline_.push_back({p->x, p->y, p->number});
  Owner()->Redraw();
}

void CCmd_TIN_BND::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const int chosen = ShowCommandMenu(*w, {{kTinMenuExit, GetLangStr(u"CMD_MENU_EXIT")}});
  w->SetMenuOpen(false);
  if (chosen == kTinMenuExit) Exit();
}

// ---- edit the boundary ----

bool CCmd_TIN_BNDEDIT::Start(int) {
  if (!Model().boundaryDefined || Model().BoundaryCount() < 3) return Refuse(u"TIN_NOBNDR");
  // Indexes and mode are cleared before the outline is copied, since they refer to positions in
  // that copy.
  selected_ = segment_ = -1;
  mode_ = 0;
  Rebuild();
  return Begin();
}

void CCmd_TIN_BNDEDIT::Finish(int, int) {
  outline_.clear();
  Owner()->Redraw();
}

void CCmd_TIN_BNDEDIT::Rebuild() { outline_ = TinOutlineOfBoundary(Model()); }

bool CCmd_TIN_BNDEDIT::Snap(const CGePoint& in, CGePoint& out, bool) {
  const double tol = Tolerance();
  // With nothing held, the snap looks for boundary vertices and leaves the hit in selected_ for
  // the next press. During a drag it looks for a model point to drop on and leaves it in picked_.
  if (mode_ == 0) {
    selected_ = -1;
    for (std::size_t i = 0; i < outline_.size(); ++i)
      if (TinSame(outline_[i].x, outline_[i].y, in.x, in.y, tol)) {
        selected_ = static_cast<int>(i);
        out = {outline_[i].x, outline_[i].y};
        return true;
      }
    return false;
  }
  if (mode_ != 1 && mode_ != 2) return false;
  picked_ = Model().FindPointNear(in.x, in.y, tol);
  // The held vertex's own point is no target, so releasing over it does not replace the vertex by
  // itself.
  if (picked_ && mode_ == 1 && selected_ >= 0 &&
      TinSame(picked_->x, picked_->y, outline_[selected_].x, outline_[selected_].y))
    picked_ = nullptr;
  if (!picked_) return false;
  out = {picked_->x, picked_->y};
  return true;
}

void CCmd_TIN_BNDEDIT::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  w->DrawPickBox(dc);
  const std::size_t n = outline_.size();
  if (n < 3) return;
  dc.SetPen({static_cast<GxRgb>(Model().colors[6] & 0xFFFFFF), 2, GxPenStyle::kSolid});
  auto rubber = [&](std::size_t i) { w->DrawLine(dc, {outline_[i].x, outline_[i].y}, p); };
  if (mode_ == 1 && selected_ >= 0) {
    // The neighbours wrap around the closed outline: with four vertices and vertex 0 held, the
    // lines run from vertices 3 and 1. Adding n first keeps the index from going below zero.
    rubber((selected_ + n - 1) % n);
    rubber((selected_ + 1) % n);
  } else if (mode_ == 2 && segment_ >= 0) {
    rubber(segment_);
    rubber((segment_ + 1) % n);
  }
}

void CCmd_TIN_BNDEDIT::OnLButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  w->SetCursorText(u"");
  // A press just chooses what to drag; the model is changed on release. A vertex under the cursor
  // goes before a segment.
  if (mode_ == 0) {
    if (selected_ >= 0) {
      mode_ = 1;
      picked_ = nullptr;
      w->SetCursorText(u"Drag to other TIN point");
    } else {
      const GxExtents box = w->GetCursorPickRect();
      // Only segments between consecutive vertices: the closing one stays out, so
      // mode 2 never starts without both of its ends in the list.
      for (std::size_t i = 0; i + 1 < outline_.size(); ++i) {
        const std::array<double, 4> seg{outline_[i].x, outline_[i].y, outline_[i + 1].x, outline_[i + 1].y};
        if (!TinCrossesBorder(seg, box)) continue;
        // With an end inside the pick box the press is too close to a vertex to mean the segment,
        // so no insertion starts.
        if (!TinStrictlyInside(box, seg[0], seg[1]) && !TinStrictlyInside(box, seg[2], seg[3])) {
          segment_ = static_cast<int>(i);
          mode_ = 2;
          w->SetCursorText(u"Drag to TIN point");
        }
        // The first segment that crosses the box decides, even when it was turned down; later ones
        // are not tried.
        break;
      }
    }
  }
  w->Redraw();
}

void CCmd_TIN_BNDEDIT::Dropped() {
  mode_ = 0;
  // After a rebuild the old indexes could name other vertices, so they are dropped together with
  // the mode.
  selected_ = segment_ = -1;
  picked_ = nullptr;
  GxWindow* w = Owner();
  w->Redraw();
  w->SetCursorText(u"");
}

void CCmd_TIN_BNDEDIT::OnLButtonUp(const CGePoint& p, GxPixel, bool, bool) {
  CTinModel& m = Model();
  if (mode_ == 1 && selected_ >= 0) {
    // The vertex is found in the model by its coordinates instead of reusing the outline index; a
    // negative result leaves the boundary unchanged.
    const int at = m.FindBoundaryVertex(outline_[selected_].x, outline_[selected_].y, 1e-5);
    bool changed = false;
    if (at >= 0) {
      // Released over a model point, the vertex moves to that point. Released elsewhere, it is
      // removed if the bend there is below 0.0873, which is five degrees in radians; otherwise the
      // boundary stays as it is.
      if (picked_ && m.HasPoint(picked_)) changed = m.ReplaceBoundaryVertex(at, picked_);
      else if (m.BoundaryBend(at, p.x, p.y) < kTinStraightBend) changed = m.RemoveBoundaryVertex(at);
    }
    if (changed) Rebuild();
    Dropped();
  } else if (mode_ == 2 && segment_ >= 0 && picked_ && m.HasPoint(picked_)) {
    // A release away from a model point does not reach this branch, so mode 2 stays on and a later
    // release can still finish the insertion.
    const std::size_t n = outline_.size();
    const TinOutlineVertex& start = outline_[segment_];
    const TinOutlineVertex& end = outline_[(segment_ + 1) % n];
    const int s = m.FindBoundaryVertex(start.x, start.y, 1e-5);
    const int e = m.FindBoundaryVertex(end.x, end.y, 1e-5);
    // Without both ends the insertion stays pending for a later release.
    if (s < 0 || e < 0) return;
    // The boundary holds at most its limit of points: a full one takes no more.
    if (m.BoundaryCount() < gx::tin::kMaxBoundary - 1 && m.InsertBoundaryVertex(e, picked_)) Rebuild();
    Dropped();
  }
}

void CCmd_TIN_BNDEDIT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Leave(); }

// ---- registration ----

namespace {
// Gives each command class a plain factory function whose address can be registered. The class
// needs a constructor that takes the window, and the caller owns the new command.
template <class Command>
std::unique_ptr<GxViewCommand> MakeTinEditCommand(GxWindow* window) {
  return std::make_unique<Command>(window);
}
}  // namespace

void RegisterTinEditCommands() {
  RegisterCommandClass(&MakeTinEditCommand<CCmd_TIN_ADDPT>);
  RegisterCommandClass(&MakeTinEditCommand<CCmd_TIN_BND>);
  RegisterCommandClass(&MakeTinEditCommand<CCmd_TIN_BNDEDIT>);
  RegisterCommandClass(&MakeTinEditCommand<CCmd_TIN_DELPT>);
  RegisterCommandClass(&MakeTinEditCommand<CCmd_TIN_DELTR>);
  RegisterCommandClass(&MakeTinEditCommand<CCmd_TIN_SWAPTR>);
  RegisterCommandClass(&MakeTinEditCommand<CCmd_TIN_EDITPT>);
}
