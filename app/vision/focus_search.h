#pragma once
// The auto focus search without windows: the number of test lines of a Z range, the
// checks before a run, the focus of a chosen test point and each line's figure.

#include <string>
#include <vector>

#include "app/vision/camera_setup.h"

/// Lines of a range: round((end - start) / step), halves up; -1 for a step or a range
/// of 1e-6 or less.
int FocusLineCount(double start, double end, double step);
/// The refusal before a run (string id 33198, 33199, 33200), or 0 when it may run.
int FocusRunRefusal(int lines, double xyStep);
inline constexpr int kMaxFocusLines = 50;
/// The Z of test point index (from 0).
inline double FocusOfTestPoint(double start, int index, double step) { return start + index * step; }

enum EFocusShape { kFocusSquare = 0, kFocusCross = 1, kFocusLine = 2 };
/// One line's figure around the scanner origin (length L, F = L / 3); direction 0 X+,
/// 1 Y+; advanced mode draws a grid of circles of ArrryCount by ArrryCount.
std::vector<TScanStep> FocusFigure(int shape, double length, int direction, bool advanced, int arrayCount);
/// The XY offset of line l: l x step, or l x (ArrryCount + 2) x 2 mm in advanced mode.
double FocusLineOffset(int line, double xyStep, bool advanced, int arrayCount);

/// What the focus search's laser set-up reads.
struct TFocusLaserInputs {
  int hardwareNumber = 0;
  std::string laserName;  ///< class name of the first laser
  double power = 0;       ///< percent, already turned over
  int freqKhz = 0;
  int pulse = 0;
  int dutyCycle = 0;
  bool doubleLaser = false;
};
/// One call on a laser: laser 1 or 2 (of the two-laser interface on 26 and 36).
struct TFocusLaserCall {
  enum EKind { kFrequency, kPower, kBurst, kPulseWidth } kind = kFrequency;
  int laser = 1;
  double value = 0;
  bool operator==(const TFocusLaserCall&) const = default;
};
/// The set-up before the first line: the laser calls in order, whether the analog
/// power is set to the power, the analog line value of each list, and the calls each
/// line's list repeats (fibre lasers).
struct TFocusLaserPlan {
  bool twoLaserInterface = false;
  std::vector<TFocusLaserCall> calls;
  bool setAnalogPower = false;
  double analogLine = 0;
  std::vector<TFocusLaserCall> perLine;
};
TFocusLaserPlan FocusLaserPlan(const TFocusLaserInputs& in);
