#pragma once
// ROTATE turns the selection about a centre by a picked or typed angle, SCALE
// scales it about a base point by a reference and a picked length or a typed
// factor (Shift or Ctrl: copies, click after click), ALIGN moves each selected
// entity's edge or centre onto a point, IMGPOS places an image reference by two
// source and two destination points.

#include "engine/view/view_command.h"

class GxDbEntity;

class CCmd_ROTATE : public CBaseCmd {
 public:
  static constexpr int kId = 309;
  enum Mode { kCentreAngle = 0, kCentreTwoPoints = 1 };
  explicit CCmd_ROTATE(GxWindow* window);
  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  int Mode() const { return mode_; }

 private:
  void Apply(double angle, bool copy);
  std::u16string AngleLabel(double angle) const;
  int mode_ = kCentreAngle;
  CGePoint centre_, reference_;
};

class CCmd_SCALE : public CBaseCmd {
 public:
  static constexpr int kId = 310;
  explicit CCmd_SCALE(GxWindow* window);
  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  void Apply(double factor, bool copy);
  CGePoint base_, reference_;
  double referenceLength_ = 0;
};

class CCmd_ALIGN : public CBaseCmd {
 public:
  static constexpr int kId = 318;
  explicit CCmd_ALIGN(GxWindow* window);
  bool Start(int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  int Mode() const { return mode_; }

 private:
  int mode_ = 1;
};

/// Where two source points go to two destination points: the move of source 1
/// onto destination 1, then the scale and the turn about destination 1. False for
/// equal source points (no factor exists).
struct GxPlacement {
  CGePoint move;
  double factor = 1;
  double angle = 0;
};
bool PlacementOf(const CGePoint& s1, const CGePoint& s2, const CGePoint& d1, const CGePoint& d2, GxPlacement& out);

/// The two destination points of the image position dialog, edited in place; true
/// when confirmed.
using GxImgPosDialog = bool (*)(GxWindow& window, CGePoint& d1, CGePoint& d2);
/// Installs the dialog (none: it answers as cancelled).
void SetImgPosDialog(GxImgPosDialog dialog);

class CCmd_IMGPOS : public CBaseCmd {
 public:
  static constexpr int kId = 332;
  static constexpr int kTypeImage = 115;
  explicit CCmd_IMGPOS(GxWindow* window);
  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

 private:
  void Place();
  GxDbEntity* image_ = nullptr;
  CGePoint source1_, source2_, dest1_, dest2_;
};
