#pragma once
// AKAGRIP: turns a selected line about a fixed point, or lengthens it along its
// own direction, through the grip the grip menu was opened on.

#include <vector>

#include "engine/view/view_command.h"

class GxDbLine;
struct GxMenuItem;

class CCmd_AKAGRIP : public CBaseCmd {
 public:
  static constexpr int kId = 29999;
  static constexpr int kRotate = 32152;
  static constexpr int kExtend = 32151;
  /// Grip indices of a line as the command counts them.
  enum Grip { kStartGrip = 0, kMiddleGrip = 1, kEndGrip = 2 };

  explicit CCmd_AKAGRIP(GxWindow* window);

  /// Takes the line and grip from the current grip of the block's selection (the
  /// grip the menu was opened on); false without one or with another mode.
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  /// The new ends of the line from S to E for the target point; `angle` the
  /// rotated line's direction. Unchanged ends for a combination that means nothing.
  static void NewEnds(int mode, int grip, const CGePoint& s, const CGePoint& e, const CGePoint& q, CGePoint& s2,
                      CGePoint& e2, double& angle);
  /// The grip menu's items for a line grip: Rotate, and Extend except on the middle.
  static std::vector<GxMenuItem> GripMenuItems(int grip);

  int Mode() const { return mode_; }
  int GripIndex() const { return grip_; }
  GxDbLine* Line() const { return line_; }

 private:
  /// Stores the ends (reported), ends the command, all in one undo step.
  void Apply(const CGePoint& s2, const CGePoint& e2);

  int mode_ = 0;
  int grip_ = 0;
  GxDbLine* line_ = nullptr;
  CGePoint pivot_;
};
