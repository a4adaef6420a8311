// A host that knows the engine only through vextral64.h and libVextral64.so opens
// the engine's dialogs from its canvas and drives them as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "vextral64.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "engine_dialogs_host_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace

TEST(DialogsHost, LibraryStarts) {
  App();
  EXPECT_EQ(gxInitialize(), 1);
  gxUninitialize(0);
}
