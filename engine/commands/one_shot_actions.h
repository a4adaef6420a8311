#pragma once
// One-shot actions that need the command subsystem's menus and dialogs: the find
// menu, polyline coarsening, the shape from the selection and hatch lines in shapes. They are installed
// as one-shot bodies by RegisterStandardCommands.

#include <vector>

class GxWindow;
struct CGePoint;

/// Installs the bodies of ids 105, 120, 239, 341, 342 and 515.
void RegisterCommandOneShots();

/// Marks the points a coarsening within the deviation keeps (the ends always):
/// every dropped point lies within the deviation of the chord between the kept
/// points around it.
std::vector<bool> CoarsenKeep(const std::vector<CGePoint>& points, double deviation);
