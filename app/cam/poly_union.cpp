// Union of two closed contours: the outline traced from their classified intersection
// points, switching contours where one runs into the other.
#include <algorithm>
#include <cmath>

#include <utility>
#include <vector>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/cam/poly_bool_calc.h"
#include "app/cam/scratch_vector.h"
#include "app/shell/core/logger.h"

namespace {

constexpr double kUnionSnap = 5e-4;
// Short edges are merged below this length, as splinters of the crossing search.
constexpr double kUnionShortEdge = 0.005;
// How far a merged edge may leave the traced path where it replaces more than a
// splinter (finely segmented arcs): well under the 1 µm arcs are chorded to.
constexpr double kUnionPathError = 1e-4;
constexpr int kMaxStepsWithoutProgress = 10;
constexpr int kMaxPointsPerLoop = 300;

bool IsUnionCrossing(int t) { return t == IPT_OUT || t == IPT_IN; }

double LoopPerimeter(const DVVertexList& loop) {
  double sum = 0.0;
  for (int i = 1; i < loop.Length(); ++i) {
    const TPoint2d& a = loop.Point(i);
    const DVPolyVertex& b = loop.Value(i + 1);
    if (IsNearPoint(a, b.pt) && !b.IsArc()) continue;
    sum += CEdge::FromVertexArc(a, b.pt, b.arc).Length();
  }
  return sum;
}

int FindIndex(const CInterPointList& list, const TPoint2d& p) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (IsNearPoint(list[i].Point(), p)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

/// Walks the two contours from intersection point to intersection point and builds the
/// union's loops.
class CLoopTracer {
 public:
  CLoopTracer(CPolyBoolCalc& calc, CInterPointList& a, CInterPointList& b, DVLoopList& loops)
      : m_calc(calc), m_lists{&b, &a}, m_loops(loops) {
    // Room for both contours and every crossing at once, and for both contours' arc
    // centres: the loop grows vertex by vertex.
    m_loop.Reserve(calc.m_s1.Length() + calc.m_s2.Length() + 2 * static_cast<int>(a.size()) + 2,
                   calc.m_s1.CentreCount() + calc.m_s2.CentreCount());
  }

  int Trace(int& relation);

 private:
  enum { S2 = 0, S1 = 1 };

  CInterPointList& List(int k) { return *m_lists[k]; }
  const DVVertexList& Contour(int k) const { return k == S1 ? m_calc.m_s1 : m_calc.m_s2; }
  static int EdgeOn(const CInterPoint& p, int k) { return k == S1 ? p.nEdge1 : p.nEdge2; }
  static int TypeOn(const CInterPoint& p, int k) { return k == S1 ? p.nType1 : p.nType2; }
  int EffectiveType(const CInterPoint& p, int k) const;
  int Tag() const { return (m_k == S1 ? 1 : 3) + (m_forward[m_k] ? 0 : 1); }
  bool Before(const CInterPoint& n, const CInterPoint& p, int k) const {
    return EdgeOn(n, k) < EdgeOn(p, k) || (EdgeOn(n, k) == EdgeOn(p, k) && n.nOrder < p.nOrder);
  }
  int NextIndex(int pos) const {
    const int n = static_cast<int>(m_lists[m_k]->size());
    return m_forward[m_k] ? (pos + 1) % n : (pos + n - 1) % n;
  }
  int PrevIndex(int pos) const {
    const int n = static_cast<int>(m_lists[m_k]->size());
    return m_forward[m_k] ? (pos + n - 1) % n : (pos + 1) % n;
  }
  void MarkUsed(const TPoint2d& p);
  void AppendInterPoint(const CInterPoint& p);
  void AppendVertexBackward(int k, int contour);
  void AppendForwardPath(const CInterPoint& p, const CInterPoint& n);
  void AppendBackwardPath(const CInterPoint& p, const CInterPoint& n);
  // Closes and keeps the loop; false when the trace ends.
  bool CompleteLoop();
  void StartLoop(int indexInA);

  CPolyBoolCalc& m_calc;
  CInterPointList* m_lists[2];
  DVLoopList& m_loops;
  DVVertexList m_loop;
  TPoint2d m_start;
  int m_k = S1;
  bool m_forward[2] = {true, true};
  int m_pos = 0;
  int m_lastFrom = S2;
  int m_r = 0;
  int m_usedRun = 0;
  int m_remaining = 0;
  bool m_failed = false;
};

int CLoopTracer::EffectiveType(const CInterPoint& p, int k) const {
  const int before = k == S1 ? p.nBefore1 : p.nBefore2;
  const int after = k == S1 ? p.nAfter1 : p.nAfter2;
  if (before == PIECE_ON && after == PIECE_IN) return IPT_IN;
  if (before == PIECE_ON && after == PIECE_OUT) return IPT_OUT;
  if (before == PIECE_IN && after == PIECE_ON) return IPT_OUT;
  if (before == PIECE_OUT && after == PIECE_ON) return IPT_IN;
  return TypeOn(p, k);
}

void CLoopTracer::MarkUsed(const TPoint2d& p) {
  for (int k = 0; k < 2; ++k) {
    for (CInterPoint& q : List(k)) {
      if (IsNearPoint(q.Point(), p)) q.bUsed = 1;
    }
  }
}

void CLoopTracer::AppendInterPoint(const CInterPoint& p) {
  m_calc.m_previous = m_calc.m_current;
  m_calc.m_current = p;
  m_calc.m_nPrevContour = m_lastFrom;
  MarkUsed(p.Point());
  if (m_loop.IsEmpty() || !IsNearPoint(m_loop.Last().pt, p.Point(), kUnionSnap)) {
    const DVVertexList& from = Contour(m_lastFrom);
    const int end = EdgeOn(p, m_lastFrom) + 1;
    TArcData arc = (end >= 1 && end <= from.Length()) ? from.Arc(end) : TArcData{};
    if (!m_forward[m_lastFrom]) arc = ReverseArcSense(arc);
    m_loop.Append(DVPolyVertex(p.Point(), arc));
  }
  ++m_r;
  m_lastFrom = m_k;
}

void CLoopTracer::AppendVertexBackward(int k, int contour) {
  const DVVertexList& s = Contour(contour);
  if (k < 1 || k + 1 > s.Length()) return;
  const TPoint2d& pt = s.Point(k);
  if (!m_loop.IsEmpty() && IsNearPoint(m_loop.Last().pt, pt, kUnionSnap)) return;
  m_loop.Append(DVPolyVertex(pt, ReverseArcSense(s.Arc(k + 1))));
}

void CLoopTracer::AppendForwardPath(const CInterPoint& p, const CInterPoint& n) {
  const int contour = m_k == S1 ? 1 : 0;
  const DVVertexList& s = Contour(m_k);
  const int pe = EdgeOn(p, m_k);
  const int ne = EdgeOn(n, m_k);
  if (Before(n, p, m_k)) {
    for (int v = pe + 1; v <= s.Length(); ++v) m_calc.AppendVertexForward(m_loop, v - 1, contour);
    for (int v = 2; v <= ne; ++v) m_calc.AppendVertexForward(m_loop, v - 1, contour);
  } else {
    for (int v = pe + 1; v <= ne; ++v) m_calc.AppendVertexForward(m_loop, v - 1, contour);
  }
}

void CLoopTracer::AppendBackwardPath(const CInterPoint& p, const CInterPoint& n) {
  const int pe = EdgeOn(p, m_k);
  const int ne = EdgeOn(n, m_k);
  const bool after = EdgeOn(n, m_k) > pe || (ne == pe && n.nOrder > p.nOrder);
  if (after) {
    for (int k = pe; k >= 1; --k) AppendVertexBackward(k, m_k);
    for (int k = Contour(m_k).Length() - 1; k >= ne + 1; --k) AppendVertexBackward(k, m_k);
  } else {
    for (int k = pe; k >= ne + 1; --k) AppendVertexBackward(k, m_k);
  }
}

void CLoopTracer::StartLoop(int indexInA) {
  m_loop.Clear();
  m_k = S1;
  m_forward[0] = m_forward[1] = true;
  m_pos = indexInA;
  m_lastFrom = S2;
  m_r = 0;
  m_usedRun = 0;
  m_start = List(S1)[static_cast<std::size_t>(indexInA)].Point();
}

bool CLoopTracer::CompleteLoop() {
  CLogger* log = CLogger::GetInstance();
  if (m_loop.IsEmpty() || !IsNearPoint(m_loop.Last().pt, m_start, kUnionSnap)) {
    TArcData arc;
    const DVVertexList& s2 = m_calc.m_s2;
    const int idx = FindIndex(List(S2), m_start);
    if (idx >= 0) {
      const CInterPoint& p = List(S2)[static_cast<std::size_t>(idx)];
      int end = p.nEdge2 + 1;
      if (m_forward[S2]) {
        if (end <= s2.Length()) arc = s2.Arc(end);
      } else {
        if (p.bAtVertex2) end = end + 1 > s2.Length() ? 2 : end + 1;
        if (end <= s2.Length()) arc = ReverseArcSense(s2.Arc(end));
      }
    }
    m_loop.Append(DVPolyVertex(m_start, arc));
  }
  if (!m_failed) SimplifyUnionLoop(m_loop, kUnionShortEdge, kUnionPathError);
  if (IsValidLoop(m_loop)) {
    // The loop is finished: its block goes to the result instead of a copy of it.
    m_loops.Append(DVVertexList());
    m_loops.ChangeLast() = std::move(m_loop);
  } else {
    log->Write(CLogger::INFO, "Omit invalid result loop.");
  }
  m_loop.Clear();
  if (m_failed) return false;
  if (m_r >= m_remaining) return false;
  m_remaining -= m_r;
  if (m_remaining < 2) {
    log->Write(CLogger::INFO, "Stop searching when only one inter point left[1].");
    return false;
  }
  for (std::size_t i = 0; i < List(S1).size(); ++i) {
    if (!List(S1)[i].bUsed) {
      StartLoop(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

int CLoopTracer::Trace(int& relation) {
  CLogger* log = CLogger::GetInstance();
  CInterPointList& a = List(S1);
  int startIndex = -1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsUnionCrossing(a[i].nType1)) {
      startIndex = static_cast<int>(i);
      break;
    }
  }
  if (startIndex < 0) {
    relation = REL_SEPARATE;
    return 0;
  }
  m_remaining = static_cast<int>(a.size());
  StartLoop(startIndex);
  int stepsWithoutProgress = 0;
  for (;;) {
    const int rBefore = m_r;
    bool loopDone = false;
    bool traceEnds = false;
    CInterPointList& list = List(m_k);
    const CInterPoint p = list[static_cast<std::size_t>(m_pos)];
    const int nIndex = NextIndex(m_pos);
    const CInterPoint n = list[static_cast<std::size_t>(nIndex)];
    if (m_r > 0 && IsNearPoint(p.Point(), m_start)) {
      loopDone = true;
    } else {
      bool handled = false;
      if (p.bUsed) {
        ++m_usedRun;
        const CInterPoint& p1 = list[static_cast<std::size_t>(PrevIndex(m_pos))];
        const CInterPoint& p2 = list[static_cast<std::size_t>(PrevIndex(PrevIndex(m_pos)))];
        if (m_usedRun == 1 && p1.bUsed && m_calc.m_nPrevContour != m_k &&
            (!p2.bUsed || !IsUnionCrossing(TypeOn(p1, m_k))) && IsNearPoint(p.Point(), m_calc.m_previous.Point())) {
          log->Write(CLogger::INFO, "Met searched inter point firstly,try to find loop reversely[%d].", Tag());
          while (!m_loop.IsEmpty() && !IsNearPoint(m_loop.Last().pt, p1.Point())) m_loop.Remove(m_loop.Length());
          m_forward[m_k] = !m_forward[m_k];
          m_pos = FindIndex(list, p1.Point());
          handled = true;
        } else if (m_usedRun == 1 || m_usedRun >= 3) {
          log->Write(CLogger::INFO, "Stop searching for metting the inter point searched:%d[%d].", m_usedRun, Tag());
          while (!m_loop.IsEmpty() && !IsNearPoint(m_loop.First().pt, p.Point())) m_loop.Remove(1);
          if (m_loop.IsEmpty()) {
            log->Write(CLogger::INFO, "Enter in the polygon searched accidently,\nmaybe no valid new loop,stop loop searching.[%d]",
                       Tag());
            traceEnds = true;
          } else {
            m_start = p.Point();
            loopDone = true;
          }
          handled = true;
        }
      } else {
        m_usedRun = 0;
      }
      if (!handled) {
        const int t = EffectiveType(p, m_k);
        const int other = 1 - m_k;
        auto switchContour = [&]() {
          const int idx = FindIndex(List(other), p.Point());
          if (idx >= 0) {
            m_k = other;
            m_pos = idx;
          } else {
            m_pos = nIndex;
          }
        };
        if (t == IPT_UNKNOWN || t < 0 || t > IPT_INCUT) {
          m_pos = nIndex;
        } else if (m_forward[m_k]) {
          if (t == IPT_IN) {
            if (m_lastFrom == m_k) switchContour();
            else m_forward[m_k] = false;
          } else {
            AppendInterPoint(p);
            AppendForwardPath(p, n);
            m_pos = nIndex;
          }
        } else {
          if (t == IPT_OUT) {
            switchContour();
          } else {
            AppendInterPoint(p);
            AppendBackwardPath(p, n);
            m_pos = nIndex;
          }
        }
      }
    }
    if (traceEnds) break;
    if (!loopDone) {
      stepsWithoutProgress = m_r == rBefore ? stepsWithoutProgress + 1 : 0;
      if (stepsWithoutProgress > kMaxStepsWithoutProgress || m_r > kMaxPointsPerLoop) {
        log->WriteLine(CLogger::ERROR, "Composite dark-dark layer failed!");
        m_failed = true;
        CompleteLoop();
        break;
      }
      continue;
    }
    stepsWithoutProgress = 0;
    if (!CompleteLoop()) break;
  }
  if (m_loops.IsEmpty()) {
    relation = REL_SEPARATE;
    log->Write(CLogger::INFO, "[BOOLCALC]:No valid result loop,look it as SEPARATE.");
    return 0;
  }
  if (m_loops.Length() == 1) return m_failed ? 0 : 1;
  int longest = 1;
  double best = LoopPerimeter(m_loops.Value(1));
  for (int i = 2; i <= m_loops.Length(); ++i) {
    const double len = LoopPerimeter(m_loops.Value(i));
    if (len > best) best = len, longest = i;
  }
  if (longest != 1) m_loops.Exchange(1, longest);
  return m_failed ? 0 : 1;
}

int CPolyBoolCalc::Union(DVLoopList& loops, int& relation) {
  if (!m_bClosed1 || !m_bClosed2) {
    relation = REL_SEPARATE;
    return 0;
  }
  TScratchVector<CInterPoint> aStore, bStore;
  CInterPointList& a = *aStore;
  CInterPointList& b = *bStore;
  Prepare(a, b);
  relation = ClassifyRelation(a);
  switch (relation) {
    case REL_CROSS: {
      CLoopTracer tracer(*this, a, b, loops);
      return tracer.Trace(relation);
    }
    case REL_FIRST_INSIDE:
      loops.Append(m_s2);
      return 1;
    case REL_SECOND_INSIDE:
      loops.Append(m_s1);
      return 1;
    default:
      return 0;
  }
}

int CPolyBoolCalc::GetRelation(DVLoopList& result, int& relation) {
  if (m_s1.IsEmpty() || m_s2.IsEmpty()) {
    relation = REL_SEPARATE;
    return 0;
  }
  const int done = Union(result, relation);
  if (relation < REL_CROSS || relation > REL_SEPARATE) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Unknown position relation of polygon!");
    return 0;
  }
  return done;
}

namespace {

// What merging short edges and repairing arc centres make of a list whose merge keeps
// every vertex: the list closed on its first vertex, its centres repaired; in place.
void CloseAndRepairInPlace(DVVertexList& vertices) {
  const TArcData closing = vertices.Last().arc;
  vertices.SetArc(1, closing);
  vertices.SetValue(vertices.Length(), DVPolyVertex(vertices.Point(1), closing));
  DVDrill::AutoRepairCenterPoint(vertices);
}

}  // namespace

int SimplifyLoop(DVVertexList& vertices, double tolerance) {
  if (DVDrill::MergeKeepsEveryVertex(vertices, tolerance)) {
    CloseAndRepairInPlace(vertices);
    return 1;
  }
  DVVertexList copy = CopyVertexList(vertices);
  const int changed = DVDrill::MergeShortEdges(copy, tolerance);
  if (changed) {
    DVDrill::AutoRepairCenterPoint(copy);
    vertices = copy;
  }
  return changed;
}

namespace {

double SegmentDistanceSq(const TPoint2d& p, const TPoint2d& a, const TPoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double px = p.x - a.x, py = p.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double u = len2 > 0 ? (px * dx + py * dy) / len2 : 0.0;
  u = u < 0 ? 0 : (u > 1 ? 1 : u);
  const double ex = px - u * dx, ey = py - u * dy;
  return ex * ex + ey * ey;
}

// A closed loop read by position along it: position p and p + (n - 1) are the same
// vertex, and the edge into position p carries the arc of that vertex (the closing
// vertex's for the first).
class CLoopPath {
 public:
  explicit CLoopPath(const DVVertexList& loop) : m_loop(loop), m_n(loop.Length()) {}
  int Period() const { return m_n - 1; }
  int Index(int p) const { return (p - 1) % (m_n - 1) + 1; }
  const TPoint2d& Point(int p) const { return m_loop.Point(Index(p)); }
  TArcData ArcInto(int p) const {
    const int i = Index(p);
    return m_loop.Arc(i == 1 ? m_n : i);
  }
  // Largest squared distance of the vertices strictly between positions a and b from
  // the straight edge that would replace them.
  double DeviationSq(int a, int b) const {
    double worst = 0.0;
    for (int p = a + 1; p < b; ++p) worst = std::max(worst, SegmentDistanceSq(Point(p), Point(a), Point(b)));
    return worst;
  }
  // Total length of the edges shorter than `shortEdge` between positions a and b.
  double ShortLength(int a, int b, double shortEdge) const {
    double sum = 0.0;
    for (int p = a + 1; p <= b; ++p) {
      const double d = Distance(Point(p - 1), Point(p));
      if (d < shortEdge) sum += d;
    }
    return sum;
  }
  // Positions between a and b (both kept) that keep the path within `error`: vertices
  // next to an arc edge stay, straight runs between them are thinned Douglas-Peucker
  // style, each dropped vertex measured against the original path.
  void Thin(int a, int b, double error, std::vector<int>& keep) const {
    const double errorSq = error * error;
    std::vector<std::pair<int, int>> todo;
    int from = a;
    for (int p = a + 1; p <= b; ++p) {
      if (p < b && ArcInto(p).nSense == SENSE_LINE && ArcInto(p + 1).nSense == SENSE_LINE) continue;
      todo.emplace_back(from, p);
      from = p;
    }
    std::vector<int> found;
    while (!todo.empty()) {
      const auto [i, j] = todo.back();
      todo.pop_back();
      found.push_back(j);
      int far = -1;
      double worst = errorSq;
      for (int p = i + 1; p < j; ++p) {
        const double d = SegmentDistanceSq(Point(p), Point(i), Point(j));
        if (d > worst) worst = d, far = p;
      }
      if (far < 0) continue;
      todo.emplace_back(i, far);
      todo.emplace_back(far, j);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    keep.insert(keep.end(), found.begin(), found.end());
  }

 private:
  const DVVertexList& m_loop;
  int m_n;
};

}  // namespace

int SimplifyUnionLoop(DVVertexList& vertices, double shortEdge, double pathError) {
  if (DVDrill::MergeKeepsEveryVertex(vertices, shortEdge)) {
    // What the steps below come to when the merge keeps every vertex (most traced
    // loops): no edge leaves the path, so the loop is closed on its first vertex and
    // its arc centres repaired, in place rather than on a copy.
    CloseAndRepairInPlace(vertices);
    return 1;
  }
  DVVertexList merged = CopyVertexList(vertices);
  TScratchVector<int> fromStore;
  std::vector<int>& from = *fromStore;
  if (!DVDrill::MergeShortEdges(merged, shortEdge, &from)) return 0;
  const CLoopPath path(vertices);
  const int count = static_cast<int>(from.size());
  // The closing vertex stands for the first kept one, a whole turn on.
  from.back() = from.front() + path.Period();
  // A merged edge is kept as the merge made it when it leaves the path by no more than
  // the allowed error, or when it only takes out splinters: short edges that together
  // are shorter than `shortEdge` move the outline by less than their length. Longer
  // runs of short edges are a finely segmented outline; the merge would cut across it.
  TScratchVector<char> keptStore;
  std::vector<char>& kept = *keptStore;
  kept.assign(static_cast<std::size_t>(count - 1), 1);
  bool thinned = false;
  for (int k = 0; k + 1 < count; ++k) {
    const int a = from[static_cast<std::size_t>(k)], b = from[static_cast<std::size_t>(k + 1)];
    if (b == a + 1) continue;
    const double dev = path.DeviationSq(a, b);
    if (dev <= pathError * pathError) continue;
    if (dev <= shortEdge * shortEdge && path.ShortLength(a, b, shortEdge) < shortEdge) continue;
    kept[static_cast<std::size_t>(k)] = 0;
    thinned = true;
  }
  if (thinned) {
    DVVertexList out;
    out.Append(DVPolyVertex(merged.Point(1)));
    std::vector<int> keep;
    for (int k = 0; k + 1 < count; ++k) {
      if (kept[static_cast<std::size_t>(k)]) {
        out.Append(merged.Value(k + 2));
        continue;
      }
      const int a = from[static_cast<std::size_t>(k)], b = from[static_cast<std::size_t>(k + 1)];
      keep.clear();
      path.Thin(a, b, pathError, keep);
      int prev = a;
      for (const int q : keep) {
        // Thinning merges straight edges only: a merged edge is straight.
        const TArcData arc = q == prev + 1 ? path.ArcInto(q) : TArcData{};
        out.Append(DVPolyVertex(q == b ? merged.Point(k + 2) : path.Point(q), arc));
        prev = q;
      }
    }
    out.SetArc(1, out.Last().arc);
    merged = std::move(out);
  }
  DVDrill::AutoRepairCenterPoint(merged);
  vertices = std::move(merged);
  return 1;
}

bool IsValidLoop(const DVVertexList& vertices) {
  if (vertices.Length() < 2 || !IsListClosed(vertices)) return false;
  if (vertices.Length() <= 3) return vertices.Value(2).IsArc();
  return true;
}

