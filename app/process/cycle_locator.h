#pragma once
// What the semi-automatic cycle and the panel's locating commands ask of the mark
// locator. It is kept apart from the executor's view of the locator so the vision side
// can implement both; without a locator the mark list is empty and nothing is located.
//
// Threads: the cycle worker reads the flags and asks PrepareNext; the recognition step
// itself (OnLocateResult) runs on the user-interface thread through WM_LOCATE_RESULT.

#include <cstdint>

class ICycleLocator {
 public:
  /// Expansion check results (ExpansionCheck).
  enum EExpansion { kExpansionOk = 1, kExpansionTooLargeX = 2, kExpansionTooLargeY = 3, kLocateAgain = 4,
                    kExpansionIgnored = 5 };

  virtual ~ICycleLocator() = default;

  /// Rows of the mark list.
  virtual int MarkCount() const { return 0; }
  /// The platform's located flags (global transform, module transform).
  virtual bool IsLocated(int /*platform*/) const { return false; }
  virtual bool IsModuleLocated(int /*platform*/) const { return false; }
  /// Clears both located flags of a platform.
  virtual void ClearLocated(int /*platform*/) {}
  /// Clears the stored transforms of both platforms.
  virtual void ClearTransforms() {}

  /// The request flags of one recognition step: busy while it runs, result 1 success.
  virtual void SetBusy(int /*busy*/) {}
  virtual int IsBusy() const { return 0; }
  virtual void SetResult(int /*result*/) {}
  virtual int Result() const { return 0; }
  /// Gets the next recognition step ready (worker thread).
  virtual void PrepareNext() {}
  /// One recognition step from the mark index (UI thread, WM_LOCATE_RESULT): clears
  /// busy when done and sets the result.
  virtual void OnLocateResult(int /*fromIndex*/) {}
  /// Every mark of the list was recognised.
  virtual bool AllRecognised() const { return false; }
  /// Index of the first mark not yet recognised (0 when all are).
  virtual int FirstUnrecognised() const { return 0; }
  /// The expansion check of the last located transform (EExpansion; other values
  /// count as accepted).
  virtual int ExpansionCheck() { return kExpansionOk; }
  /// The located rotation in degrees and whether the angle check is on with its limit.
  virtual double LocatedAngle() const { return 0; }
  virtual bool AngleCheck(double* /*maxDegrees*/) const { return false; }

  /// The locating thread runs; its stop request.
  virtual bool IsLocating() const { return false; }
  virtual void RequestStop() {}
  virtual void ClearLocating() {}
  /// The vision device keeps the picture of the failed recognition.
  virtual void KeepRecognitionPicture() {}

  /// Copies the camera offsets and related settings from the parameter store.
  virtual void LoadSettings() {}
  /// The application's locator keys (F2, F3, F5 to F9, Ctrl+Page Up/Down/End/Home);
  /// 0 for anything but a key-down.
  virtual int HandleHotKey(int /*key*/, bool /*keyDown*/, bool /*ctrl*/) { return 0; }

  // ---- the panel's locating group ----
  /// Takes the job's locate modules and their marks into the list (mode 0 manual).
  virtual void PrepareModuleTables(int /*mode*/) {}
  virtual void RecogniseCurrentMark() {}
  virtual void MoveToFirstMark() {}
  virtual void MoveToNextMark() {}
  virtual void MoveToPrevMark() {}
  virtual void MoveToLastMark() {}
  virtual void ComputeDeformation() {}
  virtual void AutoLocate() {}
  /// Clears the list and the results and rebuilds the list from the drawing.
  virtual void RebuildMarkList() {}
  /// Clears the global-mark template names (bind mode reset).
  virtual void ClearGlobalTemplates() {}
  /// Switches the camera computation to the expansion transform; false when the
  /// current platform is not located.
  virtual bool UseExpansionForCamera() { return false; }
  virtual void OnLocalLocateChanged() {}
  /// The recognition result message of the vision device.
  virtual int64_t OnRecogResult(uint64_t /*wParam*/, int64_t /*lParam*/) { return 0; }
  /// Sets the recognition-requested flag (WM_MARK_RECOG_START).
  virtual void SetRecognitionRequested(int /*requested*/) {}
  /// The scale values kept from the last recognition: X, Y, X2, Y2 (percent).
  virtual void Scales(double* x, double* y, double* x2, double* y2) const {
    *x = *y = *x2 = *y2 = 0;
  }
};
