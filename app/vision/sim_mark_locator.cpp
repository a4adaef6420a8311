/*
 * Holds the mark rows and the located transforms, and turns design points into stage positions for
 * the camera. Rows come either from the m_markSource callback or from m_moduleList, and both
 * rebuilds start by emptying the tables. Transforms are kept per platform and per module position,
 * both counted from 1, and a point without a located transform passes through unchanged. Camera
 * moves map the point first, then add the camera offset and wait for the stage to arrive.
 */
#include "app/vision/sim_mark_locator.h"

#include <cmath>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"

namespace {

// Design points within this distance of a companion mark are that mark.
constexpr double kCompanionMarkTolerance = 0.02;
// The stage counts as arrived within this distance (mm) of its target.
constexpr double kCameraArrivalTolerance = 0.005;
// 500 slices of 10 ms give the stage about 5 seconds.
constexpr int kCameraWaitSlices = 500;
constexpr uint32_t kCameraWaitSliceMs = 10;

}  // namespace

// A positive angle turns clockwise with y pointing up, and the shift is added after the turn. With
// angle pi/2 and shift (1, 0), point (1, 0) lands on (1, -1).
TPoint2d TLocatedShift::Apply(double x, double y) const {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return {x * c + y * s + dx, y * c - x * s + dy};
}

CSimMarkLocator::CSimMarkLocator(DVCutter* cutter, CParaStore* params) : m_pCutter(cutter), m_pParams(params) {
  LoadSettings();
}

CSimMarkLocator::~CSimMarkLocator() = default;

bool CSimMarkLocator::IsLocated(int platform) const {
  return ValidPlatform(platform) && m_located[static_cast<std::size_t>(platform - 1)];
}

// A given projection takes precedence over the current platform's transform. False means only that
// nothing was located; the outputs then hold the input point and remain usable.
bool CSimMarkLocator::MapPoint(double x, double y, double& outX, double& outY, const CProjection* projection) {
  if (projection) {
    projection->Transform(x, y, outX, outY);
    return true;
  }
  if (!IsLocated(m_nPlatform)) {
    outX = x;
    outY = y;
    return false;
  }
  const TPoint2d p = m_shifts[static_cast<std::size_t>(m_nPlatform - 1)].Apply(x, y);
  outX = p.x;
  outY = p.y;
  return true;
}

// The position is a place in m_modules, not a module number: position 2 reads entry 1. Outside the
// table, or for a module not located, the point comes back unchanged.
void CSimMarkLocator::TransformByModule(double x, double y, double& outX, double& outY, int position) {
  outX = x;
  outY = y;
  if (position < 1 || static_cast<std::size_t>(position) > m_modules.size()) return;
  const TModuleResult& result = m_modules[static_cast<std::size_t>(position - 1)];
  if (!result.located) return;
  const TPoint2d p = result.shift.Apply(x, y);
  outX = p.x;
  outY = p.y;
}

void CSimMarkLocator::ResetTransforms(bool /*notRollMachine*/) {
  m_located = {false, false};
  m_shifts = {};
  // Only the flag is cleared; the old shift stays but is not applied while located is false.
  for (TModuleResult& m : m_modules) m.located = false;
}

void CSimMarkLocator::ResetMarkData() {
  m_marks.clear();
  m_modules.clear();
}

void CSimMarkLocator::RebuildMarkList() {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Reset the mark list");
  ResetMarkData();
  ResetTransforms(true);
  // Without a source the list stays empty, since the old rows are already gone.
  if (!m_markSource) return;
  for (const TModuleMark& mark : m_markSource()) {
    m_marks.push_back({mark.x, mark.y, mark.x, mark.y, mark.name, mark.module});
  }
}

void CSimMarkLocator::ResetLocateResults() {
  ResetTransforms(true);
  for (TMarkRow& row : m_marks) {
    row.x = row.savedX;
    row.y = row.savedY;
  }
  // Called last, so the listener finds the flags cleared and the rows back at their saved
  // positions.
  if (m_onResultsReset) m_onResultsReset();
}

void CSimMarkLocator::SelectCompanionMarks() {
  if (m_companionMarks && m_selectMarkNear) {
    for (const TPoint2d& mark : m_companionMarks()) m_selectMarkNear(mark.x, mark.y, kCompanionMarkTolerance);
  }
  // This call is virtual: in CSimCycleLocator it also drops the recognition results.
  PrepareModuleTables(1);
}

int CSimMarkLocator::PrepareModuleTables(int /*mode*/) {
  m_marks.clear();
  m_modules.clear();
  int added = 0;
  for (const TLocateModuleMarks& entry : m_moduleList) {
    // An entry without marks still gets its slot, so positions follow the order of m_moduleList.
    // Modules 7 and 3 become positions 1 and 2.
    m_modules.push_back({entry.module, false, {}});
    for (const TMark& mark : entry.marks) {
      m_marks.push_back({mark.x, mark.y, mark.x, mark.y, mark.m, entry.module});
      ++added;
    }
  }
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Module marks added: %d", added);
  return added;
}

int CSimMarkLocator::AddModuleMarks(int module) {
  // One existing row of the module is enough to skip it, so repeated calls add no duplicates.
  for (const TMarkRow& row : m_marks) {
    if (row.module == module) return 0;
  }
  int added = 0;
  for (const TLocateModuleMarks& entry : m_moduleList) {
    if (entry.module != module) continue;
    for (const TMark& mark : entry.marks) {
      m_marks.push_back({mark.x, mark.y, mark.x, mark.y, mark.m, module});
      ++added;
    }
  }
  return added;
}

bool CSimMarkLocator::FindModuleMark(int module, int row, TPoint2d& point) const {
  int seen = 0;
  for (const TMarkRow& mark : m_marks) {
    if (mark.module != module) continue;
    // Rows count from 1 within the module, so row 0 finds nothing. On failure the point is left
    // untouched.
    if (++seen == row) {
      point = {mark.x, mark.y};
      return true;
    }
  }
  return false;
}

int CSimMarkLocator::MoveCameraTo(double x, double y, int /*mode*/, const CProjection* module, int /*flag*/,
                                  int /*markIndex*/) {
  if (!m_pCutter || !m_pCutter->Mcc()) return 0;
  double mx = x;
  double my = y;
  // The return value can be ignored because an unlocated point comes back as it was.
  MapPoint(x, y, mx, my, module);
  // The offset is in stage coordinates, so it is added after mapping: a mapped X of 100 with
  // offset 30 drives the stage to 130.
  const double targetX = mx + m_fCameraOffsetX;
  const double targetY = my + m_fCameraOffsetY;
  m_pCutter->MovePlatform(targetX, targetY);
  // The simulated stage answers at once; a real one needs the wait.
  for (int slice = 0; slice < kCameraWaitSlices; ++slice) {
    double px = 0;
    double py = 0;
    // Each axis is checked on its own, and before the first wait, so a stage already there costs
    // no delay.
    if (m_pCutter->GetPlatformPosition(&px, &py) && std::fabs(px - targetX) <= kCameraArrivalTolerance &&
        std::fabs(py - targetY) <= kCameraArrivalTolerance) {
      return 1;
    }
    m_pCutter->WaitWithMessages(kCameraWaitSliceMs);
  }
  CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The camera did not reach (%.3f, %.3f)", targetX, targetY);
  return 0;
}

void CSimMarkLocator::LoadSettings() {
  // Without parameters the offsets keep their present values.
  if (!m_pParams) return;
  m_fCameraOffsetX = m_pParams->DevicePara.Info.OBSC_X.Get();
  m_fCameraOffsetY = m_pParams->DevicePara.Info.OBSC_Y.Get();
}

void CSimMarkLocator::SetLocated(int platform, const TLocatedShift& shift) {
  // A platform number out of range is dropped silently.
  if (!ValidPlatform(platform)) return;
  m_located[static_cast<std::size_t>(platform - 1)] = true;
  m_shifts[static_cast<std::size_t>(platform - 1)] = shift;
}

void CSimMarkLocator::SetModuleLocated(int position, const TLocatedShift& shift) {
  if (position < 1) return;
  // The table grows to reach the position, so position 3 on an empty table creates three entries.
  if (static_cast<std::size_t>(position) > m_modules.size()) m_modules.resize(static_cast<std::size_t>(position));
  TModuleResult& result = m_modules[static_cast<std::size_t>(position - 1)];
  result.located = true;
  result.shift = shift;
}
