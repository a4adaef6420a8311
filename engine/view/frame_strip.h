#pragma once
// The thin strips round a view window; the left and top ones are its rulers
// while the rulers are shown.

#include <QWidget>

class GxWindow;

class GxFrameStrip : public QWidget {
 public:
  enum Kind { kLeft = 0, kTop = 1, kRight = 2 };
  GxFrameStrip(GxWindow* owner, Kind kind, QWidget* parent);
  void Detach() { owner_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void PaintHRuler(class QPainter& p);
  void PaintVRuler(class QPainter& p);
  GxWindow* owner_;
  Kind kind_;
};
