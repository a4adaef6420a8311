/*
 * Implements the hatch entity: its file record, outline geometry, painting, picking, transforms,
 * explosion and undoable link to boundary entities. The outline is one flat point array that the
 * loop sizes cut into consecutive loops, so code walking the loops keeps a running start index and
 * stops where a loop would pass the end of the points. Bounds, centroid, area and pattern dashes
 * are derived from it and must be refreshed after the points change, with the dashes coming after
 * the bounds. An associative hatch instead rebuilds its outline from its boundary entities,
 * ignores direct transforms and saves only their ids. When such an entity is erased, the hatch
 * drops the link, and an undo record can restore it.
 */
#include "engine/entities/hatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/undo.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/kernel/entity_export.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_point.h"
#include "shared/geometry/insert_xform.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/util/qv_stream.h"
#include "shared/util/qv_str.h"

namespace {

// The grip-drag preview keeps geometry records in a block of this size; bigger
// boundaries go to the hatch's own snapshot.
constexpr std::size_t kGeomBlockBytes = 2590000;
// Explode tries the names Hatch_1 to Hatch_999 and gives up after that.
constexpr int kHatchBlockNumbers = 999;
// Undo record kind of a dropped associativity (a kind of our own).
constexpr std::int16_t kUndoHatchAssoc = 31;

// Hit tests and the associative rebuild tessellate into a buffer of their own, so
// that a hatch updated while the shared buffer is in use leaves it alone.
GxPaintBuf& HatchWorkBuf() {
  // One buffer serves all hatches, so a caller must Reset it first and finish with its contents
  // before the next use.
  static GxPaintBuf buf;
  return buf;
}

// The field is signed, so n can come back negative and callers must test for that; on a failed
// read n keeps its old value.
bool ReadCount16(CQvStream& s, std::int32_t& n) {
  std::int16_t v = 0;
  if (!s.ReadInt16(v)) return false;
  n = v;
  return true;
}

// A count read from a file must fit in the bytes that are left.
bool FitsRemaining(const CQvStream& s, std::uint64_t count, std::uint64_t itemBytes) {
  // Dividing the remaining bytes avoids the overflow that count * itemBytes could cause: with 100
  // bytes left and 16 per item, at most 6 items pass.
  return count <= s.Remaining() / itemBytes;
}

}  // namespace

GxDbHatch::GxDbHatch(GxDbBlock* block) : GxDbEntity(block, 0, gx::kTypeHatch) { Init(); }

GxDbHatch::~GxDbHatch() {
  Clear();
  geomSnapshot_.reset();
}

// Resets the settings but not the containers, which Clear empties; LoadData needs both to start
// from a blank hatch.
void GxDbHatch::Init() {
  name_.clear();
  solid_ = true;
  associative_ = false;
  reserved1 = 0;
  reserved2 = 1;
  largestDim_ = 0.0;
  angle_ = 0.0;
  scale_ = 1.0;
  area_ = 0.0;
  usePatternOrigin = false;
}

void GxDbHatch::Clear() {
  patLines_.clear();
  buildingPattern_ = false;
  points_.clear();
  loopSizes_.clear();
  loopCount_ = 0;
  building_ = false;
  loadedIds_.clear();
  boundary_.clear();
  pending_.DeleteAll();
  dashes_.clear();
}

// Drops the outline only; the pattern lines, dashes and boundary references stay.
void GxDbHatch::ClearBoundary() {
  points_.clear();
  loopSizes_.clear();
  loopCount_ = 0;
}

// ---- File record ---------------------------------------------------------------------------------

bool GxDbHatch::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteString(std::u16string_view(name_).substr(0, kMaxNameLength));
  s.WriteBool(associative_);
  s.WriteBool(solid_);
  s.WriteInt8(static_cast<std::int8_t>(reserved1));
  s.WriteInt8(static_cast<std::int8_t>(reserved2));
  s.WriteDouble(largestDim_);
  s.WriteDouble(angle_);
  s.WriteDouble(scale_);
  s.WriteInt16(static_cast<std::int16_t>(patLines_.size()));
  for (const GxHatchPatLine& l : patLines_) {
    for (double v : {l.angle, l.originX, l.originY, l.shift, l.spacing, l.patternLength}) s.WriteDouble(v);
    s.WriteUInt16(l.dashCount);
    for (int i = 0; i < l.dashCount; ++i) s.WriteDouble(l.dashes[i]);
  }
  // The two forms exclude each other: an associative hatch writes ids and no points, since its
  // outline can be rebuilt from the entities.
  if (associative_) {
    s.WriteInt16(static_cast<std::int16_t>(boundary_.size()));
    for (const BoundaryRef& b : boundary_) s.WriteHandle(b.id);
  } else {
    s.WriteUInt32(static_cast<std::uint32_t>(points_.size()));
    for (const CGePoint& p : points_) {
      s.WriteDouble(p.x);
      s.WriteDouble(p.y);
    }
    // The cap at 32767 keeps the signed 16-bit count from turning negative, which LoadData would
    // reject.
    const std::uint32_t loops = std::min<std::uint32_t>(loopCount_, INT16_MAX);
    s.WriteInt16(static_cast<std::int16_t>(loops));
    for (std::uint32_t i = 0; i < loops; ++i) s.WriteUInt32(loopSizes_[i]);
  }
  return !s.HasError();
}

bool GxDbHatch::LoadData(CQvStream& s) {
  // Most reads below go unchecked; the stream's error state is tested inside the loops and once
  // near the end, where a failed load empties the containers again.
  Clear();
  Init();
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  char16_t name[kMaxNameLength + 1] = {};
  s.ReadString(name, kMaxNameLength + 1);  // a longer name fails the stream
  SetPatternName(name);
  std::uint8_t b = 0;
  s.ReadByte(b);
  associative_ = b != 0;
  s.ReadByte(b);
  solid_ = b != 0;
  std::int8_t r = 0;
  s.ReadInt8(r);
  reserved1 = r;
  r = 1;
  s.ReadInt8(r);
  reserved2 = r;
  s.ReadDouble(largestDim_);
  s.ReadDouble(angle_);
  s.ReadDouble(scale_);
  if (v < gx::kVersionElevation) s.ReadDouble(z);
  std::int32_t lineCount = 0;
  // Versions from 100 up to kVersionWideLineCount store this count in one byte; older and newer
  // ones use 16 bits.
  if (v >= 100 && v < kVersionWideLineCount) {
    std::int8_t n = 0;
    s.ReadInt8(n);
    lineCount = n;
  } else {
    ReadCount16(s, lineCount);
  }
  // The least a family can take, 6 * 8 + 2 = 50 bytes with no dashes, so 1000 remaining bytes
  // allow at most 20 families.
  constexpr std::uint64_t kFamilyBytes = 6 * sizeof(double) + sizeof(std::uint16_t);
  if (lineCount < 0 || !FitsRemaining(s, static_cast<std::uint64_t>(lineCount), kFamilyBytes)) s.SetError();
  for (std::int32_t i = 0; i < lineCount && !s.HasError(); ++i) {
    GxHatchPatLine l;
    for (double* f : {&l.angle, &l.originX, &l.originY, &l.shift, &l.spacing, &l.patternLength}) s.ReadDouble(*f);
    s.ReadUInt16(l.dashCount);
    // More dashes than a family holds: the record is not one of ours.
    if (l.dashCount > GxHatchPatLine::kMaxDashes) {
      s.SetError();
      break;
    }
    for (int k = 0; k < l.dashCount; ++k) s.ReadDouble(l.dashes[k]);
    patLines_.push_back(l);
  }
  if (associative_) {
    std::int32_t n = 0;
    ReadCount16(s, n);
    // Ids are counted as 4 bytes each before version 49 and as 8 from then on.
    if (n < 0 || !FitsRemaining(s, static_cast<std::uint64_t>(n), v < 49 ? 4 : 8)) s.SetError();
    for (std::int32_t i = 0; i < n && !s.HasError(); ++i) {
      // Only ids are collected here; BindRefs turns to the entities later, when it is called
      // without a source drawing.
      std::int64_t id = 0;
      if (s.ReadHandle(id)) loadedIds_.push_back(id);
    }
  } else {
    std::uint32_t n = 0;
    s.ReadUInt32(n);
    if (!FitsRemaining(s, n, 2 * sizeof(double))) s.SetError();
    // The array grows only after n has passed the size check, so a damaged count fails the load
    // instead of forcing a huge allocation.
    if (!s.HasError()) points_.resize(n);
    for (CGePoint& p : points_) {
      s.ReadDouble(p.x);
      s.ReadDouble(p.y);
    }
    UpdateCentroid();
    std::int32_t loops = 0;
    ReadCount16(s, loops);
    if (loops < 0 || !FitsRemaining(s, static_cast<std::uint64_t>(loops), sizeof(std::uint32_t))) s.SetError();
    // The sum is 64 bits wide because 32-bit loop sizes could wrap a 32-bit total and slip past
    // the comparison with the point count.
    std::uint64_t total = 0;
    for (std::int32_t i = 0; i < loops && !s.HasError(); ++i) {
      std::uint32_t size = 0;
      s.ReadUInt32(size);
      if (size == 0) continue;  // empty loops are dropped
      loopSizes_.push_back(size);
      total += size;
    }
    // Loops that claim more points than the record holds would be drawn from
    // beyond the points.
    if (total > points_.size()) s.SetError();
    // The count is taken from the stored sizes, not from the file, because empty loops were
    // skipped.
    loopCount_ = static_cast<std::uint32_t>(loopSizes_.size());
    UpdateBounds();
    area_ = CalcArea();
  }
  if (s.HasError()) {
    Clear();
    return false;
  }
  // The hatch's invariants: a positive scale and a normalised angle.
  if (!(scale_ > 0.0) || !std::isfinite(scale_)) scale_ = 1.0;
  angle_ = NormalizeAngle(angle_);
  // Records before kVersionOwnColour take their colour from the fill colour, and the change is
  // reported unless reports are suspended.
  if (v < kVersionOwnColour && color != fillColor) {
    const std::int32_t old = color;
    color = fillColor;
    if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, gx::kPropEntColor, old, color);
  }
  // Comes last so that the dashes are made with the corrected scale and angle.
  GenerateDashes();
  return true;
}

// The copy is not associative: it gets the current outline as its own points and no boundary
// references. The dashes are not copied either, and until they are generated Tessellate paints the
// loops. The copy is not appended to target here.
GxDbEntity* GxDbHatch::CloneTo(GxDbBlock* target) const {
  auto* h = new GxDbHatch(target);
  h->SetPatternName(name_);
  h->solid_ = solid_;
  h->reserved1 = reserved1;
  h->reserved2 = reserved2;
  h->largestDim_ = largestDim_;
  h->angle_ = angle_;
  h->scale_ = scale_;
  h->patLines_ = patLines_;
  h->points_ = points_;
  h->loopSizes_.assign(loopSizes_.begin(), loopSizes_.begin() + std::min<std::size_t>(loopCount_, loopSizes_.size()));
  h->loopCount_ = static_cast<std::uint32_t>(h->loopSizes_.size());
  h->centroid_ = centroid_;
  h->area_ = area_;
  h->usePatternOrigin = usePatternOrigin;
  h->extents = extents;
  return h;
}

// Boundary ids are bound only when source is null; with a source drawing this succeeds without
// doing anything.
bool GxDbHatch::BindRefs(GxDrawing* source) { return source ? true : BindBoundaryIds(); }

// ---- Bounds, centroid, area -------------------------------------------------------------------------

void GxDbHatch::UpdateBounds() {
  extents = GxExtents();
  extSize = 0.0;
  // With fewer than three points the extents stay at their default and the size at 0.
  if (points_.size() < 3) return;
  GxExtents box{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (const CGePoint& p : points_) box.Grow(p);
  StoreExtents(*this, box);
}

void GxDbHatch::UpdateCentroid() {
  if (points_.size() < 2) return;
  double sx = 0.0, sy = 0.0, total = 0.0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const CGePoint& a = points_[i];
    const CGePoint& b = points_[(i + 1) % points_.size()];
    const double len = a.DistanceTo(b);
    sx += (a.x + b.x) / 2 * len;
    sy += (a.y + b.y) / 2 * len;
    total += len;
  }
  if (total > 0.0) centroid_ = {sx / total, sy / total};
}

void GxDbHatch::UpdateBoundsAndCentroid() {
  UpdateBounds();
  UpdateCentroid();
}

// Sums x * (previous y - next y) round each loop and halves it. A 10 by 10 square gives -200 or
// 200 by direction, so 100. The sign is dropped only at the end, so a 2 by 2 loop running the
// opposite way leaves 96.
double GxDbHatch::CalcArea() const {
  double sum = 0.0;
  std::size_t at = 0;
  for (std::uint32_t l = 0; l < loopCount_ && l < loopSizes_.size(); ++l) {
    const std::size_t n = loopSizes_[l];
    if (at + n > points_.size()) break;
    if (n >= 3) {
      for (std::size_t i = 0; i < n; ++i) {
        const CGePoint& prev = points_[at + (i + n - 1) % n];
        const CGePoint& next = points_[at + (i + 1) % n];
        sum += points_[at + i].x * (prev.y - next.y);
      }
    }
    at += n;
  }
  return std::fabs(sum / 2);
}

// Clamped to the number of points, so the result can be used as a limit on point indices.
std::uint32_t GxDbHatch::LoopPointTotal() const {
  std::uint64_t total = 0;
  for (std::uint32_t l = 0; l < loopCount_ && l < loopSizes_.size(); ++l) total += loopSizes_[l];
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, points_.size()));
}

bool GxDbHatch::GetPoint(std::uint32_t index, CGePoint& out) const {
  if (index >= points_.size()) return false;
  out = points_[index];
  return true;
}

// An index out of range gives 0, which no loop read from a file can have.
std::uint32_t GxDbHatch::GetLoopSize(std::uint32_t index) const {
  return index < loopCount_ && index < loopSizes_.size() ? loopSizes_[index] : 0;
}

bool GxDbHatch::SetAngle(double a) {
  angle_ = NormalizeAngle(a);
  return true;
}

bool GxDbHatch::SetScale(double s) {
  // Written as a negated comparison so that NaN is refused too; s <= 0.0 would let it through.
  if (!(s > 0.0) || !std::isfinite(s)) return false;
  scale_ = s;
  return true;
}

double GxDbHatch::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  // A dragged preview moves the hatch many times a second; its data follows once
  // the drag ends.
  if (EngineCtx().previewTransform) return extSize;
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged | gx::kEntClosed);
  // The outline must be current first, because the dashes and the area below are worked out from
  // it.
  if (associative_) {
    RebuildBoundary();
  } else {
    UpdateBounds();
  }
  if (!solid_) GenerateDashes();
  // The fill colour follows the entity colour here, the reverse of what LoadData does for old
  // records.
  if (color != fillColor) SetFillColor(color);
  area_ = CalcArea();
  return extSize;
}

// ---- Drawing and picking -------------------------------------------------------------------------------

void GxDbHatch::TessellateLoops(GxPaintBuf& buf) const {
  // The loops replace what the main record held: they are one filled area.
  buf.points.clear();
  buf.runs.clear();
  buf.pointCount = 0;
  buf.runCount = 0;
  std::size_t at = 0;
  const std::uint32_t loops = std::min<std::uint32_t>(loopCount_, static_cast<std::uint32_t>(loopSizes_.size()));
  for (std::uint32_t l = 0; l < loops; ++l) {
    const std::uint32_t n = loopSizes_[l];
    if (at + n > points_.size()) break;
    // The first and last flags bracket the loops as one area; a single loop carries both.
    std::uint8_t f = kRunClosed;
    if (l == 0) f |= kRunFirst;
    if (l + 1 == loops) f |= kRunLast;
    // Only a fully opaque hatch marks its loops as filled.
    if (fillAlpha == 255) f |= kRunFilled;
    buf.AddRun(points_.data() + at, static_cast<std::int32_t>(n), f);  // a loop that does not fit is left out
    at += n;
  }
  // The loops were added in the hatch's own coordinates, so the block inserts are applied once to
  // the whole buffer.
  buf.TransformByInserts(buf.inserts);
}

void GxDbHatch::Tessellate(GxPaintBuf& buf) const {
  // A pattern hatch without dashes is painted by its loops, so it does not vanish.
  if (solid_ || dashes_.empty()) {
    TessellateLoops(buf);
  } else {
    buf.mode = GxPaintBuf::kModeHatchDashes;
    for (const GxHatchDash& d : dashes_) {
      // Works on a copy, so the insert transform does not alter the stored dash; a dot becomes a
      // run of one point.
      CGePoint pts[2] = {d.a, d.b};
      const int n = d.point ? 1 : 2;
      for (int i = 0; i < n; ++i) pts[i].TransformByInserts(buf.inserts);
      buf.AddRun(pts, n, 0);
    }
  }
  buf.content = 1;
  buf.entityRunEnd = buf.runCount;
}

// Goes from cheap to costly: a rectangle around the whole hatch hits in any mode, one that misses
// the extents fails, and only then are dashes or loops examined.
bool GxDbHatch::HitTest(const GxExtents& rect, bool crossing, bool inside) {
  if (rect.Contains(extents)) return true;
  if (!extents.Overlaps(rect)) return false;
  auto anyDash = [&] {
    for (const GxHatchDash& d : dashes_) {
      if (rect.Contains(d.box)) return true;
      // The box test spares the segment test for dashes that lie well away from the rectangle.
      if (!rect.Overlaps(d.box)) continue;
      if (rect.HitSegment(CGeLine(d.a.x, d.a.y, d.b.x, d.b.y))) return true;
    }
    return false;
  };
  // A pick at a point: a hatch with lines is hit on a line, one without on its area.
  if (inside) {
    // With fewer than three dashes a point pick falls through to the area, so a sparse pattern can
    // still be picked between its lines.
    if (!solid_ && dashes_.size() >= 3) return anyDash();
    GxPaintBuf& buf = HatchWorkBuf();
    buf.Reset();
    TessellateLoops(buf);
    return PaintContainsPoint(buf, rect.Centre(), true, false) == 1;
  }
  // A window takes only what lies inside it (tested above).
  if (!crossing) return false;
  // Unlike the point pick, a crossing rectangle uses the dashes as soon as there is one.
  if (!solid_ && !dashes_.empty()) return anyDash();
  GxPaintBuf& buf = HatchWorkBuf();
  buf.Reset();
  TessellateLoops(buf);
  return buf.CrossesRect(rect);
}

void GxDbHatch::ExportDashes(CItemPlineList& out) const {
  // A dot is exported as a segment of zero length.
  for (const GxHatchDash& d : dashes_) out.AddSegment(d.a, d.point ? d.a : d.b);
}

// ---- Geometry record and grip ----------------------------------------------------------------------------

int GxDbHatch::GetGeomSize() const { return static_cast<int>(points_.size() * sizeof(CGePoint)); }

bool GxDbHatch::GetGeom(void* buffer) const {
  const std::size_t bytes = points_.size() * sizeof(CGePoint);
  // At 16 bytes a point the block holds 161875 points. A larger outline, or a call without a
  // buffer, is kept in the hatch itself, and buffer is left untouched.
  if (bytes > kGeomBlockBytes || !buffer) {
    geomSnapshot_ = std::make_unique<std::vector<CGePoint>>(points_);
    return true;
  }
  if (bytes) std::memcpy(buffer, points_.data(), bytes);
  return true;
}

bool GxDbHatch::SetGeom(const void* buffer) {
  // A snapshot takes precedence over buffer and is used up by one restore. Only points are put
  // back; bounds, centroid and dashes are not refreshed here.
  if (geomSnapshot_) {
    const std::size_t n = std::min(geomSnapshot_->size(), points_.size());
    std::copy_n(geomSnapshot_->begin(), n, points_.begin());
    geomSnapshot_.reset();
    return true;
  }
  if (!buffer) return false;
  // The buffer must hold as many points as the hatch has now, since the record carries no count.
  if (!points_.empty()) std::memcpy(points_.data(), buffer, points_.size() * sizeof(CGePoint));
  return true;
}

bool GxDbHatch::GetGrip(int key, GxGrip& grip) const {
  if (key != 0 || associative_) return false;
  StartGrip(*this, key, grip);
  SetPointGrip(*this, key, centroid_, grip);
  return true;
}

bool GxDbHatch::PutGrip(int key, const CGePoint& point, double, int flag) {
  if (key != 0) return false;
  // The shift is measured from the current centroid, which then moves to point: from (5, 5), a
  // drag to (8, 6) shifts by (3, 1), and the next call starts at (8, 6).
  const CGePoint v{point.x - centroid_.x, point.y - centroid_.y};
  for (CGePoint& p : points_) {
    p.x += v.x;
    p.y += v.y;
  }
  centroid_ = point;
  // Intermediate drag steps move only the points and the centroid; bounds, dashes and the undo
  // record wait for the final call.
  if (flag) {
    UpdateBoundsAndCentroid();
    GenerateDashes();
    GxDrawing* d = Drawing();
    if (d && d->Undo().CanRecord()) {
      const double values[4] = {v.x, v.y, 0.0, 0.0};
      d->Undo().Add(std::make_unique<CUndoSelEdit>(CUndoSelEdit::kMove, std::vector<std::int64_t>{Id()}, values));
    }
  }
  return true;
}

// ---- Transforms -------------------------------------------------------------------------------------------

void GxDbHatch::AfterTransform() {
  // While reports are suspended only the points change, and bounds, centroid, area and dashes stay
  // as they were.
  if (ReportsSuspended()) return;
  UpdateBoundsAndCentroid();
  area_ = CalcArea();
  GenerateDashes();
}

void GxDbHatch::Move(const CGePoint& v) {
  if (associative_) return;  // it follows its boundary entities
  for (CGePoint& p : points_) {
    p.x += v.x;
    p.y += v.y;
  }
  AfterTransform();
}

void GxDbHatch::MoveFast(const CGePoint& v) { Move(v); }

void GxDbHatch::Scale(const CGePoint& base, double sx, double sy) {
  if (associative_) return;
  // Only the outline is scaled; the pattern's own scale_ is left alone.
  for (CGePoint& p : points_) p = {base.x + (p.x - base.x) * sx, base.y + (p.y - base.y) * sy};
  AfterTransform();
}

void GxDbHatch::Rotate(const CGePoint& centre, double angle) {
  if (associative_) return;
  double c = 1.0, s = 0.0;
  GeCosSin(angle, c, s);
  for (CGePoint& p : points_) {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    // Turns the outline counter-clockwise for a positive angle, so 90 degrees about the origin
    // takes (10, 0) to (0, 10). The pattern's angle_ is not changed.
    p = {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
  }
  AfterTransform();
}

void GxDbHatch::Mirror(const CGePoint& p1, const CGePoint& p2) {
  if (associative_) return;
  for (CGePoint& p : points_) MirrorPointAboutLine(p, p1, p2);
  AfterTransform();
}

// ---- Explode ------------------------------------------------------------------------------------------------

namespace {

// The dash as a line with the hatch's look.
GxDbEntity* AddDashLine(GxDbBlock* into, const GxDbHatch& h, const GxHatchDash& d) {
  auto* line = static_cast<GxDbLine*>(into->AppendEntity(std::make_unique<GxDbLine>(into)));
  if (!line) return nullptr;
  line->SetPoints(d.a, d.point ? d.a : d.b);
  line->layer = h.layer;
  line->linetype = h.linetype;
  line->ltScale = h.ltScale;
  line->lineweight = h.lineweight;
  line->color = h.color;
  line->z = h.z;
  line->refObject = h.refObject;
  line->fillColor = h.fillColor;
  line->fillAlpha = h.fillAlpha;
  line->flags &= ~static_cast<std::uint32_t>(gx::kEntSelected | gx::kEntMarked);
  line->UpdateExtents();
  return line;
}

}  // namespace

// Returns the number of entities put into target: 1 for a block reference, the number of lines in
// the fallback, or 0 when nothing was made.
int GxDbHatch::Explode(GxDbBlock* target) {
  if (solid_) return 0;
  if (dashes_.empty() || !target) return 0;
  GxDrawing* d = Drawing();
  if (!d) return 0;
  // A new block for the lines; an existing block is never written into, so when
  // every name is taken the hatch is not exploded.
  GxDbBlock* lines = nullptr;
  for (int n = 1; n <= kHatchBlockNumbers && !lines; ++n) {
    const std::u16string name = u"Hatch_" + CQvStr::FromUtf8(std::to_string(n));
    if (!d->Blocks().FindBlock(name)) lines = d->Blocks().AddNamed(name);
  }
  if (!lines) return 0;
  {
    // The lines are made without undo records or events, because they are contents of the new
    // block.
    UndoSuspend quiet(d);
    EventsOff off;
    for (const GxHatchDash& dash : dashes_) AddDashLine(lines, *this, dash);
  }
  // The lines keep their drawing coordinates, so base point and insertion point must be the same.
  // With the centroid at (10, 5), a dash end at (12, 7) lies (2, 2) from the base and is inserted
  // back at (12, 7).
  lines->basePoint = centroid_;
  lines->UpdateExtents(nullptr);
  if (target->AddBlockRef(lines, centroid_, 1.0, 1.0, 0.0)) return 1;
  // Without block references in the engine the lines themselves replace the hatch.
  int made = 0;
  for (const GxHatchDash& dash : dashes_) {
    GxDbEntity* line = nullptr;
    {
      // The suspension ends with this scope, so undo recording is active again when AnnounceAdded
      // runs.
      UndoSuspend quiet(d);
      line = AddDashLine(target, *this, dash);
    }
    if (!line) continue;
    target->AnnounceAdded(line);
    ++made;
  }
  return made;
}

// ---- Registration and creation ---------------------------------------------------------------------------

namespace {

bool IsHatchBoundaryKind(const GxDbEntity* e) {
  switch (e->TypeCode()) {
    case gx::kTypePolyline:
    case gx::kTypeCircle:
    case gx::kTypeArc:
    case gx::kTypeEllipse:
    case gx::kTypeRect: return true;
    default: return false;
  }
}

// Dropping the associativity because a boundary entity was erased is taken back
// with the erase: the record re-binds the boundary entities by id.
class CUndoHatchAssoc : public CUndoRecord {
 public:
  // Holds ids instead of pointers, so the entities are looked up afresh on undo and redo.
  CUndoHatchAssoc(std::int64_t hatch, std::vector<std::int64_t> ids)
      : CUndoRecord(kUndoHatchAssoc), hatchId(hatch), boundaryIds(std::move(ids)) {}
  void Undo(GxDrawing& d) override {
    auto* h = dynamic_cast<GxDbHatch*>(d.FindEntity(hatchId));
    // Does nothing if the hatch is gone, is associative again or has no block.
    if (!h || h->IsAssociative() || !h->Block()) return;
    for (std::int64_t id : boundaryIds)
      if (GxDbEntity* e = h->Block()->FindEntity(id)) h->AddBoundaryEntity(e);
    h->UpdateExtents();
  }
  void Redo(GxDrawing& d) override {
    if (auto* h = dynamic_cast<GxDbHatch*>(d.FindEntity(hatchId))) h->DropAssociativity();
  }
  void HeldEntityIds(std::vector<std::int64_t>& out) const override {
    out.push_back(hatchId);
    out.insert(out.end(), boundaryIds.begin(), boundaryIds.end());
  }
  // The hatch takes back only boundaries that are still there.
  bool OutlivesEntities(const std::unordered_set<std::int64_t>& gone, bool) override {
    // Erased boundaries are removed from the list, and the record is worth keeping only while the
    // hatch and at least one boundary remain.
    std::erase_if(boundaryIds, [&](std::int64_t id) { return gone.count(id) != 0; });
    return gone.count(hatchId) == 0 && !boundaryIds.empty();
  }
  std::int64_t hatchId;
  std::vector<std::int64_t> boundaryIds;
};

bool UpdateForBoundary(GxDbEntity* hatchEntity, GxDbEntity* boundary) {
  auto* h = dynamic_cast<GxDbHatch*>(hatchEntity);
  // False tells the caller that this hatch does not depend on the boundary.
  if (!h || h->FindBoundaryEntity(boundary) < 0) return false;
  if (boundary->IsErased()) {
    // The ids are gathered before the link is dropped, because the undo record needs the full set,
    // including the erased entity.
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < h->BoundaryEntityCount(); ++i)
      if (GxDbEntity* e = h->BoundaryEntity(i)) ids.push_back(e->Id());
    h->DropAssociativity();
    // Only an edit inside an undo group records it; an undo or redo itself does not.
    GxDrawing* d = h->Drawing();
    if (d && d->Undo().IsGroupOpen() && !EngineCtx().undoMuted)
      d->Undo().AddAlways(std::make_unique<CUndoHatchAssoc>(h->Id(), std::move(ids)));
  }
  // Runs in both cases: an edited boundary reshapes the outline, while after a drop the hatch goes
  // on with the points it has.
  h->UpdateExtents();
  if (GxDbBlock* b = h->Block()) b->UpdateExtents(h);
  return true;
}

void ExportHatchDashes(const GxDbEntity& e, CItemPlineList& out) {
  if (const auto* h = dynamic_cast<const GxDbHatch*>(&e)) h->ExportDashes(out);
}

}  // namespace

GxDbHatch* BlockAddHatch(GxDbBlock* block, std::u16string_view file, std::u16string_view nameOrText, double scale,
                         double angle) {
  if (!block) return nullptr;
  auto* h = static_cast<GxDbHatch*>(block->AppendEntity(GxDbHatch::New(block)));
  if (!h) return nullptr;
  // With a file, nameOrText selects a pattern in it; without one, it is the pattern definition
  // itself.
  if (!file.empty())
    h->LoadPattern(file, nameOrText, true);
  else
    h->SetPatternDef(nameOrText);
  // A scale of zero or less is ignored and the hatch keeps the one it has.
  if (scale > 0.0) h->SetScale(scale);
  h->SetAngle(angle);
  const std::vector<GxDbEntity*> selected = block->Selection().Entities();
  // One selected entity of a suitable kind is enough to start; the whole selection is then offered
  // to AddBoundaryEntity.
  if (std::any_of(selected.begin(), selected.end(), IsHatchBoundaryKind)) {
    for (GxDbEntity* e : selected) h->AddBoundaryEntity(e);
    h->UpdateExtents();
  }
  block->UpdateExtents(h);
  if (GxDrawing* d = block->Drawing()) {
    // The undo record is added once pattern, boundary and extents are set.
    d->Undo().AddEntity(h);
    d->SetModified(true);
  }
  return h;
}

GxDbHatch* BlockAddHatchFromParams(GxDbBlock* block, const GxHatchParams& p) {
  return BlockAddHatch(block, p.patternFile, p.patternName, p.scale, p.angle);
}

// Must run before hatches are created by type code or expected to follow their boundaries, since
// both go through these callbacks.
void RegisterHatchEntity() {
  RegisterEntityType(gx::kTypeHatch, [](GxDbBlock* b) -> GxDbEntity* { return b->AppendEntity(GxDbHatch::New(b)); });
  RegisterAssocHatchUpdate(&UpdateForBoundary);
  RegisterHatchUpdater([](GxDbBlock* block, GxDbEntity* boundary) {
    if (block) block->UpdateAssocHatches(boundary);
  });
  RegisterHatchDashExporter(&ExportHatchDashes);
  RegisterHatchShapeOperation(&HatchShapeFill);
}
