// Flash outlines of Gerber apertures: closed clockwise loops about the origin.
#include "app/cam/aperture_para.h"

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "app/cam/chord_points.h"
#include "app/cam/edge.h"
#include "app/cam/poly_bool_calc.h"
#include "app/shell/core/logger.h"

namespace {

std::atomic<IApertureMacroEvaluator*> g_macroEvaluator{nullptr};

// Unions a loop into another; true with the united outline in target.
bool UniteInto(DVVertexList& target, const DVVertexList& other) {
  // The target is lent to the union, not copied, and given back when it fails; the
  // other loop is only read.
  CPolyBoolCalc calc(std::move(target), other, CPolyBoolCalc::TBorrowSecond{});
  DVLoopList result;
  int relation = REL_SEPARATE;
  if (!calc.Union(result, relation) || result.IsEmpty()) {
    target = calc.ReleaseFirst();
    return false;
  }
  // The result is not needed again: its block becomes the target's.
  target = std::move(result.ChangeFirst());
  return true;
}



// Macro shapes of exposure off come counter-clockwise (the macro evaluator's rule).
bool IsClearLoop(const DVVertexList& loop) { return SignedLoopArea(loop) > 0; }

// Whether loop `inner` lies inside `outer` without touching it.
bool LiesWhollyInside(const DVVertexList& inner, const DVVertexList& outer) {
  CPolyBoolCalc calc(outer, inner);
  CInterPointList points;
  return calc.FindInterPoints(points) == REL_SECOND_INSIDE && points.empty();
}

bool AreApart(const DVVertexList& a, const DVVertexList& b) {
  CPolyBoolCalc calc(a, b);
  CInterPointList points;
  return calc.FindInterPoints(points) == REL_SEPARATE && points.empty();
}

// Clipper works in integers: a nanometre of the job's millimetres.
constexpr double kClipScale = 1e6;
// Arcs of macro shapes that are cut by shapes of exposure off are followed through
// chords within this distance.
constexpr double kClipChordTolerance = 1e-4;

ClipperLib::Path ChordedPath(const DVVertexList& loop) {
  ClipperLib::Path path;
  ForEachChordPoint(loop, kClipChordTolerance, [&path](const TPoint2d& p) {
    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kClipScale)),
                      static_cast<ClipperLib::cInt>(std::llround(p.y * kClipScale)));
    return true;
  });
  if (path.size() > 1 && path.front() == path.back()) path.pop_back();
  return path;
}

DVVertexList LoopFromPath(const ClipperLib::Path& path, bool clockwise) {
  DVVertexList loop;
  const bool ccw = ClipperLib::Orientation(path);
  const size_t n = path.size();
  for (size_t k = 0; k <= n; ++k) {
    const ClipperLib::IntPoint& q = (ccw == clockwise) ? path[(n - k % n) % n] : path[k % n];
    loop.Append(DVPolyVertex(TPoint2d{q.X / kClipScale, q.Y / kClipScale}));
  }
  return loop;
}

// Macro shapes in order, each added (clockwise) or taken away (counter-clockwise) from
// what the shapes before it built; the outlines clockwise, holes counter-clockwise.
bool ComposeThroughClipper(const DVLoopList& primitives, DVLoopList& out) {
  // Clipper's integers hold about 4.6e18: a shape beyond a kilometre is no pad.
  for (const DVVertexList& loop : primitives) {
    for (const DVPolyVertex& v : loop) {
      if (!(std::fabs(v.pt.x) < 1e6) || !(std::fabs(v.pt.y) < 1e6)) return false;
    }
  }
  ClipperLib::Paths built;
  for (const DVVertexList& loop : primitives) {
    ClipperLib::Path path = ChordedPath(loop);
    if (path.size() < 3) continue;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(built, ClipperLib::ptSubject, true);
    clipper.AddPath(path, ClipperLib::ptClip, true);
    ClipperLib::Paths next;
    clipper.Execute(IsClearLoop(loop) ? ClipperLib::ctDifference : ClipperLib::ctUnion, next, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    built.swap(next);
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(built, ClipperLib::ptSubject, true);
  ClipperLib::PolyTree tree;
  clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  for (ClipperLib::PolyNode* node = tree.GetFirst(); node; node = node->GetNext()) {
    if (node->Contour.size() >= 3) out.Append(LoopFromPath(node->Contour, !node->IsHole()));
  }
  return true;
}

// Unions each loop into the first loop it overlaps, then the built loops with each other.
void UniteLoops(const DVLoopList& primitives, DVLoopList& out) {
  out.Append(primitives.First());
  for (int j = 2; j <= primitives.Length(); ++j) {
    bool united = false;
    for (int k = 1; k <= out.Length() && !united; ++k) united = UniteInto(out.ChangeValue(k), primitives.Value(j));
    if (!united) out.Append(primitives.Value(j));
  }
  for (int k = 1; k <= out.Length(); ++k) {
    for (int l = k + 1; l <= out.Length();) {
      if (UniteInto(out.ChangeValue(k), out.Value(l))) {
        out.Remove(l);
      } else {
        ++l;
      }
    }
  }
}

// Shapes of exposure off that each lie wholly inside one built outline, apart from
// one another, and after every shape of exposure on, are holes of that outline and
// keep their arcs (the donut pads of many tools). False for any other arrangement.
bool ComposeWithWholeHoles(const DVLoopList& primitives, DVLoopList& out) {
  DVLoopList dark, holes;
  for (const DVVertexList& loop : primitives) {
    if (IsClearLoop(loop)) {
      holes.Append(loop);
    } else {
      if (!holes.IsEmpty()) return false;
      dark.Append(loop);
    }
  }
  if (dark.IsEmpty()) return true;  // nothing built, nothing to take away from
  DVLoopList outlines;
  UniteLoops(dark, outlines);
  for (int h = 1; h <= holes.Length(); ++h) {
    int inside = 0;
    for (const DVVertexList& outline : outlines) {
      if (LiesWhollyInside(holes.Value(h), outline)) {
        ++inside;
      } else if (!AreApart(holes.Value(h), outline)) {
        return false;
      }
    }
    if (inside != 1) return false;
    for (int k = 1; k < h; ++k) {
      if (!AreApart(holes.Value(h), holes.Value(k))) return false;
    }
  }
  out = outlines;
  for (const DVVertexList& hole : holes) out.Append(hole);
  return true;
}

}  // namespace

double SignedLoopArea(const DVVertexList& loop) {
  double area = 0.0;
  for (int i = 1; i < loop.Length(); ++i) {
    const TPoint2d a = loop.Point(i);
    const DVPolyVertex& b = loop.Value(i + 1);
    area += (a.x * b.pt.y - b.pt.x * a.y) / 2;
    if (!b.IsArc()) continue;
    const CEdge e = CEdge::FromVertexArc(a, b.pt, b.arc);
    const CCircArc* c = e.Circular();
    if (!c) continue;
    const double r = c->GetRadius();
    const double t = c->GetSweep();
    const double segment = r * r * (t - std::sin(t)) / 2;
    area += b.arc.nSense == SENSE_CCW ? segment : -segment;
  }
  return area;
}

IApertureMacroEvaluator* IApertureMacroEvaluator::Get() { return g_macroEvaluator.load(); }
void IApertureMacroEvaluator::Set(IApertureMacroEvaluator* evaluator) { g_macroEvaluator.store(evaluator); }

void S_APERTURE_PARA::AddVertex(const TPoint2d& p, const TArcData& arc) {
  if (seqFlashPolygons.IsEmpty()) seqFlashPolygons.Append(DVVertexList());
  seqFlashPolygons.ChangeFirst().Append(DVPolyVertex(p, arc));
}

int S_APERTURE_PARA::EvalMacroLoops(DVLoopList& out, double tolerance) const {
  IApertureMacroEvaluator* evaluator = IApertureMacroEvaluator::Get();
  return evaluator ? evaluator->EvalMacroLoops(*this, out, tolerance) : 0;
}

void S_APERTURE_PARA::BuildFlashOutline() {
  CLogger* log = CLogger::GetInstance();
  const double p1 = Modifier(1);
  const double p2 = Modifier(2);
  auto circle = [this](double r) {
    AddLineVertex({-r, 0});
    AddVertex({-r, 0}, {SENSE_CW, 0, 0});
  };
  switch (nType) {
    case ATYPE_CIRCLE:
      circle(p1 / 2);
      break;
    case ATYPE_RECT: {
      const double a = p1 / 2, b = p2 / 2;
      for (const TPoint2d& p : {TPoint2d{-a, b}, TPoint2d{a, b}, TPoint2d{a, -b}, TPoint2d{-a, -b}, TPoint2d{-a, b}}) {
        AddLineVertex(p);
      }
      break;
    }
    case ATYPE_OBROUND: {
      const double w = p1, h = p2;
      if (std::fabs(w - h) <= kVertexSnap) {
        log->Write(CLogger::INFO, "Look oval as circle.");
        circle((w + h) / 4);
      } else if (w > h) {
        const double r = h / 2, s = (w - h) / 2;
        AddLineVertex({-s, r});
        AddLineVertex({s, r});
        AddVertex({s, -r}, {SENSE_CW, s, 0});
        AddLineVertex({-s, -r});
        AddVertex({-s, r}, {SENSE_CW, -s, 0});
      } else {
        const double r = w / 2, s = (h - w) / 2;
        AddLineVertex({-r, s});
        AddVertex({r, s}, {SENSE_CW, 0, s});
        AddLineVertex({r, -s});
        AddVertex({-r, -s}, {SENSE_CW, 0, -s});
        AddLineVertex({-r, s});
      }
      break;
    }
    case ATYPE_POLYGON: {
      // Outer diameter, number of vertices (3 to 12), rotation in degrees; the first
      // vertex lies at the rotation angle. Built clockwise like every other outline.
      const int n = static_cast<int>(std::lround(p2));
      if (!(p1 > 0) || n < 3 || n > 12) {
        log->WriteLine(CLogger::WARNING, "Not supported flash aperture type:[ATYPE_POLYGON]");
        break;
      }
      const double r = p1 / 2;
      const double rotation = Modifier(3) * kPi / 180;
      for (int k = 0; k <= n; ++k) {
        const double a = rotation - kTwoPi * (k % n) / n;
        AddLineVertex({r * std::cos(a), r * std::sin(a)});
      }
      break;
    }
    case ATYPE_MACRO: {
      DVLoopList primitives;
      if (!EvalMacroLoops(primitives, 0.005)) {
        log->WriteLine(CLogger::ERROR, "Make AM aperture failed!");
        break;
      }
      if (primitives.IsEmpty()) {
        IApertureMacroEvaluator* evaluator = IApertureMacroEvaluator::Get();
        const std::string name = evaluator ? evaluator->MacroName(pAMPara) : std::string();
        log->WriteLine(CLogger::WARNING, "No basic vertexs for AM in AD%d definition,\nmaybe AM <%s> data is invalid!", nDCode,
                       name.c_str());
        break;
      }
      for (DVVertexList& loop : primitives) SimplifyLoop(loop, 1.0 / 300);
      bool anyClear = false;
      for (const DVVertexList& loop : primitives) anyClear = anyClear || IsClearLoop(loop);
      if (!anyClear) {
        UniteLoops(primitives, seqFlashPolygons);
      } else if (!ComposeWithWholeHoles(primitives, seqFlashPolygons)) {
        seqFlashPolygons.Clear();
        bool composed = false;
        try {
          composed = ComposeThroughClipper(primitives, seqFlashPolygons);
        } catch (const std::exception&) {
          composed = false;
        }
        if (!composed) {
          seqFlashPolygons.Clear();
          log->WriteLine(CLogger::ERROR, "Make AM aperture failed!");
        }
      }
      break;
    }
    default:
      log->WriteLine(CLogger::WARNING, "Not supported flash aperture type:[%d]", nType);
      break;
  }
  AddStandardHole();
}

void S_APERTURE_PARA::AddStandardHole() {
  // The hole of a standard aperture is its last modifier: C diameter,hole; R and O
  // width,height,hole; P diameter,vertices,rotation,hole.
  int position = 0;
  switch (nType) {
    case ATYPE_CIRCLE: position = 2; break;
    case ATYPE_RECT:
    case ATYPE_OBROUND: position = 3; break;
    case ATYPE_POLYGON: position = 4; break;
    default: return;
  }
  const double r = Modifier(position) / 2;
  if (seqFlashPolygons.IsEmpty() || !(r > 1e-6)) return;
  const double room = position == 3 ? std::min(Modifier(1), Modifier(2)) / 2 : Modifier(1) / 2;
  if (r >= room) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Aperture D%d: the hole (%g) does not fit in the pad; no hole made.",
                                      nDCode, 2 * r);
    return;
  }
  // Counter-clockwise inside the clockwise pad, as a ring's inner boundary runs.
  DVVertexList hole;
  hole.Append(DVPolyVertex(TPoint2d{-r, 0}));
  hole.Append(DVPolyVertex(TPoint2d{-r, 0}, TArcData{SENSE_CCW, 0, 0}));
  seqFlashPolygons.Append(hole);
}
