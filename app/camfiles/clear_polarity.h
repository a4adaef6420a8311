#pragma once
// Clear polarity of a Gerber image: each object drawn clear removes its area from the
// dark objects drawn before it, and what remains becomes the image's contours.

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <Standard_Handle.hxx>

class DVDrill;
class DVImage;

/// What the reader knows of the finished contours that they do not tell themselves.
struct TPolarityContext {
  /// Contours drawn as region boundaries: areas without an aperture.
  const std::unordered_set<const DVDrill*>* regions = nullptr;
  /// Contours an outline added (a flash's further loops, a ring's inner outline), each
  /// with the contour it was built for: together they are one object.
  const std::unordered_map<const DVDrill*, const DVDrill*>* parents = nullptr;
  /// A new contour for a piece of what remains of `like`: made on its process layer,
  /// not yet in any layer.
  std::function<Handle(DVDrill)(const DVDrill& like)> newContour;
};

/// What ApplyClearPolarity did to one image.
struct TPolarityOutcome {
  int nClear = 0;    // clear objects, taken out of the layers
  int nCut = 0;      // dark objects that lost part of their area, now as their pieces
  int nCleared = 0;  // dark objects wholly cleared
  int nFailed = 0;   // dark objects kept whole: their area could not be computed
  int nClearFailed = 0;  // clear objects whose area could not be taken (beyond any board)
};

/// Resolves the clear objects of the image (contours of polarity 1, in the order of the
/// layers and of the contours in each): every dark object drawn before a clear one that
/// overlaps it keeps only what lies outside it. A dark area becomes its remaining
/// outlines (clockwise, holes counter-clockwise); a dark line kept as its centre line
/// (a track read without outline) keeps its pieces outside the clear areas. Contours
/// already shown (linked to an entity) are left alone.
TPolarityOutcome ApplyClearPolarity(DVImage& image, const TPolarityContext& context);
