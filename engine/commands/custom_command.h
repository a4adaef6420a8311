#pragma once
// A command the host defines (ids above 30000): every step goes to the host's
// procedure of event 155 with a step code; the host keeps its own values in the
// user fields every command has.

#include <string>

#include "engine/view/view_command.h"

class CCmd_CUSTOM : public CBaseCmd {
 public:
  static constexpr int kFirstHostId = 30001;

  CCmd_CUSTOM(int id, std::u16string_view titleKey, GxWindow* window);
  ~CCmd_CUSTOM() override;

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnLButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;
};
