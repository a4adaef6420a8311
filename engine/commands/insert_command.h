#pragma once
// INSERT (216): one reference of a named block, set up in the insert dialog (or,
// in the repeat mode, from the library's last insertion without it), with the
// insertion point, the scale and the rotation each picked in the view when the
// dialog's on-screen switches ask for it.

#include "engine/view/view_command.h"

class GxDbBlock;
class GxDbBlockRef;

class CCmd_INSERT : public CBaseCmd {
 public:
  static constexpr int kId = 216;
  /// The size one unit of scale stands for when the block has no extents.
  static constexpr double kEmptyBlockSize = 100.0;
  /// Start modes: 1 the dialog from now on, 2 the repeat mode from now on, 3 back
  /// to the dialog without running; others keep the mode.
  enum StartMode { kDialogMode = 1, kRepeatMode = 2, kLeaveRepeat = 3 };

  explicit CCmd_INSERT(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  /// The larger side of the referenced block's extents, 100 when they are empty.
  double ComputeRefSize();

  GxDbBlockRef* Reference() const { return reference_; }
  double ReferenceSize() const { return refSize_; }
  bool InRepeatMode() const { return repeat_; }

 private:
  enum State { kNothing = 0, kPlaced = 1, kPrepared = 2 };
  void Done();
  bool NearInsertion(const CGePoint& p, double tolerance) const;
  void Complete();

  GxDbBlockRef* reference_ = nullptr;
  int state_ = kNothing;
  CGePoint insertion_;
  double xScale_ = 1.0;
  double yScale_ = 1.0;
  double rotation_ = 0.0;
  double refSize_ = 1.0;
  bool repeat_ = false;
  GxDbBlock* pausedBlock_ = nullptr;
  unsigned char savedReportPause_ = 0;
};
