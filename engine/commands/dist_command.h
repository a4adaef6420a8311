#pragma once
// DIST measures along picked points, in one running line (serial) or in separate
// two-point lines, shows the lengths on the lines and in the prompt, and can leave
// its lines on the view after it ends.

#include <vector>

#include "engine/view/view_command.h"

class CCmd_DIST : public CBaseCmd {
 public:
  static constexpr int kId = 111;
  enum Mode { kSerial = 0, kSeparate = 1 };
  explicit CCmd_DIST(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;

  const std::vector<std::vector<CGePoint>>& Lines() const { return lines_; }
  int Mode() const { return mode_; }
  bool OrthoSnap() const { return ortho_; }
  /// The prompt after each point: "Distance = total (last)" or "Distance = last".
  std::u16string ResultText() const;

 private:
  void ShowResult();
  std::size_t PointCount() const;
  double TotalLength() const;
  // The line the next point extends, or none (-1).
  int current_ = -1;
  std::vector<std::vector<CGePoint>> lines_;
  CGePoint last_;
  int mode_ = kSerial;
  bool ortho_ = false;
  bool clearOnFinish_ = true;
};

/// A measure as the distance command writes it: 3 decimals, zeros cut but one.
std::u16string MeasureText(double value);
