// Self-intersection test and removal of the loops that crossings cut off.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/edge_box.h"
#include "app/cam/inter_curve.h"
#include "app/shell/core/logger.h"

namespace {

// Two neighbouring edges that meet again closer than this to their joint do not cross.
constexpr double kNeighbourGap = 0.01;
constexpr int kMaxRecordsPerEdge = 10;
// Boxes are compared with a margin well above the intersection tolerances.
constexpr double kBoxMargin = 1e-3;

struct TCrossRecord {
  TPoint2d pt;
  int n;
  int i;
};

bool NeighboursCross(const CEdge& first, const CEdge& second) {
  CInterCurve ic;
  if (!ic.Perform(first, second, 1, 1e-6)) return false;
  return ic.myNbInnerPoints >= 2 &&
         Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) > kNeighbourGap;
}

}  // namespace

int HasSelfIntersection(const DVVertexList& list) {
  const int count = list.Length();
  if (count <= 3) return 0;
  for (int i = 2; i <= count - 1; ++i) {
    for (int k = 1; k < i; ++k) {
      if (IsSamePoint(list.Value(i)->pt, list.Value(k)->pt)) return 1;
    }
  }
  std::vector<CEdge> edges;
  auto addEdge = [&edges](const TPoint2d& a, const TPoint2d& b, const TArcData& arc) {
    if (!IsSamePoint(a, b)) edges.push_back(CEdge::FromVertexArc(a, b, arc));
  };
  addEdge(list.Value(count - 1)->pt, list.Value(1)->pt, list.Value(count)->arc);
  for (int i = 1; i <= count - 2; ++i) addEdge(list.Value(i)->pt, list.Value(i + 1)->pt, list.Value(i + 1)->arc);

  const int m = static_cast<int>(edges.size());
  std::vector<TEdgeBox> boxes;
  boxes.reserve(edges.size());
  for (const CEdge& e : edges) boxes.push_back(TEdgeBox::Of(e));
  for (int t = 0; t < m; ++t) {
    for (int l = t + 1; l < m; ++l) {
      if (l == t + 1) {
        if (NeighboursCross(edges[t], edges[l])) return 1;
        continue;
      }
      if (t == 0 && l == m - 1) {
        if (NeighboursCross(edges[l], edges[t])) return 1;
        continue;
      }
      if (!boxes[t].Overlaps(boxes[l], kBoxMargin)) continue;
      CInterCurve ic;
      ic.myLog = 0;
      if (ic.Perform(edges[t], edges[l], 0, 1e-6) && ic.myNbInnerPoints >= 1) return 1;
    }
  }
  return 0;
}

int DVDrill::ProcessSelfIntersections(DVVertexList& list) {
  if (list.Length() <= 3) return 1;
  list.First()->arc = list.Last()->arc;

  // Repeated vertices.
  {
    const int count = list.Length();
    int matches = 0;
    int i1 = 0, k1 = 0, i2 = 0, k2 = 0;
    int prevMatchI = -10, prevMatchK = -10;
    for (int i = 1; i <= count - 1; ++i) {
      for (int k = 1; k < i; ++k) {
        if (!IsSamePoint(list.Value(i)->pt, list.Value(k)->pt)) continue;
        if (prevMatchI == i - 1 && std::abs(k - prevMatchK) == 1) {
          CLogger::GetInstance()->Write(CLogger::INFO, "Self overlap or too small!");
        }
        ++matches;
        if (matches == 1) i1 = i, k1 = k;
        if (matches == 2) i2 = i, k2 = k;
        prevMatchI = i;
        prevMatchK = k;
        break;
      }
    }
    if (matches == 2 && k1 == 1 && i2 == count - 1 && k2 == i1 + 1) {
      CLogger::GetInstance()->Write(CLogger::INFO, "CLOSED CIRCLE PATH FOUND.");
      return 0;
    }
  }

  // Arcs that run past their neighbour: split them so the crossing lies between edges
  // that are no longer neighbours.
  for (int i = 1; i < list.Length();) {
    const int count = list.Length();
    const Handle(DVPolyVertex) prev = list.Value(i == 1 ? count - 1 : i - 1);
    const Handle(DVPolyVertex) cur = list.Value(i);
    const Handle(DVPolyVertex) next = list.Value(i + 1);
    if (!cur->IsArc() && !next->IsArc()) {
      ++i;
      continue;
    }
    const CEdge e1 = CEdge::FromVertexArc(prev->pt, cur->pt, cur->arc);
    const CEdge e2 = CEdge::FromVertexArc(cur->pt, next->pt, next->arc);
    CInterCurve ic;
    if (ic.Perform(e1, e2, 1, 1e-6) && ic.myNbInnerPoints == 2 &&
        Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()) > kNeighbourGap) {
      CLogger::GetInstance()->Write(CLogger::INFO, "LSIP Found.");
      const TPoint2d a = ic.myInnerPoints[0].Point();
      const TPoint2d b = ic.myInnerPoints[1].Point();
      const TPoint2d q = Distance(b, cur->pt) > Distance(a, cur->pt) ? b : a;
      const TPoint2d mid = CEdge::FromVertexArc(q, cur->pt, cur->arc).GetMidPoint();
      Handle(DVPolyVertex) split = new DVPolyVertex(mid, cur->arc);
      if (i == 1) {
        list.InsertBefore(count, split);
        i += 1;
      } else {
        list.InsertBefore(i, split);
        i += 2;
      }
      continue;
    }
    ++i;
  }

  const int count = list.Length();
  const int m = count - 1;
  std::vector<CEdge> edges;
  std::vector<TEdgeBox> boxes;
  edges.reserve(static_cast<std::size_t>(m));
  for (int k = 1; k <= m; ++k) {
    edges.push_back(CEdge::FromVertexArc(list.Value(k)->pt, list.Value(k + 1)->pt, list.Value(k + 1)->arc));
    boxes.push_back(TEdgeBox::Of(edges.back()));
  }
  const double halfPerimeter = GetPathLength(list, 1, count, 1) / 2;

  DVVertexList r;
  r.Append(list.Value(1));
  bool dropped = false;
  int endEdge = 0;
  bool found = false;
  for (int n = 1; n < m;) {
    if (dropped) {
      if (n == endEdge) {
        r.Append(new DVPolyVertex(r.First()->pt, list.Value(n + 1)->arc));
        break;
      }
      if (n > endEdge) {
        CLogger::GetInstance()->Write(CLogger::INFO, "Arrive at the first dropped small polygon,stop proc self intersection.");
        break;
      }
    }
    std::vector<TCrossRecord> records;
    const CEdge& en = edges[static_cast<std::size_t>(n - 1)];
    for (int i = n + 2; i <= m; ++i) {
      if (n == 1 && i == m) continue;
      if (!boxes[static_cast<std::size_t>(n - 1)].Overlaps(boxes[static_cast<std::size_t>(i - 1)], kBoxMargin)) continue;
      CInterCurve ic;
      ic.myLog = 0;
      if (!ic.Perform(en, edges[static_cast<std::size_t>(i - 1)], 0, 1e-6) || ic.myNbInnerPoints < 1) continue;
      if (static_cast<int>(records.size()) == kMaxRecordsPerEdge) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING,
                                          "[PROCSELFINTER]More than %d self inter point on the same edge,ignoring it.",
                                          kMaxRecordsPerEdge);
        break;
      }
      records.push_back({ic.myInnerPoints[0].Point(), n, i});
      found = true;
    }
    if (records.size() >= 2) {
      // Nearest to the edge's start first; equally near crossings of consecutive edges
      // take the higher edge first. Few records: a plain insertion sort.
      const TPoint2d start = list.Value(n)->pt;
      auto before = [&start](const TCrossRecord& a, const TCrossRecord& b) {
        const double da = Distance(a.pt, start);
        const double db = Distance(b.pt, start);
        if (std::fabs(da - db) <= 1e-6 && std::abs(a.i - b.i) == 1) return a.i > b.i;
        return da < db;
      };
      for (std::size_t j = 1; j < records.size(); ++j) {
        for (std::size_t k = j; k > 0 && before(records[k], records[k - 1]); --k) std::swap(records[k], records[k - 1]);
      }
    }
    bool jumped = false;
    for (const TCrossRecord& rec : records) {
      Handle(DVPolyVertex) q = new DVPolyVertex(rec.pt, list.Value(n + 1)->arc);
      r.Append(q);
      const double loop = GetPathLength(list, n + 1, rec.i, 1) + Distance(rec.pt, list.Value(n + 1)->pt) +
                          Distance(rec.pt, list.Value(rec.i)->pt);
      if (halfPerimeter >= loop) {
        n = rec.i;
        jumped = true;
        break;
      }
      r.Clear();
      r.Append(q);
      dropped = true;
      endEdge = rec.i;
    }
    if (!jumped) {
      r.Append(list.Value(n + 1));
      ++n;
    }
  }
  if (!found) return 1;
  if (!dropped) r.Append(list.Value(count));
  if (halfPerimeter > GetPathLength(r, 1, r.Length(), 1)) {
    CLogger::GetInstance()->WriteLine(
        CLogger::WARNING, "The length of result polygon is less than the min edge length,stop processing self-intersection.");
    return 0;
  }
  list = r;
  list.First()->arc = list.Last()->arc;
  return 1;
}
