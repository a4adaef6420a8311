#pragma once
// How the main frame paints the progress of long operations into its status bar.

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

/// A rectangle of a window to paint progress into.
struct TProgressPainter {
  QRect rect;
  QColor background = Qt::lightGray;

  /// Frame and bar in green, the count "done / total (p%)" or "p%" centred in yellow
  /// once past four fifths (with counts) or three fifths (without), else orange. A
  /// total of 0 counts as 1.
  void PaintProgress(QPainter& painter, int done, int total, bool withCounts) const;
  /// The text left-aligned in navy, "Courier New" 14 pixels high.
  void PaintProgressText(QPainter& painter, const QString& text) const;
};

/// The text PaintProgress draws and whether it is drawn in the late (yellow) colour.
QString ProgressText(int done, int total, bool withCounts);
bool ProgressIsLate(int done, int total, bool withCounts);
