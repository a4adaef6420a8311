/*
 * Decides which object answers when a command opens a dialog: the installed one, or a built-in one
 * that cancels. Dialogs added to the base class cancel by default, so an implementation overrides
 * just those it offers. The scripted variant takes its answers from queues, front first, and
 * cancels once a queue is empty.
 */
#include "engine/commands/command_dialogs.h"

#include "engine/database/block.h"
#include "engine/entities/hatch.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

namespace {

class CancellingDialogs : public GxCommandDialogs {
 public:
  // 0 is none of the codes 1 to 3, so callers take it as cancel.
  int Print(GxWindow&, GxPrintRequest&) override { return 0; }
  int Raster(GxWindow&, GxRasterSettings&) override { return 0; }
};

GxCommandDialogs* g_commandDialogs = nullptr;

}  // namespace

GxCommandDialogs& CommandDialogs() {
  static CancellingDialogs cancelling;
  // Chosen anew on each call, so a change of dialogs takes effect at once. Callers should not keep
  // the reference.
  return g_commandDialogs ? *g_commandDialogs : cancelling;
}

void SetCommandDialogs(GxCommandDialogs* dialogs) { g_commandDialogs = dialogs; }

int GxScriptedCommandDialogs::Print(GxWindow&, GxPrintRequest& request) {
  // Recorded before the queue is checked, so cancelled dialogs are logged too.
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

int GxCommandDialogs::ArrayRect(GxWindow&, GxArrayParams&) { return gx::kIdCancel; }
int GxCommandDialogs::ArrayPolar(GxWindow&, GxArrayParams&) { return gx::kIdCancel; }

namespace {

// Both array dialogs draw on the same queue, so answers must be queued in the order the dialogs
// open. The edit runs whatever the result, even for a cancel.
int ScriptedArrayAnswer(std::deque<GxScriptedCommandDialogs::ArrayAnswer>& answers, GxArrayParams& values) {
  if (answers.empty()) return gx::kIdCancel;
  const GxScriptedCommandDialogs::ArrayAnswer a = answers.front();
  answers.pop_front();
  if (a.edit) a.edit(values);
  return a.result;
}

}  // namespace

int GxScriptedCommandDialogs::ArrayRect(GxWindow&, GxArrayParams& values) {
  return ScriptedArrayAnswer(arrayAnswers, values);
}

int GxScriptedCommandDialogs::ArrayPolar(GxWindow&, GxArrayParams& values) {
  return ScriptedArrayAnswer(arrayAnswers, values);
}

int GxCommandDialogs::Hatch(GxWindow&, GxHatchParams&) { return gx::kIdCancel; }

int GxScriptedCommandDialogs::Hatch(GxWindow&, GxHatchParams& params) {
  if (hatchAnswers.empty()) return gx::kIdCancel;
  const int a = hatchAnswers.front();
  hatchAnswers.pop_front();
  // The parameters change only on OK; a scripted cancel leaves them as they were.
  if (a == gx::kIdOk) {
    params.patternFile = hatchFile;
    params.patternName = hatchName;
  }
  return a;
}

int GxCommandDialogs::HatchLines(GxWindow&, double&, double&) { return gx::kIdCancel; }

int GxScriptedCommandDialogs::HatchLines(GxWindow&, double& step, double& angle) {
  if (hatchLineAnswers.empty()) return gx::kIdCancel;
  const int a = hatchLineAnswers.front();
  hatchLineAnswers.pop_front();
  if (a == gx::kIdOk) {
    step = hatchLineStep;
    angle = hatchLineAngle;
  }
  return a;
}

int GxCommandDialogs::TinFill(GxWindow&) { return gx::kIdCancel; }
int GxCommandDialogs::TinIsolines(GxWindow&) { return gx::kIdCancel; }
int GxCommandDialogs::TinProperties(GxWindow&) { return gx::kIdCancel; }

