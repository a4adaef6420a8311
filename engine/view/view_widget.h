#pragma once
// The Qt widget that shows a GxWindow inside its host: it paints the window into
// a back buffer image and copies that to the screen.

#include <QImage>
#include <algorithm>
#include <QTimer>
#include <QWidget>

class GxWindow;
class QScrollBar;

class GxViewWidget : public QWidget {
 public:
  GxViewWidget(GxWindow* window, QWidget* parent);
  ~GxViewWidget() override;

  GxWindow* Window() const { return window_; }
  void Detach() { window_ = nullptr; }
  /// The finished picture of the last paint.
  const QImage& BackBuffer() const { return back_; }
  int PaintCount() const { return paints_; }

  /// Print preview: every 500 ms the page frames are inverted on the finished
  /// picture (without drawing the block again), so that they blink.
  void SetBlinking(bool on);
  bool Blinking() const { return blink_.isActive(); }
  /// One blink step (the timer's tick).
  void Blink();
  /// The picture last put on the screen.
  const QImage& ScreenImage() const { return screen_; }

  /// Timer 18224 (external-reference watch) and 18223 (camera live view).
  QTimer& XrefTimer() { return xrefTimer_; }
  QTimer& CameraTimer() { return cameraTimer_; }
  /// Timer 350 (is the cursor inside yet, after a command started).
  QTimer& CursorTimer() { return cursorTimer_; }

  /// The finished picture with the cursor graphics drawn on a copy of it, put on
  /// the screen without painting the drawing again.
  void ShowCursorOverlay();
  /// The finished picture alone on the screen (the cursor graphics go).
  void RestorePicture();

  /// The bars the window style asks for (none when it has not got them).
  QScrollBar* HScrollBar() const { return hBar_; }
  QScrollBar* VScrollBar() const { return vBar_; }
  /// Puts a bar's range, page and position on the screen; a bar with nothing to
  /// scroll stays visible but disabled.
  void ShowScrollBar(bool horizontal, int range, int page, int position);
  /// The bars' space off the right and bottom edge; the picture gets the rest.
  int ScrollBarWidth() const;
  int ScrollBarHeight() const;
  /// Size of the picture area for a widget size.
  int ClientWidth(int widgetWidth) const { return std::max(1, widgetWidth - ScrollBarWidth()); }
  int ClientHeight(int widgetHeight) const { return std::max(1, widgetHeight - ScrollBarHeight()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  /// Tab is a key of the view, not a focus move.
  bool focusNextPrevChild(bool next) override;

 private:
  GxWindow* window_;
  QImage back_;
  QImage screen_;
  int paints_ = 0;
  QTimer blink_;
  bool blinkOnly_ = false;
  bool framesInverted_ = false;
  QTimer xrefTimer_;
  QTimer cameraTimer_;
  QScrollBar* hBar_ = nullptr;
  QScrollBar* vBar_ = nullptr;
  int hShown_ = 0;  // bar values last put on the screen
  int vShown_ = 0;
  QTimer cursorTimer_;
  bool overlayOnly_ = false;
  void PlaceScrollBars();
  void OnScrollAction(bool horizontal, int action);
};
