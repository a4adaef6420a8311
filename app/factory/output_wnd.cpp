/*
 * Fills the output pane with time-stamped, coloured log lines and limits how many it keeps. A
 * message goes from output to the sink, which calls back into Show; Show picks the colour, or
 * stops if the level has none, and has AppendLine run on the UI thread. AppendLine puts the stamp
 * in front, and COutputList makes room for the new row.
 */
#include "app/factory/output_wnd.h"

#include <QMouseEvent>
#include <QTabWidget>
#include <QThread>

#include "app/factory/viewer_widgets.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

COutputList::COutputList(std::function<int()> recordMax, QWidget* parent)
    : QListWidget(parent), recordMax_(std::move(recordMax)) {
  setObjectName(QString::number(IDC_OUTPUT_LIST));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUniformItemSizes(true);
}

int COutputList::AddLine(const QString& line, const QColor& colour) {
  // One line out per line in: a lowered limit shrinks the list only as lines come.
  const int limit = recordMax_ ? recordMax_() : 100;
  // takeItem hands the item over, so it must be deleted here. The count() > 0 test covers a limit
  // of 0 or less on an empty list; even such a limit leaves the newest line in place.
  if (count() >= limit && count() > 0) delete takeItem(0);
  auto* item = new QListWidgetItem(line);
  item->setForeground(colour);
  addItem(item);
  return count() - 1;
}

void COutputList::mousePressEvent(QMouseEvent* event) {
  // A right-click only takes the focus; the pane has no context menu.
  if (event->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    return;
  }
  QListWidget::mousePressEvent(event);
}

// The sink's callback needs list_, which is created further down, so nothing may be sent to sink_
// before the constructor ends.
COutputWnd::COutputWnd(CLogQueue& queue, int language, std::function<int()> recordMax, QWidget* parent)
    : QDockWidget(QString::fromStdString(res::LoadText(IDS_OUTPUT_CAPTION, language)), parent),
      sink_(queue, [this](const std::string& text, int level) { Show(text, level); }) {
  setObjectName(QString::number(ID_OUTPUT_PANE));
  tabs_ = Named(new QTabWidget(this), IDC_OUTPUT_TABS);
  tabs_->setTabPosition(QTabWidget::South);
  tabs_->setTabsClosable(false);
  list_ = new COutputList(std::move(recordMax), tabs_);
  tabs_->addTab(list_, QString::fromStdString(res::LoadText(IDS_OUTPUT_LOG_TAB, language)));
  setWidget(tabs_);
  // Added straight to the list, so it has no time stamp, but it counts as a row towards the limit.
  list_->AddLine(QString::fromUtf8(OutputFirstLine(language)), Qt::black);
}

void COutputWnd::output(const std::string& text, int level) { sink_.output(text, level); }

void COutputWnd::Show(const std::string& text, int level) {
  const std::optional<TRgb> rgb = OutputLineColour(level);
  if (!rgb) return;  // queued, not shown
  const QColor colour(rgb->red, rgb->green, rgb->blue);
  const QString line = QString::fromStdString(text);
  if (QThread::currentThread() == thread()) {
    AppendLine(line, colour);
  } else {
    QMetaObject::invokeMethod(
        this, [this, line, colour] { AppendLine(line, colour); }, Qt::QueuedConnection);
  }
}

void COutputWnd::AppendLine(const QString& text, const QColor& colour) {
  // This is the time of adding: a line posted by a worker is stamped when the UI thread gets to
  // it, not when it was logged.
  const platform::LocalDateTime t = platform::LocalNow();
  const std::string stamp = platform::FormatC("[%04d-%02d-%02d %02d:%02d:%02d.%03d]", t.year, t.month, t.day, t.hour,
                                              t.minute, t.second, t.millisecond);
  const int row = list_->AddLine(QString::fromStdString(stamp) + QStringLiteral("  ") + text, colour);
  list_->scrollToItem(list_->item(row));
}
