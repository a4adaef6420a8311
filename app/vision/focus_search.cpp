/*
 * Works out the numbers and figures of a focus search without touching hardware or keeping state.
 * A Z range becomes a line count, which the refusal check then accepts or turns into a string id.
 * Each line gets a figure around the scanner origin and an offset that keeps it clear of its
 * neighbours, and the laser settings become an ordered list of calls for the caller to carry out.
 */
#include "app/vision/focus_search.h"

#include <cmath>

int FocusLineCount(double start, double end, double step) {
  if (step <= 1e-6 || end - start <= 1e-6) return -1;
  // Adding 0.5 before truncating absorbs floating-point error: 0 to 10 by 1 gives 10.5, so 10.
  return static_cast<int>(std::trunc((end - start) / step + 0.5));
}

int FocusRunRefusal(int lines, double xyStep) {
  if (lines == -1) return 33198;
  if (std::fabs(xyStep - -1) <= 1e-6) return 33199;
  // Exactly kMaxFocusLines still runs.
  if (lines > kMaxFocusLines) return 33200;
  return 0;
}

std::vector<TScanStep> FocusFigure(int shape, double length, int direction, bool advanced, int arrayCount) {
  using S = TScanStep;
  const double f = length / 3;
  if (advanced) {
    std::vector<TScanStep> steps;
    // Integer half: a count of 3 puts centres at -2, 0 and 2, while 4 gives x from -4 to 2, off
    // centre.
    const int a = arrayCount / 2;
    for (int row = 0; row < arrayCount; ++row) {
      const double y = 2.0 * (a - row);
      for (int i = 1; i <= arrayCount; ++i) {
        const double x = 2.0 * (i - a - 1);
        // The jump lands 0.5 left of the centre, so the full arc has radius 0.5.
        steps.insert(steps.end(), {{S::kJump, x - 0.5, y}, {S::kLaserOn}, {S::kArc, x, y, 360}, {S::kLaserOff}});
      }
    }
    return steps;
  }
  switch (shape) {
    case kFocusCross:
      return {{S::kLaserOff}, {S::kJump, -f, 0}, {S::kLaserOn}, {S::kMark, f, 0},
              {S::kLaserOff}, {S::kJump, 0, f},  {S::kLaserOn}, {S::kMark, 0, -f}};
    case kFocusLine:
      if (direction == 0) return {{S::kJump, 0, f}, {S::kMark, 0, -f}};
      return {{S::kJump, -f, 0}, {S::kMark, f, 0}};
    default:
      return {{S::kJump, -f, f}, {S::kMark, f, f}, {S::kMark, f, -f}, {S::kMark, -f, -f}, {S::kMark, -f, f}};
  }
}

double FocusLineOffset(int line, double xyStep, bool advanced, int arrayCount) {
  // With arrayCount 3 the pitch is 10, against a grid 5 wide.
  return advanced ? line * (arrayCount + 2) * 2.0 : line * xyStep;
}

TFocusLaserPlan FocusLaserPlan(const TFocusLaserInputs& in) {
  using C = TFocusLaserCall;
  TFocusLaserPlan plan;
  const int lasers = in.doubleLaser ? 2 : 1;
  const double hz = in.freqKhz * 1000.0;
  // Tested before the laser name, so a fibre laser on these machines gets no per-line calls.
  if (in.hardwareNumber == 26 || in.hardwareNumber == 36) {
    plan.twoLaserInterface = true;
    for (int l = 1; l <= lasers; ++l) {
      plan.calls.push_back({C::kFrequency, l, hz});
      plan.calls.push_back({C::kPower, l, in.power});
    }
    plan.setAnalogPower = true;
    return plan;
  }
  if (in.laserName == "LASER_FIBER" || in.laserName == "LASER_JPT_FIBER") {
    for (int l = 1; l <= lasers; ++l) plan.calls.push_back({C::kBurst, l, static_cast<double>(in.pulse)});
    // Fibre sources take frequency and power again inside every list.
    for (int l = 1; l <= lasers; ++l) {
      plan.perLine.push_back({C::kFrequency, l, hz});
      plan.perLine.push_back({C::kPower, l, in.power});
    }
    return plan;
  }
  for (int l = 1; l <= lasers; ++l) {
    // Configuration 39 wants the power before the frequency.
    if (in.hardwareNumber == 39) {
      plan.calls.push_back({C::kPower, l, in.power});
      plan.calls.push_back({C::kFrequency, l, hz});
    } else {
      plan.calls.push_back({C::kFrequency, l, hz});
      plan.calls.push_back({C::kPower, l, in.power});
    }
  }
  if (in.laserName == "LASER_EDGEWAVE_SN0910") plan.calls.push_back({C::kPulseWidth, 1, static_cast<double>(in.dutyCycle)});
  plan.setAnalogPower = true;
  plan.analogLine = in.power;
  return plan;
}
