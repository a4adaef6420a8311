/*
 * Maps between world coordinates and window pixels and carries out zooming, panning and limiting.
 * Requests become a world box that goes through SetView into st_.view; UpdateView then derives the
 * scale, origin and visible rectangle from it and calls OnViewChanged. A change made without an
 * update leaves those derived values as they were until UpdateView runs. The pixel size comes
 * before the limits, since the fixed scale and the zoom-out limit are computed from it.
 */
#include "engine/view/coord_space.h"

#include <algorithm>
#include <cmath>

namespace {

// Scale comparisons allow this much so that a view computed from a clamped scale
// is not clamped again by rounding.
constexpr double kScaleTolerance = 1e-7;

// The tag of the last tagged history push; one value for all windows, so a run of
// wheel notches records only the view before the first notch.
int g_lastHistoryTag = 0;

bool PixelSizeValid(unsigned v) { return v >= 10 && v <= 1000000000u; }

int RoundPixel(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

// Passes false because UpdateView would call OnViewChanged, which is pure virtual while the base
// is being constructed. The State defaults already agree: 100 units over 500 pixels is scale 0.2.
CCoordSpace::CCoordSpace() { SetPixelSize(500, 500, false); }

CCoordSpace::~CCoordSpace() = default;

void CCoordSpace::ResetHistoryTag() { g_lastHistoryTag = 0; }

// The origin is the world point at the window's top left. Pixel rows grow downwards and world y
// upwards, hence the reversed subtraction: with scale 2 and origin (0, 200), world (100, 50) lands
// on pixel (50, 75).
GxPixel CCoordSpace::WorldToPixel(double x, double y) const {
  return {RoundPixel((x - st_.originX) / st_.scale) + st_.pixLeft,
          RoundPixel((st_.originY - y) / st_.vScale) + st_.pixTop};
}

CGePoint CCoordSpace::PixelToWorld(int px, int py) const {
  return {(px - st_.pixLeft) * st_.scale + st_.originX, st_.originY - (py - st_.pixTop) * st_.vScale};
}

bool CCoordSpace::SetPixelSize(unsigned width, unsigned height, bool update) {
  if (!PixelSizeValid(width) || !PixelSizeValid(height)) return false;
  st_.pixelWidth = width;
  st_.pixelHeight = height;
  st_.pixLeft = 0;
  st_.pixTop = 0;
  if (!st_.fixed.IsEmpty()) ComputeFixedScale();
  if (update) UpdateView();
  return true;
}

// Gives the larger of the width and height ratios, the smallest scale that fits the whole fixed
// box. For 200 x 100 pixels and a 400 x 400 box, aspect 2 exceeds 1, so 2 * 400 / 200 = 4. The box
// height must be positive.
void CCoordSpace::ComputeFixedScale() {
  const double a = static_cast<double>(st_.pixelWidth) / st_.pixelHeight;
  const double fw = st_.fixed.Width();
  const double fh = st_.fixed.Height();
  st_.fixedScale = (a <= fw / fh ? fw : a * fh) / st_.pixelWidth;
}

namespace {

// Shift that keeps [lo, hi] covering [flo, fhi] when it is at least as wide, or
// inside it when it is narrower.
double FixedShift(double lo, double hi, double flo, double fhi) {
  if (hi - lo >= fhi - flo) {
    if (lo > flo) return flo - lo;
    if (hi < fhi) return fhi - hi;
    return 0.0;
  }
  if (hi > fhi) return fhi - hi;
  if (lo < flo) return flo - lo;
  return 0.0;
}

}  // namespace

void CCoordSpace::UpdateView() {
  const double w = st_.pixelWidth;
  const double h = st_.pixelHeight;
  double scale = std::max(st_.view.Width() / w, st_.view.Height() / h);
  const double cx = (st_.view.xMin + st_.view.xMax) / 2;
  const double cy = (st_.view.yMin + st_.view.yMax) / 2;

  bool clamped = false;
  // The minimum is tried first. A scale limit, once set, takes the place of the fixed scale even
  // when the scale is within it.
  if (st_.minScale > scale + kScaleTolerance) {
    scale = st_.minScale;
    clamped = true;
  } else if (st_.scaleLimit > 0) {
    if (scale - kScaleTolerance > st_.scaleLimit) {
      scale = st_.scaleLimit;
      clamped = true;
    }
  } else if (st_.fixedScale > 0 && scale - kScaleTolerance > st_.fixedScale) {
    scale = st_.fixedScale;
    clamped = true;
  }
  // The clamped box replaces the requested one about the same centre, so a later resize starts
  // from the permitted size.
  if (clamped) st_.view = {cx - w * scale / 2, cy - h * scale / 2, cx + w * scale / 2, cy + h * scale / 2};

  st_.scale = scale;
  // The visible rectangle has the window's aspect and can exceed the view: a 100 x 100 view in 200
  // x 100 pixels gets scale 1 and shows 200 x 100 units.
  st_.originX = cx - w * scale / 2;
  st_.originY = cy + h * scale / 2;
  st_.visible = {st_.originX, cy - h * scale / 2, cx + w * scale / 2, st_.originY};

  if (st_.scaleLimit <= 0 && st_.fixedScale > 0) {
    const double dx = FixedShift(st_.visible.xMin, st_.visible.xMax, st_.fixed.xMin, st_.fixed.xMax);
    const double dy = FixedShift(st_.visible.yMin, st_.visible.yMax, st_.fixed.yMin, st_.fixed.yMax);
    // View, visible rectangle and origin must move together, or the origin would no longer be the
    // visible rectangle's top-left corner.
    for (GxExtents* b : {&st_.view, &st_.visible}) {
      b->xMin += dx;
      b->xMax += dx;
      b->yMin += dy;
      b->yMax += dy;
    }
    st_.originX += dx;
    st_.originY += dy;
  }
  st_.vScale = st_.scale;
  OnViewChanged();
}

// The lock is tested here, so it stops requests that come through SetView; a direct UpdateView, as
// in SetFixedExtents, still recomputes the view.
bool CCoordSpace::SetView(const GxExtents& box, bool update) {
  if (st_.viewLock) return false;
  const GxExtents& use = box.IsEmpty() ? st_.extents : box;
  if (use.IsEmpty()) return false;
  st_.view = use;
  if (update) UpdateView();
  return true;
}

void CCoordSpace::ApplyViewRule(const GxExtents& box) { SetView(box, true); }

void CCoordSpace::ZoomBox(const GxExtents& box) { ApplyViewRule(box); }

void CCoordSpace::ZoomRect(double x1, double y1, double x2, double y2) {
  ApplyViewRule({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

void CCoordSpace::Pan(double dx, double dy) {
  const GxExtents& v = st_.view;
  ApplyViewRule({v.xMin + dx, v.yMin + dy, v.xMax + dx, v.yMax + dy});
}

void CCoordSpace::CenterAt(const CGePoint& p) {
  const CGePoint c = st_.visible.Centre();
  Pan(p.x - c.x, p.y - c.y);
}

void CCoordSpace::PanThird(int direction) {
  const double dx = 0.333 * st_.visible.Width();
  const double dy = 0.333 * st_.visible.Height();
  switch (direction) {
    case 0: Pan(-dx, 0); break;
    case 1: Pan(0, dy); break;
    case 2: Pan(dx, 0); break;
    case 3: Pan(0, -dy); break;
    default: break;
  }
}

void CCoordSpace::Scroll(bool vertical, int code, int delta) {
  const double s = st_.scale;
  // Codes of the scroll-bar notifications: line up/left, line down/right, page
  // up/left, page down/right, thumb position, thumb track.
  static constexpr double kSteps[4] = {16, -16, 64, -64};
  if (code < 0 || code > 5) return;
  // Steps are in pixels and become world units through the scale. The horizontal sign is flipped
  // because code 0 means up (plus y) or left (minus x); a vertical delta is negated since pixel
  // rows count downwards.
  if (vertical) {
    Pan(0, code < 4 ? kSteps[code] * s : -delta * s);
  } else {
    Pan(code < 4 ? -kSteps[code] * s : delta * s, 0);
  }
}

void CCoordSpace::ZoomBy(double factor, bool aboutPoint, double px, double py) {
  if (factor <= 0) return;
  const double s = st_.scale;
  // The factor is cut before the box is built, so that s / factor ends on the limit: from scale 2
  // with a bound of 60, a factor of 0.0001 becomes 2 / 60.
  if (st_.minScale > s / factor) {
    factor = s / st_.minScale;
  } else {
    const double bound = st_.scaleLimit > 0 ? st_.scaleLimit : st_.fixedScale > 0 ? st_.fixedScale : st_.zoomOutLimit;
    if (s / factor > bound) factor = s / bound;
  }
  if (!aboutPoint) {
    px = (st_.view.xMin + st_.view.xMax) / 2;
    py = (st_.view.yMin + st_.view.yMax) / 2;
  }
  const GxExtents& vis = st_.visible;
  // Dividing each edge's distance to the point by the factor keeps that point on its pixel. These
  // edges supply only the new centre; the size comes from the view, which keeps its aspect.
  const double left = px - (px - vis.xMin) / factor;
  const double right = px + (vis.xMax - px) / factor;
  const double bottom = py - (py - vis.yMin) / factor;
  const double top = py + (vis.yMax - py) / factor;
  const double cx = (left + right) / 2;
  const double cy = (bottom + top) / 2;
  const double w = st_.view.Width() / factor / 2;
  const double h = st_.view.Height() / factor / 2;
  if (st_.viewLock) return;
  ApplyViewRule({cx - w, cy - h, cx + w, cy + h});
}

bool CCoordSpace::SetScale(double scale) {
  if (scale <= 0) return false;
  ZoomBy(st_.scale / scale);
  return true;
}

bool CCoordSpace::SetViewHeight(double height) {
  if (height <= 0) return false;
  ZoomBy(st_.visible.Height() / height);
  return true;
}

bool CCoordSpace::SetViewWidth(double width) {
  if (width <= 0) return false;
  ZoomBy(st_.visible.Width() / width);
  return true;
}

void CCoordSpace::ZoomAt(double x, double y, double scale) {
  double hw;
  double hh;
  // A scale out of range is not clamped: the view keeps its size and is only recentred.
  if (scale < st_.minScale || scale > st_.zoomOutLimit) {
    hw = st_.view.Width() / 2;
    hh = st_.view.Height() / 2;
  } else {
    hw = st_.pixelWidth * scale / 2;
    hh = st_.pixelHeight * scale / 2;
  }
  ApplyViewRule({x - hw, y - hh, x + hw, y + hh});
}

void CCoordSpace::ZoomExtents() {
  if (st_.extents.IsEmpty()) return;
  GxExtents box = st_.extents;
  box.ScaleAboutCenter(1.01);
  const double keep = st_.fixedScale;
  // With the fixed scale at zero, UpdateView neither clamps nor shifts to the fixed box, so the
  // margin survives. OnViewChanged runs before the value is put back.
  st_.fixedScale = 0;
  ApplyViewRule(box);
  st_.fixedScale = keep;
}

void CCoordSpace::ZoomLimits() {
  if (st_.limits.IsEmpty()) return;
  GxExtents box = st_.limits;
  box.ScaleAboutCenter(1.01);
  ApplyViewRule(box);
}

void CCoordSpace::ZoomFixedExtents() {
  if (st_.fixed.IsEmpty()) return;
  ApplyViewRule(st_.fixed);
}

void CCoordSpace::SetExtents(const GxExtents& box) {
  st_.extents = box;
  st_.zoomOutLimit = 30 * std::max(box.Width() / st_.pixelWidth, box.Height() / st_.pixelHeight);
}

void CCoordSpace::SetFixedExtents(const GxExtents* box) {
  if (box && st_.pixelWidth && st_.pixelHeight && box->Width() > 0 && box->Height() > 0) {
    st_.fixed = *box;
    ComputeFixedScale();
    UpdateView();
  } else {
    st_.fixed = {};
    st_.fixedScale = 0;
  }
}

bool CCoordSpace::SetMinScale(double value) {
  if (value < 1e-10) return false;
  st_.minScale = value;
  return true;
}

bool CCoordSpace::SetScaleLimit(double value) {
  if (value == 0.0 || (value >= 1e-10 && value >= st_.minScale)) {
    st_.scaleLimit = value;
    return true;
  }
  return false;
}

void CCoordSpace::PushZoomHistory(int tag) {
  if (st_.magnifierOn) return;
  // These checks need an earlier entry. The tag is stored before the comparison, so even an
  // unchanged view opens a run that swallows later pushes with that tag; an untagged push ends the
  // run.
  if (st_.historyCount > 0) {
    if (tag != 0 && tag == g_lastHistoryTag) return;
    if (tag != 0) g_lastHistoryTag = tag;
    if (st_.visible == st_.history[st_.historyCount - 1]) {
      if (tag == 0) g_lastHistoryTag = 0;
      return;
    }
  }
  if (st_.historyCount < kHistorySize) {
    st_.history[st_.historyCount++] = st_.visible;
  } else {
    std::move(st_.history.begin() + 1, st_.history.end(), st_.history.begin());
    st_.history[kHistorySize - 1] = st_.visible;
  }
  if (tag == 0) g_lastHistoryTag = 0;
}

void CCoordSpace::ZoomPrevious() {
  if (st_.historyCount == 0) return;
  // Copied out before its slot is cleared. The entry is used up even if the lock holds the view.
  const GxExtents box = st_.history[--st_.historyCount];
  st_.history[st_.historyCount] = {};
  if (!st_.viewLock) ApplyViewRule(box);
}

void CCoordSpace::ClearZoomHistory() {
  st_.history.fill({});
  st_.historyCount = 0;
}

bool CCoordSpace::BeginMagnifier(double factor, const CGePoint* point) {
  if (factor < 2 || factor > 100 || st_.magnifierOn) return false;
  // Set before the zoom, so OnViewChanged already sees the mode; EndMagnifier likewise clears it
  // only after zooming back.
  st_.magnifierOn = true;
  st_.magnifierRect = st_.visible;
  const CGePoint c = point ? *point : st_.visible.Centre();
  const double hw = st_.visible.Width() / factor / 2;
  const double hh = st_.visible.Height() / factor / 2;
  ZoomBox({c.x - hw, c.y - hh, c.x + hw, c.y + hh});
  return true;
}

bool CCoordSpace::EndMagnifier() {
  if (!st_.magnifierOn) return false;
  const GxExtents kept = st_.magnifierRect;
  ZoomBox(kept);
  ClearMagnifier();
  return true;
}

void CCoordSpace::ClearMagnifier() {
  st_.magnifierRect = {};
  st_.magnifierOn = false;
}

// Copies the whole State, including history, limits and lock. A second call is refused, which
// protects the first copy.
bool CCoordSpace::SaveState() {
  if (saved_) return false;
  saved_ = std::make_unique<State>(st_);
  return true;
}

bool CCoordSpace::RestoreState() {
  if (!saved_) return false;
  st_ = *saved_;
  saved_.reset();
  return true;
}

bool CCoordSpace::HitPixel(int x, int y) const {
  // The last column and row are inside: 200 pixels from 0 accept 0..199, while GetPixelRect
  // reports 200 as the right edge.
  return x >= st_.pixLeft && x <= st_.pixLeft + static_cast<int>(st_.pixelWidth) - 1 && y >= st_.pixTop &&
         y <= st_.pixTop + static_cast<int>(st_.pixelHeight) - 1;
}

GxPixelRect CCoordSpace::GetPixelRect() const {
  return {st_.pixLeft, st_.pixTop, st_.pixLeft + static_cast<int>(st_.pixelWidth),
          st_.pixTop + static_cast<int>(st_.pixelHeight)};
}
