/*
 * Draws a dash, gap, dot and shape pattern along a polyline. The Add calls fill the pattern and
 * SumLength totals it; Begin then starts a walk at element 0, and LineTo is called once per edge.
 * The position, the current element and its unspent length stay in the pen between calls, so the
 * pattern runs on around a vertex. Element lengths stay in drawing units; the scale is applied
 * during the walk, and pixels appear only when something is drawn.
 */
#include "engine/view/line_pen.h"

#include <cmath>

#include "engine/view/coord_space.h"
#include "engine/view/paint_device.h"

void GxLinePen::Clear() {
  for (Element& e : elements_) e = Element{};
  count_ = 0;
  total_ = 0;
  receiving_ = -1;
}

void GxLinePen::AddDash(double length) {
  if (count_ >= kMaxElements) return;
  elements_[count_++].SetDash(std::fabs(length));
  receiving_ = -1;
}

void GxLinePen::AddGap(double length) {
  if (count_ >= kMaxElements) return;
  elements_[count_++].SetGap(std::fabs(length));
  receiving_ = -1;
}

void GxLinePen::AddDot() {
  if (count_ >= kMaxElements) return;
  elements_[count_++].SetDot();
  receiving_ = -1;
}

// Leaves this element open for SetShapePoint until another kind of element is added or the pen is
// cleared. Its length is 0, so a shape takes up no distance along the line.
void GxLinePen::AddShape(int pointCount) {
  if (count_ >= kMaxElements) return;
  receiving_ = count_;
  elements_[count_++].SetShape(pointCount);
}

void GxLinePen::SetShapePoint(int index, const CGePoint& p) {
  if (receiving_ < 0) return;
  Element& e = elements_[receiving_];
  if (index >= 0 && index < static_cast<int>(e.points.size())) e.SetPoint(index, p);
}

double GxLinePen::SumLength() {
  total_ = 0;
  for (int i = 0; i < count_; ++i) total_ += elements_[i].length;
  return total_;
}

// Call it after the elements are in place, since the unspent length is taken from element 0 here.
void GxLinePen::Begin(const CGePoint& p, double scale, double width) {
  pos_ = p;
  scale_ = scale;
  halfWidth_ = width / 2;
  index_ = 0;
  remaining_ = count_ > 0 ? scale * elements_[0].length : 0.0;
  restart_ = true;
  tail_ = true;
}

void GxLinePen::DrawElement(GxPaintDevice& dc, const CCoordSpace& cs, const Element& e, const CGePoint& from,
                            const CGePoint& to, double angle) const {
  switch (e.kind) {
    case kDot: {
      // A dot is a one-pixel diagonal step, so its size does not depend on the zoom.
      const GxPixel a = cs.WorldToPixel(from);
      const GxPixel seg[2] = {a, {a.x + 1, a.y + 1}};
      dc.Polyline(seg, 2);
      break;
    }
    case kDash: {
      const GxPixel seg[2] = {cs.WorldToPixel(from), cs.WorldToPixel(to)};
      dc.Polyline(seg, 2);
      break;
    }
    case kShape: {
      if (e.points.empty()) break;
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      std::vector<GxPixel> px;
      px.reserve(e.points.size());
      // Shape points are scaled, turned to the direction of the edge and then moved to the pattern
      // position.
      for (const CGePoint& q : e.points) {
        const double x = q.x * scale_;
        const double y = q.y * scale_;
        px.push_back(cs.WorldToPixel(from.x + x * c - y * s, from.y + x * s + y * c));
      }
      dc.Polyline(px.data(), static_cast<int>(px.size()));
      break;
    }
    default: break;
  }
}

void GxLinePen::LineTo(GxPaintDevice& dc, const CCoordSpace& cs, const CGePoint& target, bool last) {
  const double dx = target.x - pos_.x;
  const double dy = target.y - pos_.y;
  const double dist = std::hypot(dx, dy);
  if (dist < 1e-6 || count_ == 0) return;
  const double ux = dx / dist;
  const double uy = dy / dist;
  const double angle = std::atan2(dy, dx);
  CGePoint start = pos_;
  bool ended = false;
  // Each pattern advances by its length; steps beyond that mean the coordinates can
  // no longer resolve the elements (a far point, a tiny pattern): the rest is solid.
  const double steps = count_ * (dist / (total_ * scale_) + 2.0) + 16.0;
  // A 4.5 unit edge with a dash of 1 and a gap of 1 at scale 1 allows 2 * (4.5 / 2 + 2) + 16 =
  // 24.5 steps, and the walk needs 5.
  double step = 0.0;
  int still = 0;  // steps in a row that did not move
  // A pattern of no length, or of a length that is not a number (a damaged
  // linetype), would never advance; draw it as one dash.
  const auto drawable = [this] { return total_ * scale_ > 0.0 && std::isfinite(total_ * scale_); };
  if (!drawable()) SumLength();
  if (!drawable()) {
    const GxPixel seg[2] = {cs.WorldToPixel(pos_), cs.WorldToPixel(target)};
    dc.Polyline(seg, 2);
    pos_ = target;
    return;
  }
  do {
    if (++step > steps || still > count_) {
      const GxPixel seg[2] = {cs.WorldToPixel(start), cs.WorldToPixel(target)};
      dc.Polyline(seg, 2);
      break;
    }
    CGePoint point = start;
    ended = false;
    if (remaining_ > 0) {
      point = {start.x + ux * remaining_, start.y + uy * remaining_};
    }
    // Passed the target along x or along y in the direction of travel.
    const bool pastX = (dx > 0 && target.x < point.x) || (dx < 0 && point.x < target.x);
    const bool pastY = (dy > 0 && target.y < point.y) || (dy < 0 && point.y < target.y);
    // The comparisons are strict: an element ending exactly on the target does not end the walk,
    // so a dot that follows it is still drawn at this vertex.
    if (pastX || pastY) {
      ended = true;
      // The part beyond the target is kept for the next edge: a gap of 3 on an edge of 2 leaves 1.
      remaining_ = std::hypot(point.x - target.x, point.y - target.y);
      point = target;
    }
    const Element& e = elements_[index_];
    if (e.kind == kGap) {
      // A final edge that would stop in a gap is finished with element 0: a dot marks where the
      // gap starts, a dash fills it up to the target.
      if (ended && last) {
        const Element& first = elements_[0];
        if (first.kind == kDot) {
          DrawElement(dc, cs, first, start, start, angle);
        } else if (first.kind == kDash) {
          DrawElement(dc, cs, first, start, target, angle);
        }
      }
    } else {
      DrawElement(dc, cs, e, start, point, angle);
    }
    // A cut element stays current, so the next call goes on with it.
    if (!ended) {
      index_ = (index_ + 1) % count_;
      remaining_ = elements_[index_].length * scale_;
    }
    // Dots and shapes stand still by nature, but more such steps in a row than there are elements
    // mean that even the dashes and gaps no longer move the point.
    still = point == start ? still + 1 : 0;
    start = point;
  } while (!ended);
  pos_ = target;
}
