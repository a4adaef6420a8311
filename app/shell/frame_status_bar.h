#pragma once
// The main frame's status bar: nine text elements that WM_SET_STATUS_TEXT addresses by
// index (ids 180 to 188, each element's objectName), and the progress box drawn over
// element 1 by WM_SET_PROGRESS and WM_SET_PROGRESS_COUNT.

#include <QStatusBar>
#include <QString>
#include <string>

class QLabel;

inline constexpr int kStatusElementCount = 9;
inline constexpr int kFirstStatusElementId = 180;

/// The text an element starts with. language: 1 simplified, 2 traditional Chinese, else
/// English; doubleScale: DoubleAdgMode or DoubleCutContourNewWindow is set.
std::string StatusElementInitialText(int index, int language, bool doubleScale);

class CProgressBox;

class CFrameStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  CFrameStatusBar(int language, bool doubleScale, QWidget* parent = nullptr);

  /// Sets an element's text; an index outside 0..8 is ignored.
  void SetElementText(int index, const QString& text);
  QString ElementText(int index) const;
  QLabel* Element(int index) const;

  /// done >= 0: done out of total, with the counts or the percentage alone; a negative
  /// done shows the finished text.
  void SetProgress(int done, int total, bool withCounts);
  /// What the progress box shows now (tests).
  QString ProgressText() const;

 private:
  int m_nLanguage;
  QLabel* m_elements[kStatusElementCount] = {};
  CProgressBox* m_progress = nullptr;
};
