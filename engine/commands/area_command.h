#pragma once
// The AREA command: the user clicks the vertices of polygons, each closed on its
// first vertex; the prompt shows the running total and every closed polygon is
// drawn cross-hatched with its area. Nothing is added to the drawing; a
// measurement kept with "Exit not clear" stays drawn while no command runs.

#include <vector>

#include "engine/view/view_command.h"

class CCmd_AREA : public CBaseCmd {
 public:
  static constexpr int kId = 112;

  explicit CCmd_AREA(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;

  /// The shoelace area of a closed outline; 0 below three vertices.
  static double PolygonArea(const std::vector<CGePoint>& vertices);
  /// The sum of all polygons' areas (an open one with its vertices so far).
  double Total() const;
  const std::vector<std::vector<CGePoint>>& Polygons() const { return polygons_; }
  bool HasOpenPolygon() const { return open_ >= 0; }
  long long VertexTotal() const { return vertexTotal_; }

 private:
  void Recount();
  void ShowTotal();
  void ClearAll();

  CGePoint last_;
  std::vector<std::vector<CGePoint>> polygons_;
  int open_ = -1;
  long long vertexTotal_ = 0;
  bool clearOnFinish_ = true;
  bool snappedToFirst_ = false;
};
