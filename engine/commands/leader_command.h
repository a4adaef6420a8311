#pragma once
// The LEADER command: an arrow point and a text position (in the order chosen in
// its menu), then the leader's text from the multi-line text editor.

#include <functional>
#include <string>

#include "engine/commands/dimension_commands.h"
#include "engine/commands/mtext_editor.h"

class GxDbLeader;


class CCmd_LEADER : public GxTempDimCommand {
 public:
  static constexpr int kId = 228;
  static constexpr int kMenuTextFirst = 4;
  static constexpr int kMenuArrowFirst = 5;
  /// Characters of the text buffer, terminator included.
  static constexpr int kTextCapacity = 8000;

  explicit CCmd_LEADER(GxWindow* window);

  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbLeader* Leader() const;
  bool TextFirst() const { return textFirst_; }
  const std::u16string& LastText() const { return text_; }
  /// The arrow as the preview draws it: true with the arrowhead triangle in
  /// `head` (tip first), false for a plain line; nothing at all for length 0.
  static bool ArrowPreview(const CGePoint& arrow, const CGePoint& text, double arrowLength, CGePoint head[3],
                           CGePoint& base);

 private:
  void DrawArrowPreview(GxPaintDevice& dc, const CGePoint& arrow, const CGePoint& text);

  CGePoint first_, second_;
  std::u16string text_;
  bool textFirst_ = false;
};
