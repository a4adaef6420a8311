#include "app/camfiles/aperture.h"

#include <vector>

#include "app/camfiles/aperture_macro.h"

namespace {

// Evaluates a macro aperture with its own modifiers into polygons about the origin.
class CGerberMacroEvaluator : public IApertureMacroEvaluator {
 public:
  int EvalMacroLoops(const S_APERTURE_PARA& aperture, DVLoopList& out, double tolerance) override {
    std::vector<double> modifiers;
    for (double m : aperture.seqModifiers) modifiers.push_back(m);
    TApertureFlash flash(aperture.pAMPara, modifiers, 0.0, 0.0);
    TFlashPolygons polygons;
    bool ok = flash.MacroToPolygons(polygons, tolerance);
    // Handed over without a copy: the sequence takes an empty list, which takes the block.
    for (TFlashPolygon& polygon : polygons) {
      out.Append(DVVertexList());
      out.ChangeLast().Swap(polygon);
    }
    return ok ? 1 : 0;
  }
  std::string MacroName(const S_AM_PARA* macro) const override { return macro ? macro->strName : std::string(); }
};

}  // namespace

void InstallGerberMacroEvaluator() {
  static CGerberMacroEvaluator evaluator;
  if (IApertureMacroEvaluator::Get() != &evaluator) IApertureMacroEvaluator::Set(&evaluator);
}
