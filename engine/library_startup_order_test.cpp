// What the library's own start-up builds, seen from inside: a window created as a
// host creates it, after gxInitialize, holds its commands in the command table's
// order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <iterator>

#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"

namespace {

QApplication& HostApp() {
  static int argc = 1;
  static char name[] = "engine_startup_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The one-shots come first, then the interactive commands from DIST to the TIN
// point editor, the paste command between the image position and the block.
TEST(LibraryStartup, AHostsWindowHoldsItsCommandsInTheTableOrder) {
  HostApp();
  ASSERT_GE(gxInitialize(), 0);
  QWidget host;
  host.resize(640, 480);
  GXHANDLE window = gxCreateWindow(&host, 0);
  ASSERT_NE(window, nullptr);
  GxWindow* w = gx::WindowOfHandle(window);
  ASSERT_NE(w, nullptr);
  const int order[] = {111, 112, 421, 3,   4,   29999, 201, 202, 203, 204, 205, 206, 207, 243, 242, 240, 208, 209,
                       210, 211, 212, 213, 214, 215,   217, 221, 223, 224, 225, 226, 227, 228, 231, 232, 233, 235,
                       238, 241, 307, 306, 308, 309,   310, 311, 323, 312, 313, 314, 357, 321, 322, 324, 326, 510,
                       332, 303, 508, 509, 216, 320,   316, 318, 257, 266, 267, 260, 263, 264, 259};
  const GxCommandList& list = w->Commands();
  std::size_t first = 0;
  while (first < list.Size() && list.At(first)->IsOneShot()) ++first;
  ASSERT_LE(first + std::size(order), list.Size());
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(list.At(first + i)->Id(), order[i]) << i;
  // Ctrl+V still finds the paste command.
  ASSERT_NE(list.Find(303), nullptr);
  EXPECT_EQ(gxDeleteWindow(window), 1);
  gxUninitialize(0);
}

}  // namespace
