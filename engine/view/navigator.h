#pragma once
// The navigator ("Aerial View"): a small popup beside a view window that shows
// the whole drawing with the visible area as a red frame; dragging the frame
// moves the view.

#include <QImage>
#include <QWidget>

#include "engine/view/pixel_types.h"
#include "shared/geometry/ge_extents.h"

class GxWindow;

class GxNavigator : public QWidget {
 public:
  static constexpr int kMinSide = 149;
  /// Cursor resources: open hand over the frame, closed hand while dragging.
  static constexpr int kCursorOverFrame = 104;
  static constexpr int kCursorDragging = 105;

  explicit GxNavigator(GxWindow* owner);
  ~GxNavigator() override;

  /// Shows the popup at the rectangle (stored as the library's navigator geometry).
  void Create(int x, int y, int width, int height);
  /// Renders the whole drawing anew and takes the owner's visible rectangle.
  void Refresh();
  /// Takes the owner's visible rectangle (unless a refresh is rendering).
  void SyncView();
  /// The owner is going away: nothing is reported to it any more.
  void Detach() { owner_ = nullptr; }

  CGePoint PixelToWorld(int x, int y) const;
  GxPixel WorldToPixel(const CGePoint& p) const;
  bool HitFrame(int x, int y) const;
  void MoveView(int x, int y);
  void OnLButtonDown(int x, int y);
  void OnMouseMove(int x, int y);
  void OnLButtonUp();

  const GxExtents& WorldRect() const { return world_; }
  const GxExtents& ViewRect() const { return view_; }
  double Scale() const { return scale_; }
  bool Dragging() const { return dragging_; }
  /// 104 or 105 while the pointer is over the frame or drags it, 0 the arrow.
  int CursorResource() const { return cursorResource_; }
  const QImage& Picture() const { return picture_; }

  /// Where the next navigator opens (library settings 201-204): x and y not
  /// negative, width and height at least 150.
  static int GetX();
  static int GetY();
  static int GetWidth();
  static int GetHeight();
  static bool SetX(int v);
  static bool SetY(int v);
  static bool SetWidth(int v);
  static bool SetHeight(int v);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  GxPixel FrameCentre() const;
  void SetCursorResource(int id);

  GxWindow* owner_;
  QImage picture_;
  GxExtents world_{0, 0, 100, 100};
  GxExtents view_{0, 0, 100, 100};
  double scale_ = 1.0;
  bool refreshing_ = false;
  bool dragging_ = false;
  GxPixel dragOffset_;
  GxPixel dragAt_{-1, -1};
  int cursorResource_ = 0;
};
