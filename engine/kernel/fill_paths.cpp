// Scan-line fill paths: every closed outline is cut at the scan lines (whole
// multiples of the spacing), the crossings of one scan line are paired into spans
// from left to right, and paths walk span, outline piece up to the next scan line,
// span, ... so that one path sweeps a region without lifting.
//
//      L3 <--------- R3        spans are walked alternately right to left and
//      |                       left to right; the outline between two scan lines
//      L2 ---------> R2        joins them at the side where the last span ended
//                     |
//      L1 <--------- R1

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/database/paint_buf.h"
#include "engine/kernel/hatch_lines.h"

namespace {

// Scan-line positions are compared at 1/1000 and 1/100000 units, as whole numbers.
std::int64_t Milli(double v) { return static_cast<std::int64_t>(v * 1000.0); }

// Places a node on a scan line at 1/1000 resolution.
bool OnScanline(double y, std::int64_t c) { return Milli(y) % c == 0; }

FillNode* OtherEnd(const FillLink* link, const FillNode* node) {
  return link->first == node ? link->second : link->first;
}

// A node's neighbour along an outline link lies strictly higher.
bool LeadsUp(const FillLink* link, const FillNode* node) {
  const FillNode* other = link ? OtherEnd(link, node) : nullptr;
  return other && other->y > node->y;
}

}  // namespace

void FillWork::FreeGraph() {
  links.clear();
  nodes.clear();
}

void FillWork::Free() {
  paths.clear();
  FreeGraph();
}

bool FillWork::TraceFillPaths(const GxPaintBuf& buf) {
  paths.clear();
  if (!(spacing >= 0.001)) return false;
  BuildScanGraph(buf);
  return true;
}

void FillWork::BuildScanGraph(const GxPaintBuf& buf) {
  std::vector<FillLink*> collected;
  buf.ForEachRun([&](const CGePoint* pts, std::int32_t count, std::uint8_t flags) {
    if (!(flags & kRunClosed) || count <= 1) return;
    for (FillLink* link : AddRing(pts, count)) SplitEdgeAtScanlines(link, collected);
  });
  if (collected.empty()) return;
  std::vector<FillNode*> sorted;
  sorted.reserve(collected.size());
  for (FillLink* link : collected) sorted.push_back(link->first);
  std::stable_sort(sorted.begin(), sorted.end(), [](const FillNode* a, const FillNode* b) {
    if (std::fabs(a->y - b->y) > 1e-4) return a->y < b->y;
    return a->x < b->x;
  });
  PairSpans(sorted);
  TracePaths(sorted);
}

std::vector<FillLink*> FillWork::AddRing(const CGePoint* pts, std::int32_t count) {
  std::vector<FillNode*> ring;
  ring.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    nodes.push_back(std::make_unique<FillNode>());
    FillNode* n = nodes.back().get();
    n->x = pts[i].x;
    n->y = pts[i].y;
    NudgeOffScanline(*n);
    ring.push_back(n);
  }
  std::vector<FillLink*> ringLinks;
  ringLinks.reserve(ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) {
    links.push_back(std::make_unique<FillLink>());
    FillLink* l = links.back().get();
    l->first = ring[i];
    l->second = ring[(i + 1) % ring.size()];
    l->first->linkB = l;
    l->second->linkA = l;
    ringLinks.push_back(l);
  }
  return ringLinks;
}

// A vertex on (or just beside) a scan line would make a crossing of zero length
// or a duplicate; it is moved off by a tenth of the spacing, at most 0.0003.
void FillWork::NudgeOffScanline(FillNode& node) const {
  const std::int64_t c = Milli(spacing);
  if (c == 0) return;
  const double a = std::min(spacing / 10.0, 0.0003);
  if (OnScanline(node.y, c)) {
    // The side is that of the scan line, not of the value: a corner turned onto
    // line 0 keeps rounding noise (1e-16 either way), and its neighbours on the
    // same line must move the same way or the edge between them would cross it.
    node.y += Milli(node.y) > 0 ? -a : a;
    return;
  }
  if (OnScanline(node.y + 0.0003, c)) node.y -= a;
  if (node.y < 0.0 && OnScanline(node.y - 0.0003, c)) node.y += a;
}

void FillWork::SplitEdgeAtScanlines(FillLink* link, std::vector<FillLink*>& collected) {
  // Oriented upwards; of two ends at one height the one further right is the lower.
  FillNode* lower = link->first;
  FillNode* upper = link->second;
  if (lower->y > upper->y || (lower->y == upper->y && lower->x < upper->x)) std::swap(lower, upper);
  link->first = lower;
  link->second = upper;
  collected.push_back(link);

  const double x0 = lower->x, y0 = lower->y, x1 = upper->x, y1 = upper->y;
  const auto q = static_cast<std::int64_t>(-y0 * 100000.0);
  const auto r = static_cast<std::int64_t>(spacing * 100000.0);
  if (r == 0) return;
  const std::int64_t k0 = (y0 >= 0.0 ? 1 : 0) - q / r;
  double m = static_cast<double>(k0) * spacing;
  const double dxdy = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0;
  // Whether the outline runs from the lower end to the upper one.
  const bool upward = lower->linkB == link;
  FillLink* piece = link;
  double x = 0.0;
  bool firstCut = true;
  while (m < y1) {
    x = firstCut ? x0 + dxdy * (m - y0) : x + dxdy * spacing;
    firstCut = false;
    nodes.push_back(std::make_unique<FillNode>());
    FillNode* n = nodes.back().get();
    n->x = x;
    n->y = m;
    n->vertex = false;
    links.push_back(std::make_unique<FillLink>());
    FillLink* above = links.back().get();
    above->first = n;
    above->second = upper;
    piece->second = n;
    if (upper->linkA == piece) upper->linkA = above;
    if (upper->linkB == piece) upper->linkB = above;
    if (upward) {
      n->linkA = piece;
      n->linkB = above;
    } else {
      n->linkA = above;
      n->linkB = piece;
    }
    collected.push_back(above);
    piece = above;
    m += spacing;
  }
  if (std::fabs(y1 - m) < 1e-5 || (y0 == y1 && y1 == static_cast<double>(k0 - 1) * spacing)) upper->vertex = false;
}

void FillWork::PairSpans(const std::vector<FillNode*>& sorted) {
  if (sorted.empty()) return;
  double height = sorted.front()->y - 1.0;
  int counter = 0;
  FillLink* open = nullptr;
  for (FillNode* n : sorted) {
    if (n->vertex) continue;
    if (std::fabs(n->y - height) > 1e-4) {
      height = n->y;
      counter = 0;
    } else {
      ++counter;
    }
    if (counter % 2 == 1 && open) {
      open->second = n;
      n->span = open;
      open = nullptr;
      continue;
    }
    links.push_back(std::make_unique<FillLink>());
    open = links.back().get();
    open->first = n;
    n->span = open;
  }
}

void FillWork::TracePaths(const std::vector<FillNode*>& sorted) {
  if (sorted.empty()) return;
  const FillLink* walked = sorted.front()->linkB;
  for (FillNode* start : sorted) {
    if (start->vertex || start->visited) continue;
    std::vector<FillLink*> path;
    FillNode* node = start;
    while (node && !node->visited) {
      node->visited = true;
      FillLink* next = nullptr;
      if (!node->span) {
        next = walked == node->linkA ? node->linkB : node->linkA;  // on along the outline
      } else if (node->span != walked) {
        next = node->span;
      } else if (LeadsUp(node->linkA, node)) {
        next = node->linkA;
      } else if (LeadsUp(node->linkB, node)) {
        next = node->linkB;
      }
      if (!next) break;
      if (next->first != node) std::swap(next->first, next->second);
      path.push_back(next);
      walked = next;
      node = next->second;
    }
    // A path that ran on along the outline past its last span gives that run back.
    if (!path.empty() && path.back()->second && !path.back()->second->vertex) {
      path.pop_back();
      while (!path.empty() && path.back()->second && path.back()->second->vertex) path.pop_back();
    }
    paths.push_back(std::move(path));
  }
}
