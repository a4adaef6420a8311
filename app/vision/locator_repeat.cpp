// The repeat worker: locates one panel of a repeated run through the process panel,
// with retries, the operator's help after a failure and the scale check.
#include "app/executor/cutter.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/vision/camera_stage.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"

using locator_text::Text;

namespace {
constexpr uint32_t kPendingPollMs = 50;
constexpr uint32_t kPauseSliceMs = 50;
}  // namespace

bool CAutoRepeatMarkLocThreadCallback::WaitPause(CThreadRunner* runner) {
  // The program-wide pause gate, checked in slices so that a stop is seen while paused.
  if (m_pLocator->m_pauseEvent)
    while (!m_pLocator->m_pauseEvent->Wait(kPauseSliceMs))
      if (runner && runner->IsStopRequested()) return false;
  return !(runner && runner->IsStopRequested());
}

bool CAutoRepeatMarkLocThreadCallback::RequestPass(CThreadRunner* runner, int row) {
  CMarkLocator& l = *m_pLocator;
  l.m_bRepeatLocatePending = 1;
  l.m_bRepeatLocateSucceeded = 1;
  l.m_bRepeatRequestPosted = 1;
  if (l.m_panel.postToPanel) l.m_panel.postToPanel(WM_LOCATE_RESULT, static_cast<uint64_t>(row), 0);
  else l.OnRepeatLocateRequest(row);
  while (l.m_bRepeatLocatePending) {
    if (!WaitPause(runner)) return false;
    platform::Clock::Current().SleepMs(kPendingPollMs);
  }
  return WaitPause(runner);
}

void CAutoRepeatMarkLocThreadCallback::CountRejectedPanel(const TLocatorSettings& s) {
  CMarkLocator& l = *m_pLocator;
  const auto& panel = l.m_panel;
  LocatorLog(CLogger::INFO, "mark点识别异常抛出！");
  const int platform = l.m_nLinePlatform == 2 ? 2 : 1;
  if (panel.clearRobotArmState) panel.clearRobotArmState(platform);
  std::atomic<int>& left = l.m_nRejectsLeft[platform - 1];
  if (!l.m_bRejectsLoaded[platform - 1].exchange(1)) left = platform == 1 ? s.rejectReload1 : s.rejectReload2;
  if (--left > 0 || !s.useMarkFailed) return;
  // The line has thrown out as many unlocated panels as it may: stop and tell.
  if (l.m_pStage) l.m_pStage->Send("M47=1");
  // One text in every interface language.
  l.Ask(platform == 1 ? "平台1已达到抛出定位失败板数量！" : "平台2已达到抛出定位失败板数量！",
        CMarkLocator::kIconWarning, CMarkLocator::kButtonsOk);
  if (l.m_pStage) l.m_pStage->Send("M47=0");
  if (panel.pressPause) panel.pressPause();
  left = platform == 1 ? s.rejectReload1 : s.rejectReload2;
}

int CAutoRepeatMarkLocThreadCallback::Run(CThreadRunner* runner) {
  CMarkLocator& l = *m_pLocator;
  const TLocatorSettings s = l.Settings();
  const locator_text::CThreadLanguage language(s.language);
  const auto& panel = l.m_panel;
  if (l.m_list.Count() == 0) return 1;
  const int serving = l.LocatedPlatform();
  if ((l.IsLocated(serving) || l.IsModuleLocated(serving)) && s.noAutoLocAsRepeatCut) return 1;
  if (!panel.hasActiveView || panel.hasActiveView()) {
    if (s.havePowerLight && panel.setLightChannel) {
      panel.setLightChannel(s.powerLightCh, s.powerLightValue);
      panel.setLightChannel(s.powerLightCh2, s.powerLightValue2);
    }
    // The mark lights on the controller's PWM outputs (newer firmware only).
    if (l.m_pCutter && l.m_pCutter->IsMccFirmwareAfter20200925() && l.m_pStage) {
      l.m_pStage->Send(locator_text::Format("EPWM %d,%d", 50000, s.powerLightValue * 100 / 255));
      l.m_pStage->Send(locator_text::Format("EPWM2 %d,%d", 50000, s.powerLightValue2 * 100 / 255));
    }
    // Nothing can be recognised without the vision program's window: the panel is not
    // located.
    if (!l.m_pStage || !l.m_pStage->ShowVisionWindow()) {
      LocatorLog(CLogger::ERROR, "GET CLARVUE[FAILED]");
      return 1;
    }
    if (s.setMajorRcoType) l.PostVision(1008, 0);
  }
  if (!WaitPause(runner)) return 1;
  const int passes = std::max(1, s.markLocatorCount);
  bool succeeded = false;
  for (int i = 0; i < passes; ++i) {
    if (!RequestPass(runner, 0)) return 1;
    succeeded = l.m_bRepeatLocateSucceeded != 0;
    if (!succeeded || l.IsScaleWithinLimit()) break;
  }
  auto outputs = [&panel](std::initializer_list<std::pair<int, bool>> bits) {
    if (panel.setOutputBit)
      for (const auto& [bit, on] : bits) panel.setOutputBit(bit, on);
  };
  const auto located = [&l] {
    return (l.IsLocated(l.LocatedPlatform()) || l.IsModuleLocated(l.LocatedPlatform())) && l.m_bRepeatLocateSucceeded;
  };
  if (!succeeded) {
    LocatorLog(CLogger::ERROR, Text(locator_text::kLocateFailed));
    while (!located()) {
      LocatorLog(CLogger::ERROR, Text(locator_text::kRecognitionFailed));
      outputs({{2, true}, {7, true}, {3, false}, {4, false}});
      // The box speaks the system's language, not the language setting the log follows.
      const int system = res::SystemLanguage();
      l.Ask(Text(locator_text::kRecognitionFailed, system), CMarkLocator::kIconInformation, CMarkLocator::kButtonsOk,
            0, Text(locator_text::kPromptCaption, system));
      outputs({{2, false}, {4, true}, {7, false}, {3, true}, {4, false}});
      if (panel.pressPause) panel.pressPause();
      if (panel.enableJogAndLocate) panel.enableJogAndLocate(true);
      // The operator locates the panel by hand where it is taken off.
      if (s.recogniseFailPullOut && l.m_pCutter) l.m_pCutter->PullOutAfterFailedLocate(l.LocatedPlatform());
      if (!WaitPause(runner)) return 1;
      outputs({{3, false}, {4, true}});
      if ((panel.processingStopped && panel.processingStopped()) || (runner && runner->IsStopRequested())) return 1;
      // The operator located the panel by hand during the pause: nothing to ask.
      if (located()) break;
      const int answer =
          l.Ask(Text(locator_text::kRelocateFrom), CMarkLocator::kIconQuestion, CMarkLocator::kButtonsYesNo);
      if (!RequestPass(runner, answer == CMarkLocator::kAnswerYes ? 0 : 1)) return 1;
    }
  }
  if (panel.enableJogAndLocate) panel.enableJogAndLocate(false);
  int check = l.CheckScaleWithQuestion();
  if (check == CMarkLocator::kAnswerCancel) {
    if (panel.pressStop) panel.pressStop();
    if (panel.markRejected) panel.markRejected();
    if (s.teldaVersion == 1) CountRejectedPanel(s);
    return 1;
  }
  if (check == CMarkLocator::kAnswerAbort) return 1;
  if (check == CMarkLocator::kAnswerIgnore) LocatorLog(CLogger::ERROR, Text(locator_text::kIgnoredScale));
  while (check == CMarkLocator::kAnswerRetry) {
    // Locate again and ask again, while the passes succeed.
    if (!RequestPass(runner, 0) || !l.m_bRepeatLocateSucceeded) return 1;
    check = l.CheckScaleWithQuestion();
    if (check == CMarkLocator::kAnswerCancel || check == CMarkLocator::kAnswerAbort) {
      LocatorLog(CLogger::INFO, Text(locator_text::kScaleStop));
      if (panel.pressStop) panel.pressStop();
      return 1;
    }
  }
  LocatorLog(CLogger::INFO, "Mark location succeeded");
  return 1;
}
