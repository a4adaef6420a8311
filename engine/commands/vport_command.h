#pragma once
// VPORT: each box picked on a paper layout becomes a viewport that shows the
// whole model space.

#include "engine/view/view_command.h"

class CCmd_VPORT : public CBaseCmd {
 public:
  static constexpr int kId = 235;
  explicit CCmd_VPORT(GxWindow* window);
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  void AddViewport(const CGePoint& a, const CGePoint& b);
  CGePoint first_;
};
