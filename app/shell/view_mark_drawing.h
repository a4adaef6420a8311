#pragma once
// The drawing as the mark locator sees it: the Mark-layer drills of the job's blocks,
// with the "taken into the mark list" flag shown in colour 6.

#include "app/vision/mark_drawing.h"

class DVJobData;

class CViewMarkDrawing : public IMarkDrawing {
 public:
  explicit CViewMarkDrawing(DVJobData& job) : m_job(job) {}
  std::vector<TMarkCandidate> MarkLayerDrills() override;
  /// The engine selection is not read yet: marks come from the whole Mark layer.
  std::vector<TMarkCandidate> SelectedMarkLayerDrills() override { return {}; }
  void SetTaken(int64_t id, bool taken) override;
  bool SelectNear(double, double, double) override { return false; }
  void ClearSelectionAndRedraw() override {}

 private:
  DVJobData& m_job;
};
