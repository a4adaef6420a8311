#pragma once
// The job's fiducials as the simulated locator lists them: the contours on the Mark
// process layer (7).

#include <vector>

#include "app/cam/block.h"
#include "app/cam/shared_ptr_s.h"
#include "app/vision/mark_locator.h"

/// Centres of the valid contours (two vertices or more) on process layer 7 of the
/// blocks, in block and contour order, each with the default template "默认".
std::vector<TModuleMark> MarkLayerMarks(const std::vector<shared_ptr_s<DVBlock>>& blocks);
