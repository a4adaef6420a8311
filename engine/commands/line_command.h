#pragma once
// The LINE command: straight lines point by point, as a chain, as separate
// segments, or one segment continuing the last drawn object's direction.

#include "engine/view/view_command.h"

class GxDbLine;

class CCmd_LINE : public CBaseCmd {
 public:
  static constexpr int kId = 202;
  enum Mode { kSerial = 0, kSeparate = 1, kContinue = 2 };

  explicit CCmd_LINE(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return mode_; }
  /// The line under the cursor (after the last commit of an ending run: that line).
  GxDbLine* TemporaryLine() const { return temp_; }

 private:
  /// Where a click at the point puts the end: Ctrl snaps the direction to 45
  /// degree steps, continue mode keeps the last direction.
  CGePoint EndPoint(const CGePoint& point, bool ctrl) const;
  bool NewTemporaryLine();
  void AddCurrent();
  void ShowPrompt();

  int mode_ = kSerial;
  GxDbLine* temp_ = nullptr;
  CGePoint start_;
};
