/*
 * Cuts horizontal lines at equal heights against boundary segments and keeps the parts inside. The
 * crossings at each height are sorted by x and paired, and the pairs become pieces laid back and
 * forth. Other directions come from turning the boundary by minus the angle beforehand and the
 * finished pieces back afterwards; the two outline functions near the end do this for paint runs
 * and polyline lists.
 */
#include "engine/kernel/hatch_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/geometry/ge_extents.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/item_line_list.h"
#include "shared/geometry/item_pline_list.h"

namespace {

// Crossings of the horizontal line at height y with the boundary, in boundary
// order, at most FillWork::kMaxCrossings.
void CollectCrossings(const CItemLineList& boundary, double x0, double x1, double y, std::vector<CGePoint>& out) {
  out.clear();
  const CGeLine line(x0, y, x1, y);
  for (const CItemLine* seg = boundary.First(); seg; seg = seg->NextLine()) {
    CGePoint p;
    if (line.IntersectEx(*seg, p, 0.0, 1.0, 0.0, 1.0) != 3) continue;
    // The cap keeps the first crossings in boundary order, not the leftmost ones, since sorting
    // comes later.
    if (out.size() == FillWork::kMaxCrossings) return;
    out.push_back(p);
  }
}

// Sorted by x; exact repeats dropped; an odd last crossing dropped.
void MergeCrossings(std::vector<CGePoint>& c) {
  std::stable_sort(c.begin(), c.end(), [](const CGePoint& a, const CGePoint& b) { return a.x < b.x; });
  std::vector<CGePoint> kept;
  kept.reserve(c.size());
  // A line through a corner shared by two segments meets it twice; with both copies kept, the
  // pairing of everything further right would flip.
  for (const CGePoint& p : c)
    if (kept.empty() || !(kept.back().x == p.x && kept.back().y == p.y)) kept.push_back(p);
  if (kept.size() % 2) kept.pop_back();
  c.swap(kept);
}

struct Event {
  double x;
  bool start;
};

}  // namespace

// Clears first, so trims, first offset and top margin must be set after this call.
void FillWork::SetParams(double s, double a, double w) {
  ClearParams();
  spacing = s;
  angle = a;
  width = w;
}

void FillWork::ClearParams() {
  spacing = angle = width = leftTrim = rightTrim = firstOffset = topMargin = 0.0;
}

std::size_t FillWork::GenerateLines(const CItemLineList& boundary, CItemLineList& out, bool turnBack) const {
  out.DeleteAll();
  // A spacing of 0 or less would never advance past the top: no lines at all.
  if (!(spacing > 0.0) || !boundary.First()) return 0;
  GxExtents box;
  boundary.GetExtents(box);
  const double x0 = box.xMin - 1, x1 = box.xMax + 1;
  double e = firstOffset > 0.0 ? box.yMin + firstOffset : box.yMin + spacing + (firstOffset == 0.0 ? width : 0.0);
  // Without a margin the limit lies just below the top, so a unit square gets no line at 1.0; a
  // margin of 0.25 gives 0.750097 and keeps the line at 0.75.
  const double last = topMargin > 0.000194 ? box.yMax - topMargin + 9.7e-5 : box.yMax - topMargin - 9.7e-5;
  const double h = width * 0.5;
  bool reversed = false;
  std::size_t count = 0;
  std::vector<CGePoint> own, upper, lower;
  const std::size_t perLine = (width <= 0.0 ? 1 : 3) * std::max<std::size_t>(boundary.Count(), 1);
  std::size_t lines = 0;

  // Trims and appends one proposed piece; false once the output is full.
  auto propose = [&](const CGePoint& s, const CGePoint& t) {
    const double len = std::fabs(t.x - s.x);
    if (len <= h || len - (leftTrim + rightTrim) <= h) return true;
    // Trims belong to the left and right side, whatever the direction: 0.1 and 0.2 turn 0..1 into
    // 0.1..0.8, and 1..0 into 0.8..0.1.
    if (t.x > s.x)
      out.AddSegment(s.x + leftTrim, s.y, t.x - rightTrim, t.y);
    else
      out.AddSegment(s.x - rightTrim, s.y, t.x + leftTrim, t.y);
    return ++count < kMaxPieces;
  };

  do {
    CollectCrossings(boundary, x0, x1, e, own);
    MergeCrossings(own);
    if (width <= 0.0) {
      if (reversed) std::reverse(own.begin(), own.end());
      for (std::size_t i = 0; i + 1 < own.size(); i += 2)
        if (!propose(own[i], own[i + 1])) goto done;
      reversed = !reversed;
    } else {
      CollectCrossings(boundary, x0, x1, e + width, upper);
      CollectCrossings(boundary, x0, x1, e - width, lower);
      MergeCrossings(upper);
      MergeCrossings(lower);
      std::vector<Event> events;
      bool abandoned = false;
      auto addEvents = [&](const std::vector<CGePoint>& c, double shift) {
        if (c.size() < 2) return;
        if (c.size() % 2) {
          abandoned = true;
          return;
        }
        for (std::size_t i = 0; i < c.size(); ++i) {
          const bool start = i % 2 == 0;
          // The line's own spans shrink by the width at both ends. One narrower than twice the
          // width gets its end before its start, so it lowers the depth instead of raising it to
          // 3.
          events.push_back({start ? c[i].x + shift : c[i].x - shift, start});
        }
      };
      addEvents(own, width);
      addEvents(upper, 0.0);
      addEvents(lower, 0.0);
      if (!abandoned && events.size() >= 6) {
        const bool ascending = reversed;
        std::stable_sort(events.begin(), events.end(), [&](const Event& a, const Event& b) {
          return ascending ? a.x < b.x : a.x > b.x;
        });
        reversed = !reversed;
        // Pieces lie where the line and both clearance lines are inside at once.
        int depth = 0;
        double from = 0.0;
        for (const Event& ev : events) {
          // Walking right to left, a span is entered at its end event and left at its start event.
          // For the unit square with width 0.1, depth reaches 3 at 0.9 and the piece closes at
          // 0.1.
          if (ev.start == ascending) {
            if (++depth == 3) from = ev.x;
          } else {
            if (depth == 3 && !propose({from, e}, {ev.x, e})) goto done;
            --depth;
          }
        }
      }
    }
    const double next = e + spacing;
    // A spacing below the resolution of the heights would never move on.
    if (!(next > e) || ++lines >= kMaxLines || lines > kMaxSegmentTests / perLine) break;
    e = next;
  } while (e <= last);
// Reaching the piece cap jumps here, so a shortened result is still turned back.
done:
  if (turnBack && angle != 0.0 && count > 0) out.RotateAboutOrigin(angle);
  return count;
}

std::size_t HatchBufferOutlines(const FillWork& work, const PaintRunRecord& record, CItemLineList& out) {
  CItemLineList segs;
  std::int32_t at = 0;
  for (std::int32_t r = 0; r < record.runCount; ++r) {
    const GxPaintRun& run = record.runs[r];
    const CGePoint* p = record.points + at;
    // Points of all runs lie end to end, so skipped runs must advance the position too.
    at += run.count;
    if (!(run.flags & kRunClosed) || run.count <= 1) continue;
    for (std::int32_t i = 1; i < run.count; ++i) segs.AddLine(p[i - 1], p[i]);
    segs.AddLine(p[run.count - 1], p[0]);
  }
  if (work.angle != 0.0) segs.RotateAboutOrigin(-work.angle);
  return work.GenerateLines(segs, out, true);
}

std::size_t HatchPlineListOutlines(const FillWork& work, const CItemPlineList& list, CItemLineList& out) {
  CItemLineList segs;
  list.ToBoundaryLines(segs);
  if (work.angle != 0.0) segs.RotateAboutOrigin(-work.angle);
  return work.GenerateLines(segs, out, true);
}

double AngleDistance(double a, double b) {
  // For 0.1 and 6.2 the difference is 6.1, and going round through 0 gives about 0.18.
  const double d = std::fabs(a - b);
  return std::min(d, 2 * M_PI - d);
}
