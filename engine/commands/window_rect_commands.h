#pragma once
// The commands that act on a rectangle picked with two clicks: ZOOM zooms the
// view to it, PRINT prints it (or previews the page), RASTER writes it as an
// image file. Between the clicks the window's cross-hair is hidden and the
// rectangle follows the cursor.

#include "engine/commands/command_dialogs.h"
#include "engine/view/view_command.h"

class GxRectPickCommand : public CBaseCmd {
 public:
  using CBaseCmd::CBaseCmd;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Finish(int code, int mode) override;

 protected:
  /// What the command does with the rectangle of the two corners.
  virtual void Act(const CGePoint& first, const CGePoint& second) = 0;
  /// Back to the first corner after a dialog's pick button.
  void PickAgain();
  CGePoint first_;
};

class CCmd_ZOOM : public GxRectPickCommand {
 public:
  static constexpr int kId = 421;
  explicit CCmd_ZOOM(GxWindow* window);
  bool Start(int mode) override;

 protected:
  void Act(const CGePoint& first, const CGePoint& second) override;
};

class CCmd_PRINT : public GxRectPickCommand {
 public:
  static constexpr int kId = 3;
  explicit CCmd_PRINT(GxWindow* window);
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  int DialogResult() const { return result_; }

 protected:
  void Act(const CGePoint& first, const CGePoint& second) override;

 private:
  int result_ = 0;
};

class CCmd_RASTERIZE : public GxRectPickCommand {
 public:
  static constexpr int kId = 4;
  explicit CCmd_RASTERIZE(GxWindow* window);
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  GxRasterSettings& Settings() { return settings_; }

 protected:
  void Act(const CGePoint& first, const CGePoint& second) override;

 private:
  GxRasterSettings settings_;
};
