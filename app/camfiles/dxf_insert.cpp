// Block insertions of the CAM DXF reader: every entity of the block as a contour
// under the insertion's transform, united into as few outlines as possible.
#include <cmath>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/cam/poly_bool_calc.h"
#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface.h"
#include "app/shell/core/logger.h"

namespace {

// Nesting deeper than this, or more entities expanded in one file than the budget,
// is refused: a block tree can multiply its contours beyond any use.
constexpr int kMaxInsertDepth = 32;
constexpr long kMaxExpandedEntities = 200000;

TArcData Arc(int sense, const TPoint2d& centre) {
  TArcData a;
  a.nSense = sense;
  a.fCx = centre.x;
  a.fCy = centre.y;
  return a;
}

struct TInsertTransform {
  double c = 1, s = 0;
  TPoint2d t;
  TPoint2d Apply(const TPoint2d& p) const { return {c * p.x - s * p.y + t.x, s * p.x + c * p.y + t.y}; }
};

bool Near005(const TPoint2d& a, const TPoint2d& b) { return std::fabs(a.x - b.x) <= 0.005 && std::fabs(a.y - b.y) <= 0.005; }

}  // namespace

void CCAMDxfReader::UniteContours(std::vector<DVVertexList>& input, std::vector<DVVertexList>& result) {
  result.clear();
  if (input.empty()) return;
  for (DVVertexList& c : input) DVDrill::Simplify(c, 1.0 / 300);
  auto unite = [](const DVVertexList& a, const DVVertexList& b, DVVertexList& out) {
    CPolyBoolCalc calc(a, b);
    DVLoopList loops;
    int relation = 0;
    if (!calc.GetRelation(loops, relation) || loops.IsEmpty()) return false;
    out = loops.First();
    return true;
  };
  result.push_back(CopyVertexList(input[0]));
  for (size_t i = 1; i < input.size(); ++i) {
    bool taken = false;
    for (DVVertexList& u : result) {
      DVVertexList united;
      if (unite(u, input[i], united)) {
        u = united;
        taken = true;
        break;
      }
    }
    if (!taken) result.push_back(CopyVertexList(input[i]));
  }
  for (size_t k = 0; k < result.size(); ++k) {
    for (size_t l = k + 1; l < result.size();) {
      DVVertexList united;
      if (unite(result[k], result[l], united)) {
        result[k] = united;
        result.erase(result.begin() + static_cast<std::ptrdiff_t>(l));
      } else {
        ++l;
      }
    }
  }
}

void CCAMDxfReader::ExpandInsert(const TDxfInsert& insert, int depth) {
  const TDxfBlock* block = nullptr;
  for (const TDxfBlock& b : m_blocks) {
    if (b.strName == insert.strBlock) {
      block = &b;
      break;
    }
  }
  if (!block) return;
  if (m_expanding.count(block->strName) || depth >= kMaxInsertDepth) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "DXF block \"%s\" inserts itself or nests too deep; not expanded.",
                                      block->strName.c_str());
    m_bFailed = true;
    return;
  }
  m_nExpanded += static_cast<long>(block->entities.size());
  if (m_nExpanded > kMaxExpandedEntities) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "DXF block insertions expand to too many entities; stopped at \"%s\".",
                                      block->strName.c_str());
    m_bFailed = true;
    return;
  }
  m_expanding.insert(block->strName);

  TInsertTransform xf;
  xf.c = std::cos(insert.fRotation * kDegree);
  xf.s = std::sin(insert.fRotation * kDegree);
  xf.t = {insert.x, insert.y};
  const double sx = insert.sx;
  const double sy = insert.sy;
  const double kx = sx - 1;
  const double ky = sy - 1;
  std::vector<DVVertexList> work;

  for (const TDxfBlockEntity& e : block->entities) {
    if (m_bFailed) break;
    DVVertexList list;
    auto line = [&](const TPoint2d& p) {
      if (!list.IsEmpty() && IsSamePoint(list.Last()->pt, p)) return;
      list.Append(new DVPolyVertex(p));
    };
    switch (e.nKind) {
      case DXF_LINE:
        line(xf.Apply(e.p1));
        line(xf.Apply(e.p2));
        break;
      case DXF_CIRCLE: {
        const TPoint2d z = xf.Apply(e.centre);
        const double r = e.fRadius * sx;
        line({z.x + r, z.y});
        list.Append(new DVPolyVertex(TPoint2d{z.x - r, z.y}, Arc(SENSE_CW, z)));
        list.Append(new DVPolyVertex(TPoint2d{z.x + r, z.y}, Arc(SENSE_CW, z)));
        break;
      }
      case DXF_ARC: {
        const TPoint2d s{e.centre.x + e.fRadius * std::cos(e.fStartAngle * kDegree),
                         e.centre.y + e.fRadius * std::sin(e.fStartAngle * kDegree)};
        const TPoint2d t{e.centre.x + e.fRadius * std::cos(e.fEndAngle * kDegree),
                         e.centre.y + e.fRadius * std::sin(e.fEndAngle * kDegree)};
        line(xf.Apply(s));
        list.Append(new DVPolyVertex(xf.Apply(t), Arc(SENSE_CCW, xf.Apply(e.centre))));
        break;
      }
      case DXF_SOLID: {
        TPoint2d p[4];
        for (int k = 0; k < 4; ++k) p[k] = xf.Apply(e.corners[k]);
        auto stretch = [](TPoint2d& a, TPoint2d& b, double f) {
          const TPoint2d d{(a.x - b.x) * f / 2, (a.y - b.y) * f / 2};
          a = {a.x + d.x, a.y + d.y};
          b = {b.x - d.x, b.y - d.y};
        };
        stretch(p[0], p[2], kx);
        stretch(p[1], p[3], kx);
        stretch(p[0], p[1], ky);
        stretch(p[2], p[3], ky);
        if (Near005(p[1], p[0])) p[1] = p[0];
        if (Near005(p[2], p[0])) p[2] = p[0];
        if (Near005(p[3], p[1])) p[3] = p[1];
        if (Near005(p[3], p[2])) p[3] = p[2];
        for (int k : {0, 1, 3, 2}) line(p[k]);
        if (!Near005(p[0], p[1]) && !Near005(p[0], p[2])) line(p[0]);
        break;
      }
      case DXF_INSERT: {
        TDxfInsert inner = e.insert;
        const TPoint2d at = xf.Apply({inner.x, inner.y});
        inner.x = at.x;
        inner.y = at.y;
        inner.fRotation = insert.fRotation + e.insert.fRotation;
        inner.sx = sx * e.insert.sx;
        inner.sy = sy * e.insert.sy;
        ExpandInsert(inner, depth + 1);
        continue;
      }
      case DXF_POLYLINE:
      case DXF_LWPOLYLINE: {
        TDxfPolyline pl = e.polyline;
        for (TDxfVertex& v : pl.vertices) {
          const TPoint2d p = xf.Apply({v.x, v.y});
          v.x = p.x;
          v.y = p.y;
        }
        const bool closed = static_cast<uint16_t>(pl.nFlags) == 1;
        const size_t n = pl.vertices.size();
        const size_t segments = n == 0 ? 0 : (closed ? n : n - 1);
        for (size_t k = 0; k < segments; ++k) {
          const TDxfVertex& s = pl.vertices[k];
          const TDxfVertex& t = pl.vertices[(k + 1) % n];
          const TDxfVertex& s0 = e.polyline.vertices[k];
          const TDxfVertex& t0 = e.polyline.vertices[(k + 1) % n];
          const bool closing = closed && k == n - 1;
          if (!closing && std::fabs(s0.x - t0.x) <= 1e-6 && std::fabs(s0.y - t0.y) <= 1e-6) continue;
          if (s.fStartWidth != 0 || s.fEndWidth != 0) continue;
          if (std::fabs(s.fBulge) <= 1e-6) {
            line({s.x, s.y});
            line({t.x, t.y});
          } else {
            CArc arc;
            arc.SetFromBulge({s.x, s.y}, {t.x, t.y}, s.fBulge);
            line({s.x, s.y});
            list.Append(new DVPolyVertex(TPoint2d{t.x, t.y}, Arc(s.fBulge < 0 ? SENSE_CW : SENSE_CCW, arc.GetCenter())));
          }
        }
        if (!list.IsEmpty()) work.push_back(list);
        // Banded segments, stretched by the scales about their own middle.
        std::vector<dxf_outline::TDxfSidePoint> right, left;
        dxf_outline::BandSidePoints(pl, closed, right, left);
        if (kx != 0 || ky != 0) {
          for (size_t k = 0; k + 1 < right.size(); k += 2) {
            if (std::fabs(right[k].bulge) <= 1e-6) {
              auto stretch = [](dxf_outline::TDxfSidePoint& a, dxf_outline::TDxfSidePoint& b, double f) {
                const double dx = (a.x - b.x) * f / 2, dy = (a.y - b.y) * f / 2;
                a.x += dx;
                a.y += dy;
                b.x -= dx;
                b.y -= dy;
              };
              stretch(right[k], right[k + 1], kx);
              stretch(left[k], left[k + 1], kx);
              stretch(right[k], left[k], ky);
              stretch(right[k + 1], left[k + 1], ky);
            } else {
              // A banded arc is scaled by the y scale about the insertion point.
              for (auto* side : {&right, &left}) {
                for (size_t q = k; q <= k + 1; ++q) {
                  (*side)[q].x = xf.t.x + ((*side)[q].x - xf.t.x) * sy;
                  (*side)[q].y = xf.t.y + ((*side)[q].y - xf.t.y) * sy;
                }
              }
            }
          }
        }
        for (DVVertexList& outline : dxf_outline::BandOutlines(right, left, closed)) {
          dxf_outline::RemoveRepeats(outline);
          if (!outline.IsEmpty()) work.push_back(outline);
        }
        continue;
      }
      default: continue;
    }
    dxf_outline::RemoveRepeats(list);
    if (!list.IsEmpty()) work.push_back(list);
  }
  m_expanding.erase(block->strName);
  std::vector<DVVertexList> united;
  UniteContours(work, united);
  for (DVVertexList& outline : united) {
    Handle(DVDrill) d = NewContour();
    if (d.IsNull()) continue;
    for (const Handle(DVPolyVertex)& v : outline) d->AddOutlineVertex(v->pt, v->arc);
    dxf_outline::RemoveRepeats(d->m_seqVertex);
    Attach(d);
  }
}
