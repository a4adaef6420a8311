#pragma once
// RPLAN draws one road plan vertex by vertex and ends with the right button.
// BEZIER draws Bezier curves vertex by vertex, closed by picking the first vertex
// again or from its menu, and can continue an open curve of the block.

#include "engine/commands/drawing_command.h"

class GxDbBezier;
class GxDbRPlan;

class CCmd_RPLAN : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 241;

  explicit CCmd_RPLAN(GxWindow* window) : GxEntityDrawingCommand(kId, u"RPLAN", u"CMD_RPLAN", window) {}

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;

 private:
  GxDbRPlan* Plan() const;
  void AddCurrent();
};

class CCmd_BEZIER : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 243;

  explicit CCmd_BEZIER(GxWindow* window) : GxEntityDrawingCommand(kId, u"BEZIER", u"CMD_BEZIER", window) {}

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;

  GxDbBezier* Curve() const;
  bool Continuing() const { return continuing_; }

 private:
  /// The first open curve of two or more vertices in the block, or null.
  GxDbBezier* FindOpenCurve() const;
  void AddCurrent();
  /// Asks before a curve of more than four vertices goes; No keeps it.
  void AskKeep();

  CGePoint first_;
  bool hasVertex_ = false;
  bool continuing_ = false;
  bool closeSnap_ = false;
  GxDbBezier* toContinue_ = nullptr;
};
