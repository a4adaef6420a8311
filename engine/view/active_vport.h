#pragma once
// The record a paper viewport leaves in model space while it is active: the
// frame of what it shows, with a centre handle, a rotation handle and four
// corner handles the user drags.

#include "engine/view/entity_sources.h"
#include "shared/util/qv_object.h"

class GxDbEntity;

/// The four corners (lower left, lower right, upper right, upper left of the
/// viewport) of the model area a viewport shows.
void ViewportModelCorners(const GxViewportInfo& vp, CGePoint out[4]);
/// Bounding box of that area.
GxExtents ViewportViewExtents(const GxViewportInfo& vp);

class GxActVport : public CQvObject, public GxActVportSource {
 public:
  /// `viewport` is a viewport entity (a GxViewportSource).
  explicit GxActVport(GxDbEntity* viewport);

  /// Recomputes frame, handles and box from the viewport.
  void Compute();
  GxActVportInfo GetActVportInfo() const override;
  bool ZoomLocked() const;

  /// Corners of the frame moved so that its centre is at the point.
  void PreviewMove(const CGePoint& point, CGePoint out[4]) const;
  /// Corners turned about the centre by the angle from the rotation handle to the point.
  void PreviewRotate(const CGePoint& point, CGePoint out[4]) const;
  /// Corners scaled about the opposite corner so that corner `corner` (0..3)
  /// lies as far from it as the point; a zoom-locked viewport moves instead.
  void PreviewScale(int corner, const CGePoint& point, CGePoint out[4]) const;
  /// True when the point lies inside the corner quad.
  bool Contains(const CGePoint& point) const;

  GxDbEntity* viewport;
  CGePoint corners[4];
  CGePoint centre;
  CGePoint rotationHandle;
  CGePoint pivot;
  GxExtents box;
  int dragHandle = -1;  // -1 none, 0 centre, 1 rotation, 2..5 corners
};
