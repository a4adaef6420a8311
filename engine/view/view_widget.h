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
  void PlaceScrollBars();
};
