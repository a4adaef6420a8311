/*
 * Declares two commands that are driven by view events through the virtual methods of CBaseCmd.
 * Each keeps its unfinished input in its own members from one event to the next: a growing point
 * list for strokes, a fixed array of corners for faces.
 */
#pragma once
// SKETCH draws freehand: each press-drag-release becomes one polyline. FACE adds
// 3D faces of three or four picked corners. Both make their entity only once it
// is complete.

#include <vector>

#include "engine/view/view_command.h"

class CCmd_SKETCH : public CBaseCmd {
 public:
  static constexpr int kId = 240;

  explicit CCmd_SKETCH(GxWindow* window) : CBaseCmd(kId, u"SKETCH", u"CMD_SKETCH", window) {}

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnLButtonUp(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;

 private:
  // World points of the stroke so far. The last one is what OnMouseMove measures the next cursor
  // position from.
  std::vector<CGePoint> stroke_;
  bool drawing_ = false;
};

class CCmd_FACE : public CBaseCmd {
 public:
  static constexpr int kId = 238;
  // The values are Start's mode argument less one and also the offset from kFaceMenuThree, so
  // renumbering them breaks both conversions.
  enum Mode { kThreeCorners = 0, kFourCorners = 1 };

  explicit CCmd_FACE(GxWindow* window) : CBaseCmd(kId, u"FACE", u"CMD_FACE", window) {}

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return mode_; }

 private:
  // Takes 3 or 4 and expects that many leading slots of corners_ to be filled.
  void AddFace(int corners);

  int mode_ = kThreeCorners;
  // Slots below step - 1 hold picks; the one at step - 1 may hold the cursor position of the
  // preview.
  CGePoint corners_[4];
};
