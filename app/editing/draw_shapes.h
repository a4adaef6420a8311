#pragma once
// Contours drawn by parameters: a circle, a rectangle or a line about the origin as a new
// job, a rectangular array of one of them, copies of the selection in an array, and the
// outline the camera found.

#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/job_tools.h"

/// Array shapes of the draw dialog's list.
enum : int { DRAW_CIRCLE = 0, DRAW_RECT = 1, DRAW_LINE = 2 };

/// The draw dialog's values.
struct TDrawFields {
  double radius = 1.0;
  double width = 1.0;
  double height = 1.0;
  double length = 1.0;
  double stepX = 1.0;
  double stepY = 1.0;
  int countX = 1;
  int countY = 1;
  int shape = DRAW_CIRCLE;
};

/// One full circle: the start point, then the same point as a clockwise arc about the centre.
void AddCircle(DVDrill& drill, double cx, double cy, double r);
/// Closed, clockwise from the top-left corner, centred on the origin.
void AddRect(DVDrill& drill, double width, double height);
/// From (-L/2, 0) to (L/2, 0).
void AddLine(DVDrill& drill, double length);
/// The cell offsets of an array, row by row (y), each row column by column (x);
/// empty when either count is below 1.
std::vector<TPoint2d> ArrayCells(int countX, int countY, double stepX, double stepY);

/// New job with one shape (DRAW_*) of the fields; the contours placed.
std::vector<Handle(DVDrill)> DrawShapeJob(const TJobTools& tools, int shape, const TDrawFields& fields);
/// New job with the array of the fields' shape; an array count below 1 empties the job
/// and says so.
std::vector<Handle(DVDrill)> DrawArrayJob(const TJobTools& tools, const TDrawFields& fields);
/// Copies of the selected contours in every array cell but (0, 0), added to the job
/// (one undo step); the copies.
std::vector<Handle(DVDrill)> CopySelectionInArray(const TJobTools& tools, const TDrawFields& fields);

/// The camera's outline buffers hold this many points each.
inline constexpr int kCameraOutlinePoints = 100;
/// The camera image and its scale (PrefDev [CCD]).
struct TCameraScale {
  int imageWidth = 1280;
  int imageHeight = 960;
  double kcr = 200;  ///< pixels per millimetre
};
/// A camera pixel in millimetres about the image centre (y up).
TPoint2d CameraPixelToJob(double x, double y, const TCameraScale& scale);
/// The outline as job points: `count` points of the buffers, bounded by the buffers'
/// size (a longer count is cut with a warning, never read past).
std::vector<TPoint2d> CameraOutline(const double* xs, const double* ys, double count, const TCameraScale& scale,
                                    const TJobTools& tools);
/// New job with the closed outline through the points; null when there are none.
Handle(DVDrill) DrawOutlineJob(const TJobTools& tools, const std::vector<TPoint2d>& points);
