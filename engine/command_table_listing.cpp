// Prints the ids of the commands a host's window holds after the library's own
// start-up (the command table's one-shots, the command classes, every installed
// one-shot body and those the command call runs itself), one a line. The host-side undo check runs it to learn which
// commands exist, since the public header lists no command table.

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <iterator>
#include <set>

#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (gxInitialize() < 0) return 2;
  int rc = 0;
  {
    QWidget host;
    host.resize(640, 480);
    GXHANDLE window = gxCreateWindow(&host, 0);
    GxWindow* w = window ? gx::WindowOfHandle(window) : nullptr;
    if (!w) {
      rc = 3;
    } else {
      std::set<int> ids;
      const GxCommandList& list = w->Commands();
      for (std::size_t i = 0; i < list.Size(); ++i) ids.insert(list.At(i)->Id());
      // A body may be installed for an id the table does not list.
      for (int id = 1; id < 30000; ++id)
        if (FindOneShotBody(id)) ids.insert(id);
      // Those the command call runs before the table.
      ids.insert(std::begin(gx::kWindowOwnCommands), std::end(gx::kWindowOwnCommands));
      for (int id : ids) std::printf("%d\n", id);
      gxDeleteWindow(window);
    }
  }
  gxUninitialize(0);
  return rc;
}
