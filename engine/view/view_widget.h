#pragma once
// The Qt widget that shows a GxWindow inside its host: it paints the window into
// a back buffer image and copies that to the screen.

#include <QImage>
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

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  GxWindow* window_;
  QImage back_;
  int paints_ = 0;
};
