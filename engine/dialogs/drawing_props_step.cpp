/*
 * Turns edits made directly on a drawing into one undo step by comparing two readings of it. The
 * constructor takes the first reading before the edits, with the limits kept apart from the
 * numbered properties; Record takes the second afterwards and adds one undo record for each
 * difference. The step holds a reference to the drawing, so the drawing must outlive it.
 */
#include "engine/dialogs/drawing_props_step.h"

#include <algorithm>
#include <memory>

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"

namespace gx::dlg {

namespace {

constexpr int kFirstDrawingProp = 3001;
constexpr int kLastDrawingProp = 3299;

// The drawing's limits and their switch as a whole, set back and again directly.
class CUndoDrawingLimits : public CUndoRecord {
 public:
  // The state after the edit is read from the drawing here, so a record has to be built once the
  // new limits are in place.
  CUndoDrawingLimits(const double (&before)[4], std::uint8_t onBefore, const GxDrawing& d)
      : CUndoRecord(kUndoDrwProp), onBefore_(onBefore), onAfter_(d.limitsOn) {
    std::copy(before, before + 4, before_);
    std::copy(d.limits, d.limits + 4, after_);
  }
  void Undo(GxDrawing& d) override { Put(d, before_, onBefore_); }
  void Redo(GxDrawing& d) override { Put(d, after_, onAfter_); }

 private:
  static void Put(GxDrawing& d, const double (&limits)[4], std::uint8_t on) {
    std::copy(limits, limits + 4, d.limits);
    d.limitsOn = on;
  }
  double before_[4], after_[4];
  std::uint8_t onBefore_, onAfter_;
};

bool IsLimitsProp(int id) { return id >= gx::kPropDrwLimitsMinX && id <= gx::kPropDrwLimitsOn; }

}  // namespace

DrawingPropsStep::DrawingPropsStep(GxDrawing& drawing) : drawing_(drawing), limitsOn_(drawing.limitsOn) {
  std::copy(drawing.limits, drawing.limits + 4, limits_);
  for (int id = kFirstDrawingProp; id <= kLastDrawingProp; ++id) {
    GxPropValue v;
    // A zero from GetProp skips the id, so gaps in the range leave no entry to compare later.
    if (!IsLimitsProp(id) && drawing.GetProp(id, v) != 0) before_.emplace_back(id, std::move(v));
  }
}

void DrawingPropsStep::Record() {
  // No group opens when nothing changed: an opened one would drop what could be redone.
  std::vector<std::unique_ptr<CUndoRecord>> changes;
  for (const auto& [id, old] : before_) {
    GxPropValue now;
    if (drawing_.GetProp(id, now) == 0 || SamePropValue(now, old)) continue;
    changes.push_back(std::make_unique<CUndoDrwProp>(id, old, now));
  }
  // The limits and their switch share one record, so a change of either restores all five values
  // together.
  if (!std::equal(limits_, limits_ + 4, drawing_.limits) || limitsOn_ != drawing_.limitsOn)
    changes.push_back(std::make_unique<CUndoDrawingLimits>(limits_, limitsOn_, drawing_));
  if (changes.empty()) return;
  GxUndoList& undo = drawing_.Undo();
  undo.BeginGroup();
  for (auto& c : changes) undo.Add(std::move(c));
  undo.EndGroup();
}

}  // namespace gx::dlg
