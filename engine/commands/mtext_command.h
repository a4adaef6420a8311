#pragma once
// MTEXT frames a multi-line text by two corners and takes its text from the
// multi-line text editor: the text sits at the frame's lower-left corner and wraps
// at the frame's width.

#include <string>

#include "engine/commands/drawing_command.h"
#include "engine/commands/mtext_editor.h"


class CCmd_MTEXT : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 215;
  static constexpr std::size_t kMaxText = 8000;
  explicit CCmd_MTEXT(GxWindow* window);
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  CGePoint first_, second_;
  std::u16string buffer_;
  bool complete_ = false;
};
