#pragma once
// ARROW makes an arrow from a start and an end point, POINT a point at each click
// and RPOLYGON a closed regular polygon whose centre, radius and rotation come
// from its dialog or from picks in the view.

#include "engine/commands/drawing_command.h"

class GxDbPolyline;

/// Where the last line, polyline or arrow a command added in the window ends, and
/// the direction it ends in; false before any.
bool LastAddedEnd(const GxWindow& window, CGePoint& end, double& direction);
void SetLastAddedEnd(const GxWindow& window, const CGePoint& end, double direction);

class CCmd_ARROW : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 231;
  explicit CCmd_ARROW(GxWindow* window);
  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  CGePoint start_;
};

class CCmd_POINT : public CBaseCmd {
 public:
  static constexpr int kId = 201;
  explicit CCmd_POINT(GxWindow* window);
  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
};

/// The values of the Draw Polygon dialog, kept from run to run.
struct GxPolygonParams {
  int sides = 5;
  CGePoint centre;
  double radius = 1.0;
  double rotation = 0.0;
  bool inscribed = true;
  bool centreOnScreen = true, radiusOnScreen = true, rotationOnScreen = true;
};
/// The dialog edits the values in place; true when confirmed.
using GxPolygonDialog = bool (*)(GxWindow& window, GxPolygonParams& params);
/// Installs the dialog (none: it answers as cancelled).
void SetPolygonDialog(GxPolygonDialog dialog);

class CCmd_RPOLYGON : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 207;
  explicit CCmd_RPOLYGON(GxWindow* window);
  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  const GxPolygonParams& Params() const { return params_; }

 private:
  GxDbPolyline* Polygon() const;
  void Rebuild();
  // Shows the dialog until a polygon waits for picks (true) or the dialog is
  // cancelled or single-entity drawing ended the run (false).
  bool AskParams();
  void AddPolygon();
  GxPolygonParams params_;
  bool pendingCentre_ = false, pendingRadius_ = false, pendingRotation_ = false;
};
