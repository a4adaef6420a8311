#pragma once
// What the two-dimensional fly page takes from the drawing: the selected contours its
// trace follows and the drills its ready data hands to the fly-scan library.

#include <functional>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"

struct TJobContext;

/// The contours a trace follows: every entity of the block (the model space), in engine
/// order, that shows a contour through its own entity, is neither erased (5031) nor
/// hidden (5028), has two or more vertices, is selected (5033) and is not on the Mark
/// layer. The walk ends as soon as stopped answers true.
std::vector<Handle(DVDrill)> FlyTraceDrills(GxEngineHandle block, const std::function<bool()>& stopped);

/// The ready data's drills: the drawing's selection marked for cutting (then unselected
/// and redrawn), and every contour to cut of every layer, as the panel collects them.
std::vector<Handle(DVDrill)> FlyReadyDrills(TJobContext& context);
