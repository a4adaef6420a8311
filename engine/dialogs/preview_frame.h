#pragma once
// A dialog's preview: a view-only engine window inside a frame, showing one block
// zoomed to its extents and then by the dialog's factor, again after every resize.

#include <QFrame>
#include <optional>

#include "shared/geometry/ge_extents.h"

class GxDbBlock;
class GxDrawing;

namespace gx::dlg {

class PreviewFrame : public QFrame {
 public:
  /// `factor` below 1 leaves a margin (0.95: the content fills 95 % of the frame).
  PreviewFrame(QWidget* parent, double factor);
  ~PreviewFrame() override;
  PreviewFrame(const PreviewFrame&) = delete;
  PreviewFrame& operator=(const PreviewFrame&) = delete;

  /// Shows the block, or nothing.
  void Show(GxDbBlock* block);
  GxDbBlock* Shown() const { return shown_; }
  /// Shows this drawing box at every refit instead of the block's extents.
  void FixView(const GxExtents& box) { fixedView_ = box; }
  /// Shows the shown block's base-point mark or not (it starts hidden).
  void ShowBasePoint(bool on);
  /// Fits the view again (after the shown entities changed).
  void Refit();
  /// The engine window handle (for tests and pictures).
  void* Window() const { return window_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double factor_;
  std::optional<GxExtents> fixedView_;
  void* window_ = nullptr;
  GxDbBlock* shown_ = nullptr;
  GxDrawing* empty_ = nullptr;
};

}  // namespace gx::dlg
