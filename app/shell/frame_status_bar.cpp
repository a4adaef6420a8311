/*
 * Fills the status bar with a row of labels that start with placeholder texts, and lays a painted
 * progress box over element 1. SetElementText changes one label, while SetProgress places the box,
 * stores its values and shows it. Both end in repaint rather than update, so the new state is
 * drawn even while the caller keeps the event loop busy.
 */
#include "app/shell/frame_status_bar.h"

#include <QLabel>
#include <QPainter>

#include "app/res/string_table.h"
#include "app/shell/progress_painter.h"

// The progress box: painted with the program's progress painter, over element 1.
class CProgressBox : public QWidget {
 public:
  explicit CProgressBox(QWidget* parent) : QWidget(parent) { setObjectName("ProgressBox"); }

  // A negative done means finished: Text and paintEvent then use the finished text and ignore the
  // counts.
  void Set(int done, int total, bool withCounts, const QString& finished) {
    m_nDone = done;
    m_nTotal = total;
    m_bWithCounts = withCounts;
    m_finished = finished;
    update();
  }
  QString Text() const {
    return m_nDone < 0 ? m_finished : ::ProgressText(m_nDone, m_nTotal, m_bWithCounts);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TProgressPainter box;
    // Leaves the last column and row free, so an outline drawn along the rectangle stays inside
    // the widget.
    box.rect = rect().adjusted(0, 0, -1, -1);
    if (m_nDone < 0) {
      box.PaintProgressText(painter, m_finished);
    } else {
      box.PaintProgress(painter, m_nDone, m_nTotal, m_bWithCounts);
    }
  }

 private:
  int m_nDone = 0;
  int m_nTotal = 1;
  bool m_bWithCounts = false;
  QString m_finished;
};

// The blanks and dots give each label its starting width; element 1 is 72 blanks between two bars.
// An unknown index gives an empty text.
std::string StatusElementInitialText(int index, int language, bool doubleScale) {
  const auto pick = [language](const char* simplified, const char* english, const char* traditional) {
    return std::string(res::SelectLangText(language, simplified, english, traditional));
  };
  switch (index) {
    case 0: return pick("就绪", "Ready", "就緒") + std::string(30, ' ') + ".";
    case 1: return "|" + std::string(72, ' ') + "|";
    case 2: return pick("无数据:. . . . . . . . . . .", "No data:. . . . . . . . . . .", "無資料:. . . . . . . . . . .");
    case 3: return "PX: 100.000  PY: 100.000  PZ: 100.000";
    case 4: return pick("| 总用时: 00 : 00 : 00", "| All time: 00 : 00 : 00", "| 總用時: 00 : 00 : 00");
    case 5: return pick("| 单次用时: 00 : 00 : 00", "| One time: 00 : 00 : 00", "| 單次用時: 00 : 00 : 00");
    case 6: return "|  . . . . . . .";
    case 7:
      if (doubleScale)
        return pick("|涨缩:X: 1.0000 Y: 1.0000 X2: 1.0000 Y2: 1.0000", "|Scale:X: 1.0000 Y: 1.0000 X2: 1.0000 Y2: 1.0000",
                    "|漲縮:X: 1.0000 Y: 1.0000 X2: 1.0000 Y2: 1.0000");
      return pick("|涨缩: 1.0000 X: 1.0000 Y: 1.0000", "|Scale: 1.0000 X: 1.0000 Y: 1.0000",
                  "|漲縮: 1.0000 X: 1.0000 Y: 1.0000");
    case 8: return "|S-PLAT:      1 ";
    default: return {};
  }
}

CFrameStatusBar::CFrameStatusBar(int language, bool doubleScale, QWidget* parent)
    : QStatusBar(parent), m_nLanguage(language) {
  setObjectName("59393");
  setSizeGripEnabled(false);
  for (int i = 0; i < kStatusElementCount; ++i) {
    auto* label = new QLabel(QString::fromStdString(StatusElementInitialText(i, language, doubleScale)), this);
    label->setObjectName(QString::number(kFirstStatusElementId + i));
    label->setTextFormat(Qt::PlainText);
    // Only element 0 stretches and takes the spare width.
    addWidget(label, i == 0 ? 1 : 0);
    m_elements[i] = label;
  }
  // The box covers element 1, whose blanks only reserve its room.
  m_progress = new CProgressBox(m_elements[1]);
  m_progress->hide();
}

// An index out of range is ignored.
void CFrameStatusBar::SetElementText(int index, const QString& text) {
  if (index < 0 || index >= kStatusElementCount) return;
  m_elements[index]->setText(text);
  m_elements[index]->repaint();
}

QString CFrameStatusBar::ElementText(int index) const {
  return index >= 0 && index < kStatusElementCount ? m_elements[index]->text() : QString();
}

QLabel* CFrameStatusBar::Element(int index) const {
  return index >= 0 && index < kStatusElementCount ? m_elements[index] : nullptr;
}

void CFrameStatusBar::SetProgress(int done, int total, bool withCounts) {
  // The box is in no layout, so it is fitted to the label again on each call. A label 20 high
  // gives a box starting at 2 and 17 high.
  m_progress->setGeometry(m_elements[1]->rect().adjusted(0, 2, 0, -1));
  m_progress->Set(done, total, withCounts,
                  QString::fromUtf8(res::SelectLangText(m_nLanguage, "完成", "Finished", "完成")));
  m_progress->show();
  m_progress->repaint();
}

// Before the first SetProgress this is the text for 0 of 1.
QString CFrameStatusBar::ProgressText() const { return m_progress->Text(); }
