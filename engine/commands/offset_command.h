#pragma once
// OFFSET: a parallel copy of a picked curve at a set distance on the picked side,
// or through a picked point; with "Multiple" the same curve again and again, each
// further copy on one side one distance further out.

#include "engine/view/view_command.h"

class GxDbBlock;
class GxDbEntity;

/// The signed distance of the point from the entity, with the sign the entity's
/// Offset takes for that side; false when the entity has no sides or the point
/// lies on it.
bool OffsetSideDistance(const GxDbEntity& entity, const CGePoint& point, double& distance);

class CCmd_OFFSET : public CBaseCmd {
 public:
  static constexpr int kId = 323;
  enum Mode { kThroughPoint = 0, kDistance = 1 };

  explicit CCmd_OFFSET(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;

  int Mode() const { return static_cast<int>(mode_); }
  double Distance() const { return distance_; }
  bool Multiple() const { return multiple_; }

 private:
  void ShowPrompt();
  // Also decides whether the window's object snaps apply to the step's picks.
  void SetStep(int next);
  std::u16string DistanceText() const;
  void DoOffset();
  void DropEntity();
  bool InputDistance();
  void ResetCounts() { negativeCount_ = positiveCount_ = 1; }

  std::int64_t mode_ = kThroughPoint;
  double distance_ = 1.0;
  int negativeCount_ = 1;
  int positiveCount_ = 1;
  bool negativeSide_ = false;
  GxDbBlock* block_ = nullptr;
  GxDbEntity* entity_ = nullptr;
  std::uint8_t savedGrips_ = 0;
  bool gripsSaved_ = false;
  bool multiple_ = false;
};
