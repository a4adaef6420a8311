#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

/// The operator program's main window.
class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);

  /// Opens a file dropped on the window (set by the program; the first local file
  /// of a drop is opened).
  std::function<void(const std::string& path)> m_openDroppedFile;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
