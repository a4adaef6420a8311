#pragma once
// The simulated mark locator as the semi-automatic cycle and the process panel use it:
// the job's marks are the mark list, a recognition step moves the camera over each mark
// through the executor, recognises the fiducial with the executor's vision device and
// fits the panel transform from the design marks to the measured ones.

#include <atomic>
#include <memory>
#include <vector>

#include "app/vision/sim_mark_locator.h"

class CProjection;

class CSimCycleLocator : public CSimMarkLocator {
 public:
  explicit CSimCycleLocator(DVCutter* cutter = nullptr, CParaStore* params = nullptr);
  ~CSimCycleLocator() override;

  int MarkCount() const override { return static_cast<int>(MarkRows().size()); }
  void ClearLocated(int platform) override;
  void SetBusy(int busy) override { m_busy = busy; }
  int IsBusy() const override { return m_busy; }
  void SetResult(int result) override { m_result = result; }
  int Result() const override { return m_result; }
  void PrepareNext() override;
  void OnLocateResult(int fromIndex) override;
  bool AllRecognised() const override;
  int FirstUnrecognised() const override;
  bool IsLocating() const override { return m_locating; }
  void RequestStop() override { m_stop = true; }
  void ClearLocating() override { m_locating = false; }
  void KeepRecognitionPicture() override;
  int HandleHotKey(int key, bool keyDown, bool ctrl) override;
  void RecogniseCurrentMark() override;
  void MoveToFirstMark() override { MoveToMark(0); }
  void MoveToNextMark() override { MoveToMark(m_current + 1); }
  void MoveToPrevMark() override { MoveToMark(m_current - 1); }
  void MoveToLastMark() override { MoveToMark(MarkCount() - 1); }
  void ComputeDeformation() override { Fit(); }
  void AutoLocate() override;
  void RebuildMarkList() override;
  int PrepareModuleTables(int mode) override;
  void Scales(double* x, double* y, double* x2, double* y2) const override;

  /// Every recognition fails from now on (tests), or recognises again.
  void SetRecognitionFails(bool fail) { m_fail = fail; }
  /// The measured machine-side position of a mark row (valid once recognised).
  TPoint2d Measured(int row) const;
  int CurrentMark() const { return m_current; }

 private:
  /// Moves the camera over the row's design point; false when the row does not exist
  /// or the stage cannot get there.
  bool MoveToMark(int row);
  /// Recognises the fiducial under the camera for the row; false when none is seen.
  bool RecogniseRow(int row);
  /// Fits the transform from the recognised rows; false with fewer than two.
  bool Fit();
  void ResetRecognition();

  DVCutter* m_cutter;
  std::atomic<int> m_busy{0};
  std::atomic<int> m_result{0};
  std::atomic<bool> m_locating{false};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_fail{false};
  int m_current = 0;
  std::vector<bool> m_recognised;
  std::vector<TPoint2d> m_measured;
  std::unique_ptr<CProjection> m_projection;
  double m_scaleX = 0, m_scaleY = 0;
};
