#pragma once
// The drawing as the mark locator sees it: the Mark-layer drills of the job's blocks,
// with the "taken into the mark list" flag shown in colour 6.

#include <functional>

#include "app/cam/engine_link.h"
#include "app/vision/mark_drawing.h"

class DVJobData;

class CViewMarkDrawing : public IMarkDrawing {
 public:
  /// window: the main canvas (may answer null). The locator asks on the thread that
  /// walks the engine for the view; callers may already hold the drawing lock, which
  /// is not recursive, so none is taken here.
  explicit CViewMarkDrawing(DVJobData& job, std::function<GxEngineHandle()> window = {})
      : m_job(job), m_window(std::move(window)) {}
  std::vector<TMarkCandidate> MarkLayerDrills() override;
  /// The Mark-layer contours of the canvas's selection, in selection order.
  std::vector<TMarkCandidate> SelectedMarkLayerDrills() override;
  void SetTaken(int64_t id, bool taken) override;
  bool SelectNear(double x, double y, double tolerance) override;
  void ClearSelectionAndRedraw() override;

 private:
  GxEngineHandle Window() const { return m_window ? m_window() : nullptr; }
  DVJobData& m_job;
  std::function<GxEngineHandle()> m_window;
};
