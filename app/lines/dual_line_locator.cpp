#include "app/lines/dual_line_locator.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/shell/core/logger.h"
#include "app/vision/locator.h"
#include "platform/core/sync.h"

namespace {

// What array locating keeps of one block: the platform's fitted transform and one
// transform per locate module with the module sets they were fitted from, the located
// flags, and whether every mark was recognised. Each block lies a little differently,
// module by module, so a block's modules must be cut by that block's own transforms.
struct TKeptBlockResult {
  bool kept = false;
  bool recognised = false;
  bool globalLocated = false;
  bool modulesLocated = false;
  CProjection projection;
  std::vector<CProjection> moduleProjections;
  std::vector<TMarkData> moduleSets;          ///< the common module sets
  std::vector<TMarkData> platformModuleSets;  ///< the platform's own (camera axis, one locator)
};

struct TDualLocatorState {
  TDualLocatorState(CMarkLocator& l, DVCutter& c) : locator(l), cutter(c) {}
  CMarkLocator& locator;
  DVCutter& cutter;
  std::mutex mutex;
  std::array<std::array<TKeptBlockResult, dual_line::kLocatedBlocks>, 2> kept;
};

bool ValidSlot(int platform, int block) {
  return (platform == 1 || platform == 2) && block >= 0 && block < dual_line::kLocatedBlocks;
}

// The module transforms a platform's cut reads, as the locator picks them.
std::vector<std::unique_ptr<CProjection>>& ModuleProjections(CMarkLocator& l, int platform) {
  return platform == 2 && !l.m_ModuleProj2.empty() ? l.m_ModuleProj2 : l.m_ModuleProj;
}

std::vector<TMarkData>& PlatformModuleSets(CMarkLocator& l, int platform) {
  return platform == 2 ? l.m_ModuleMarksPlat2 : l.m_ModuleMarksPlat1;
}

}  // namespace

TDualLocator MakeDualLineLocator(CMarkLocator& locator, DVCutter& cutter) {
  auto state = std::make_shared<TDualLocatorState>(locator, cutter);
  TDualLocator hooks;
  hooks.start = [state](int platform) {
    state->cutter.SetCameraPlatform(platform);
    state->locator.m_nLinePlatform = platform == 2 ? 2 : 1;
    return state->locator.m_RepeatRunner.Start() != 0;
  };
  hooks.running = [state] { return state->locator.IsLocateThreadRunning(); };
  hooks.passRunning = [state] { return state->locator.m_LocateRunner.IsRunning(); };
  hooks.stop = [state] {
    CMarkLocator& l = state->locator;
    if (l.IsLocating()) l.RequestStop();
    if (l.m_LocateRunner.IsRunning()) l.m_LocateRunner.stopFlag = 1;
    if (l.m_RepeatRunner.IsRunning()) l.m_RepeatRunner.stopFlag = 1;
  };
  hooks.keepResult = [state](int platform, int block) {
    if (!ValidSlot(platform, block)) return;
    CMarkLocator& l = state->locator;
    std::lock_guard<std::mutex> lock(state->mutex);
    platform::NamedLock sync("MarkSync");
    TKeptBlockResult& r = state->kept[static_cast<size_t>(platform - 1)][static_cast<size_t>(block)];
    r.kept = true;
    r.globalLocated = l.IsLocated(platform);
    r.modulesLocated = l.IsModuleLocated(platform);
    r.recognised = (r.globalLocated || r.modulesLocated) && l.AllRecognised();
    if (const CProjection* p = l.PlatformProjection(platform)) r.projection = *p;
    r.moduleProjections.clear();
    for (const std::unique_ptr<CProjection>& p : ModuleProjections(l, platform)) r.moduleProjections.push_back(*p);
    r.moduleSets = l.m_ModuleMarks;
    r.platformModuleSets = PlatformModuleSets(l, platform);
  };
  hooks.applyResult = [state](int platform, int block) {
    if (!ValidSlot(platform, block)) return;
    CMarkLocator& l = state->locator;
    std::lock_guard<std::mutex> lock(state->mutex);
    const TKeptBlockResult& r = state->kept[static_cast<size_t>(platform - 1)][static_cast<size_t>(block)];
    if (!r.kept || !r.recognised) {
      // The block was not located: its cut must not borrow another block's transform.
      const std::string text = "未识别完成，不能计算识别结果";
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
      if (l.Panel().ask) l.Panel().ask(text, CMarkLocator::kIconWarning, CMarkLocator::kButtonsOk, 0, "Corvane");
      l.ClearLocated(platform);
      return;
    }
    platform::NamedLock sync("MarkSync");
    (platform == 2 ? *l.m_pProjPlat2 : *l.m_pProjPlat1) = r.projection;
    (platform == 2 ? l.m_bGlobalLocated2 : l.m_bGlobalLocated1) = r.globalLocated ? 1 : 0;
    std::vector<std::unique_ptr<CProjection>>& modules = ModuleProjections(l, platform);
    // The module list is rebuilt only between runs; a block kept with another list
    // cannot be mapped onto it and leaves the modules unlocated.
    const bool sameModules = modules.size() == r.moduleProjections.size() && l.m_ModuleMarks.size() == r.moduleSets.size();
    if (sameModules) {
      for (size_t i = 0; i < modules.size(); ++i) *modules[i] = r.moduleProjections[i];
      l.m_ModuleMarks = r.moduleSets;
      PlatformModuleSets(l, platform) = r.platformModuleSets;
    }
    (platform == 2 ? l.m_bLocalLocated2 : l.m_bLocalLocated1) = sameModules && r.modulesLocated ? 1 : 0;
  };
  hooks.failures = [state](int platform) { return state->locator.m_nRejectsLeft[platform == 2 ? 1 : 0].load(); };
  return hooks;
}
