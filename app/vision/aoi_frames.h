#pragma once
// The AOI dialog's rules without windows: where the labels of an AOI frame go, their
// running numbers, and the AOI offset from the platform position.

#include <string>
#include <vector>

#include "app/cam/cam_types.h"

/// One label of a frame: position and text angle (degrees).
struct TAoiLabel {
  double x = 0, y = 0;
  double angle = 0;
};

/// Labels along a frame whose outline has the box and the end vertices first and last:
/// wider than high runs along X in steps of the image width (angle 90), else along Y
/// in steps of the image height (angle 0).
std::vector<TAoiLabel> AoiFrameLabels(double minX, double minY, double maxX, double maxY, TPoint2d first,
                                      TPoint2d last, double imageWidth, double imageHeight);
/// Label positions along a run of the length in steps: (d - 0.5) x step while room
/// remains, the last centred in the remainder.
std::vector<double> AoiRunPositions(double length, double step);
/// "%d-%d" of the running index: (i div 8) + 1, (i mod 8) + 1.
std::string AoiLabelText(int index);
/// The AOI offset from the current platform position: (-x, -y).
inline TPoint2d AoiOffsetFromPosition(double x, double y) { return {-x, -y}; }

/// An AOI frame of the job: its outside box and its first and last vertex.
struct TAoiFrame {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  TPoint2d first, last;
};
/// A label of the whole job with its running number text.
struct TAoiNumberedLabel {
  std::string text;
  TAoiLabel at;
};
/// Labels of every frame in order, numbered by one running index across the job.
std::vector<TAoiNumberedLabel> AoiNumberFrames(const std::vector<TAoiFrame>& frames, double imageWidth,
                                               double imageHeight);
