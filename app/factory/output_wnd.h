#pragma once
// COutputWnd: the output pane docked at the bottom of the main frame, and the
// logger's sink. It passes accepted messages to the log queue first (the status
// timer stores them) and then shows them, time-stamped and coloured by level.

#include <QDockWidget>
#include <QListWidget>
#include <functional>

#include "app/factory/core/log_sink.h"

class QTabWidget;

/// The pane's list: keeps at most the configured number of lines, oldest first out.
class COutputList : public QListWidget {
  Q_OBJECT

 public:
  /// recordMax: GlobalPara.ini OuputWndRecordMax, read at every addition.
  explicit COutputList(std::function<int()> recordMax, QWidget* parent = nullptr);
  /// Adds a line in its colour, removing the oldest one first when the list is
  /// full; returns the new line's row.
  int AddLine(const QString& line, const QColor& colour);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::function<int()> recordMax_;
};

class COutputWnd : public QDockWidget, public ICustomOutputDest {
  Q_OBJECT

 public:
  /// language: PrefSys.ini Language (the first line's text); recordMax: the line limit.
  COutputWnd(CLogQueue& queue, int language, std::function<int()> recordMax, QWidget* parent = nullptr);

  /// The sink: filters, queues and shows. Any thread; the list is changed on the
  /// UI thread (a worker posts the line and goes on).
  void output(const std::string& text, int level) override;
  bool TakesLevel(int level) const override { return sink_.TakesLevel(level); }
  /// Adds "[YYYY-MM-DD hh:mm:ss.mmm]  text" and scrolls to it.
  void AppendLine(const QString& text, const QColor& colour);
  COutputList* List() const { return list_; }

 private:
  void Show(const std::string& text, int level);

  CLogQueueSink sink_;
  QTabWidget* tabs_;
  COutputList* list_;
};
