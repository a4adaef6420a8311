// The loops of a hatch: built by the host point by point and from simple
// entities, or rebuilt from boundary entities on every update of an associative
// hatch.
#include <algorithm>
#include <vector>

#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/contour_chain.h"
#include "engine/database/drawing.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/hatch.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_pline_list.h"

namespace {

// Points per full circle of a circle given as a boundary part.
constexpr int kCircleLoopPoints = 64;

// The associative rebuild tessellates into a buffer of its own.
GxPaintBuf& BoundaryWorkBuf() {
  // One buffer serves every hatch and outlives each call, so it still holds the previous contents
  // until Reset is called.
  static GxPaintBuf buf;
  return buf;
}

// The drawing's curve resolutions, set finer while the loops are rebuilt and put
// back afterwards when they were valid values.
class FineCurves {
 public:
  // A null drawing is accepted: nothing is changed then, and the destructor has nothing to put
  // back.
  explicit FineCurves(GxDrawing* d) : d_(d) {
    if (!d_) return;
    circle_ = d_->circleRes;
    spline_ = d_->splineRes;
    level_ = d_->textDetail;
    d_->circleRes = 128;
    d_->splineRes = 20;
    d_->textDetail = 5;
  }
  ~FineCurves() {
    if (!d_) return;
    d_->SetCircleRes(circle_);
    d_->SetSplineRes(spline_);
    d_->SetTextDetail(level_);
  }
  FineCurves(const FineCurves&) = delete;
  FineCurves& operator=(const FineCurves&) = delete;

 private:
  GxDrawing* d_;
  std::int32_t circle_ = 0, spline_ = 0, level_ = 0;
};

}  // namespace

// ---- Boundary building ---------------------------------------------------------------------------

void GxDbHatch::BeginBoundary() {
  points_.clear();
  points_.reserve(kMaxBuildPoints);
  // Every possible loop gets its zero count up front, so AddBoundaryPoint can increment the entry
  // at loopCount_ without growing the vector.
  loopSizes_.assign(kMaxBuildLoops, 0);
  loopCount_ = 0;
  building_ = true;
  pending_.DeleteAll();
  dashes_.clear();
  DropAssociativity();
}

bool GxDbHatch::AddBoundaryPoint(const CGePoint& p) {
  // Only between BeginBoundary and EndBoundary is there room for a loop.
  if (!building_ || loopCount_ >= kMaxBuildLoops || points_.size() >= kMaxBuildPoints) return false;
  // A point within 1e-7 of the last stored one is refused, which keeps zero-length segments out of
  // the loop.
  if (!points_.empty() && (points_.back() == p || points_.back().IsEqualTo(p, 1e-7))) return false;
  points_.push_back(p);
  ++loopSizes_[loopCount_];
  pending_.DeleteAll();  // points and queued parts do not mix in one loop
  return true;
}

bool GxDbHatch::AddBoundaryPart(GxDbEntity* e) {
  if (!building_ || !e) return false;
  switch (e->TypeCode()) {
    case gx::kTypeLine:
    case gx::kTypeArc:
      pending_.Append(new GxEntPtr(e));
      return false;
    case gx::kTypeCircle: {
      CGePoint pts[kCircleLoopPoints + 1];
      static_cast<GxDbCircle*>(e)->GetPoints(pts, kCircleLoopPoints, 0.0, true);
      // The test counts the points of all loops, not just the open one, so a circle after a
      // finished loop first ends an empty loop. Two separate circles give the sizes 64, 0, 64; the
      // dash sweep passes over the zero.
      if (points_.size() >= 3) EndLoop();
      // Only the first 64 of the 65 slots are added. Loops are closed implicitly: the dash sweep
      // joins the last point to the first through (i + 1) % size.
      for (int i = 0; i < kCircleLoopPoints; ++i) AddBoundaryPoint(pts[i]);
      EndLoop();
      return true;
    }
    case gx::kTypeRect: {
      CGePoint pts[GxDbRect::kMaxOutline];
      const int n = static_cast<GxDbRect*>(e)->BuildOutline(pts, false, kCircleLoopPoints);
      if (n < 4) return false;
      if (points_.size() >= 3) EndLoop();
      for (int i = 0; i < n; ++i)
        if (!AddBoundaryPoint(pts[i])) return false;  // the loop stays open
      EndLoop();
      return true;
    }
    default: return false;
  }
}

// The result tells whether queued lines and arcs were chained, not whether a loop ended: a loop
// made only of points is ended too, yet gives false.
bool GxDbHatch::EndLoop() {
  if (!building_ || loopCount_ >= kMaxBuildLoops) return false;
  bool chained = false;
  if (!pending_.IsEmpty()) {
    std::vector<GxContour> contours;
    bool closed = false;
    chained = ChainEntityContours(pending_, contours, closed, kChainTolerance, true);
    pending_.DeleteAll();
    if (chained) {
      // The last point of each contour is left out because the next contour starts there. An open
      // chain of contours A-B, B-C, C-D adds A, B and C here, and the line below the loop supplies
      // D.
      for (const GxContour& c : contours)
        for (std::size_t i = 0; i + 1 < c.size(); ++i) AddBoundaryPoint(c[i].point);
      if (!closed && !contours.empty() && !contours.back().empty()) AddBoundaryPoint(contours.back().back().point);
    }
  }
  ++loopCount_;
  return chained;
}

void GxDbHatch::EndBoundary() {
  building_ = false;
  pending_.DeleteAll();
  points_.shrink_to_fit();
  // Cuts the preallocated entries down to the loops that were ended. Points added after the last
  // EndLoop stay in points_ but belong to no size, so the dash sweep, which walks the sizes, does
  // not reach them.
  loopSizes_.resize(std::min<std::size_t>(loopCount_, loopSizes_.size()));
  loopSizes_.shrink_to_fit();
  loopCount_ = static_cast<std::uint32_t>(loopSizes_.size());
  if (loopCount_ > 0) UpdateBoundsAndCentroid();
}

std::vector<std::uint32_t> GxDbHatch::LoopSizes() const {
  return {loopSizes_.begin(), loopSizes_.begin() + std::min<std::size_t>(loopCount_, loopSizes_.size())};
}

// Only the division into loops changes, never the points: 64, 64 may become 64, 0, 64, since both
// cover 128 points. The sums are 64-bit so that large counts cannot wrap into a false match.
bool GxDbHatch::SetLoopSizes(const std::vector<std::uint32_t>& sizes) {
  std::uint64_t now = 0, then = 0;
  for (std::uint32_t n : LoopSizes()) now += n;
  for (std::uint32_t n : sizes) then += n;
  if (building_ || now != then || then > points_.size()) return false;
  loopSizes_ = sizes;
  loopCount_ = static_cast<std::uint32_t>(loopSizes_.size());
  return true;
}

bool GxDbHatch::AddLoop(const CGePolyline& list) {
  if (list.Count() < 3) return false;
  // Drops entries beyond the completed loops, so that the new size lands directly behind them and
  // stays in step with the points appended below. Bounds and centroid are left to the caller,
  // which can then add several loops before one update.
  loopSizes_.resize(std::min<std::size_t>(loopCount_, loopSizes_.size()));
  loopSizes_.push_back(static_cast<std::uint32_t>(list.Count()));
  loopCount_ = static_cast<std::uint32_t>(loopSizes_.size());
  for (const CGeVertex* v = list.First(); v; v = v->NextVertex()) points_.push_back(v->Point());
  return true;
}

bool GxDbHatch::SetBoundaryFromPoints(const CGePolyline& list) {
  if (list.Count() < 3) return false;
  ClearBoundary();
  building_ = false;
  AddLoop(list);
  associative_ = false;
  UpdateBoundsAndCentroid();
  return true;
}

// ---- Associative boundary --------------------------------------------------------------------------

bool GxDbHatch::AddBoundaryEntity(GxDbEntity* e) {
  // Only entities of the hatch's own block can be followed.
  if (!e || e == this || e->Block() != Block()) return false;
  bool accepted = false;
  switch (e->TypeCode()) {
    case gx::kTypeLine:
    case gx::kTypeCircle:
    case gx::kTypeRect: accepted = true; break;
    case gx::kTypePolyline: accepted = static_cast<GxDbPolyline*>(e)->IsClosed(); break;
    case gx::kTypeArc: accepted = static_cast<GxDbArc*>(e)->sector != 0; break;
    case gx::kTypeEllipse: {
      const auto* el = static_cast<GxDbEllipse*>(e);
      accepted = el->sweep == 0.0 || el->sector != 0;
      break;
    }
    default: break;
  }
  if (!accepted) return false;
  associative_ = true;
  boundary_.push_back({e->Id(), e});
  e->flags |= gx::kEntHatchBoundary;
  return true;
}

void GxDbHatch::DropAssociativity() {
  if (!associative_) return;
  associative_ = false;
  boundary_.clear();
}

// Stored addresses are only compared, never followed, so an entry whose entity is gone does no
// harm here. The id then tells a new entity at a reused address from the one recorded.
int GxDbHatch::FindBoundaryEntity(const GxDbEntity* e) const {
  for (std::size_t i = 0; i < boundary_.size(); ++i)
    if (boundary_[i].entity == e && boundary_[i].id == e->Id()) return static_cast<int>(i);
  return -1;
}

GxDbEntity* GxDbHatch::BoundaryEntity(std::size_t index) const {
  if (index >= boundary_.size()) return nullptr;
  const BoundaryRef& b = boundary_[index];
  // An entity deleted since (and its address perhaps reused) is not followed.
  if (!gx::IsLive(gx::ObjectKind::kEntity, b.entity) || b.entity->Id() != b.id || b.entity->Block() != Block())
    return nullptr;
  return b.entity;
}

void GxDbHatch::RebuildBoundary() {
  // Must stay in scope while the entities tessellate, since its destructor puts the coarser
  // resolutions back.
  FineCurves fine(Drawing());
  ClearBoundary();
  building_ = false;
  GxPaintBuf& buf = BoundaryWorkBuf();
  for (std::size_t i = 0; i < boundary_.size(); ++i) {
    GxDbEntity* e = BoundaryEntity(i);
    // An entity that is gone is skipped but keeps its entry, so indices into boundary_ stay valid
    // and the remaining entities still form loops.
    if (!e) continue;
    buf.Reset();
    e->Tessellate(buf);
    CItemPlineList runs;
    buf.ToPlineList(runs);
    // One entity may yield several runs, each becoming its own loop; AddLoop ignores runs of fewer
    // than 3 points.
    for (const CItemPline* p = runs.First(); p; p = p->NextPline()) AddLoop(*p);
  }
  buf.Reset();
  UpdateBoundsAndCentroid();
}

bool GxDbHatch::BindBoundaryIds() {
  if (!associative_) return true;
  // The ids are used up by a successful bind, so a second call on a hatch that is still
  // associative gives false.
  if (loadedIds_.empty() || !Block()) return false;
  for (std::int64_t id : loadedIds_) {
    GxDbEntity* e = Block()->FindEntity(id);
    // One missing id fails the whole bind before any loop is rebuilt; entities found earlier in
    // the list remain in boundary_.
    if (!e) return false;
    AddBoundaryEntity(e);
  }
  // The loops and bounds must come first, because the dashes are swept from the points and placed
  // by the extents.
  RebuildBoundary();
  GenerateDashes();
  // The load measured the hatch before its boundary entities were bound.
  area_ = CalcArea();
  loadedIds_.clear();
  return true;
}
