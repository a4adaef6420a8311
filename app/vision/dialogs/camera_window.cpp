// The camera's window: the pictures of the vision library shown in a window of the
// main frame, kept up to date while it is visible.
#include <QApplication>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>
#include <mutex>

#include "app/vision/dialogs/dialog_parts.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "platform/vision/ir_dialog.h"

namespace {

// A new picture this often while the window is visible (ms).
constexpr int kCameraRefreshMs = 200;

// The host of the camera's window: the camera the window shows, and the window, made
// as a window of the frame on the first show.
class CFrameCameraHost : public vistrel::ICameraWindowHost {
 public:
  bool ShowCamera(vistrel::CIRDialog& camera, bool show) override {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_frame) return false;
      m_camera = &camera;
    }
    const auto apply = [this, show] {
      if (!m_frame) return;
      if (!m_window) {
        if (!show) return;
        m_window = new CCameraWindow(m_frame);
      }
      if (!show) {
        m_window->hide();
        return;
      }
      m_window->show();
      m_window->raise();
      m_window->Refresh();
    };
    // Workers show the camera too; the window lives on the window thread.
    if (QThread::currentThread() == qApp->thread()) apply();
    else QMetaObject::invokeMethod(qApp, apply, Qt::QueuedConnection);
    return true;
  }
  void CameraClosed(vistrel::CIRDialog& camera) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_camera == &camera) m_camera = nullptr;
  }
  /// A picture of the camera shown, as an image; null after it closed.
  QImage Snap() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_camera) return {};
    const vistrel::CameraPicture p = m_camera->Snap();
    QImage image(p.width, p.height, QImage::Format_RGB888);
    for (int y = 0; y < p.height; ++y)
      std::memcpy(image.scanLine(y), &p.rgb[3 * static_cast<size_t>(y) * static_cast<size_t>(p.width)],
                  3 * static_cast<size_t>(p.width));
    return image;
  }
  void SetFrame(QWidget* frame) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frame = frame;
    if (!frame) m_camera = nullptr;
  }

 private:
  std::mutex m_mutex;
  vistrel::CIRDialog* m_camera = nullptr;
  QPointer<QWidget> m_frame;
  QPointer<CCameraWindow> m_window;
};

// Never destroyed: a camera may close after the program's statics are gone.
CFrameCameraHost& FrameCameraHost() {
  static CFrameCameraHost* host = new CFrameCameraHost;
  return *host;
}

}  // namespace

CCameraWindow::CCameraWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::Tool) {
  setObjectName("CCameraWindow");
  setWindowTitle(vision_dialogs::Lang("相机", "Camera", "相機"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_view = new QLabel(this);
  m_view->setObjectName("CameraPicture");
  m_view->setAlignment(Qt::AlignCenter);
  m_view->setMinimumSize(320, 240);
  layout->addWidget(m_view);
  resize(640, 480);
  m_timer = new QTimer(this);
  m_timer->setInterval(kCameraRefreshMs);
  connect(m_timer, &QTimer::timeout, this, [this] { Refresh(); });
}

void CCameraWindow::Refresh() {
  QImage picture = FrameCameraHost().Snap();
  if (picture.isNull()) return;
  m_picture = std::move(picture);
  m_view->setPixmap(QPixmap::fromImage(m_picture).scaled(m_view->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CCameraWindow::showEvent(QShowEvent* event) {
  m_timer->start();
  QWidget::showEvent(event);
}

void CCameraWindow::hideEvent(QHideEvent* event) {
  m_timer->stop();
  QWidget::hideEvent(event);
}

void InstallCameraWindow(QWidget* frame) {
  FrameCameraHost().SetFrame(frame);
  vistrel::CIRDialog::SetWindowHost(frame ? &FrameCameraHost() : nullptr);
}
