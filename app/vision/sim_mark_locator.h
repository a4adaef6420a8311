#pragma once
// The mark locator of the simulated machine: the mark list and module tables built
// from the job, camera moves on the executor's stage, and a located result per
// platform that a locating run sets. Until a platform is located, points map onto
// themselves.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/vision/mark_locator.h"

class CParaStore;
class DVCutter;

/// One row of the mark list: a design mark, its saved copy and its module.
struct TMarkRow {
  double x = 0.0;
  double y = 0.0;
  double savedX = 0.0;
  double savedY = 0.0;
  std::string name;
  int module = 0;
};

/// A located result: a clockwise turn about the origin, then a shift.
struct TLocatedShift {
  double angle = 0.0;  ///< radians, clockwise as the contours turn
  double dx = 0.0;
  double dy = 0.0;
  TPoint2d Apply(double x, double y) const;
};

class CSimMarkLocator : public IMarkLocator {
 public:
  /// cutter: the executor whose stage the camera rides (null: camera moves fail).
  /// params: the parameter store for the camera offsets (null: offsets 0).
  explicit CSimMarkLocator(DVCutter* cutter = nullptr, CParaStore* params = nullptr);
  ~CSimMarkLocator() override;

  // IMarkLocator
  bool IsLocated(int platform) const override;
  bool MapPoint(double x, double y, double& outX, double& outY, const CProjection* projection) override;
  void TransformByModule(double x, double y, double& outX, double& outY, int position) override;
  void ResetTransforms(bool notRollMachine) override;
  void ResetMarkData() override;
  void RebuildMarkList() override;
  void ResetLocateResults() override;
  void SelectCompanionMarks() override;
  int PrepareModuleTables(int mode) override;
  int AddModuleMarks(int module) override;
  bool FindModuleMark(int module, int row, TPoint2d& point) const override;
  int MoveCameraTo(double x, double y, int mode, const CProjection* module, int flag, int markIndex) override;
  void LoadSettings() override;
  CLocateModuleList* LocateModules() override { return &m_moduleList; }
  void SetLocalLocation(int on) override { m_nLocalLocation = on; }

  // ---- the simulated side
  /// The fiducials of the drawing (design centres of the usable Mark contours); the
  /// owner installs it, RebuildMarkList reads it.
  std::function<std::vector<TModuleMark>()> m_markSource;
  /// Selects the Mark contour of the shown block whose centre lies within tolerance
  /// of (x, y); the owner installs it for SelectCompanionMarks.
  std::function<bool(double x, double y, double tolerance)> m_selectMarkNear;
  /// The companion data's marks, which SelectCompanionMarks selects.
  std::function<std::vector<TPoint2d>()> m_companionMarks;
  /// Told after the located results were reset (the panel refreshes its list).
  std::function<void()> m_onResultsReset;

  /// Records a located result for a platform (1 or 2): from now on MapPoint applies it.
  void SetLocated(int platform, const TLocatedShift& shift);
  /// Records a located result for the module at a 1-based position of the module table.
  void SetModuleLocated(int position, const TLocatedShift& shift);

  const std::vector<TMarkRow>& MarkRows() const { return m_marks; }
  int CurrentPlatform() const { return m_nPlatform; }
  void SetCurrentPlatform(int platform) { m_nPlatform = platform; }
  int LocalLocation() const { return m_nLocalLocation; }
  double CameraOffsetX() const { return m_fCameraOffsetX; }
  double CameraOffsetY() const { return m_fCameraOffsetY; }

 private:
  static bool ValidPlatform(int platform) { return platform == 1 || platform == 2; }
  struct TModuleResult {
    int module = 0;
    bool located = false;
    TLocatedShift shift;
  };

  DVCutter* m_pCutter;
  CParaStore* m_pParams;
  int m_nPlatform = 1;
  int m_nLocalLocation = 0;
  std::array<bool, 2> m_located{false, false};
  std::array<TLocatedShift, 2> m_shifts{};
  std::vector<TMarkRow> m_marks;
  std::vector<TModuleResult> m_modules;
  CLocateModuleList m_moduleList;
  double m_fCameraOffsetX = 0.0;
  double m_fCameraOffsetY = 0.0;
};
