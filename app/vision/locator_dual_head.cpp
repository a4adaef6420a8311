// Dual-head fits: one platform, two cutting heads each with its own camera. Every mark
// is measured once per head (even entries head 1, odd entries head 2), and each head
// gets its own transform.
#include <cmath>
#include <memory>

#include "app/cam/projection.h"
#include "app/shell/core/logger.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"

using locator_text::Format;

namespace {

// The entries of one head out of an interleaved set (head 0: even, head 1: odd).
// The global head-2 set counts as the next module number in the messages.
std::unique_ptr<TMarkData> HeadSet(const TMarkData& all, int head, bool globalSet) {
  auto set = std::make_unique<TMarkData>();
  set->Reset();
  set->m_nModuleNum = all.m_nModuleNum + (globalSet ? head : 0);
  for (int i = head; i < all.m_nMarkCount; i += 2) {
    const int k = set->m_nMarkCount;
    set->AppendMark(all.DesignX(i), all.DesignY(i), all.m_nMarkRow[i]);
    set->SetMeasured(k, all.MeasuredX(i), all.MeasuredY(i));
    set->m_bRecognised[k] = all.m_bRecognised[i];
  }
  return set;
}

// The larger of two deviations in absolute value, keeping its sign.
double LargerDeviation(double a, double b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

}  // namespace

int CMarkLocator::FitSet(TMarkData& set, CProjection& projection, bool logFailure) {
  const TLocatorSettings s = Settings();
  const int storedCount = set.m_nMarkCount;
  if (storedCount == 3) CompleteThirdMark(set);
  const int n = set.m_nMarkCount;
  std::vector<TPoint2d> design(static_cast<size_t>(n)), measured(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    design[static_cast<size_t>(i)] = {set.DesignX(i), set.DesignY(i)};
    measured[static_cast<size_t>(i)] = {set.MeasuredX(i), set.MeasuredY(i)};
  }
  // Fit into a fresh transform: a failed fit must leave the results in use untouched.
  CProjection trial;
  trial.m_nCalLocatorMode = s.FitMode();
  const int status = trial.Prepare(n, design.data(), measured.data(), s.maxPermitOffset / 1000 * n);
  if (status != PROJECTION_FITTED) {
    set.m_nMarkCount = storedCount;
    ShowFitFailure(status, set.m_nModuleNum, logFailure);
    set.SetState(kMarkStateNotLocated);
    return 0;
  }
  projection = trial;
  CalcOffsetAngleScale(set, projection);
  set.m_nMarkCount = storedCount;
  set.SetState(s.maxPermitScale > set.m_dScaleDev[0] ? kMarkStateLocated : kMarkStateScaleOver);
  return 1;
}

bool CMarkLocator::RecentreOriginFromGlobal() {
  const TLocatorSettings s = Settings();
  double dx = 0, dy = 0;
  m_pProjPlat1->Transform(0, 0, dx, dy);
  if (!RecentreOrigin(*m_pProjPlat1, CurrentPlatform(), s.axisCtrlMode == 6 || s.axisCtrlMode == 8)) return false;
  SubtractFromMeasured(m_GlobalMarks1, dx, dy);
  return true;
}

bool CMarkLocator::RecentreOriginFromFirstModuleTransform() {
  if (m_ModuleProj.empty()) return false;
  const TLocatorSettings s = Settings();
  double dx = 0, dy = 0;
  m_ModuleProj.front()->Transform(0, 0, dx, dy);
  if (!RecentreOrigin(*m_ModuleProj.front(), CurrentPlatform(), s.axisCtrlMode == 6 || s.axisCtrlMode == 8))
    return false;
  for (TMarkData& set : m_ModuleMarks) SubtractFromMeasured(set, dx, dy);
  return true;
}

int CMarkLocator::FitBothHeads(TMarkData& all, CProjection& head1, CProjection& head2, bool recentre,
                               bool globalSet) {
  if (!all.AllRecognised()) {
    Ask("未识别完成，不能计算识别结果", kIconWarning, kButtonsOk);
    return 0;
  }
  std::unique_ptr<TMarkData> first = HeadSet(all, 0, globalSet);
  int ok1 = FitSet(*first, head1, false);
  if (ok1 && recentre) {
    // The origin follows head 1's offset; the measured positions follow the origin.
    const bool moved = globalSet ? RecentreOriginFromGlobal() : RecentreOriginFromFirstModuleTransform();
    if (moved) {
      first = HeadSet(all, 0, globalSet);
      ok1 = FitSet(*first, head1, false);
    }
  }
  const TDeformation d1 = m_shownDeformation;
  const double scaleX1 = m_dScaleX, scaleY1 = m_dScaleY;
  std::unique_ptr<TMarkData> second = HeadSet(all, 1, globalSet);
  const int ok2 = FitSet(*second, head2, !globalSet);
  // The locator's second-head results take head 2's evaluation, the first head 1's.
  if (ok2) {
    m_dOffsetX2 = second->m_dOffsetX;
    m_dOffsetY2 = second->m_dOffsetY;
    m_dScaleX2 = m_dScaleX;
    m_dScaleY2 = m_dScaleY;
  }
  if (ok1) {
    m_dOffsetX = d1.offsetX;
    m_dOffsetY = d1.offsetY;
    m_dAngle = d1.angle;
    m_dScaleX = scaleX1;
    m_dScaleY = scaleY1;
    all.m_dOffsetX = first->m_dOffsetX;
    all.m_dOffsetY = first->m_dOffsetY;
    all.m_dAngle = first->m_dAngle;
    all.m_dScaleX = first->m_dScaleX;
    all.m_dScaleY = first->m_dScaleY;
  }
  if (ok2) {
    all.m_dOffsetX2 = second->m_dOffsetX;
    all.m_dOffsetY2 = second->m_dOffsetY;
    all.m_dAngle2 = second->m_dAngle;
    all.m_dScaleX2 = second->m_dScaleX;
    all.m_dScaleY2 = second->m_dScaleY;
  }
  all.SetState(first->State());
  all.SetState2(second->State());
  const double dev = LargerDeviation(first->m_dScaleDev[0], second->m_dScaleDev[0]);
  all.m_dScaleDev[0] = all.m_dScaleDev[1] = dev;
  return ok1 && ok2;
}

int CMarkLocator::CalcDualHeadResult() {
  return FitBothHeads(m_GlobalMarks1, *m_pProjPlat1, *m_pProjPlat2, true, true);
}

int CMarkLocator::CalcDualHeadModuleResult(TMarkData& set, CProjection& head1, CProjection& head2, bool firstModule) {
  return FitBothHeads(set, head1, head2, firstModule, false);
}
