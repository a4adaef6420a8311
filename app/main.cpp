#include <QApplication>
#include <clocale>

#include "app/shell/corvane_program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Corvane");
  QApplication::setApplicationVersion("1.0.0.0");
  // Numbers in files and on the machine links always use '.', whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  return RunCorvane(argc, argv);
}
