#pragma once
// DIMRAD and DIMDIA: pick a circle or an arc, then place the text of a radial or
// diametric dimension. The dimension is a temporary entity from Start on and is
// committed as one undo step by the text click.

#include "engine/commands/dimension_commands.h"

class GxDbDimRadial;

class GxRadialDimCommand : public GxTempDimCommand {
 public:
  GxRadialDimCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* owner, bool diametric);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbDimRadial* Dimension() const;

 private:
  bool diametric_;
  CGePoint first_;
};

class CCmd_DIMRAD : public GxRadialDimCommand {
 public:
  static constexpr int kId = 225;
  explicit CCmd_DIMRAD(GxWindow* window);
};

class CCmd_DIMDIA : public GxRadialDimCommand {
 public:
  static constexpr int kId = 226;
  explicit CCmd_DIMDIA(GxWindow* window);
};
