#pragma once
// ORDER changes where entities lie in the block's list, which is the order they
// are drawn in: to front or back, above or under another, or two swapped. HATCH
// fills the selected closed curves with a pattern chosen in the hatch dialog.

#include "engine/entities/hatch.h"
#include "engine/view/view_command.h"

class GxDbEntity;

class CCmd_ORDER : public CBaseCmd {
 public:
  static constexpr int kId = 316;
  enum Mode { kFront = 1, kBack, kAbove, kUnder, kSwap };

  explicit CCmd_ORDER(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return mode_; }

 private:
  int mode_ = kFront;
  GxDbEntity* first_ = nullptr;
};

class CCmd_HATCH : public CBaseCmd {
 public:
  static constexpr int kId = 233;

  explicit CCmd_HATCH(GxWindow* window) : CBaseCmd(kId, u"HATCH", u"CMD_HATCH", window) {}
  /// Does the whole work and ends at once (always false).
  bool Start(int mode) override;

 private:
  GxHatchParams params_;
};
