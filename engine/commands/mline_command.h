#pragma once
// MLINE draws a multi-line of the drawing's current style, scale and
// justification vertex by vertex with straight segments, closes on a click at
// its first vertex and can draw on from the end of the newest open multi-line.

#include <memory>
#include <vector>

#include "engine/commands/drawing_command.h"

class GxDbMline;
class GxVertex;

/// One vertex of a multi-line as kept by the continue step's undo record.
struct GxMlineVertexCopy {
  double x = 0, y = 0, bulge = 0;
  friend bool operator==(const GxMlineVertexCopy&, const GxMlineVertexCopy&) = default;
};
std::vector<GxMlineVertexCopy> CopyMlineVertices(const GxDbMline& mline);
/// Replaces the multi-line's vertices and brings its and its block's extents up to date.
void SetMlineVertices(GxDbMline& mline, const std::vector<GxMlineVertexCopy>& vertices);

class CCmd_MLINE : public GxEntityDrawingCommand {
 public:
  static constexpr int kId = 242;
  explicit CCmd_MLINE(GxWindow* window);

  bool Start(int mode) override;
  void Finish(int code, int mode) override;
  bool Snap(const CGePoint& in, CGePoint& out, bool click) override;
  void OnText(std::u16string_view text) override;
  void OnLButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnRButtonDown(const CGePoint& point, GxPixel pixel, bool shift, bool ctrl) override;
  void OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel pixel, bool shift, bool ctrl,
                   GxRgb color) override;
  void Paint(GxPaintDevice& dc, GxRgb color) override;
  int VertexCount() const override;

  GxDbMline* Mline() const;
  /// True while an existing multi-line is being drawn on from its end.
  bool ContinueMode() const { return continue_; }
  double Direction() const { return direction_; }

 private:
  bool Begin();
  // Draws on from the last vertex of an open multi-line of the block shown; false,
  // with nothing changed, when there is none.
  bool BeginContinue(GxDbMline* target);
  // Adds the multi-line (closed or open) as one undo step and goes on with the next
  // one unless single-entity drawing ends the command.
  void AddMline(bool closed);
  // The continued multi-line with its new vertices as one undo step: it existed
  // before, so undo takes back only what this run added.
  void CommitContinued(bool closed, bool goOn);
  void RevertContinued();
  void UndoVertex();
  bool NearFirst(const CGePoint& p) const;
  // Where a vertex at the point goes with Shift held: on in the last direction.
  CGePoint AlongDirection(const CGePoint& from, const CGePoint& p) const;

  GxVertex* current_ = nullptr;
  CGePoint first_;
  bool close_ = false;
  double direction_ = 0;
  bool continue_ = false;
  bool wasClosed_ = false;
  std::vector<GxMlineVertexCopy> before_;
};
