#pragma once
// The Qt widget that shows a GxWindow inside its host: it paints the window into
// a back buffer image and copies that to the screen.

#include <QImage>
#include <QTimer>
#include <QWidget>

class GxWindow;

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
};
