#include "app/shell/main_frame.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {
QString FirstLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}
}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainFrame");
  setWindowTitle("Corvane");
  resize(1280, 800);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (m_openDroppedFile && !FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QString file = FirstLocalFile(event->mimeData());
  if (file.isEmpty() || !m_openDroppedFile) return;
  event->acceptProposedAction();
  m_openDroppedFile(file.toStdString());
}
