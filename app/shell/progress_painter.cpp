/*
 * Paints how far a long operation has come into a rectangle, either as a bar with centred figures
 * or as one line of text. PaintProgress takes its words from ProgressText and its text colour from
 * ProgressIsLate, so the rules for both can be checked without a painter.
 */
#include "app/shell/progress_painter.h"

#include <QPainter>
#include <algorithm>

namespace {
const QColor kProgressGreen(0, 128, 0);
const QColor kProgressYellow(255, 255, 0);
const QColor kProgressOrange(255, 128, 0);
const QColor kProgressNavy(0, 0, 128);
}  // namespace

QString ProgressText(int done, int total, bool withCounts) {
  const int whole = total == 0 ? 1 : total;
  // Widened before the multiplication, so large counts do not overflow. The division truncates (2
  // of 3 gives 66), and done is not clamped here: 3 of 2 reads 150%.
  const long long percent = static_cast<long long>(done) * 100 / whole;
  if (withCounts) return QStringLiteral("%1 / %2 (%3%)").arg(done).arg(total).arg(percent);
  return QStringLiteral("%1%").arg(percent);
}

bool ProgressIsLate(int done, int total, bool withCounts) {
  const int whole = total == 0 ? 1 : total;
  // Strictly greater: of 10, the colour changes at 9 with counts and at 7 without.
  return withCounts ? done > 4 * whole / 5 : done > 3 * whole / 5;
}

void TProgressPainter::PaintProgress(QPainter& painter, int done, int total, bool withCounts) const {
  const int whole = total == 0 ? 1 : total;
  const Qt::BGMode oldMode = painter.backgroundMode();
  painter.save();
  painter.fillRect(rect, background);
  painter.setPen(kProgressGreen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  // Clamped so that the bar stays inside the rectangle even when done exceeds the total; 1 of 3 in
  // 200 pixels fills 66.
  const long long filled = static_cast<long long>(rect.width()) * std::clamp(done, 0, whole) / whole;
  painter.fillRect(QRect(rect.left(), rect.top(), static_cast<int>(filled), rect.height()), kProgressGreen);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setPen(ProgressIsLate(done, total, withCounts) ? kProgressYellow : kProgressOrange);
  painter.drawText(rect, Qt::AlignCenter, ProgressText(done, total, withCounts));
  painter.restore();
  painter.setBackgroundMode(oldMode);
}

void TProgressPainter::PaintProgressText(QPainter& painter, const QString& text) const {
  painter.save();
  painter.fillRect(rect, background);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setPen(kProgressNavy);
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(14);
  painter.setFont(font);
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.restore();
}
