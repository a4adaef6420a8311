#pragma once
// Nearest-neighbour ordering of contours: starting with the first, always continue with
// the contour whose first vertex is nearest to the last vertex of the one just taken.
// Contours keep their direction; only their order changes.

#include <string>
#include <vector>

#include <NCollection_Sequence.hxx>

#include "app/cam/drill.h"

class IProgressInfo;

/// The ordering's progress texts, in the interface language.
std::string PathOrderingText();
std::string PathOrderedText();
/// The text of an ordering that found no vertices in its first contour.
std::string PathOrderingFailedText();

class CPathOptimization {
 public:
  /// Orders the sequence in place. False when the first contour has no vertices (it is
  /// then left out of the sequence, the others keep their order). Contours without
  /// vertices after the first drop out.
  static bool Execute(IProgressInfo& progress, NCollection_Sequence<Handle(DVDrill)>& drills);
  /// The same for contours held in a vector: a block's tens of thousands of contours
  /// are ordered without a list item made and freed for each.
  static bool Execute(IProgressInfo& progress, std::vector<Handle(DVDrill)>& drills);
};
