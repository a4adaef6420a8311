/*
 * Shows a CQvCtrlTabs as a Qt widget: paints its state, passes mouse events and the width on to
 * it, and runs the timer for a held scroll button. Positions, hover and selection live in the
 * strip, which asks for repaints through the invalidator installed here. The strip is not owned:
 * it has to outlive the widget or be let go with Detach first. After Detach the widget only paints
 * white and ignores the mouse.
 */
#include "engine/view/tab_strip_widget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "engine/view/tab_strip.h"
#include "engine/view/view_helpers.h"

using gxview::Q;

namespace {

QColor TabColor(GxRgb c) { return QColor(RgbRed(c), RgbGreen(c), RgbBlue(c)); }

// Serves measuring as well as painting, so the widths stored in the tabs match the drawn text.
QFont StripFont(const CQvCtrlTabs& s, bool bold) {
  QFont f(Q(s.faceName));
  f.setPixelSize(s.fontHeight);
  f.setBold(bold);
  return f;
}

// Tab outline with its corners cut by two pixels; `flare` widens the top where the
// current tab meets the tab line.
QPolygon TabShape(int x0, int x1, int t, int b, bool flare, bool mirrored, int height) {
  // With x0 13, x1 79, t 5 and b 21 the plain shape runs (79,5), (79,19), (77,21), (15,21),
  // (13,19), (13,5), and drawPolygon closes it along the top.
  QPolygon poly;
  if (flare) poly << QPoint(x1 + 3, t - 1) << QPoint(x1, t + 2);
  else poly << QPoint(x1, t);
  poly << QPoint(x1, b - 2) << QPoint(x1 - 2, b) << QPoint(x0 + 2, b) << QPoint(x0, b - 2);
  if (flare) poly << QPoint(x0, t + 2) << QPoint(x0 - 3, t - 1);
  else poly << QPoint(x0, t);
  if (mirrored)
    for (QPoint& pt : poly) pt.setY(height - 1 - pt.y());
  return poly;
}

}  // namespace

CQvTabsWidget::CQvTabsWidget(CQvCtrlTabs* strip, QWidget* parent) : QWidget(parent), strip_(strip) {
  setMouseTracking(true);
  // Qt then does not clear the background, so paintEvent has to fill the whole widget itself, with
  // or without a strip.
  setAttribute(Qt::WA_OpaquePaintEvent);
  strip_->SetInvalidator([this] { update(); });
  // This callback and the invalidator hold the widget's pointer, which is why Detach replaces
  // them. Tabs measured earlier keep their widths until MeasureTab runs again.
  strip_->SetMeasurer([this](std::u16string_view text, bool bold) {
    return strip_ ? QFontMetrics(StripFont(*strip_, bold)).horizontalAdvance(Q(text)) : 0;
  });
  QObject::connect(&repeat_, &QTimer::timeout, this, [this] { Tick(); });
}

CQvTabsWidget::~CQvTabsWidget() { Detach(); }

// A second call finds no strip and only stops the timer, so the destructor may follow an explicit
// Detach. The strip can live on, so it gets a measurer that needs no widget.
void CQvTabsWidget::Detach() {
  repeat_.stop();
  if (!strip_) return;
  strip_->SetInvalidator(nullptr);
  strip_->SetMeasurer([](std::u16string_view text, bool) { return static_cast<int>(text.size()) * 7; });
  strip_ = nullptr;
}

void CQvTabsWidget::resizeEvent(QResizeEvent*) {
  if (strip_) strip_->Move(width());
}

void CQvTabsWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!strip_) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  const CQvCtrlTabs& s = *strip_;
  const bool mirrored = s.orientation != 0;
  const int h = height();
  const int w = width();
  const int t = s.topMargin;
  const int off = s.ScrollOffset();
  p.fillRect(rect(), TabColor(s.Color(0)));
  // Normal tabs from the last to the first, so each overlaps the next one's edge.
  p.setFont(StripFont(s, false));
  const auto& tabs = s.Tabs();
  for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
    const CQvBaseTab& tab = **it;
    if (&tab == s.CurrentTab()) continue;
    const int x0 = tab.left - off, x1 = tab.right - off;
    if (x1 <= 0 || x0 >= s.VisibleWidth()) continue;
    const GxRgb face = tab.hover ? CQvCtrlTabs::HoverFace(s.Color(1)) : s.Color(1);
    p.setPen(TabColor(s.Color(2)));
    p.setBrush(TabColor(face));
    p.drawPolygon(TabShape(x0, x1, t, t + s.tabHeight - 1, false, mirrored, h));
    p.setPen(TabColor(s.Color(3)));
    // Mirrored text is placed from the bottom: with height 28, margin 5, offset 1 and font height
    // 13 it starts at 28 - 1 - 5 - 1 - 13 = 8.
    const int textTop = mirrored ? h - 1 - t - s.textOffset - s.fontHeight : t + s.textOffset;
    p.drawText(QRect((x0 + x1) / 2 + 2 - 200, textTop, 400, s.fontHeight + 2), Qt::AlignHCenter | Qt::AlignTop,
               Q(tab.ShownTitle()));
  }
  const int lineY = mirrored ? h - 1 - t : t;
  p.setPen(TabColor(s.Color(5)));
  // Drawn after the normal tabs but before the current one, whose fill then covers its part of the
  // line.
  p.drawLine(0, lineY, w - 1, lineY);
  if (const CQvBaseTab* cur = s.CurrentTab()) {
    const int x0 = cur->left - off, x1 = cur->right - off;
    p.setPen(TabColor(s.Color(5)));
    p.setBrush(TabColor(s.Color(4)));
    p.drawPolygon(TabShape(x0, x1, t, t + s.tabHeight + s.activeExtra - 1, true, mirrored, h));
    p.setFont(StripFont(s, true));
    p.setPen(TabColor(s.Color(6)));
    const int textTop = mirrored ? h - 1 - t - s.activeTextOffset - s.fontHeight : t + s.activeTextOffset;
    p.drawText(QRect((x0 + x1) / 2 + 2 - 200, textTop, 400, s.fontHeight + 2), Qt::AlignHCenter | Qt::AlignTop,
               Q(cur->ShownTitle()));
  }
  if (t > 0) {
    // Painted after the current tab, so that the band covers the row where its flared outline
    // closes, one pixel beyond the tab line.
    const int bandTop = mirrored ? h - t : 0;
    if (s.topFrame) {
      p.fillRect(1, bandTop, w - 2, t, TabColor(s.Color(4)));
      p.setPen(TabColor(s.Color(2)));
      p.setBrush(Qt::NoBrush);
      p.drawRect(0, bandTop, w - 1, t);
    } else {
      p.fillRect(0, bandTop, w, t, TabColor(s.Color(4)));
    }
  }
  PaintButtons(p);
  if (s.frame) {
    p.setPen(TabColor(s.Color(2)));
    // The frame leaves the edge next to the margin open and draws only the two sides and the
    // opposite edge.
    const int y0 = mirrored ? h - 1 : 0, y1 = mirrored ? 0 : h - 1;
    p.drawLine(0, y0, 0, y1);
    p.drawLine(0, y1, w - 1, y1);
    p.drawLine(w - 1, y1, w - 1, y0);
  }
}

void CQvTabsWidget::PaintButtons(QPainter& p) {
  const CQvCtrlTabs& s = *strip_;
  const int w = width();
  // A tab that crosses the visible width is still drawn whole; this wipes what reaches behind the
  // buttons in their rows.
  p.fillRect(w - 51, s.ButtonBox(0).y, 51, CQvCtrlTabs::kButtonHeight, TabColor(s.Color(0)));
  auto frame = [&](int button) {
    const GxPixel b = s.ButtonBox(button);
    const bool pressed = s.PressedButton();
    const QColor light = TabColor(s.Color(1)), dark = Qt::black;
    // Light on top and left looks raised; swapping the two colours while pressed makes the button
    // look sunken.
    p.setPen(pressed ? dark : light);
    p.drawLine(b.x, b.y, b.x + 13, b.y);
    p.drawLine(b.x, b.y, b.x, b.y + 13);
    p.setPen(pressed ? light : dark);
    p.drawLine(b.x + 13, b.y, b.x + 13, b.y + 13);
    p.drawLine(b.x, b.y + 13, b.x + 13, b.y + 13);
  };
  const bool left = s.CanScrollLeft(), right = s.CanScrollRight();
  const QColor glyph = TabColor(s.Color(3));
  if (left || right) {
    for (int button = 0; button < 2; ++button) {
      const bool possible = button == 0 ? left : right;
      // A button that cannot scroll its way gets a hollow arrow and neither frame nor shift, even
      // under the mouse.
      const bool hovered = s.HoveredButton() == button && possible;
      const int shift = hovered && s.PressedButton() ? 1 : 0;
      const GxPixel b = s.ButtonBox(button);
      const int gx = b.x + 3 + shift, gy = b.y + 2 + shift;
      QPolygon tri;
      if (button == 0) tri << QPoint(gx + 7, gy) << QPoint(gx + 7, gy + 8) << QPoint(gx + 3, gy + 4);
      else tri << QPoint(gx, gy) << QPoint(gx, gy + 8) << QPoint(gx + 4, gy + 4);
      p.setPen(glyph);
      p.setBrush(possible ? QBrush(glyph) : QBrush(Qt::NoBrush));
      p.drawPolygon(tri);
      if (hovered) frame(button);
    }
  }
  if (s.closeButtonShown) {
    const GxPixel b = s.ButtonBox(2);
    p.setPen(glyph);
    p.drawLine(b.x + 3, b.y + 2, b.x + 10, b.y + 10);
    p.drawLine(b.x + 10, b.y + 2, b.x + 3, b.y + 10);
    if (s.HoveredButton() == 2) frame(2);
  }
  p.setBrush(Qt::NoBrush);
}

void CQvTabsWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!strip_) return;
  // The strip asks for its own repaint through the invalidator, so the result is not needed. The
  // tooltip is read afterwards because this call may change it.
  strip_->MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
  setToolTip(Q(strip_->TooltipText()));
}

void CQvTabsWidget::leaveEvent(QEvent*) {
  if (strip_) strip_->MouseLeave();
}

void CQvTabsWidget::mousePressEvent(QMouseEvent* e) {
  if (!strip_) return;
  const QPoint pt = e->position().toPoint();
  // A press without a move before it (a test, a touch) still finds its target.
  strip_->MouseMove(pt.x(), pt.y());
  if (e->button() == Qt::LeftButton) {
    timerId_ = strip_->LeftPress(pt.x(), pt.y());
    if (timerId_) {
      // The first step comes at once; the timer supplies the rest while the button is held.
      Tick();
      repeat_.start(strip_ ? strip_->RepeatStep() : 1);
    }
  } else if (e->button() == Qt::RightButton) {
    strip_->RightPress(pt.x(), pt.y());
  }
}

void CQvTabsWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!strip_) return;
  if (e->button() == Qt::LeftButton) {
    // The timer stops before LeftRelease puts the step back to 1, ready for the next press.
    repeat_.stop();
    timerId_ = 0;
    strip_->LeftRelease();
  } else if (e->button() == Qt::RightButton) {
    const QPoint g = e->globalPosition().toPoint();
    strip_->RightRelease(g.x(), g.y());
  }
}

void CQvTabsWidget::Tick() {
  if (!strip_ || !strip_->TimerTick(timerId_)) {
    repeat_.stop();
    return;
  }
  // The step doubles as the interval in milliseconds: a move of 10 pixels follows after about 10
  // ms, and the wait never exceeds 50 ms.
  repeat_.setInterval(strip_->RepeatStep());
}
