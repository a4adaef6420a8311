#pragma once
// The ARC command: arcs by three points, by start and end with a middle point,
// a centre offset or a start direction, by centre, start and end, and arcs that
// continue the last drawn object tangentially.

#include "engine/commands/drawing_command.h"
#include "shared/geometry/ge_arc.h"

class GxDbArc;

class CCmd_ARC : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 210;
  enum Mode { kStartMiddleEnd = 0, kStartEndMiddle, kStartEndCentre, kStartEndDirection, kCentreStartEnd, kContinue };

  explicit CCmd_ARC(GxWindow* window);

  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return mode_; }
  GxDbArc* TemporaryArc() const;

 private:
  /// The arc the step makes with the point as its last input; false when the
  /// input defines none.
  bool ArcForStep(const CGePoint& p, bool shift, bool ctrl, CGeArc& out) const;
  /// Puts the arc on the temporary one, commits it and marks the point.
  void AddCurrent(const CGeArc& arc, const CGePoint& mark);
  double TypedDirection(std::u16string_view text, bool& ok) const;

  int mode_ = kStartMiddleEnd;
  CGePoint first_;
  CGePoint second_;
  CGePoint third_;
};
