// Flash outlines of Gerber apertures: closed clockwise loops about the origin.
#include "app/cam/aperture_para.h"

#include <atomic>
#include <cmath>

#include "app/cam/poly_bool_calc.h"
#include "app/shell/core/logger.h"

namespace {

std::atomic<IApertureMacroEvaluator*> g_macroEvaluator{nullptr};

// Unions a loop into another; true with the united outline in target.
bool UniteInto(DVVertexList& target, const DVVertexList& other) {
  CPolyBoolCalc calc(target, other);
  DVLoopList result;
  int relation = REL_SEPARATE;
  if (!calc.Union(result, relation) || result.IsEmpty()) return false;
  target = result.First();
  return true;
}

}  // namespace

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
      seqFlashPolygons.Append(primitives.First());
      for (int j = 2; j <= primitives.Length(); ++j) {
        bool united = false;
        for (int k = 1; k <= seqFlashPolygons.Length() && !united; ++k) {
          united = UniteInto(seqFlashPolygons.ChangeValue(k), primitives.Value(j));
        }
        if (!united) seqFlashPolygons.Append(primitives.Value(j));
      }
      for (int k = 1; k <= seqFlashPolygons.Length(); ++k) {
        for (int l = k + 1; l <= seqFlashPolygons.Length();) {
          if (UniteInto(seqFlashPolygons.ChangeValue(k), seqFlashPolygons.Value(l))) {
            seqFlashPolygons.Remove(l);
          } else {
            ++l;
          }
        }
      }
      break;
    }
    default:
      log->WriteLine(CLogger::WARNING, "Not supported flash aperture type:[%d]", nType);
      break;
  }
}
