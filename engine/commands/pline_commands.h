#pragma once
// PLINE draws a polyline vertex by vertex with straight or arc segments; SPLINE
// draws a fitted curve through picked points and, closed on its first vertex,
// takes the tangent there. Both close on a click at the first vertex, take back
// their last vertex from the menu and ask before a long unfinished one goes.

#include <vector>

#include "engine/commands/drawing_command.h"
#include "engine/view/polyline_file.h"

class GxDbPolyline;
class GxVertex;

class GxVertexDrawingCommand : public GxEntityDrawingCommand {
 public:
  using GxEntityDrawingCommand::GxEntityDrawingCommand;

  void Finish(int code, int mode) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;
  void OnText(std::u16string_view text) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;
  int VertexCount() const override;

  GxDbPolyline* Polyline() const;
  bool CloseFlag() const { return close_; }
  /// True while an existing polyline is being drawn on from its end.
  bool ContinueMode() const { return continue_; }

 protected:
  /// A new empty polyline of the kind the command draws.
  virtual std::unique_ptr<GxDbPolyline> NewPolyline() const;
  /// Starts a fresh polyline; false without a block.
  bool Begin();
  /// Draws on from the last vertex of an open polyline of the block shown (any
  /// preview is dropped); false, with nothing changed, for no such polyline.
  bool BeginContinue(GxDbPolyline* target);
  /// The polyline the view's vertex menu was opened on, when it is still live.
  GxDbPolyline* PopupPolyline() const;
  /// Continues for start mode 2 the vertex menu's polyline, for mode 1 the one the
  /// command menu found or else the newest open one; false when there is none.
  bool BeginContinueForMode(int mode);
  /// The command menu's "Continue": goes on with the polyline the menu found.
  void ContinueFound(GxDbPolyline* found);
  /// Adds the polyline (closed or open) as one undo step and goes on with the next
  /// one unless single-entity drawing ends the command.
  void AddPolyline(bool closed);
  /// The menu's "Undo vertex": the last vertex goes when it has a previous one.
  void UndoVertex();
  /// Whether the point is within the pick box of the first vertex (bounds included).
  bool NearFirst(const CGePoint& p) const;
  /// The square of the pick box round the first vertex and the segment label.
  void DrawFirstSquare(GxPaintDevice& dc);
  std::u16string VertexLabel(const CGePoint& p) const;

  GxVertex* current_ = nullptr;
  CGePoint first_;
  bool close_ = false;
  // The open polyline the menu's "Continue" goes on with.
  GxDbPolyline* continueTarget_ = nullptr;

 private:
  // Keeps the continued polyline with its new vertices as one undo step; the
  // polyline existed before, so undo takes back only what this run added.
  void CommitContinued(bool closed, bool goOn);
  // Puts the continued polyline back as it was before the run.
  void RevertContinued();

  bool continue_ = false;
  bool wasClosed_ = false;
  std::vector<GxPlineVertexCopy> before_;
};

class CCmd_PLINE : public GxVertexDrawingCommand {
 public:
  static constexpr int kId = 205;
  explicit CCmd_PLINE(GxWindow* window);

  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  bool OnEnter() override;

  bool ArcMode() const { return arcMode_; }
  double Direction() const { return direction_; }

 private:
  // Where a vertex at the point goes with Shift held: on in the last direction.
  CGePoint AlongDirection(const CGePoint& from, const CGePoint& p) const;

  bool arcMode_ = false;
  double direction_ = 0;
};

class CCmd_SPLINE : public GxVertexDrawingCommand {
 public:
  static constexpr int kId = 206;
  static constexpr int kFitSpline = 99;
  explicit CCmd_SPLINE(GxWindow* window);

  bool Start(int mode) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void OnText(std::u16string_view text) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;

 protected:
  std::unique_ptr<GxDbPolyline> NewPolyline() const override;

 private:
  // The closing tangent: the direction from the point to the first vertex.
  void SetClosingTangent(const CGePoint& p);
};
