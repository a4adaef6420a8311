/*
 * Turns AOI frames into text labels spaced one image apart, numbered across the whole job. For
 * each frame the longer side of its box gives the run length, the run is cut into image-sized
 * steps, and each step's middle is added to an end vertex. A frame that yields no positions uses
 * up no number.
 */
#include "app/vision/aoi_frames.h"

std::vector<double> AoiRunPositions(double length, double step) {
  std::vector<double> positions;
  // A step too small for the frame would label it without end.
  if (step <= 0 || length <= 0 || length / step > 100000) return positions;
  for (int d = 1;; ++d) {
    // Strictly greater, so an exact multiple ends in a full last step: length 8, step 4 gives 2
    // and 6, while length 10 gives 2, 6 and 9.
    if (length - d * step > 0) {
      positions.push_back((d - 0.5) * step);
      continue;
    }
    positions.push_back((d - 1) * step + (length - (d - 1) * step) / 2);
    break;
  }
  return positions;
}

std::vector<TAoiLabel> AoiFrameLabels(double minX, double minY, double maxX, double maxY, TPoint2d first,
                                      TPoint2d last, double imageWidth, double imageHeight) {
  std::vector<TAoiLabel> labels;
  const bool alongX = maxX - minX > maxY - minY;
  if (alongX) {
    // Positions grow from zero, so the run must start at the end vertex with the smaller
    // coordinate, whichever way the outline was drawn.
    const TPoint2d start = last.x < first.x ? last : first;
    for (double p : AoiRunPositions(maxX - minX, imageWidth)) labels.push_back({start.x + p, start.y, 90});
  } else {
    const TPoint2d start = last.y < first.y ? last : first;
    for (double p : AoiRunPositions(maxY - minY, imageHeight)) labels.push_back({start.x, start.y + p, 0});
  }
  return labels;
}

std::string AoiLabelText(int index) { return std::to_string(index / 8 + 1) + "-" + std::to_string(index % 8 + 1); }

std::vector<TAoiNumberedLabel> AoiNumberFrames(const std::vector<TAoiFrame>& frames, double imageWidth,
                                               double imageHeight) {
  std::vector<TAoiNumberedLabel> out;
  int index = 0;
  for (const TAoiFrame& f : frames)
    for (const TAoiLabel& at : AoiFrameLabels(f.minX, f.minY, f.maxX, f.maxY, f.first, f.last, imageWidth, imageHeight))
      out.push_back({AoiLabelText(index++), at});
  return out;
}
