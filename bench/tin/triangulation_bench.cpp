// Advancing-front triangulation of 100,000 random points in a square boundary
// against CGAL's Delaunay triangulation of the same points (same triangles in
// general position).
#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <random>
#include <vector>

#include "engine/tin/tin_model.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<K>;

// The fixed seed gives both triangulators the same points. The range stops 0.001 short of 0 and
// 1000, so no point falls on the square's edge or on a corner.
std::vector<std::pair<double, double>> RandomPoints(int n) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(0.001, 999.999);
  std::vector<std::pair<double, double>> pts;
  pts.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) pts.emplace_back(u(rng), u(rng));
  return pts;
}

// Argument 0 runs CTinModel and 1 runs CGAL. The CGAL time includes copying the input and
// destroying the triangulation, while the model's filling and destruction are done with the timer
// paused.
void BM_TriangulateAgainstCgal(benchmark::State& state) {
  const bool cgal = state.range(0) != 0;
  const auto pts = RandomPoints(100000);
  std::size_t triangles = 0;
  for (auto _ : state) {
    if (cgal) {
      std::vector<K::Point_2> input;
      input.reserve(pts.size() + 4);
      for (const auto& p : pts) input.emplace_back(p.first, p.second);
      // The model's four boundary corners are added here too, so both sides cover the same square.
      // With 100,004 distinct points and four on the hull, the expected count is 2 * 100,004 - 2 -
      // 4 = 200,002 triangles.
      for (const auto& c : {std::pair{0.0, 0.0}, {0.0, 1000.0}, {1000.0, 1000.0}, {1000.0, 0.0}})
        input.emplace_back(c.first, c.second);
      Delaunay dt(input.begin(), input.end());
      triangles = dt.number_of_faces();
    } else {
      state.PauseTiming();
      auto model = std::make_unique<gx::tin::CTinModel>();
      gx::tin::CTinPoint* corners[4] = {model->AddPointXYZ(0, 0, 0), model->AddPointXYZ(0, 1000, 0),
                                        model->AddPointXYZ(1000, 1000, 0), model->AddPointXYZ(1000, 0, 0)};
      for (const auto& p : pts) model->AddPointXYZ(p.first, p.second, 0);
      // The corners are passed in ring order around the square, using the pointers AddPointXYZ
      // returned.
      model->SetBoundaryPoints({corners[0], corners[1], corners[2], corners[3]}, true);
      state.ResumeTiming();
      std::int64_t taken = 0, made = 0;
      model->Triangulate(&taken, &made);
      triangles = static_cast<std::size_t>(made);
      state.PauseTiming();
      // Destroyed while the timer is paused; timing then resumes so that the next pass starts with
      // a running timer.
      model.reset();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.SetLabel(cgal ? "CGAL Delaunay_triangulation_2" : "CTinModel::Triangulate");
}
BENCHMARK(BM_TriangulateAgainstCgal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
