#pragma once
// The window of a tab strip: paints the strip's rules and hands it the mouse.

#include <QTimer>
#include <QWidget>

class CQvCtrlTabs;

class CQvTabsWidget : public QWidget {
 public:
  /// `strip` must outlive the widget or be detached first.
  CQvTabsWidget(CQvCtrlTabs* strip, QWidget* parent);
  ~CQvTabsWidget() override;
  void Detach();
  CQvCtrlTabs* Strip() const { return strip_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Tick();
  void PaintButtons(class QPainter& p);

  CQvCtrlTabs* strip_;
  QTimer repeat_;
  int timerId_ = 0;
};
