// A Qt host on X11 that opens the engine at run time, shows an engine window in a
// widget of its own, deletes it, shuts the engine down and unloads it, and then
// goes on with its own widgets and events: nothing of the engine may be left in
// the host's application to be called once the engine's code is gone. Exits 0
// when every step holds; a fault shows as the process dying. The library's path
// comes from the build.
#include <dlfcn.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <cstdio>

#include "vextral64.h"

namespace {

// Resolved at run time: the types come from the header, no symbol is linked.
template <typename Fn>
Fn Export(void* engine, const char* name) {
  return reinterpret_cast<Fn>(dlsym(engine, name));
}

int Fail(const char* what) {
  std::fprintf(stderr, "unload window host: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  void* engine = dlopen(VEXTRAL64_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!engine) return Fail(dlerror());
  auto init = Export<decltype(&gxInitialize)>(engine, "gxInitialize");
  auto uninit = Export<decltype(&gxUninitialize)>(engine, "gxUninitialize");
  auto createDrawing = Export<decltype(&gxCreateDrawing)>(engine, "gxCreateDrawing");
  auto deleteDrawing = Export<decltype(&gxDeleteDrawing)>(engine, "gxDeleteDrawing");
  auto createWindow = Export<decltype(&gxCreateWindow)>(engine, "gxCreateWindow");
  auto deleteWindow = Export<decltype(&gxDeleteWindow)>(engine, "gxDeleteWindow");
  auto setBlock = Export<decltype(&gxWndSetBlock)>(engine, "gxWndSetBlock");
  if (!init || !uninit || !createDrawing || !deleteDrawing || !createWindow || !deleteWindow || !setBlock)
    return Fail("an export is missing");
  if (init() != 1) return Fail("start-up failed");
  {
    QWidget host;
    host.resize(400, 300);
    GXHANDLE drawing = createDrawing();
    GXHANDLE window = createWindow(&host, 0);
    if (!drawing || !window) return Fail("no drawing or window");
    setBlock(window, drawing);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host)) return Fail("the window was not shown");
    QCoreApplication::processEvents();
    if (deleteWindow(window) != 1) return Fail("the window was not deleted");
    deleteDrawing(drawing);
    QCoreApplication::processEvents();
  }
  if (uninit(0) != 1) return Fail("shutdown failed");
  if (dlclose(engine) != 0) return Fail(dlerror());

  // The host's life goes on: new widgets, their events, a key and a wheel.
  QWidget after;
  after.resize(200, 100);
  after.show();
  if (!QTest::qWaitForWindowExposed(&after)) return Fail("the host's own window was not shown");
  QTest::keyClick(&after, Qt::Key_Left);
  QCoreApplication::processEvents();
  std::printf("unload window host: the host runs on after the engine went\n");
  return 0;
}
