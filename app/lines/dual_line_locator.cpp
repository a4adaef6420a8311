#include "app/lines/dual_line_locator.h"

#include <array>
#include <mutex>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/shell/core/logger.h"
#include "app/vision/locator.h"

namespace {

// What array locating keeps of one block: the fitted transform and whether every mark
// was recognised.
struct TKeptBlockResult {
  bool kept = false;
  bool recognised = false;
  CProjection projection;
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
    TKeptBlockResult& r = state->kept[static_cast<size_t>(platform - 1)][static_cast<size_t>(block)];
    r.kept = true;
    r.recognised = l.IsLocated(platform) && l.AllRecognised();
    if (const CProjection* p = l.PlatformProjection(platform)) r.projection = *p;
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
      if (l.Panel().ask) l.Panel().ask(text, CMarkLocator::kIconWarning, CMarkLocator::kButtonsOk, 0);
      l.ClearLocated(platform);
      return;
    }
    (platform == 2 ? *l.m_pProjPlat2 : *l.m_pProjPlat1) = r.projection;
    (platform == 2 ? l.m_bGlobalLocated2 : l.m_bGlobalLocated1) = 1;
  };
  hooks.failures = [state](int platform) { return state->locator.m_nRejectsLeft[platform == 2 ? 1 : 0].load(); };
  return hooks;
}
