#pragma once
// The mark locator as the rest of the program sees it: whether a platform's panel is
// located, the transforms found, the mark list and its modules, and the camera moves
// that locating needs. Every operation has a harmless default (nothing located, every
// point maps onto itself, nothing listed), so a program without a camera, and the
// executor before a locator is installed, run unchanged.

#include <string>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/params/job_companion_data.h"
#include "app/vision/mark_list.h"

class CProjection;

/// One located module of the module table in use.
struct TLocatedModule {
  int module = 0;                      ///< the module number the drills carry
  TPoint2d reference;                  ///< the module's reference point
  const CProjection* head1 = nullptr;  ///< its transform for head 1 on the current platform
  const CProjection* head2 = nullptr;  ///< its transform for head 2 on the current platform
  bool head2Located = false;
  double scale[4] = {0, 0, 0, 0};  ///< head 1 x, y, then head 2 x, y
};

/// A fiducial of a locate module: the centre of its mark contour.
struct TModuleMark {
  double x = 0.0;
  double y = 0.0;
  std::string name;  ///< template name; "默认" is the default template
  int module = 0;
};

/// The program-wide locate-module table: one entry per module with the marks that
/// locate it, kept in the order of the document's module list.
using CLocateModuleList = std::vector<TLocateModuleMarks>;

class IMarkLocator {
 public:
  virtual ~IMarkLocator() = default;

  // ---- what the executor reads while a job runs
  /// The platform's located flag for head 1 and the second one for head 2.
  virtual bool IsLocated(int /*platform*/) const { return false; }
  virtual bool IsLocated2(int /*platform*/) const { return false; }
  /// The transform of a platform's located panel; null when there is none.
  virtual const CProjection* PlatformProjection(int /*platform*/) const { return nullptr; }
  /// The head-2 transform of the current platform.
  virtual const CProjection* Head2Projection() const { return nullptr; }
  /// The module table: a platform's own (1 or 2) or the common one (0).
  virtual std::vector<TLocatedModule> ModuleTable(int /*platform*/) const { return {}; }

  /// Maps a design point through the given transform, or through the current
  /// platform's located transform when none is given; false (point unchanged) when
  /// no correction is available.
  virtual bool MapPoint(double x, double y, double& outX, double& outY, const CProjection* /*projection*/) {
    outX = x;
    outY = y;
    return false;
  }
  /// Turns and shifts a point by the located result of the module at that 1-based
  /// position of the module table; unchanged when it is not located.
  virtual void TransformByModule(double x, double y, double& outX, double& outY, int /*position*/) {
    outX = x;
    outY = y;
  }
  /// The globally located angle and offset.
  virtual void TransformGlobal(double x, double y, double& outX, double& outY) {
    outX = x;
    outY = y;
  }
  /// Locates the marks of the mark-list row at (x, y); nonzero when located.
  virtual int LocateAtPosition(double /*x*/, double /*y*/) { return 0; }
  /// Every platform and module transform back to the identity, and no platform located.
  virtual void ResetTransforms(bool /*notRollMachine*/) {}
  /// A job without marks: the platforms' transforms become the scaling alone (the
  /// control parameters' with controlScaling set, else the roll machine's); nonzero
  /// when both fits held. A locator without marks of its own only resets them.
  virtual int LocateWithoutMarks(int controlScaling) {
    ResetTransforms(controlScaling != 0);
    return 0;
  }
  /// Clears the design mark records.
  virtual void ResetMarkData() {}
  /// A locate module of the job was deleted: the entry at that list position
  /// (1-based) leaves the table of locate-module marks.
  virtual void RemoveLocateModuleAt(int /*position*/) {}

  // ---- what the view and the job commands ask
  /// Clears the mark list and the result tables and rebuilds the mark list from the
  /// drawing's fiducials.
  virtual void RebuildMarkList() {}
  /// The job data moved: the located offsets and flags no longer hold.
  virtual void ResetLocateResults() {}
  /// Selects, for each mark of the job's companion data, the Mark contour of the
  /// shown block whose centre lies within 0.02 mm of it; then PrepareModuleTables(1).
  virtual void SelectCompanionMarks() {}
  /// Rebuilds the mark list and the per-module tables from the locate modules; the
  /// number of marks added.
  virtual int PrepareModuleTables(int /*mode*/) { return 0; }
  /// Adds the marks of a module to the mark list; 0 when it is listed already.
  virtual int AddModuleMarks(int /*module*/) { return 0; }
  /// The design point of a module's mark in that row; false when there is none.
  virtual bool FindModuleMark(int /*module*/, int /*row*/, TPoint2d& /*point*/) const { return false; }
  /// Moves the platform so that the camera sees design point (x, y) and waits for
  /// the stage; 1 when it stands there, 0 when it cannot move.
  virtual int MoveCameraTo(double /*x*/, double /*y*/, int /*mode*/, const CProjection* /*module*/, int /*flag*/,
                           int /*markIndex*/) {
    return 0;
  }
  /// Copies the camera offsets and related settings from the parameter store.
  virtual void LoadSettings() {}
  /// The program-wide locate-module list; null when this locator keeps none.
  virtual CLocateModuleList* LocateModules() { return nullptr; }
  /// The local-location switch of the job, copied in by the view.
  virtual void SetLocalLocation(int /*on*/) {}
  /// The panel's global-location box (1541): with it the passes switch the camera
  /// computation to the expansion transform once the platform is located.
  virtual void SetGlobalLocation(int /*on*/) {}
  virtual int GlobalLocation() const { return 0; }
  // ---- what the semi-automatic cycle and the process panel ask
  // Threads: the cycle worker reads the flags and calls PrepareNext; a recognition step
  // (OnLocateResult) runs on the user-interface thread through WM_LOCATE_RESULT.

  /// Results of the expansion check.
  static constexpr int kExpansionOk = 1;
  static constexpr int kExpansionTooLargeX = 2;
  static constexpr int kExpansionTooLargeY = 3;
  static constexpr int kLocateAgain = 4;
  static constexpr int kExpansionIgnored = 5;

  /// Rows of the mark list.
  virtual int MarkCount() const { return 0; }
  /// The platform's module-located flag (the second located flag beside IsLocated).
  virtual bool IsModuleLocated(int /*platform*/) const { return false; }
  /// Clears both located flags of a platform.
  virtual void ClearLocated(int /*platform*/) {}
  /// The request flags of one recognition step: busy while it runs, result 1 success.
  virtual void SetBusy(int /*busy*/) {}
  virtual int IsBusy() const { return 0; }
  virtual void SetResult(int /*result*/) {}
  virtual int Result() const { return 0; }
  /// Gets the next recognition step ready (cycle worker).
  virtual void PrepareNext() {}
  /// Forgets the marks measured on the last panel (and their recognised flags and
  /// scale deviations) before the next panel is located; the located flags stay.
  virtual void ClearMeasuredResults() {}
  /// One recognition step from the mark index (user-interface thread): moves the
  /// camera over the marks, recognises them, fits the transform; clears busy at its end
  /// and sets the result.
  virtual void OnLocateResult(int /*fromIndex*/) {}
  /// Every mark of the list was recognised; the first one that was not (0 when all were).
  virtual bool AllRecognised() const { return false; }
  virtual int FirstUnrecognised() const { return 0; }
  /// The expansion check of the last located transform (kExpansion...; any other value
  /// counts as accepted).
  virtual int ExpansionCheck() { return kExpansionOk; }
  /// The located rotation in degrees; whether the angle check is on, with its limit.
  virtual double LocatedAngle() const { return 0; }
  virtual bool AngleCheck(double* /*maxDegrees*/) const { return false; }
  /// The locating flag, its stop request.
  virtual bool IsLocating() const { return false; }
  /// Starts the repeat locating worker (one locating task over the mark list); 0 when
  /// it cannot start. Whether that worker still runs.
  virtual int StartLocateThread() { return 0; }
  virtual bool IsLocateThreadRunning() const { return false; }
  virtual void RequestStop() {}
  virtual void ClearLocating() {}
  /// The vision device keeps the picture of the failed recognition.
  virtual void KeepRecognitionPicture() {}
  /// The application's locator keys (F2, F3, F5 to F9, Ctrl+Page Up/Down/End/Home);
  /// 0 for anything but a key-down.
  virtual int HandleHotKey(int /*key*/, bool /*keyDown*/, bool /*ctrl*/) { return 0; }
  /// The panel's locating buttons.
  virtual void RecogniseCurrentMark() {}
  virtual void MoveToFirstMark() {}
  virtual void MoveToNextMark() {}
  virtual void MoveToPrevMark() {}
  virtual void MoveToLastMark() {}
  /// The camera goes over the mark of a list row (a double click on its number).
  virtual void MoveCameraToListMark(int /*row*/) {}
  virtual void ComputeDeformation() {}
  virtual void AutoLocate() {}
  /// Clears the whole table of global-mark template names and has the camera load its
  /// default model (reset in bind mode).
  virtual void ClearGlobalTemplates() {}
  /// Switches the camera computation to the expansion transform; false when the
  /// current platform is not located.
  virtual bool UseExpansionForCamera() { return false; }
  virtual void OnLocalLocateChanged() {}
  /// The vision device's recognition result message; the recognition-requested flag.
  virtual long long OnRecogResult(unsigned long long /*wParam*/, long long /*lParam*/) { return 0; }
  virtual void SetRecognitionRequested(int /*requested*/) {}
  /// Whether the panel's local-location box (1527) may be changed: not while a
  /// recognition reads it.
  virtual void SetLocalLocateEnabled(int /*enabled*/) {}
  /// The mark list's context menu for a right click on a row (no items: no menu), and
  /// its commands: delete 32946, view deformation 32947, reset 1967.
  virtual TMarkListMenu OnMarkListRightClick(int /*row*/) const { return {}; }
  virtual void MarkListCommand(int /*id*/) {}
  /// The rows of the mark list the panel shows (control 1034); null when none is kept.
  virtual CMarkListModel* MarkList() { return nullptr; }
  /// The model picker of the list's model column: the names offered, and a choice for
  /// a row (false: refused, nothing changed).
  virtual std::vector<std::string> VisionModelNames() const { return {}; }
  virtual bool SetRowVisionModel(int /*row*/, const std::string& /*name*/) { return false; }
  /// The scale values kept from the last recognition: X, Y, X2, Y2 (percent).
  virtual void Scales(double* x, double* y, double* x2, double* y2) const { *x = *y = *x2 = *y2 = 0; }

  // ---- what the reel line asks
  /// Takes the marks of the current reel section (of that length) as the global marks.
  virtual int SelectSectionMarks(double /*sectionLength*/) { return 0; }
  /// Moves the design position of every listed mark by (dx, dy) and refreshes the list.
  virtual void ShiftMarks(double /*dx*/, double /*dy*/) {}
  /// The design position of the first listed mark; false when the list is empty.
  virtual bool FirstMarkPosition(TPoint2d& /*point*/) const { return false; }
  // ---- the mark table's saved copy (the array run's mark shift on every second row)
  /// Copies the design positions of every listed mark into the saved copy.
  virtual void SaveMarkPositions() {}
  /// Puts the saved positions back; false (nothing changed) when there is no copy or
  /// the marks were rebuilt since it was taken.
  virtual bool RestoreMarkPositions() { return false; }
  /// Moves the design position of every listed mark by (dx, dy).
  virtual void ShiftMarkPositions(double /*dx*/, double /*dy*/) {}
  /// Refills the panel's mark list from the mark table.
  virtual void RefreshMarkList() {}
};
