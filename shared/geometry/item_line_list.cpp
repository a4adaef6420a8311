/*
 * Stores loose segments and converts between them and polylines. ChainToPolyline consumes items as
 * it joins them end to end, while ToSegmentList adds a polyline's edges to a list and leaves the
 * polyline as it was. Items carry no order that callers can rely on, so chaining searches the
 * whole list for each join.
 */
#include "shared/geometry/item_line_list.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "shared/geometry/ge_polyline.h"

CItemLine* CItemLineList::AddSegment(double x1, double y1, double x2, double y2, std::int64_t user) {
  return Append(std::make_unique<CItemLine>(CGeLine(x1, y1, x2, y2), user));
}

CItemLine* CItemLineList::AddLine(const CGePoint& a, const CGePoint& b, std::int64_t user) {
  return Append(std::make_unique<CItemLine>(a, b, user));
}

void CItemLineList::AddBoxEdges(const GxExtents& box) {
  AddLine({box.xMin, box.yMin}, {box.xMin, box.yMax});
  AddLine({box.xMin, box.yMax}, {box.xMax, box.yMax});
  AddLine({box.xMax, box.yMax}, {box.xMax, box.yMin});
  AddLine({box.xMax, box.yMin}, {box.xMin, box.yMin});
}

void CItemLineList::GetExtents(GxExtents& out) const {
  out = {};
  bool first = true;
  for (const CItemLine* l = First(); l != nullptr; l = l->NextLine()) {
    GxExtents b;
    l->GetExtents(b);
    // The first box is copied, not grown from the zero box, which would pull the origin into the
    // result.
    if (first) {
      out = b;
      first = false;
      continue;
    }
    out.Grow(b);
  }
}

void CItemLineList::RotateAboutOrigin(double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  for (CItemLine* l = First(); l != nullptr; l = l->NextLine()) {
    // Copies are needed because x1 and x2 are overwritten before the new y1 and y2 are computed
    // from them.
    double x1 = l->x1, y1 = l->y1, x2 = l->x2, y2 = l->y2;
    l->x1 = c * x1 - s * y1;
    l->y1 = s * x1 + c * y1;
    l->x2 = c * x2 - s * y2;
    l->y2 = s * x2 + c * y2;
  }
}

namespace {
// Compares each axis on its own, so with t = 1 the points (0, 0) and (1, 1) meet.
inline bool Meet(const CGePoint& a, const CGePoint& b, double t) {
  return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t;
}
}  // namespace

bool CItemLineList::ChainToPolyline(double t, CGePolyline& list, std::uint64_t* count) {
  std::uint64_t n = 0;
  auto store = [&] {
    if (count != nullptr) *count = n;
  };
  if (IsEmpty()) {
    store();
    list.CloseIfEndsMeet();
    return false;
  }
  CItemLine* head = First();
  list.AddVertex(head->Start());
  list.AddVertex(head->End());
  CGePoint free = head->End();
  Delete(head);
  // Counts points handed to AddVertex, not vertices kept: four square edges give 5 for a closed
  // list of four.
  n = 2;
  bool turned = false;
  while (!IsEmpty()) {
    bool joined = false;
    for (CItemLine* l = First(); l != nullptr; l = l->NextLine()) {
      CGePoint next;
      if (Meet(l->Start(), free, t)) {
        next = l->End();
      } else if (Meet(l->End(), free, t)) {
        next = l->Start();
      } else {
        continue;
      }
      list.AddVertex(next);
      free = next;
      ++n;
      // The item is gone after this, so the loop must leave and search again from the head.
      Delete(l);
      joined = true;
      break;
    }
    if (joined) continue;
    // One turn is enough: the end left behind found no match, and the items only become fewer.
    if (!turned) {
      // Grow the other end: a closed list keeps its first vertex at the start.
      list.Reverse();
      free = list.Last()->Point();
      turned = true;
      continue;
    }
    if (!list.IsClosed() && list.Count() > 1 && list.Last()->Point().IsEqualTo(list.First()->Point())) {
      list.RemoveLastVertex();
      list.SetClosed(true);
    }
    store();
    return true;
  }
  store();
  list.CloseIfEndsMeet();
  return false;
}

int CGePolyline::ToSegmentList(CItemLineList& out) const {
  if (Count() < 2) return 0;
  int n = 0;
  for (const CGeVertex* v = First(); v->NextVertex() != nullptr; v = v->NextVertex()) {
    out.AddLine(v->Point(), v->NextVertex()->Point());
    ++n;
  }
  // With a single edge, the way back would only repeat it.
  if (IsClosed() && n >= 2) {
    out.AddLine(Last()->Point(), First()->Point());
    ++n;
  }
  return n;
}
