#include "engine/commands/command_dialogs.h"

#include "engine/view/window.h"

namespace {

class CancellingDialogs : public GxCommandDialogs {
 public:
  int Print(GxWindow&, GxPrintRequest&) override { return 0; }
  int Raster(GxWindow&, GxRasterSettings&) override { return 0; }
};

GxCommandDialogs* g_commandDialogs = nullptr;

}  // namespace

GxCommandDialogs& CommandDialogs() {
  static CancellingDialogs cancelling;
  return g_commandDialogs ? *g_commandDialogs : cancelling;
}

void SetCommandDialogs(GxCommandDialogs* dialogs) { g_commandDialogs = dialogs; }

int GxScriptedCommandDialogs::Print(GxWindow&, GxPrintRequest& request) {
  printWindowsSeen.push_back(request.window);
  if (printAnswers.empty()) return 0;
  const int a = printAnswers.front();
  printAnswers.pop_front();
  return a;
}

int GxScriptedCommandDialogs::Raster(GxWindow&, GxRasterSettings& settings) {
  rasterSeen.push_back(settings);
  if (rasterAnswers.empty()) return 0;
  const int a = rasterAnswers.front();
  rasterAnswers.pop_front();
  return a;
}
