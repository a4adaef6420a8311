/*
 * Keeps one process-wide list of slot and step pairs in the order they were added. Adding only
 * appends; each run picks out the pairs of one stage and sorts them by slot.
 */
#include "engine/core/startup_steps.h"

#include <algorithm>
#include <vector>

namespace gx {
namespace {

struct Entry {
  StartupSlot slot;
  StartupStep step;
};

// Built on first use, so a static initializer in another source file can add a step whatever the
// order in which files are initialized.
std::vector<Entry>& Steps() {
  static std::vector<Entry> steps;
  return steps;
}

}  // namespace

std::u16string StartupContext::ConfigFile(std::u16string_view extension) const {
  std::u16string path = configFolder;
  // An empty folder gets no slash, so the result is a bare relative name and not a path at the
  // root.
  if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path.push_back(u'/');
  path.append(baseName).append(extension);
  return path;
}

StartupStage StageOf(StartupSlot slot) {
  // kInitRecentFiles is 310, and 310 / 100 gives 3, the same stage as 200.
  const int hundreds = static_cast<int>(slot) / 100;
  switch (hundreds) {
    case 1: return StartupStage::kLoad;
    case 2:
    case 3: return StartupStage::kInitialize;
    case 4: return StartupStage::kSave;
    default: return StartupStage::kUnload;
  }
}

void AddStartupStep(StartupSlot slot, StartupStep step) {
  if (step == nullptr) return;
  std::vector<Entry>& steps = Steps();
  const bool known = std::any_of(steps.begin(), steps.end(),
                                 [&](const Entry& e) { return e.slot == slot && e.step == step; });
  if (!known) steps.push_back({slot, step});
}

void RunStartupStage(StartupStage stage, const StartupContext& context) {
  // A copy: a step may add steps (a subsystem registering its own later ones).
  std::vector<Entry> run;
  for (const Entry& e : Steps())
    if (StageOf(e.slot) == stage) run.push_back(e);
  // Must be stable, since the comparison sees only slots and could otherwise swap two steps of
  // slot 120.
  std::stable_sort(run.begin(), run.end(), [](const Entry& a, const Entry& b) { return a.slot < b.slot; });
  // A step added to this same stage from here on waits for the stage's next run.
  for (const Entry& e : run) e.step(context);
}

int StartupStepCount(StartupSlot slot) {
  return static_cast<int>(
      std::count_if(Steps().begin(), Steps().end(), [&](const Entry& e) { return e.slot == slot; }));
}

void ClearStartupSteps() { Steps().clear(); }

}  // namespace gx
