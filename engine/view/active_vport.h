#pragma once
// The record a paper viewport leaves in model space while it is active: the
// frame of what it shows, with a centre handle, a turn handle, four corner
// handles and a height handle. The user drags them from the model side to move,
// turn and scale what the viewport shows. Records are not entities and are not
// saved; they live in the model block's active-viewport list.

#include "engine/view/entity_sources.h"
#include "shared/util/qv_object.h"

class GxDbBlock;
class GxDbEntity;

/// The four corners (lower left, lower right, upper right, upper left of the
/// viewport) of the model area a viewport shows.
void ViewportModelCorners(const GxViewportInfo& vp, CGePoint out[4]);
/// Bounding box of that area.
GxExtents ViewportViewExtents(const GxViewportInfo& vp);

class GxActVport : public CQvObject, public GxActVportSource {
 public:
  // Indexes of `points`.
  static constexpr int kCentre = 0;
  static constexpr int kTurnHandle = 1;
  static constexpr int kFirstCorner = 2;  // 2..5: lower left, upper left, upper right, lower right
  static constexpr int kHeightHandle = 6;
  static constexpr int kPointCount = 7;

  /// `viewport` is a viewport entity (a GxViewportSource).
  explicit GxActVport(GxDbEntity* viewport);

  /// Recomputes the points and the box from the viewport: with the view centre c,
  /// scale s, twist t and paper size W x H, the corners of the (W·s) x (H·s)
  /// rectangle about c turned by −t, the turn handle a quarter of the width from c
  /// along the turned x axis and the height handle an eighth of the height along
  /// the turned y axis.
  void Compute();
  /// Forgets the viewport, the dragged handle and the points.
  void Reset();
  /// The box of the four corners.
  void UpdateBox();
  GxActVportInfo GetActVportInfo() const override;
  bool ZoomLocked() const;

  /// Corners of the frame moved so that its centre is at the point.
  void PreviewMove(const CGePoint& point, CGePoint out[4]) const;
  /// Corners turned about the centre by the angle from the rotation handle to the point.
  void PreviewRotate(const CGePoint& point, CGePoint out[4]) const;
  /// Corners scaled about the opposite corner so that corner `corner` (0..3)
  /// lies as far from it as the point; a zoom-locked viewport moves instead.
  void PreviewScale(int corner, const CGePoint& point, CGePoint out[4]) const;
  /// True when the point lies inside the corner quad or on its outline.
  bool Contains(const CGePoint& point) const;
  /// True only strictly inside the corner quad (a point on an edge is outside).
  bool ContainsPoint(const CGePoint& point) const;

  // Edits from the model side. With `preview` (7 points) the new points are only
  // written there; otherwise the record and its viewport change.
  /// Every point moves by q − centre; the viewport's view centre becomes q.
  void MoveTo(const CGePoint& q, CGePoint* preview = nullptr);
  /// Turns the handles about the centre so that the turn handle points at q; the
  /// viewport's twist becomes minus the angle from the centre to q.
  void TurnTo(const CGePoint& q, CGePoint* preview = nullptr);
  /// Scales the handles about the centre by |q − c| / |corner − c|; the
  /// viewport's scale is multiplied by the same factor.
  void ScaleTo(const CGePoint& q, CGePoint* preview = nullptr);
  /// Applies the dragged handle to the point: 0 moves, 1 turns, a corner scales
  /// (or moves the frame with that corner when the viewport's scale is locked).
  /// False for a handle outside 0..5.
  bool DragGrip(const CGePoint& point);

  GxDbEntity* viewport;
  CGePoint points[kPointCount];
  // The same points by name, as the view draws them: corners in the order of
  // points 2..5, so that handle h (2..5) is corners[h - 2].
  CGePoint corners[4];
  CGePoint centre;
  CGePoint rotationHandle;
  CGePoint pivot;
  GxExtents box;
  int dragHandle = -1;  // -1 none, 0 centre, 1 rotation, 2..5 corners

 private:
  // Copies the points to their named fields and recomputes the box.
  void Publish();
  // Tells the viewport its new view.
  void SetView(const CGePoint& c, double zoomFactor, const double* rotation);
};

// ---- The model block's list of records -------------------------------------------------------
/// With a viewport: on adds its record (once) and marks the viewport active, off
/// removes it and clears the flag. Without one: off clears every record and flag.
void SetVportActive(GxDbBlock& model, GxDbEntity* viewport, bool on);
/// Recomputes the record of the viewport (found when not given); nothing for a
/// viewport that is not active.
void UpdateActVport(GxDbBlock& model, GxDbEntity* viewport, GxActVport* record = nullptr);
GxActVport* FindActVport(const GxDbBlock& model, const GxDbEntity* viewport);
/// The first record whose corner quad strictly contains the point.
GxActVport* FindActVportAt(const GxDbBlock& model, const CGePoint& point);
bool HasActVports(const GxDbBlock& model);
/// The first record with a handle being dragged.
GxActVport* GetDraggedActVport(const GxDbBlock& model);
/// Looks for a handle (points 0..5 of each record, in list order) within d of the
/// point in x and y; a hit puts the handle's point in `point` (unless it is that
/// record's dragged handle) and, with `start` while nothing is dragged, makes it
/// the dragged handle. True on a hit.
bool HitActVportGrip(GxDbBlock& model, CGePoint& point, double d, bool start);
/// The first viewport entity (not erased) of the block whose rectangle strictly
/// contains the point.
GxDbEntity* FindViewportAt(const GxDbBlock& block, const CGePoint& point);
