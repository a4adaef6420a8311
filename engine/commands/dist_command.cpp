/*
 * Measures distances along clicked points and draws the result over the view without creating
 * entities. Clicks collect points in lines_, where current_ is the index of the line being
 * extended, or -1 when the next click opens a new one; step is 2 while a line is open and 1
 * otherwise, and the two must change together. OnMouseMove previews the next segment from last_,
 * and Paint redraws the stored lines with their lengths. The right-click menu edits the lines,
 * switches the mode or ends the run, and clearOnFinish_ tells Finish whether the lines survive
 * into the next run.
 */
#include "engine/commands/dist_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/db_helpers.h"
#include "engine/view/paint_device.h"
#include "engine/view/window.h"

namespace {

// Ids of the menu items, matched in the switch of OnRButtonDown. The separators use 0, so no item
// may take it.
constexpr int kDistExitKeep = 1;
constexpr int kDistSerial = 2;
constexpr int kDistSeparate = 3;
constexpr int kDistSnap = 4;
constexpr int kDistClear = 5;
constexpr int kDistExit = 6;
constexpr int kDistUndo = 7;
constexpr int kDistBreak = 8;

// The measuring pen and text come from the window's settings (properties 410-413).
GxPen MeasurePen(const GxWindowOptions& o) { return {o.distLineColor, o.distLineWidth, GxPenStyle::kSolid}; }
// A negative height is a character height, a positive one a cell height; the
// paint device takes the size in pixels either way.
int MeasureTextHeight(const GxWindowOptions& o) { return o.distFontHeight < 0 ? -o.distFontHeight : o.distFontHeight; }
// Segments at most this long on screen carry no label.
constexpr double kLabelledPixels = 30;

// Starts at the second point, so an empty or one-point line has length 0.
double LineLength(const std::vector<CGePoint>& line) {
  double sum = 0;
  for (std::size_t i = 1; i < line.size(); ++i) sum += line[i - 1].DistanceTo(line[i]);
  return sum;
}

// The direction turned so that text along it never stands on its head.
double Upright(double angle) {
  // Expects an angle in [0, 2*pi). For example 135 degrees becomes -45 and then 315, while exactly
  // 90 and 270 stay as they are because both comparisons are strict.
  if (angle > M_PI / 2 && angle < 3 * M_PI / 2) angle -= M_PI;
  if (angle < 0) angle += 2 * M_PI;
  return angle;
}

// Counter-clockwise from +X in [0, 2*pi), the range Upright expects; two equal points give 0.
double Direction(const CGePoint& a, const CGePoint& b) {
  double d = std::atan2(b.y - a.y, b.x - a.x);
  if (d < 0) d += 2 * M_PI;
  return d;
}

}  // namespace

std::u16string MeasureText(double value) { return TrimmedDecimals(value, 3); }

CCmd_DIST::CCmd_DIST(GxWindow* window) : CBaseCmd(kId, u"DIST", u"CMD_DIST", window) {}

// Leaves lines_ alone, as it may hold lines kept by the last run; current_ = -1 makes the first
// click open a new line instead of extending one of them. The mode and the ortho setting also
// carry over, while clearing is switched on again so that only the keeping exit turns it off.
bool CCmd_DIST::Start(int) {
  step = 1;
  clearOnFinish_ = true;
  current_ = -1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_DIST"));
  return true;
}

void CCmd_DIST::Finish(int, int) {
  if (clearOnFinish_) {
    lines_.clear();
    current_ = -1;
  }
  Owner()->Redraw();
}

std::size_t CCmd_DIST::PointCount() const {
  std::size_t n = 0;
  for (const auto& l : lines_) n += l.size();
  return n;
}

double CCmd_DIST::TotalLength() const {
  double sum = 0;
  for (const auto& l : lines_) sum += LineLength(l);
  return sum;
}

std::u16string CCmd_DIST::ResultText() const {
  const std::u16string title = GetLangStr(u"CMD_DIST");
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (it->size() < 2) continue;
    const double last = (*it)[it->size() - 2].DistanceTo(it->back());
    if (PointCount() <= 2) return title + u" = " + MeasureText(last);
    return title + u" = " + MeasureText(TotalLength()) + u" (" + MeasureText(last) + u")";
  }
  return title;
}

void CCmd_DIST::ShowResult() { Owner()->SetCmdPrompt(ResultText()); }

// Works only while a line is open, as last_ is the anchor. From (100,100), a point at (110,103) is
// 10 across and 3 up and becomes (110,100); equal offsets go to the horizontal. When it returns
// false, out is left untouched.
bool CCmd_DIST::Snap(const CGePoint& in, CGePoint& out, bool) {
  if (!ortho_ || step != 2 || in == last_) return false;
  // Along the horizontal or vertical through the last point, whichever is nearer.
  if (std::fabs(in.y - last_.y) > std::fabs(in.x - last_.x)) out = {last_.x, in.y};
  else out = {in.x, last_.y};
  return true;
}

void CCmd_DIST::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  last_ = p;
  if (step != 2 || current_ < 0) {
    lines_.push_back({p});
    current_ = static_cast<int>(lines_.size()) - 1;
    step = 2;
  } else {
    lines_[current_].push_back(p);
    // A separate line is complete with its second point, so it is closed here and the next click
    // opens another.
    if (mode_ == kSeparate) {
      current_ = -1;
      step = 1;
    }
  }
  ShowResult();
  Owner()->Redraw();
}

void CCmd_DIST::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const int chosen = ShowCommandMenu(*w, {{kDistBreak, GetLangStr(u"DIST_MENU_BREAK"), false, mode_ != kSeparate},
                                          {kDistUndo, GetLangStr(u"DIST_MENU_UNDO"), false},
                                          {kDistClear, GetLangStr(u"DIST_MENU_CLEAR"), false},
                                          {0, {}, false},
                                          {kDistSerial, GetLangStr(u"DIST_MENU_SERIAL"), mode_ == kSerial},
                                          {kDistSeparate, GetLangStr(u"DIST_MENU_SEPARATE"), mode_ == kSeparate},
                                          {0, {}, false},
                                          {kDistSnap, GetLangStr(u"DIST_MENU_SNAP"), ortho_},
                                          {0, {}, false},
                                          {kDistExitKeep, GetLangStr(u"DIST_MENU_EXIT"), false},
                                          {kDistExit, GetLangStr(u"DIST_MENU_EXITCLR"), false}});
  // This menu lets the click that dismisses it count.
  w->SetMenuOpen(false);
  // Cases that change the lines or the mode break to the refresh at the end. The exits return
  // instead, so that ShowResult does not write a result into the prompt of a command that has
  // ended.
  switch (chosen) {
    case kDistExitKeep:
      if (!lines_.empty() && lines_.back().size() < 2) {
        lines_.pop_back();
        current_ = -1;
      }
      clearOnFinish_ = false;
      Exit();
      return;
    case kDistExit:
      clearOnFinish_ = true;
      Exit();
      return;
    case kDistSerial:
      if (mode_ == kSerial) return;
      mode_ = kSerial;
      break;
    case kDistSeparate:
      if (current_ < 0 || mode_ != kSerial) return;
      mode_ = kSeparate;
      // A line that already has a segment is closed by the switch; a line with one point stays
      // open and gets its second point from the next click.
      if (lines_[current_].size() >= 2) {
        current_ = -1;
        step = 1;
      }
      break;
    case kDistBreak:
      if (current_ < 0) return;
      // A lone point measures nothing, so it is removed and not left behind as a stray mark.
      if (lines_[current_].size() < 2) lines_.erase(lines_.begin() + current_);
      current_ = -1;
      step = 1;
      break;
    case kDistUndo:
      if (lines_.empty()) return;
      if (lines_.back().size() < 2) lines_.pop_back();
      else lines_.back().pop_back();
      // Still true if the open line only lost a point: after (100,100), (130,100), (130,140), undo
      // puts last_ back at (130,100) and measuring goes on from there. If the whole line was
      // removed, the size has shrunk and the test fails. The check for current_ >= 0 keeps -1 from
      // matching the -1 that an empty list gives.
      if (current_ >= 0 && current_ == static_cast<int>(lines_.size()) - 1) {
        last_ = lines_.back().back();
      } else {
        current_ = -1;
        step = 1;
      }
      break;
    case kDistClear:
      lines_.clear();
      current_ = -1;
      step = 1;
      break;
    case kDistSnap:
      ortho_ = !ortho_;
      return;
    default: return;
  }
  ShowResult();
  w->Redraw();
}

void CCmd_DIST::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  if (step != 2 || current_ < 0) {
    w->SetCursorText(u"POINT_0");
    return;
  }
  const double d = last_.DistanceTo(p);
  // Only the open line counts here, unlike the prompt, which totals all lines. With 30 already
  // picked and the cursor 20 further on, the text is " 20.0 / 50.0".
  const double b = lines_[current_].size() >= 2 ? LineLength(lines_[current_]) : 0;
  w->SetCursorText(mode_ == kSerial && b > 0 ? u" " + MeasureText(d) + u" / " + MeasureText(d + b)
                                              : u" " + MeasureText(d));
  const GxPen keep = dc.Pen();
  dc.SetPen(MeasurePen(w->options));
  w->DrawLine(dc, last_, p);
  dc.SetPen(keep);
}

// Draws in two passes, segments with their labels first and the point marks after, so the marks
// lie on top of the lines. The pen and brush are saved first and put back at the end for whatever
// draws next.
void CCmd_DIST::Paint(GxPaintDevice& dc, GxRgb color) {
  if (lines_.empty()) return;
  GxWindow* w = Owner();
  const GxPen keepPen = dc.Pen();
  const GxBrush keepBrush = dc.Brush();
  const double scale = w->Scale();
  dc.SetBackground(0, false);
  const GxWindowOptions& o = w->options;
  dc.SetTextColor(o.distLabelColor);
  if (PointCount() > 1) {
    for (const auto& line : lines_) {
      double running = 0;
      for (std::size_t i = 1; i < line.size(); ++i) {
        const CGePoint& a = line[i - 1];
        const CGePoint& b = line[i];
        dc.SetPen(MeasurePen(o));
        w->DrawLine(dc, a, b);
        const double length = a.DistanceTo(b);
        running += length;
        // Dividing by the scale turns the length into pixels. The running sum was increased before
        // this test, so a segment too short for a label still counts in the totals further along.
        if (!(length / scale > kLabelledPixels)) continue;
        const GxPixel mid = w->WorldToPixel({(a.x + b.x) / 2, (a.y + b.y) / 2});
        GxFontSpec font = FontSpec(MeasureTextHeight(o), kTextCenter | kTextBottom);
        font.angle = Upright(Direction(a, b));
        dc.Text(mid.x, mid.y, MeasureText(length), font);
        // At the first segment's end the running total would only repeat the segment's own label,
        // so totals start at the third point.
        if (i >= 2) {
          // Used as it stands at the end of a line, where there is no next segment: the total then
          // reads at right angles to the last one.
          double angle = Direction(a, b) + M_PI / 2;
          if (i + 1 < line.size()) {
            // The bisector of the larger angle between the two segments.
            const double back = Direction(b, a);
            double sweep = Direction(b, line[i + 1]) - back;
            if (sweep < 0) sweep += 2 * M_PI;
            // Places the total on the open side of the corner. For (0,0), (10,0), (10,10), back is
            // 180 degrees and the sweep 270, giving 315, away from both segments. With a sweep of
            // 90 the bisector lies in the narrow side, so half a turn is added.
            angle = back + sweep / 2 + (sweep > M_PI ? 0 : M_PI);
          }
          angle = std::fmod(angle, 2 * M_PI);
          // Text that would be upside down is turned by half a turn and right-aligned instead, so
          // it still runs outwards from the point. The blanks on both sides of the number keep it
          // clear of the mark whichever end is nearest.
          const bool flipped = angle > M_PI / 2 && angle < 3 * M_PI / 2;
          GxFontSpec total = FontSpec(MeasureTextHeight(o), (flipped ? kTextRight : kTextLeft) | kTextBaseline);
          total.angle = flipped ? angle - M_PI : angle;
          const GxPixel at = w->WorldToPixel(b);
          dc.Text(at.x, at.y, u"  " + MeasureText(running) + u"  ", total);
        }
      }
    }
  }
  // Outside the PointCount test above, so a single first click already shows its mark.
  for (const auto& line : lines_) {
    for (const CGePoint& v : line) {
      const GxPixel at = w->WorldToPixel(v);
      dc.FillRect({at.x - 3, at.y - 3, at.x + 4, at.y + 4}, o.distLabelColor);
      dc.SetPen({color, 1, GxPenStyle::kSolid});
      // The first corner is repeated as the fifth point because a polyline does not close itself.
      const GxPixel box[5] = {{at.x - 3, at.y - 3}, {at.x + 3, at.y - 3}, {at.x + 3, at.y + 3}, {at.x - 3, at.y + 3},
                              {at.x - 3, at.y - 3}};
      dc.Polyline(box, 5);
    }
  }
  dc.SetPen(keepPen);
  dc.SetBrush(keepBrush);
}
