#pragma once
// Entities that take their content from a file the user picks: points arrays
// (304), big raster images (161) and ECW pictures (121). Their subsystems make
// them through the block's registered creators and implement this interface;
// the view's file commands create, load and zoom to them.

#include <string>
#include <string_view>

// The interface itself lives beside the entities, which implement it.
#include "engine/database/entity_sources.h"

/// The values the view's value prompts edit and keep between calls.
struct GxPromptValues {
  double coarseDelta = 0.01;
  double filletRadius = 1.0;
  double totalRadius = 0.0;
  double bulge = 0.0;  // set from the popup vertex before each prompt
  double vertexRadius = 0.0;  // likewise
};
GxPromptValues& PromptValues();

/// Set at start-up when the ECW library could be loaded.
bool& EcwAvailable();

/// A value as the prompts show it: `decimals` fixed decimals, trailing zeros
/// removed but one kept after the point, any comma a point.
std::u16string PromptNumberText(double value, int decimals);
