#pragma once
// Contour edits of the canvas context menu on the selected contours: break into
// segments, join, reverse and start at the nearest vertex.

#include "app/shell/job_context.h"

/// Breaks every selected usable contour (not full circles) into one contour per
/// segment. Refused in block mode with the bilingual notice; the number replaced.
int BreakSelection(TJobContext& context);
/// Joins the selected usable contours whose ends meet within 0.02 mm. Refused in
/// block mode; the number of joins.
int JoinSelection(TJobContext& context);
/// Reverses the direction of every selected usable contour; the number reversed.
int ReverseSelectedDrills(TJobContext& context);
/// Makes every selected valid contour start at its vertex nearest to the last cursor
/// point; two-vertex contours stay. The number changed.
int StartAtNearestVertex(TJobContext& context);
