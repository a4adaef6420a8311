#pragma once
// Moving, copying and turning the selected contours by typed amounts, with the block
// window check for contours that lie in a block, and the array pitch from two measured
// mark positions.

#include <optional>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/job_tools.h"

/// The block window: PrefDev [SPLITBLOCK] MaxBlockWidth by MaxBlockHeight about the
/// block's centre.
struct TBlockWindow {
  double maxWidth = 50;
  double maxHeight = 50;
};

/// The offset text as a number; text that is no number gives 0.
double OffsetValue(const std::string& text);
/// The shift of a move button: 1 both, 1376 X+, 1379 X-, 1377 Y+, 1378 Y-.
TPoint2d MoveButtonShift(int button, double x, double y);

/// "X" or "Y" for the first direction in which a contour of a block would leave its
/// block window (strict comparisons); nullopt when every contour stays inside.
std::optional<std::string> BlockWindowFault(const std::vector<Handle(DVDrill)>& drills, double dx, double dy,
                                            const TBlockWindow& window);
/// The refusal text (string 33209) for the direction.
std::string BlockWindowText(const std::string& direction);

/// Moves the selected contours (one undo step); refused with the block window text and
/// nothing moved. The contours moved (to be selected again).
std::vector<Handle(DVDrill)> MoveSelection(const TJobTools& tools, double dx, double dy, const TBlockWindow& window);
/// Copies of the selected contours shifted by (dx, dy), on newLayerId when above 0, else
/// on each source's layer; a contour of a block is copied into the block. One undo step.
std::vector<Handle(DVDrill)> CopyAndMoveSelection(const TJobTools& tools, double dx, double dy,
                                                  const TBlockWindow& window, int newLayerId);
/// Turns the selected usable contours clockwise by the angle (degrees) about the origin
/// (one undo step); the number turned.
int RotateSelection(const TJobTools& tools, double degrees);
/// A point turned clockwise by the angle (radians) about the origin.
TPoint2d TurnClockwise(const TPoint2d& p, double angle);

/// The array pitch from two positions: |p2 - p1| per axis.
TPoint2d ArrayOffset(const TPoint2d& p1, const TPoint2d& p2);
/// A mark position in job coordinates from the camera's mean image position and the
/// stage position.
TPoint2d MarkPosition(double imageX, double imageY, double stageX, double stageY, int imageWidth, int imageHeight,
                      double kcr);
