#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstring>

#include "app/shell/main_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Numbers in files and on the machine links always use '.', whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");

  CMainFrame frame;
  frame.show();

  // --quit-after MS: start, show the window and leave again (used by the start-up check).
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0) {
      QTimer::singleShot(std::atoi(argv[i + 1]), &app, &QApplication::quit);
    }
  }
  return app.exec();
}
