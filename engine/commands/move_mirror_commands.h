#pragma once
// MOVE and MIRROR: the selection moved by the vector between two points, or
// mirrored about the line through them. Shift or Ctrl at the second point makes
// copies and keeps the command for more; a plain second point edits in place.

#include "engine/view/view_command.h"

/// What the two commands share; `mirror` chooses the edit.
class GxTwoPointEditCommand : public CBaseCmd {
 public:
  GxTwoPointEditCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* window, bool mirror);

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  /// The edit at the second point; ends the command unless it copied.
  void Edit(const CGePoint& second, bool copy);

  bool mirror_;
  CGePoint first_;
};

class CCmd_MOVE : public GxTwoPointEditCommand {
 public:
  static constexpr int kId = 308;
  explicit CCmd_MOVE(GxWindow* window) : GxTwoPointEditCommand(kId, u"MOVE", u"CMD_MOVE", window, false) {}
};

class CCmd_MIRROR : public GxTwoPointEditCommand {
 public:
  static constexpr int kId = 311;
  explicit CCmd_MIRROR(GxWindow* window) : GxTwoPointEditCommand(kId, u"MIRROR", u"CMD_MIRROR", window, true) {}
};
