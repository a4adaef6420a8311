#pragma once
// Area filling of selected closed contours: hatch lines as contours of a chosen process
// layer (common fill per contour, arch fill over all of them with nested contours left
// as islands, external fill in serpentine order), and rings of offset copies (line fill).

#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/job_tools.h"

enum : int { FILL_COMMON = 0, FILL_ARCH = 1, FILL_EXTERNAL = 2 };

/// The fill dialog's values.
struct TFillFields {
  double scanDistance = 0.02;
  double angleDeg = 45;
  int cross = 0;  ///< 1: a second set at angle2
  double angle2Deg = 0;
  int type = FILL_COMMON;
  int layerId = kToolLayer1;  ///< the chosen fill layer's id
  double lineDistance = 1.0;
  int lineCount = 1;
  int rightOrOut = 0;
};

/// The refusal logged when a fill other than the common one is asked in block mode.
inline constexpr const char* kFillBlockModeText = "分块只能普通填充";

/// What one fill did.
struct TFillResult {
  bool refused = false;
  std::vector<Handle(DVDrill)> added;    ///< copies and hatch lines, or rings
  std::vector<Handle(DVDrill)> removed;  ///< the sources the copies replaced
};

/// Closed, usable, a contour, not on the mark layer.
bool IsFillable(const TJobTools& tools, const DVDrill& drill);
/// The fill button: common, arch or external fill of the selection by the fields' type
/// (one undo step). A scan distance that is not above 0 makes nothing and says so.
TFillResult Fill(const TJobTools& tools, const TFillFields& fields);
/// The line fill button: rings of offset copies of every selected usable contour
/// (closed ones made clockwise first); one undo step.
TFillResult LineFill(const TJobTools& tools, const TFillFields& fields);

/// A hatch segment.
struct THatchSegment {
  TPoint2d start;
  TPoint2d end;
};
/// Scan-line segments inside an even number of the contours (nested contours make
/// islands), lines `spacing` apart at the angle (radians), bottom line first, each line
/// from left to right along the angle.
std::vector<THatchSegment> HatchContours(const std::vector<const DVVertexList*>& contours, double spacing,
                                         double angle);
/// Serpentine order: segments whose starts lie on one scan line (within 0.001 after
/// turning by -angle) form a line; every second line runs backwards.
std::vector<THatchSegment> OrderHatchSegments(const std::vector<THatchSegment>& segments, double angle);
