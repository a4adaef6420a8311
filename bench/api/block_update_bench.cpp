// A block's update after nothing changed: what every redraw of a board costs before it
// paints. The engine walks each entity of the block for its flags, layer and extents.
// The reference walks plain records of the same fields, made one after another with
// their vertex arrays between them as a board's contours are, in the same order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "vextral64.h"

namespace {

constexpr int kContours = 300000;

// Flash outlines and tracks of a board: a few short outlines, then a long one.
int VerticesOf(int i) { return i % 4 == 3 ? 40 : 5; }

double At(int i, int k) { return (i % 500) * 2.0 + k * 0.1; }

struct PlainContour {
  unsigned flags = 0;
  const void* layer = nullptr;
  double box[4] = {};
  std::vector<double> vertices;
};

double WalkPlain(const std::vector<PlainContour*>& order) {
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  for (const PlainContour* c : order) {
    if ((c->flags & 1) != 0 || c->layer == nullptr) continue;
    box[0] = std::min(box[0], c->box[0]);
    box[1] = std::min(box[1], c->box[1]);
    box[2] = std::max(box[2], c->box[2]);
    box[3] = std::max(box[3], c->box[3]);
  }
  return box[0] + box[1] + box[2] + box[3];
}

void BM_BlockUpdateAgainstPlainWalk(benchmark::State& state) {
  GXHANDLE drawing = gxCreateDrawing();
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);  // the model space
  std::vector<std::unique_ptr<PlainContour>> plain;
  std::vector<PlainContour*> order;
  plain.reserve(kContours);
  order.reserve(kContours);
  static int layerMark = 0;
  for (int i = 0; i < kContours; ++i) {
    const int n = VerticesOf(i);
    GXHANDLE p = gxBlockAddPolyline(model, 0, 1, 0);
    for (int k = 0; k < n; ++k) gxPlineAddVer(p, nullptr, At(i, k), At(i / 500, k));
    gxPlineEnd(p);
    auto c = std::make_unique<PlainContour>();
    c->layer = &layerMark;
    c->vertices.resize(static_cast<std::size_t>(n) * 4);
    for (int k = 0; k < n; ++k) c->vertices[static_cast<std::size_t>(k) * 4] = At(i, k);
    c->box[0] = At(i, 0);
    c->box[1] = At(i / 500, 0);
    c->box[2] = At(i, n - 1);
    c->box[3] = At(i / 500, n - 1);
    order.push_back(c.get());
    plain.push_back(std::move(c));
  }
  gxBlockUpdate(model, 1, nullptr);  // the first walk brings the new entities up to date
  double oursSeconds = 0;
  double plainSeconds = 0;
  double sink = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(gxBlockUpdate(model, 1, nullptr));
    const auto t1 = std::chrono::steady_clock::now();
    sink += WalkPlain(order);
    const auto t2 = std::chrono::steady_clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(sink);
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSeconds / n * 1e3;
  state.counters["plain_ms"] = plainSeconds / n * 1e3;
  state.counters["ours/plain"] = plainSeconds > 0 ? oursSeconds / plainSeconds : 0;
  gxDeleteDrawing(drawing);
}

}  // namespace

BENCHMARK(BM_BlockUpdateAgainstPlainWalk)->Unit(benchmark::kMillisecond)->Iterations(20);
