#pragma once
// The paste command (id 303, "CBPASTE"): Ctrl+V, Shift+Insert and the context
// menus start it; it pastes the clipboard where the user clicks or at a typed
// "x,y" point. A paste that fails leaves the command waiting for another point.

#include <memory>

#include "engine/view/view_command.h"

class GxPasteCommand : public GxViewCommand {
 public:
  explicit GxPasteCommand(GxWindow* owner);
  static constexpr int kMenuResume = 2;
  static constexpr int kMenuExit = 3;

  bool Start(int argument) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnText(std::u16string_view text) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  void PasteAt(const CGePoint& point);
};

std::unique_ptr<GxViewCommand> MakePasteCommand(GxWindow* owner);
