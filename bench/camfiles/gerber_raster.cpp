// Renders what the Gerber or drill reader makes of a file as a black-and-white
// picture, so it can be set against another viewer's rendering of the same window
// (bench/camfiles/compare_with_gerbv.sh does that with gerbv).
//
//   gerber_raster FILE X0 Y0 WIDTH HEIGHT DPI OUT.pbm
//
// The window is given in inches from its lower left corner, as gerbv takes it. Gerber
// files are read with track outlines; drill files (.drl, .txt, .xln) as holes and
// slot outlines. A pixel is dark when its centre lies in more contours that run
// clockwise, or counter-clockwise ones that lie in no other contour (regions drawn
// that way), than in counter-clockwise contours inside another (holes): a pad drawn
// inside a hole of a plane, or a track across a pad's hole, is dark.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/layered_drill.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/shell/core/logger.h"

namespace {

using Polygon = std::vector<TPoint2d>;

Polygon Chorded(const DVVertexList& list) {
  Polygon out;
  for (int i = 1; i <= list.Length(); ++i) {
    const DVPolyVertex& v = list.Value(i);
    if (i > 1 && v.IsArc()) {
      const TPoint2d a = list.Point(i - 1);
      const CEdge e = CEdge::FromVertexArc(a, v.pt, v.arc);
      if (const CCircArc* arc = e.Circular()) {
        const double r = arc->GetRadius(), sweep = arc->GetSweep();
        const int n = std::max(8, static_cast<int>(sweep / (2 * kPi) * 720));
        const TPoint2d c = arc->GetCentre();
        const double a0 = std::atan2(a.y - c.y, a.x - c.x);
        const double turn = (v.arc.nSense == SENSE_CW ? -sweep : sweep) / n;
        for (int k = 1; k < n; ++k)
          out.push_back({c.x + r * std::cos(a0 + turn * k), c.y + r * std::sin(a0 + turn * k)});
      }
    }
    out.push_back(v.pt);
  }
  return out;
}

double Area(const Polygon& p) {
  double a = 0;
  for (size_t k = 0; k + 1 < p.size(); ++k) a += p[k].x * p[k + 1].y - p[k + 1].x * p[k].y;
  if (!p.empty()) a += p.back().x * p.front().y - p.front().x * p.back().y;
  return a / 2;
}

bool Inside(const Polygon& p, const TPoint2d& q) {
  bool in = false;
  for (size_t k = 0, j = p.size() - 1; k < p.size(); j = k++) {
    if ((p[k].y > q.y) != (p[j].y > q.y) && q.x < (p[j].x - p[k].x) * (q.y - p[k].y) / (p[j].y - p[k].y) + p[k].x)
      in = !in;
  }
  return in;
}

// Adds `delta` to the pixels whose centres lie inside the polygon (even-odd).
void Fill(const Polygon& p, std::vector<int>& grid, int w, int h, double x0, double y0, double px, int delta) {
  double minY = 1e300, maxY = -1e300;
  for (const TPoint2d& v : p) {
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  const int rowFirst = std::max(0, static_cast<int>(std::floor(h - (maxY - y0) / px - 0.5)));
  const int rowLast = std::min(h - 1, static_cast<int>(std::ceil(h - (minY - y0) / px - 0.5)));
  std::vector<double> xs;
  for (int row = rowFirst; row <= rowLast; ++row) {
    const double y = y0 + (h - row - 0.5) * px;
    xs.clear();
    for (size_t k = 0, j = p.size() - 1; k < p.size(); j = k++) {
      if ((p[k].y > y) != (p[j].y > y)) xs.push_back((p[j].x - p[k].x) * (y - p[k].y) / (p[j].y - p[k].y) + p[k].x);
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int c0 = std::max(0, static_cast<int>(std::ceil((xs[k] - x0) / px - 0.5)));
      const int c1 = std::min(w - 1, static_cast<int>(std::floor((xs[k + 1] - x0) / px - 0.5)));
      for (int c = c0; c <= c1; ++c) grid[static_cast<size_t>(row) * w + c] += delta;
    }
  }
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && std::equal(t.rbegin(), t.rend(), s.rbegin(),
                                            [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: gerber_raster FILE X0 Y0 WIDTH HEIGHT DPI OUT.pbm (window in inches)\n");
    return 2;
  }
  CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
  const std::string file = argv[1];
  const double x0 = std::atof(argv[2]) * 25.4, y0 = std::atof(argv[3]) * 25.4;
  const double dpi = std::atof(argv[6]);
  const int w = static_cast<int>(std::lround(std::atof(argv[4]) * dpi));
  const int h = static_cast<int>(std::lround(std::atof(argv[5]) * dpi));
  const double px = 25.4 / dpi;
  CTestPrjSpec app;
  DVJobData job;
  TCamFileRequest request;
  request.strFileName = file;
  int ok = 0;
  if (EndsWith(file, ".drl") || EndsWith(file, ".txt") || EndsWith(file, ".xln")) {
    request.nFileKind = CAMFILE_LAYERDRILL;
    TLayeredDrillReader reader(&app);
    ok = ReadLayeredDrillFile(reader, job, request);
  } else {
    request.nFileKind = EndsWith(file, ".gbx") ? CAMFILE_GERBERX : CAMFILE_GERBER;
    request.bPathOutline = 1;
    CGerberFile reader(&app);
    ok = reader.Read(job, request);
  }
  if (!ok) {
    std::fprintf(stderr, "%s: the read failed\n", file.c_str());
    return 1;
  }
  std::vector<Polygon> polygons;
  for (const Handle(DVImage) & image : job.m_seqImages) {
    for (const Handle(DVLayer) & layer : image->m_seqLayers) {
      for (int k = 1; k <= layer->m_seqDrill.Length(); ++k) {
        Handle(DVDrill) drill = Handle(DVDrill)::DownCast(layer->m_seqDrill.Value(k));
        if (drill.IsNull()) continue;
        if (drill->m_nDCode > 3 && !drill->m_bOutlineBuilt) drill->BuildPathOutline();
        if (std::getenv("GERBER_RASTER_LIST")) {
          TBoundRect box;
          DVDrill::CalcOutsideRect(box, drill->m_seqVertex);
          std::fprintf(stderr, "contour D%d flash %d: %d vertices, centre line %d, x %g..%g y %g..%g\n",
                       drill->m_nDCode, drill->m_bFlash, drill->m_seqVertex.Length(), drill->m_seqCenterLine.Length(),
                       box.fMinX, box.fMaxX, box.fMinY, box.fMaxY);
        }
        if (drill->m_seqVertex.Length() >= 2) polygons.push_back(Chorded(drill->m_seqVertex));
      }
    }
  }
  std::vector<int> cover(static_cast<size_t>(w) * h);
  for (size_t k = 0; k < polygons.size(); ++k) {
    const Polygon& p = polygons[k];
    if (p.size() < 3) continue;
    bool hole = false;
    if (Area(p) > 0) {
      for (size_t j = 0; j < polygons.size() && !hole; ++j) {
        hole = j != k && polygons[j].size() >= 3 && Inside(polygons[j], p[0]);
      }
    }
    Fill(p, cover, w, h, x0, y0, px, hole ? -1 : 1);
  }
  FILE* out = std::fopen(argv[7], "wb");
  if (!out) return 1;
  std::fprintf(out, "P1\n%d %d\n", w, h);
  for (int row = 0; row < h; ++row) {
    for (int c = 0; c < w; ++c) {
      const size_t i = static_cast<size_t>(row) * w + c;
      std::fputc(cover[i] > 0 ? '1' : '0', out);
    }
    std::fputc('\n', out);
  }
  std::fclose(out);
  return 0;
}
