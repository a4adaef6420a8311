// Corrections of the triangles: diagonal swap, orientation, deletion by polyline
// and duplicate points.
#include <algorithm>
#include <cmath>

#include "engine/tin/tin_model.h"

namespace gx::tin {

namespace {
// Index (0-2) of p among t's vertices, or -1.
int VertexSlot(const CTinTrian* t, const CTinPoint* p) {
  for (int i = 0; i < 3; ++i)
    if (t->v[i] == p) return i;
  return -1;
}
}  // namespace

bool CTinModel::SwapDiagonal(CTinTrian* first, CTinTrian* second) {
  if (!first || !second || first == second || !HasTriangle(first) || !HasTriangle(second)) return false;
  // The shared edge runs P->Q in the first triangle and Q->P in the second.
  for (int i = 0; i < 3; ++i) {
    CTinPoint* p = first->v[i];
    CTinPoint* q = first->v[(i + 1) % 3];
    const int sq = VertexSlot(second, q);
    if (sq < 0 || second->v[(sq + 1) % 3] != p) continue;
    CTinPoint* f = first->v[(i + 2) % 3];
    CTinPoint* g = second->v[(sq + 2) % 3];
    if (f == g) return false;
    const double ex = q->x - p->x, ey = q->y - p->y, hx = g->x - f->x, hy = g->y - f->y;
    const double cross = ex * hy - ey * hx;
    if (std::fabs(cross) <= 1e-7) return false;
    const double wx = f->x - p->x, wy = f->y - p->y;
    const double t = (wx * hy - wy * hx) / cross;  // along P-Q
    const double u = (wx * ey - wy * ex) / cross;  // along F-G
    if (!(t > 0.08 && t < 0.92 && u > 0.08 && u < 0.92)) return false;
    // In each triangle the shared vertex that follows the other one is replaced.
    first->v[(i + 1) % 3] = g;         // Q follows P in the first
    second->v[(sq + 1) % 3] = f;       // P follows Q in the second
    first->Update();
    second->Update();
    return true;
  }
  return false;
}

void CTinModel::NormalizeTriangles() {
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (t->IsCounterClockwise()) {
      std::swap(t->v[1], t->v[2]);
      t->UpdatePlane();
    }
}

int CTinModel::DeleteTrianglesByPolyline(const std::vector<std::array<double, 2>>& vertices, bool closed) {
  std::vector<std::array<double, 4>> segments;
  for (std::size_t i = 0; i + 1 < vertices.size(); ++i)
    segments.push_back({vertices[i][0], vertices[i][1], vertices[i + 1][0], vertices[i + 1][1]});
  if (closed && segments.size() >= 2)
    segments.push_back({vertices.back()[0], vertices.back()[1], vertices.front()[0], vertices.front()[1]});
  int count = 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (t->CrossesSegments(segments)) {
      t->key = kKeyDelete;
      ++count;
    }
  bool any = false;
  if (count) DeleteMarkedTriangles(any);
  return count;
}

int CTinModel::DeleteDuplicatePoints(double d) {
  // Sorted by x, each point meets only the points within d of it in x.
  std::vector<CTinPoint*> order;
  for (CTinPoint* p = FirstPoint(); p; p = p->NextPoint()) {
    p->key = 0;
    order.push_back(p);
  }
  std::vector<std::size_t> rank(order.size());
  std::vector<std::size_t> byX(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) byX[i] = i;
  std::stable_sort(byX.begin(), byX.end(), [&order](std::size_t a, std::size_t b) { return order[a]->x < order[b]->x; });
  for (std::size_t k = 0; k < byX.size(); ++k) rank[byX[k]] = k;
  int count = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    CTinPoint* p = order[i];
    if (p->key == kKeyDuplicate) continue;
    // Later points (in list order) within d in x and y become duplicates of p.
    for (int dir = -1; dir <= 1; dir += 2)
      for (std::size_t k = rank[i];;) {
        if (dir < 0) {
          if (k == 0) break;
          --k;
        } else {
          if (++k >= byX.size()) break;
        }
        CTinPoint* q = order[byX[k]];
        if (std::fabs(q->x - p->x) > d) break;
        if (byX[k] <= i || q->key == kKeyDuplicate) continue;
        if (std::fabs(q->y - p->y) <= d) {
          q->key = kKeyDuplicate;
          ++count;
        }
      }
  }
  if (!count) return 0;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian())
    if (t->v[0]->key == kKeyDuplicate || t->v[1]->key == kKeyDuplicate || t->v[2]->key == kKeyDuplicate)
      t->key = kKeyDelete;
  bool any = false;
  DeleteMarkedTriangles(any);
  for (CTinPoint* p : m_boundary)
    if (p->key == kKeyDuplicate) {
      ClearBoundary();
      break;
    }
  if (m_stepFront) {
    m_stepFront.reset();
    m_stepRunning = false;
  }
  m_points.DeleteByKey(kKeyDuplicate);
  return count;
}

CTinTrian* CTinModel::PickEdge(const double r[4], CTinPoint** p, CTinPoint** q, CTinTrian** other) const {
  if (p) *p = nullptr;
  if (q) *q = nullptr;
  if (other) *other = nullptr;
  for (CTinTrian* t = FirstTrian(); t; t = t->NextTrian()) {
    if (!(t->box[0] <= r[2] && t->box[2] >= r[0] && t->box[1] <= r[3] && t->box[3] >= r[1])) continue;
    for (int e = 0; e < 3; ++e) {
      CTinPoint* a = t->v[e];
      CTinPoint* b = t->v[(e + 1) % 3];
      // Clip the edge against the rectangle.
      double t0 = 0, t1 = 1;
      const double dx = b->x - a->x, dy = b->y - a->y;
      const double pv[4] = {-dx, dx, -dy, dy};
      const double qv[4] = {a->x - r[0], r[2] - a->x, a->y - r[1], r[3] - a->y};
      bool out = false;
      for (int k = 0; k < 4 && !out; ++k) {
        if (pv[k] == 0) {
          out = qv[k] < 0;
          continue;
        }
        const double s = qv[k] / pv[k];
        if (pv[k] < 0)
          t0 = std::max(t0, s);
        else
          t1 = std::min(t1, s);
        out = t0 > t1;
      }
      if (out) continue;
      if (p) *p = a;
      if (q) *q = b;
      if (other)
        for (CTinTrian* u = FirstTrian(); u; u = u->NextTrian())
          if (u != t && u->HasEdge(a, b)) {
            *other = u;
            break;
          }
      return t;
    }
  }
  return nullptr;
}

}  // namespace gx::tin
