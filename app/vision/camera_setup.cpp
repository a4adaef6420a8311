/*
 * Computes camera page values from plain arguments and keeps no state between calls. Offsets are
 * engraving minus platform position, corrected by where the mark appears in the image; the camera
 * move subtracts them again to find its target. Scales are pixels per unit of length, and the test
 * figure is returned as a list of scanner steps for the caller to run.
 */
#include "app/vision/camera_setup.h"

#include <cmath>
#include <cstdio>

std::string LightPwmCommand(int light, int level) {
  char text[64];
  // Integer division truncates the percentage: level 128 gives 50, 254 gives 99, and only 255
  // reaches 100. The level is not clamped here.
  std::snprintf(text, sizeof(text), light == 2 ? "EPWM2 %d,%d" : "EPWM %d,%d", 50000, level * 100 / 255);
  return text;
}

bool PasswordUnlocks(const std::string& entered, const std::string& password) {
  return !password.empty() && entered == password;
}

TCameraPageEnables CameraPageEnables(bool unlocked, bool useSafeZ, bool dualOffsets) {
  return {unlocked, unlocked && useSafeZ, unlocked && dualOffsets};
}

double ScaleFromPosition(int imagePixels, double position) {
  return position == 0 ? 0 : std::fabs(imagePixels / position);
}

double ScaleReading(double pixel, int imagePixels, double length) {
  return length == 0 ? 0 : std::fabs((pixel - imagePixels * 0.5) / length);
}

void OffsetByRecognition(double engraveX, double engraveY, double platformX, double platformY, double px, double py,
                         int width, int height, double scale, double& offsetX, double& offsetY) {
  // Pixels from the image centre become a length through the scale, which must not be zero. With
  // width 640, px 420 and scale 10 the mark is 10 off centre, so engraving 50 and platform 30 give
  // offset 10.
  offsetX = engraveX - platformX - (px - width * 0.5) / scale;
  offsetY = engraveY - platformY - (py - height * 0.5) / scale;
}

std::vector<TScanStep> EngraveFigure(int shape, double size, bool fill, double gap, int repeat) {
  using S = TScanStep;
  std::vector<TScanStep> steps;
  const double g = size / 2;
  // The cross returns early, so fill, gap and repeat have no effect on it.
  if (shape == kShapeCross) {
    steps = {{S::kJump, -g, 0}, {S::kLaserOn}, {S::kMark, g, 0}, {S::kLaserOff},
             {S::kJump, 0, g},  {S::kLaserOn}, {S::kMark, 0, -g}, {S::kLaserOff}};
    return steps;
  }
  for (int n = 0; n < repeat; ++n) {
    if (shape == kShapeSquare) {
      steps.insert(steps.end(), {{S::kJump, -g, g}, {S::kLaserOn}, {S::kMark, g, g}, {S::kMark, g, -g},
                                 {S::kMark, -g, -g}, {S::kMark, -g, g}, {S::kLaserOff}});
      if (fill && gap > 0) {
        bool left = true;
        // Hatch lines stay strictly inside the outline: size 10 and gap 2 give y = 3, 1, -1, -3.
        // Alternating direction keeps the laser-off jumps short.
        for (double y = g - gap; y > -g; y -= gap) {
          steps.insert(steps.end(), {{S::kJump, left ? -g : g, y}, {S::kLaserOn}, {S::kMark, left ? g : -g, y},
                                     {S::kLaserOff}});
          left = !left;
        }
      }
    } else {
      // Every shape value other than square and cross lands here. An arc step carries only centre
      // and sweep, so the jump to -r sets its radius; rings grow outwards and the outline comes
      // last.
      if (fill && gap > 0)
        for (double r = gap; r < g; r += gap)
          steps.insert(steps.end(), {{S::kJump, -r, 0}, {S::kLaserOn}, {S::kArc, 0, 0, 360}, {S::kLaserOff}});
      steps.insert(steps.end(), {{S::kJump, -g, 0}, {S::kLaserOn}, {S::kArc, 0, 0, 360}, {S::kLaserOff}});
    }
  }
  return steps;
}

int CameraZMotor(ECameraZ which, int axisCtrlMode, int head, bool cameraOnAxis6) {
  if (which == kSharpImageZ && cameraOnAxis6) return 7;
  if (axisCtrlMode == 2) return head == 1 ? 5 : 6;
  return 3;
}

TCameraMove CameraOverEngraving(int camera, double ex, double ey, const TCameraOffsets& offsets, bool combinedLight,
                                bool cameraAxis, double originX) {
  TCameraMove move;
  // Tested before the camera axis, so this case stays a plain platform move even when cameraAxis
  // is set.
  if (camera == 1 && combinedLight) {
    move.x = ex - offsets.x[2];
    move.y = ey - offsets.y[2];
    return move;
  }
  const int k = camera == 1 ? 0 : 1;
  if (cameraAxis) {
    move.cameraAxis = true;
    move.yAxis = camera == 1 ? 2 : 6;
    // Only X gets the work origin added, as motor 8 takes this target instead of the platform.
    move.x = originX + ex - offsets.x[k];
    move.y = ey - offsets.y[k];
    return move;
  }
  move.x = ex - offsets.x[k];
  move.y = ey - offsets.y[k];
  return move;
}

double RecognitionScale(int offset, const TScaleChoice& c) {
  // Goes before the mirror check: for offsets 1 and 2 the head decides, while offset 3 falls
  // through to the camera in use.
  if ((offset == 1 || offset == 2) && c.doubleFactor) return c.head1 ? c.kcr : c.kcr2;
  if (c.highLowMirror) return c.leftIsInUse ? c.kcr : c.kcr2;
  return c.kcr;
}

TCameraPageKeys CameraPageKeys(bool head1, bool highLowMirror, bool leftIsInUse, bool doubleFactor) {
  TCameraPageKeys keys;
  if (head1 && highLowMirror) {
    // The high- and low-power heads share platform 1; the camera in use picks the keys.
    keys.second = !leftIsInUse;
    keys.scale = leftIsInUse ? 1 : 2;
    keys.forceDual = true;
  } else if (!head1) {
    keys.second = true;
    // Without a second factor, head 2 gets 0, so the scale is neither shown from a key nor saved.
    keys.scale = doubleFactor ? 2 : 0;
  }
  return keys;
}
