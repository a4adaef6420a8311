#pragma once
// The dimension commands: linear and aligned (three clicks), ordinate (two) and
// angular (four or five). Each builds its dimension as a temporary entity from
// Start on, commits it with one report and one undo step at the last click and
// removes it when the command ends earlier.

#include <vector>

#include "engine/view/view_command.h"

class GxDbDimAng;
class GxDbDimLinear;
class GxDbDimOrd;
class GxDbEntity;
struct GxMenuItem;

/// The temporary-entity pattern the dimension and leader commands share.
class GxTempDimCommand : public CBaseCmd {
 public:
  using CBaseCmd::CBaseCmd;

  /// Removes a pending entity and lets the block report again, whatever ended
  /// the run (also after a commit).
  void Finish(int code, int mode) override;
  /// A typed point counts as a click; other text is ignored.
  void OnText(std::u16string_view text) override;
  /// The entity still being placed, or null.
  GxDbEntity* Pending() const { return entity_; }

 protected:
  /// Marks a freshly appended entity temporary and silences the block's setters.
  bool Adopt(GxDbEntity* entity);
  /// Commits the pending entity and ends the command.
  void Commit();
  /// Within 10 pixels of each other in x and in y.
  bool Near(const CGePoint& a, const CGePoint& b) const;
  /// Shows the items at the last mouse position without the menu-open flag (the
  /// click that opens it is the command's own); the chosen id, 2 (Resume) when
  /// no menu could be shown.
  int TrackMenu(const std::vector<GxMenuItem>& items);
  /// The Resume / Exit menu.
  void ResumeExitMenu();

  GxDbEntity* entity_ = nullptr;
};

/// DIMLIN (rotated, horizontal or vertical) and DIMALI (aligned).
class GxLinearDimCommand : public GxTempDimCommand {
 public:
  GxLinearDimCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* owner, bool aligned);

  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbDimLinear* Dimension() const;
  /// The measuring angle of DIMLIN (0 or pi / 2); kept from run to run.
  double MeasuringAngle() const { return angle_; }

 private:
  void ChooseAngle(const CGePoint& cursor);

  bool aligned_;
  CGePoint first_, second_, text_;
  double angle_ = 0.0;
};

class CCmd_DIMLIN : public GxLinearDimCommand {
 public:
  static constexpr int kId = 221;
  explicit CCmd_DIMLIN(GxWindow* window);
};

class CCmd_DIMALI : public GxLinearDimCommand {
 public:
  static constexpr int kId = 223;
  explicit CCmd_DIMALI(GxWindow* window);
};

class CCmd_DIMORD : public GxTempDimCommand {
 public:
  static constexpr int kId = 224;
  explicit CCmd_DIMORD(GxWindow* window);

  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbDimOrd* Dimension() const;
  bool XOrdinate() const { return xOrdinate_; }

 private:
  CGePoint feature_;
  bool xOrdinate_ = true;
};

class CCmd_DIMANG : public GxTempDimCommand {
 public:
  static constexpr int kId = 227;
  static constexpr int kMenuCentre = 5;
  static constexpr int kMenuTwoLines = 6;
  explicit CCmd_DIMANG(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  GxDbDimAng* Dimension() const;
  bool CentreMode() const { return centreMode_; }

 private:
  CGePoint centre_, line1End_, line2End_, point1_, point2_;
  bool centreMode_ = true;
};
