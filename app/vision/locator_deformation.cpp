// "Apply": fitting the measured sets, the scale-limit checks, and moving the platform's
// work origin so that the located panel origin meets the design origin.
#include <cmath>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/shell/core/logger.h"
#include "app/vision/camera_stage.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"

using locator_text::Format;
using locator_text::Text;

namespace {
// A re-centring offset at or below this (mm, both axes) is noise and changes nothing.
constexpr double kRecentreThreshold = 0.01;
}  // namespace

// Does nothing without a cutter, so callers need no check of their own.
void CMarkLocator::PulseAlarm(int kind, int milliseconds, int count) const {
  if (m_pCutter) m_pCutter->PulseAlarm(kind, milliseconds, count);
}

// Switches output 1 on for one second and off again. The sleep holds up the calling thread for
// that time, and nothing is sent unless cutter, controller and factory are all present.
void CMarkLocator::PulseFirstOutput() const {
  if (!m_pCutter || !m_pCutter->Mcc() || !m_pCutter->Factory()) return;
  m_pCutter->Mcc()->Send(m_pCutter->Factory()->GetOutputCmd(1, 1).c_str());
  platform::Clock::Current().SleepMs(1000);
  m_pCutter->Mcc()->Send(m_pCutter->Factory()->GetOutputCmd(1, 0).c_str());
}

// Restates the measured points after the work origin has moved by (dx, dy): a mark measured at
// 100.5 lies at 100.0 once the origin has gone 0.5 further. The design points stay as they are, so
// any fit made from the old values has to be made again.
void CMarkLocator::SubtractFromMeasured(TMarkData& set, double dx, double dy) {
  for (int i = 0; i < set.m_nMarkCount; ++i) set.SetMeasured(i, set.MeasuredX(i) - dx, set.MeasuredY(i) - dy);
}

// Moves the work origin to where the projection puts the design origin. If (0, 0) maps to (0.5,
// -0.2) and the origin is (100, 50), it becomes (100.5, 49.8). A true result obliges the caller to
// take the same offset off the measured sets, otherwise the shift would be counted twice.
bool CMarkLocator::RecentreOrigin(const CProjection& projection, int platform, bool secondController,
                                  bool logAfterShift) {
  double dx = 0, dy = 0;
  projection.Transform(0, 0, dx, dy);
  // Both axes must be within the threshold to skip the move; if one exceeds it, both offsets are
  // applied.
  if (std::fabs(dx) <= kRecentreThreshold && std::fabs(dy) <= kRecentreThreshold) return false;
  if (!logAfterShift) LocatorLog(CLogger::INFO, Text(locator_text::kRecentreOrigin));
  if (m_pStage) {
    double ox = 0, oy = 0;
    m_pStage->Origin(platform, secondController, ox, oy);
    m_pStage->SetOrigin(platform, secondController, ox + dx, oy + dy);
  }
  if (logAfterShift) LocatorLog(CLogger::INFO, Text(locator_text::kRecentreOrigin));
  if (m_panel.showWorkRange) m_panel.showWorkRange(platform);
  return true;
}

// Moves the origin by the global fit, then shifts the measured marks and fits again, global set
// first and modules after it, so that the projections agree with the new origin.
void CMarkLocator::RecentreOriginAfterApply() {
  const TLocatorSettings s = Settings();
  if (s.axisCtrlMode == 2) {
    // In axisCtrlMode 2 the origin is left alone for this kind of section cutting, and also for a
    // dual head with a filled list.
    if (s.useAutoProcess && s.manySectionCut && s.lengCutType == 0) return;
    if (IsDualHead() && m_list.Count() > 0) return;
  }
  const int platform = LocatedPlatform();
  CProjection& projection = platform == 1 ? *m_pProjPlat1 : *m_pProjPlat2;
  const bool secondController = !s.haveCcdAxis && (s.axisCtrlMode == 6 || s.axisCtrlMode == 8);
  const int originPlatform = s.haveCcdAxis ? platform : CurrentPlatform();
  // Worked out here as well because RecentreOrigin does not hand its offset back, and it has to
  // happen before the refit below changes the projection.
  double dx = 0, dy = 0;
  projection.Transform(0, 0, dx, dy);
  if (!RecentreOrigin(projection, originPlatform, secondController)) return;
  SubtractFromMeasured(m_GlobalMarks1, dx, dy);
  // Saved ahead of the refit so that the modes listed below can put the second offset back to its
  // earlier value.
  const double keepX2 = m_dOffsetX2, keepY2 = m_dOffsetY2;
  const int ok = CalcModuleResult(m_GlobalMarks1, projection);
  (platform == 1 ? m_bGlobalLocated1 : m_bGlobalLocated2) = ok;
  if ((s.axisCtrlMode == 2 || s.axisCtrlMode == 3) && s.useAutoProcess && (!s.manySectionCut || s.lengCutType == 1)) {
    m_dOffsetX2 = keepX2;
    m_dOffsetY2 = keepY2;
  }
  if (!ok) {
    PulseAlarm(1, 500, 4);
    return;
  }
  if (!IsModuleLocated(platform) || m_ModuleMarks.empty()) return;
  auto& projections = platform == 2 && !m_ModuleProj2.empty() ? m_ModuleProj2 : m_ModuleProj;
  // Bounded by both lists, so a module set without a projection is passed over.
  for (size_t i = 0; i < m_ModuleMarks.size() && i < projections.size(); ++i) {
    SubtractFromMeasured(m_ModuleMarks[i], dx, dy);
    const int moduleOk = CalcModuleResult(m_ModuleMarks[i], *projections[i]);
    (platform == 1 ? m_bLocalLocated1 : m_bLocalLocated2) = moduleOk;
    if (!moduleOk) {
      PulseAlarm(1, 500, 3);
      return;
    }
  }
}

// Used while there are no global marks: the first module alone shows where the panel lies. Its fit
// goes into a temporary projection, and the real module fits follow in ApplyDeformation from the
// shifted marks.
void CMarkLocator::RecentreOriginFromFirstModule(int platform) {
  if (m_ModuleMarks.empty()) return;
  TMarkData& first = m_ModuleMarks.front();
  if (!first.AllRecognised()) return;
  const TLocatorSettings s = Settings();
  // Works on a copy, so that completing a three-mark set does not alter the stored marks.
  auto copy = std::make_unique<TMarkData>(first);
  if (copy->m_nMarkCount == 3) CompleteThirdMark(*copy);
  const int n = copy->m_nMarkCount;
  std::vector<TPoint2d> design(static_cast<size_t>(n)), measured(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    design[static_cast<size_t>(i)] = {copy->DesignX(i), copy->DesignY(i)};
    measured[static_cast<size_t>(i)] = {copy->MeasuredX(i), copy->MeasuredY(i)};
  }
  CProjection temporary;
  temporary.m_nCalLocatorMode = s.FitMode();
  // The permitted total grows with the number of marks: four marks get twice the allowance of two.
  // Any result other than a completed fit leaves the origin where it is.
  if (temporary.Prepare(n, design.data(), measured.data(), s.maxPermitOffset / 1000 * n) != PROJECTION_FITTED) return;
  double dx = 0, dy = 0;
  temporary.Transform(0, 0, dx, dy);
  // The first module's re-centring tells of the shift once it is made.
  if (!RecentreOrigin(temporary, platform, false, true)) return;
  // The origin is shared, so every module set is shifted, not just the one that was fitted.
  for (TMarkData& set : m_ModuleMarks) SubtractFromMeasured(set, dx, dy);
}

// Fits the module sets first and the global set after them. A failed module fit skips the global
// one and ends in the alarm pulse. Scale overruns do not count as failures: for modules they bring
// a warning, for the global set a question about moving the origin.
void CMarkLocator::ApplyDeformation() {
  const TLocatorSettings s = Settings();
  LocatorLog(CLogger::INFO, Text(locator_text::kCalcDeformation));
  const int platform = LocatedPlatform();
  bool failed = false;
  if (m_bLocalLocateBox && !m_ModuleMarks.empty()) {
    auto& projections = platform == 2 && !m_ModuleProj2.empty() ? m_ModuleProj2 : m_ModuleProj;
    for (size_t i = 0; i < m_ModuleMarks.size(); ++i) {
      TMarkData& set = m_ModuleMarks[i];
      // Asked for each module set with two or three marks. Any answer but yes leaves the whole
      // function at once, without the alarm pulse and without refreshing the list.
      if ((set.m_nMarkCount == 2 || set.m_nMarkCount == 3) && s.checkMarkNumBeforeLoc &&
          Ask(Text(locator_text::kFewerThanFour), kIconInformation, kButtonsYesNo) != kAnswerYes)
        return;
      // Has to come before the first fit, as it changes the measured values of all sets. With
      // global marks present, the origin is instead moved after the global fit.
      if (i == 0 && GlobalCount() == 0 && !IsDualHead()) RecentreOriginFromFirstModule(platform);
      // Stays 0 when there is no projection for this index, which is then treated as a failed fit.
      int ok = 0;
      if (platform == 1 && IsDualHead()) {
        ok = i < m_ModuleProj.size() && i < m_ModuleProj2.size()
                 ? CalcDualHeadModuleResult(set, *m_ModuleProj[i], *m_ModuleProj2[i], i == 0)
                 : 0;
        m_bGlobalLocated1 = ok;
      } else if (i < projections.size()) {
        ok = CalcModuleResult(set, *projections[i]);
      }
      (platform == 1 ? m_bLocalLocated1 : m_bLocalLocated2) = ok;
      if (!ok) {
        failed = true;
        break;
      }
    }
    if (!failed) {
      PulseFirstOutput();
      int over = 0;
      // Counts every overrun first, so the operator gets one message with the total and not one
      // per module.
      for (const TMarkData& set : m_ModuleMarks)
        if (set.m_dScaleDev[0] > s.maxPermitScale) ++over;
      if (over > 0) Ask(Format(Text(locator_text::kModulesOverrun).c_str(), over), kIconWarning, kButtonsOk);
    }
  }
  if (!failed) {
    const int n = GlobalCount();
    if (n == 0) {
      // Without global marks, success rests on the modules of the current platform.
      if (IsModuleLocated(CurrentPlatform())) m_bRepeatLocateSucceeded = 1;
    } else if ((n == 2 || n == 3) && s.checkMarkNumBeforeLoc &&
               Ask(Text(locator_text::kFewerThanFour), kIconInformation, kButtonsYesNo) != kAnswerYes) {
      // the operator declined the global fit
    } else {
      CProjection& projection = platform == 1 ? *m_pProjPlat1 : *m_pProjPlat2;
      const int ok = platform == 1 && IsDualHead() ? CalcDualHeadResult() : CalcModuleResult(m_GlobalMarks1, projection);
      (platform == 1 ? m_bGlobalLocated1 : m_bGlobalLocated2) = ok;
      if (!ok) {
        failed = true;
      } else {
        // Set before the scale is looked at, so the fit counts as successful even if the operator
        // then refuses to move the origin.
        m_bRepeatLocateSucceeded = 1;
        PulseFirstOutput();
        if (m_GlobalMarks1.m_dScaleDev[0] > s.maxPermitScale) {
          if (Ask(Format(Text(locator_text::kScaleOverrun).c_str(), m_GlobalMarks1.m_dScaleDev[0]), kIconWarning,
                  kButtonsYesNo) == kAnswerYes)
            RecentreOriginAfterApply();
        } else {
          RecentreOriginAfterApply();
        }
      }
    }
  }
  if (failed) PulseAlarm(1, 1000, 2);
  RefreshMarkListCtrl();
}

// Returns the operator's answer, or 1 when there was nothing to ask. Callers must therefore treat
// 1 as acceptance alongside the dialog's own answers.
int CMarkLocator::CheckScaleWithQuestion() {
  const TLocatorSettings s = Settings();
  const double limit = s.maxPermitScale;
  const int n = GlobalCount();
  if (n >= 2) {
    LocatorLog(CLogger::INFO, Format(Text(locator_text::kCalcScaling).c_str(), m_GlobalMarks1.m_dScaleDev[0], limit));
    LocatorLog(CLogger::INFO,
               Format(Text(locator_text::kOffsetLine).c_str(), m_shownDeformation.offsetX, m_shownDeformation.offsetY));
    LocatorLog(CLogger::INFO, Format(Text(locator_text::kRotationLine).c_str(), m_shownDeformation.angle));
    for (int i = 0; i < n; ++i)
      LocatorLog(CLogger::INFO, Format(Text(locator_text::kMarkLine).c_str(), i + 1, m_GlobalMarks1.DesignX(i),
                                       m_GlobalMarks1.DesignY(i), m_GlobalMarks1.MeasuredX(i), m_GlobalMarks1.MeasuredY(i)));
  }
  if (n >= 1) {
    const double d = m_GlobalMarks1.ScaleDeviation();
    if (d > limit) {
      const bool abortRetryIgnore = s.operationMode == 1;
      const int id = abortRetryIgnore ? locator_text::kScaleQuestionAbort : locator_text::kScaleQuestionCancel;
      // Returns straight away, so the module sets are not examined once the global set is over the
      // limit, whatever the answer.
      return Ask(Format(Text(id).c_str(), m_GlobalMarks1.m_nModuleNum, d, limit), kIconWarning,
                 abortRetryIgnore ? kButtonsAbortRetryIgnore : kButtonsRetryCancel);
    }
  }
  if (!m_bLocalLocateBox || s.useOneMarkLocator) return 1;
  bool anyFailed = false;
  for (const TMarkData& set : m_ModuleMarks) {
    const double d = set.ScaleDeviation();
    if (d > limit) {
      // Two measures are compared here. With a limit of 0.5, a ScaleDeviation() of 0.6 and a first
      // entry of 0.4 the line is logged as "OK:"; a first entry of exactly 0.5 gives "NG:". Either
      // way the module counts as over the limit.
      const std::string prefix = set.m_dScaleDev[0] < limit ? "OK:" : "NG:";
      LocatorLog(CLogger::ERROR,
                 prefix + Format(Text(locator_text::kScaleQuestionCancel).c_str(), set.m_nModuleNum, d, limit));
      anyFailed = true;
    }
  }
  // One question covers all modules; the single values are in the log.
  if (anyFailed)
    return Ask(Text(locator_text::kModulesOverLog), kIconWarning,
               s.operationMode == 3 ? kButtonsRetryCancel : kButtonsAbortRetryIgnore);
  return 1;
}

// Silent check without dialog or log. It uses the first m_dScaleDev entry and not
// ScaleDeviation(), so its verdict can differ from that of CheckScaleWithQuestion. A value equal
// to the limit passes, and module sets count just when local locating is on and one-mark locating
// is off.
int CMarkLocator::IsScaleWithinLimit() const {
  const TLocatorSettings s = Settings();
  if (m_GlobalMarks1.m_dScaleDev[0] > s.maxPermitScale) return 0;
  if (!m_bLocalLocateBox || s.useOneMarkLocator) return 1;
  for (const TMarkData& set : m_ModuleMarks)
    if (set.m_dScaleDev[0] > s.maxPermitScale) return 0;
  return 1;
}
