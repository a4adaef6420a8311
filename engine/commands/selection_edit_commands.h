#pragma once
// Editing commands over picked or selected entities: ERASE, EXPLODE, JOIN and
// CONN act on the selection as they start and end at once; BREAK picks entities
// and then break points; FILLET joins two picked curves by an arc of an asked
// radius, attempt after attempt.

#include <vector>

#include "engine/view/view_command.h"
#include "shared/geometry/ge_extents.h"

class GxDbBlock;
class GxDbEntity;

/// A command that works on the selection: with nothing selected it shows
/// "No selected entities" under its title and does not run.
class GxSelectionCommand : public CBaseCmd {
 public:
  GxSelectionCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* window);

 protected:
  /// The block shown when it holds a selection; else the box and null.
  GxDbBlock* SelectedBlock();
};

class CCmd_ERASE : public GxSelectionCommand {
 public:
  static constexpr int kId = 307;
  explicit CCmd_ERASE(GxWindow* window);
  bool Start(int mode) override;
};

class CCmd_EXPLODE : public GxSelectionCommand {
 public:
  static constexpr int kId = 312;
  explicit CCmd_EXPLODE(GxWindow* window);
  bool Start(int mode) override;
};

class CCmd_JOIN : public GxSelectionCommand {
 public:
  static constexpr int kId = 314;
  explicit CCmd_JOIN(GxWindow* window);
  bool Start(int mode) override;
};

/// The two radii of the "Smooth Connect" dialog, edited in place; true when its
/// button read the fields (an unreadable field gives 0), false when it was closed.
using GxConnectDialog = bool (*)(GxWindow& window, double& optimal, double& minimal);
/// Installs the dialog (none: it answers as closed by its close box).
void SetConnectDialog(GxConnectDialog dialog);

class CCmd_CONN : public GxSelectionCommand {
 public:
  static constexpr int kId = 357;
  explicit CCmd_CONN(GxWindow* window);
  bool Start(int mode) override;
  double OptimalRadius() const { return optimal_; }
  double MinimalRadius() const { return minimal_; }

 private:
  double optimal_ = 5.0;
  double minimal_ = 2.0;
};

/// What break and fillet share: the block taken at start, grips off and the
/// cross-hair hidden while they run, both restored when they end.
class GxPickEditCommand : public CBaseCmd {
 public:
  using CBaseCmd::CBaseCmd;
  void Finish(int code, int mode) override;

 protected:
  void BeginPicking();
  /// The pick square's half side in world units.
  double PickHalf() const;
  GxExtents PickSquare(const CGePoint& p) const;
  GxDbBlock* block_ = nullptr;
  bool savedGrips_ = true;
  bool picking_ = false;
};

class CCmd_BREAK : public GxPickEditCommand {
 public:
  static constexpr int kId = 324;
  static constexpr std::size_t kMaxPoints = 100;
  explicit CCmd_BREAK(GxWindow* window);
  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  const std::vector<CGePoint>& Points() const { return points_; }

 private:
  std::vector<CGePoint> points_;
};

class CCmd_FILLET : public GxPickEditCommand {
 public:
  static constexpr int kId = 326;
  explicit CCmd_FILLET(GxWindow* window);
  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  double Radius() const { return radius_; }

 private:
  static bool Accepted(const GxDbEntity* e);
  void SecondPick(GxDbEntity* e, const CGePoint& p);
  bool AskRadius();
  void EndAttempt(bool ok);

  GxDbEntity* first_ = nullptr;
  GxDbEntity* second_ = nullptr;
  CGePoint firstPick_, secondPick_;
  double radius_ = 0;
};
