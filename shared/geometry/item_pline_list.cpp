/*
 * Keeps a list of polylines, each with a 64-bit user value, and applies measurements and
 * transforms to the whole list by walking its items. It also fills the list from a binary record
 * and breaks a self-crossing outline into separate segments. Reading replaces the contents and can
 * stop partway, leaving the complete items read so far. Splitting works on a temporary segment
 * list, so the source polyline is not changed.
 */
#include "shared/geometry/item_pline_list.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/item_line_list.h"
#include "shared/util/qv_stream.h"

// Points within the tolerance of each other leave an item with a single vertex, because AddVertex
// drops the second.
CItemPline::CItemPline(const CGePoint (&pts)[2]) {
  AddVertex(pts[0]);
  AddVertex(pts[1]);
}

CItemPline::CItemPline(const CGePoint (&pts)[4]) { SetFromPoints(pts, 4, true); }

CItemPline::CItemPline(const CGePolyline& list, std::uint64_t user) : userValue(user) { CopyFrom(list); }

CItemPline* CItemPlineList::AddNew(std::uint64_t user) { return Append(std::make_unique<CItemPline>(user)); }

CItemPline* CItemPlineList::AddPline(const CGePolyline& list, std::uint64_t user) {
  return Append(std::make_unique<CItemPline>(list, user));
}

CItemPline* CItemPlineList::AddSegment(const CGePoint& a, const CGePoint& b) {
  const CGePoint pts[2] = {a, b};
  return AddSegment(pts);
}

CItemPline* CItemPlineList::AddSegment(const CGePoint (&pts)[2]) { return Append(std::make_unique<CItemPline>(pts)); }

CItemPline* CItemPlineList::AddQuad(const CGePoint (&pts)[4]) { return Append(std::make_unique<CItemPline>(pts)); }

std::size_t CItemPlineList::CopyFrom(const CItemPlineList& other) {
  // Emptying this list would destroy the source too, so copying onto itself only returns the
  // count.
  if (&other == this) return Count();
  DeleteAll();
  std::size_t n = 0;
  for (const CItemPline* p = other.First(); p != nullptr; p = p->NextPline()) {
    AddPline(*p, 0);
    ++n;
  }
  return n;
}

std::uint64_t CItemPlineList::CountVertices() const {
  std::uint64_t n = 0;
  for (const CItemPline* p = First(); p != nullptr; p = p->NextPline()) n += p->Count();
  return n;
}

void CItemPlineList::GetExtents(GxExtents& out) const {
  out = {};
  bool first = true;
  for (const CItemPline* p = First(); p != nullptr; p = p->NextPline()) {
    // An item without vertices has no box, and must not be taken as the first one either.
    if (p->Count() == 0) continue;
    GxExtents b = p->GetExtents();
    if (first) {
      out = b;
      first = false;
      continue;
    }
    out.Grow(b);
  }
}

double CItemPlineList::GetLength() const {
  double len = 0.0;
  for (const CItemPline* p = First(); p != nullptr; p = p->NextPline()) len += p->GetLength();
  return len;
}

// Uses absolute areas, so direction does not matter and an outline lying inside another adds to
// the total: 2 and 0.125 give 2.125.
double CItemPlineList::GetArea() const {
  double area = 0.0;
  for (const CItemPline* p = First(); p != nullptr; p = p->NextPline())
    if (p->Count() >= 3) area += std::fabs(p->GetArea());
  return area;
}

bool CItemPlineList::CrossesRect(const GxExtents& box) const {
  for (const CItemPline* p = First(); p != nullptr; p = p->NextPline()) {
    // The loop below reads the first vertex's successor without a null test, so empty items must
    // be passed over. An item with one vertex has no segment and never counts as crossing.
    if (p->Count() == 0) continue;
    for (const CGeVertex* v = p->First(); v->NextVertex() != nullptr; v = v->NextVertex())
      if (box.HitSegment(CGeLine(v->Point(), v->NextVertex()->Point()))) return true;
    if (p->IsClosed() && box.HitSegment(CGeLine(p->Last()->Point(), p->First()->Point()))) return true;
  }
  return false;
}

void CItemPlineList::Move(double dx, double dy) {
  for (CItemPline* p = First(); p != nullptr; p = p->NextPline()) p->Move(dx, dy);
}

void CItemPlineList::Scale(const CGePoint& c, double sx, double sy) {
  for (CItemPline* p = First(); p != nullptr; p = p->NextPline()) p->Scale(c, sx, sy);
}

void CItemPlineList::Rotate(const CGePoint& c, double angle) {
  for (CItemPline* p = First(); p != nullptr; p = p->NextPline()) p->Rotate(c, angle);
}

void CItemPlineList::RotateMove(const CGePoint& c, double angle, const CGePoint& offset) {
  for (CItemPline* p = First(); p != nullptr; p = p->NextPline()) p->RotateMove(c, angle, offset);
}

void CItemPlineList::Mirror(const CGePoint& p1, const CGePoint& p2) {
  for (CItemPline* p = First(); p != nullptr; p = p->NextPline()) p->Mirror(p1, p2);
}

void CItemPlineList::SetAllUserValues() {
  for (CItemPline* p = First(); p != nullptr; p = p->NextPline()) p->userValue = kAllUserValue;
}

std::size_t CItemPlineList::ToBoundaryLines(CItemLineList& out) const {
  out.DeleteAll();
  const double t = GePointTolerance();
  std::size_t n = 0;
  for (const CItemPline* p = First(); p != nullptr; p = p->NextPline()) {
    for (const CGeVertex* v = p->First(); v != nullptr; v = v->NextVertex()) {
      // The last vertex is joined to the first whether or not the item is closed, so an open item
      // of two points gives two lines, there and back. A lone vertex is paired with itself and
      // dropped by the tolerance test.
      const CGeVertex* w = v->NextVertex() ? v->NextVertex() : p->First();
      if (std::fabs(w->x - v->x) <= t && std::fabs(w->y - v->y) <= t) continue;
      out.AddLine(v->Point(), w->Point());
      ++n;
    }
  }
  return n;
}

bool CItemPlineList::ReadFromStream(CQvStream& stream) {
  // Old items go before anything is read, so a failed read does not leave them mixed with new
  // ones.
  DeleteAll();
  std::int64_t count = 0, header = 0;
  stream.ReadInt64(count);
  stream.ReadInt64(header);
  double doubles[6] = {0, 0, 0, 0, 0, 0};
  for (double& d : doubles) stream.ReadDouble(d);
  // The header members are assigned only after this check, so a short header leaves their previous
  // values in place.
  if (stream.HasError()) return false;
  headerValue = static_cast<std::uint64_t>(header);
  std::copy(std::begin(doubles), std::end(doubles), headerDoubles);
  const std::uint64_t n = static_cast<std::uint64_t>(count);
  // The count reserves nothing; a negative or inflated one just runs until a read fails.
  for (std::uint64_t i = 0; i < n; ++i) {
    std::int64_t key = 0, points = 0;
    if (!stream.ReadInt64(key) || !stream.ReadInt64(points)) return false;
    // The count comes from outside: never loop or read beyond what the block holds.
    const std::uint64_t m = static_cast<std::uint64_t>(points);
    // A point takes two doubles, 16 bytes. Dividing what is left avoids the overflow of m * 16,
    // and a negative count turns into a huge one and is refused here too.
    if (m > stream.Remaining() / 16) {
      stream.SetError();
      return false;
    }
    auto item = std::make_unique<CItemPline>(static_cast<std::uint64_t>(key));
    for (std::uint64_t k = 0; k < m; ++k) {
      double x = 0.0, y = 0.0;
      stream.ReadDouble(x);
      stream.ReadDouble(y);
      // Repeated points are dropped here, so the item can hold fewer than m vertices.
      item->AddVertexXY(x, y);
    }
    // An item cut short is destroyed with its unique_ptr, and those already appended stay.
    if (stream.HasError()) return false;
    Append(std::move(item));
  }
  return true;
}

bool CItemPlineList::ReadFromMemory(const void* data, std::size_t size) {
  CQvStream stream;
  if (data == nullptr || !stream.OpenMemoryRead(data, size)) {
    DeleteAll();
    return false;
  }
  bool ok = ReadFromStream(stream);
  stream.Close();
  return ok;
}

namespace {

// Splits the first crossing pair found (in list order) into four pieces appended at
// the end; false when no pair crosses.
bool SplitFirstCrossing(CItemLineList& segs) {
  for (CItemLine* s1 = segs.First(); s1 != nullptr; s1 = s1->NextLine()) {
    for (CItemLine* s2 = s1->NextLine(); s2 != nullptr; s2 = s2->NextLine()) {
      // Segments that share an end only touch there. This also keeps the four pieces of a split
      // from being split again at their common point.
      if (s1->FindSharedEnd(*s2, 1.0) != 0) continue;
      CGePoint x;
      if (s1->IntersectEx(*s2, x, 0, 1, 0, 1) != 3) continue;
      // The pieces are added first because they read the ends of s1 and s2, which the deletions
      // destroy.
      segs.AddLine(s1->Start(), x);
      segs.AddLine(x, s1->End());
      segs.AddLine(s2->Start(), x);
      segs.AddLine(x, s2->End());
      segs.Delete(s1);
      segs.Delete(s2);
      // Both loop pointers now refer to deleted items, so the scan cannot go on and the caller
      // starts it afresh.
      return true;
    }
  }
  return false;
}

// Every split leaves four pieces that meet at the crossing, so the scan ends; the
// cap only guards against rounding pathologies in huge outlines.
constexpr int kMaxSplits = 1000000;

}  // namespace

int CGePolyline::SplitAtCrossings(CItemPlineList& out) const {
  CItemLineList segs;
  // Returns before out is touched, so its items survive in this case only.
  if (ToSegmentList(segs) < 4) return 0;
  // The work is done in the condition. Each split swaps two segments for four, so a bow tie goes
  // from 4 to 6.
  for (int i = 0; i < kMaxSplits && SplitFirstCrossing(segs); ++i) {
  }
  out.DeleteAll();
  int n = 0;
  for (const CItemLine* s = segs.First(); s != nullptr; s = s->NextLine()) {
    out.AddSegment(s->Start(), s->End());
    ++n;
  }
  // Not a count of crossings: a plain closed square has none, yet returns its 4 edges.
  return n;
}
