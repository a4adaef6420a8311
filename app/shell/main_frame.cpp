#include "app/shell/main_frame.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainFrame");
  setWindowTitle("Corvane");
  resize(1280, 800);
}
