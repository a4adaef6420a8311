// Fitting measured mark sets, the point mappings the executor applies, cutting without
// location, and the deformation "Apply" with its scale checks and origin re-centring.
#include <cmath>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/vision/camera_stage.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"

using locator_text::Format;
using locator_text::Text;

namespace {

constexpr double kPiForDegrees = 3.1415926535898;

// Folds a module rotation into (-150, 150] degrees: a set measured upside down still
// turns the short way.
double FoldModuleAngle(double degrees) {
  // At most one half turn is added or taken away: 170 becomes -10, -170 becomes 10, and 150 or
  // -150 pass unchanged. An input beyond 330 either way is still outside the range afterwards.
  if (degrees > 150) return degrees - 180;
  if (degrees < -150) return degrees + 180;
  return degrees;
}

// Rotates about the origin first and shifts afterwards, so the shift itself is not rotated. The
// angle is negated for the formulas below, which makes a positive angle turn x towards y: (10, 0)
// at 90 degrees with a shift of (1, 2) gives (1, 12). x and y are taken by value, so the outputs
// may be the caller's own input variables.
void RotateAndShift(double x, double y, double degrees, double dx, double dy, double& outX, double& outY) {
  const double r = -degrees * kPiForDegrees / 180;
  outX = x * std::cos(r) + y * std::sin(r) + dx;
  outY = y * std::cos(r) - x * std::sin(r) + dy;
}

}  // namespace

// ---- fitting

void CMarkLocator::ShowFitFailure(int status, int module, bool log) {
  // Statuses 1 to 4 are mapped by arithmetic, so the four texts starting at kTooFewMarks must keep
  // consecutive ids in status order; status 3 picks kTooFewMarks + 2. Any other status, 0
  // included, keeps the unknown error and gets the error icon.
  int id = locator_text::kUnknownError;
  if (status >= 1 && status <= 4) id = locator_text::kTooFewMarks + (status - 1);
  const std::string text =
      Text(id) +
      Format(res::SelectLangText(res::InterfaceLanguage(), ",当前ModuleNum:%d", ", current ModuleNum:%d", ",目前ModuleNum:%d"),
             module);
  if (log) LocatorLog(CLogger::INFO, text);
  Ask(text, status >= 1 && status <= 4 ? kIconWarning : kIconError, kButtonsOk);
}

// An incomplete set is refused before the projection is passed on, so a refusal leaves the
// previous fit as it was. The result is 0 then, and otherwise whatever FitSet returns;
// LocateWithoutMarks takes nonzero as success.
int CMarkLocator::CalcModuleResult(TMarkData& set, CProjection& projection) {
  if (!set.AllRecognised()) {
    Ask("未识别完成，不能计算识别结果", kIconWarning, kButtonsOk);
    return 0;
  }
  return FitSet(set, projection, true);
}

// Evaluates the set against its fit once and spreads the result: into the set for later mapping,
// into the locator's own members, and to the panel for display. The locator's members hold one
// result only, so with several sets the last one evaluated stays.
TDeformation CMarkLocator::CalcOffsetAngleScale(TMarkData& set, const CProjection& projection) {
  const TDeformation d = EvaluateDeformation(set, projection);
  m_dOffsetX = set.m_dOffsetX = d.offsetX;
  m_dOffsetY = set.m_dOffsetY = d.offsetY;
  LocatorLog(CLogger::INFO, Format("ModuleNum:%d", set.m_nModuleNum));
  const std::string scaleLine = Format(Text(locator_text::kScaleLine).c_str(), d.scaleX, d.scaleY);
  if (d.corners) {
    LocatorLog(CLogger::INFO, Format("MarkOffsetX:%.4f, MarkOffsetY:%.4f", d.offsetX, d.offsetY));
    LocatorLog(CLogger::INFO, Format("Angle=%.5f", d.angle));
    LocatorLog(CLogger::INFO, scaleLine);
  } else {
    LocatorLog(CLogger::INFO, Format("MarkOffsetX=%.4f, MarkOffsetY=%.4f", d.offsetX, d.offsetY));
    LocatorLog(CLogger::INFO, scaleLine);
    LocatorLog(CLogger::INFO, Format("Angle:%.5f", d.angle));
  }
  m_dAngle = set.m_dAngle = d.angle;
  m_dScaleX = d.scaleX;
  m_dScaleY = d.scaleY;
  // The larger of the two magnitudes goes into both slots: -0.08 and 0.05 give 0.08. It is taken
  // before the division below, so it is in the unit of d, not in that of the set's scale fields.
  const double dev = std::max(std::fabs(d.scaleX), std::fabs(d.scaleY));
  set.m_dScaleDev[0] = set.m_dScaleDev[1] = dev;
  // The set keeps its scales as fractions while the locator's members keep them as evaluated: 0.05
  // here becomes 0.0005 in the set, and ModuleTable hands out the fraction.
  set.m_dScaleX = d.scaleX / 100;
  set.m_dScaleY = d.scaleY / 100;
  m_shownDeformation = d;
  if (m_panel.showDeformation) m_panel.showDeformation(d);
  return d;
}

// ---- point mappings

bool CMarkLocator::MapPoint(double x, double y, double& outX, double& outY, const CProjection* projection) {
  // A module's own projection has priority, but only while the platform is module located;
  // otherwise the global fit applies. With neither, the point is copied unchanged and false
  // returned, so the outputs are filled on every path.
  const int platform = CurrentPlatform();
  if (projection && IsModuleLocated(platform)) {
    projection->Transform(x, y, outX, outY);
    return true;
  }
  if (!IsLocated(platform)) {
    outX = x;
    outY = y;
    return false;
  }
  const CProjection& global = (IsDualHead() || platform == 1) ? *m_pProjPlat1 : *m_pProjPlat2;
  global.Transform(x, y, outX, outY);
  // TransformGlobal starts again from the original x and y, so it replaces the projection's output
  // instead of adding to it. The angle and offsets it uses are the ones LocateWhileCutting writes
  // into m_GlobalMarks1.
  if (Settings().syncLocatorCut) TransformGlobal(x, y, outX, outY);
  return true;
}

void CMarkLocator::TransformGlobal(double x, double y, double& outX, double& outY) {
  RotateAndShift(x, y, m_GlobalMarks1.m_dAngle, m_GlobalMarks1.m_dOffsetX, m_GlobalMarks1.m_dOffsetY, outX, outY);
}

void CMarkLocator::TransformByModule(double x, double y, double& outX, double& outY, int position) {
  TransformByModule(x, y, outX, outY, position, 0);
}

// The position is the 1-based place in the chosen list, not the module number: position 3 reads
// index 2. An unlocated platform or a position out of range leaves the point unchanged, and since
// the return value is 1 on every path, a caller cannot tell the two outcomes apart by it.
int CMarkLocator::TransformByModule(double x, double y, double& outX, double& outY, int position, int cameraFlag) {
  platform::NamedLock sync("MarkSync");
  outX = x;
  outY = y;
  const TLocatorSettings s = Settings();
  const int platform = cameraFlag ? LocatedPlatform() : CurrentPlatform();
  if (!IsModuleLocated(platform)) return 1;
  const std::vector<TMarkData>* sets = &m_ModuleMarks;
  // Calls with the camera flag stay with the common list; only calls without it switch to the
  // platform's own list when there is a CCD axis.
  if (!cameraFlag && s.haveCcdAxis) sets = platform == 2 ? &m_ModuleMarksPlat2 : &m_ModuleMarksPlat1;
  if (position < 1 || static_cast<size_t>(position) > sets->size()) return 1;
  const TMarkData& set = (*sets)[static_cast<size_t>(position - 1)];
  double angle = platform == 2 ? set.m_dAngle2 : set.m_dAngle;
  // With two or more global marks the panel's angle replaces the module's own, and the module
  // contributes only its offsets. The folding comes after this choice so that it covers either
  // source.
  if (m_GlobalMarks1.m_nMarkCount > 1) angle = m_GlobalMarks1.m_dAngle;
  angle = FoldModuleAngle(angle);
  const double dx = platform == 2 ? set.m_dOffsetX2 : set.m_dOffsetX;
  const double dy = platform == 2 ? set.m_dOffsetY2 : set.m_dOffsetY;
  RotateAndShift(x, y, angle, dx, dy, outX, outY);
  return 1;
}

// Sets and projections are paired by index, so the vectors must be filled in the same order; a set
// without a projection at its index gets no pointer assigned here. The head pointers are borrowed
// from the locator's lists, so a table must not be used after those projections are rebuilt.
std::vector<TLocatedModule> CMarkLocator::ModuleTable(int platform) const {
  const TLocatorSettings s = Settings();
  const std::vector<TMarkData>* sets = &m_ModuleMarks;
  if (platform != 0 && s.haveCcdAxis && s.useOneMarkLocator) sets = platform == 2 ? &m_ModuleMarksPlat2 : &m_ModuleMarksPlat1;
  const bool second = CurrentPlatform() == 2;
  const bool dualHead = s.axisCtrlMode == 2 && s.coilWorkMode == 2;
  std::vector<TLocatedModule> table;
  for (size_t i = 0; i < sets->size(); ++i) {
    const TMarkData& set = (*sets)[i];
    TLocatedModule m;
    m.module = set.m_nModuleNum;
    if (set.m_nMarkCount > 0) m.reference = {set.DesignX(0), set.DesignY(0)};
    if (i < m_ModuleProj.size()) m.head1 = m_ModuleProj[i].get();
    // On platform 2 without a dual head the second projection takes the place of the first,
    // because only one head cuts. With a dual head both are handed out side by side.
    if (second && !dualHead && i < m_ModuleProj2.size()) m.head1 = m_ModuleProj2[i].get();
    if (dualHead && i < m_ModuleProj2.size()) {
      m.head2 = m_ModuleProj2[i].get();
      m.head2Located = set.State2() != kMarkStateNotLocated && !set.State2().empty();
    }
    m.scale[0] = set.m_dScaleX;
    m.scale[1] = set.m_dScaleY;
    m.scale[2] = set.m_dScaleX2;
    m.scale[3] = set.m_dScaleY2;
    table.push_back(m);
  }
  return table;
}

// ---- cutting without location

int CMarkLocator::LocateWithoutMarks(int controlScaling) {
  const TLocatorSettings s = Settings();
  static constexpr double kVirtual[4][2] = {{-50, -50}, {50, -50}, {-50, 50}, {50, 50}};
  double sx = s.platOffsetX, sy = s.platOffsetY, sx2 = s.platOffsetX2, sy2 = s.platOffsetY2;
  bool scaled = false;
  if (controlScaling && s.reduceExpand) {
    sx += s.reduceExpandX;
    sy += s.reduceExpandY;
    sx2 += s.coilReduceX2;
    sy2 += s.coilReduceY2;
    scaled = true;
  } else if (!controlScaling && s.coilReduceExpand) {
    sx += s.coilReduceX;
    sy += s.coilReduceY;
    sx2 += s.coilReduceX2;
    sy2 += s.coilReduceY2;
    scaled = true;
  }
  if (scaled) {
    const char* text = res::SelectLangText(
        s.language, "不定位切割使用了缩放功能ReduceExpandX=%.4f,ReduceExpandY=%.4f,PlatOffsetX=%.4f,latOffsetY=%.4f",
        "No positioning cutting uses zoom function ReduceExpandX=%.4f,ReduceExpandY=%.4f,PlatOffsetX=%.4f,PlatOffsetY=%.4f",
        "不定位切割使用了縮放功能ReduceExpandX=%.4f,ReduceExpandY=%.4f,PlatOffsetX=%.4f,latOffsetY=%.4f");
    LocatorLog(CLogger::INFO, Format(text, sx - s.platOffsetX, sy - s.platOffsetY, s.platOffsetX, s.platOffsetY));
  } else {
    const char* text = res::SelectLangText(s.language, "不定位切割使用了缩放功能PlatOffsetX=%.4f,PlatOffsetY=%.4f",
                                           "No positioning cutting uses zoom function ReduceExpandX=%.4f,ReduceExpandY=%.4f",
                                           "不定位切割使用了縮放功能PlatOffsetX=%.4f,PlatOffsetY=%.4f");
    LocatorLog(CLogger::INFO, Format(text, sx, sy));
  }
  // The job thread asks this; the window thread reads the mark sets and the fits, so
  // they are written there.
  int ok1 = 0, ok2 = 0;
  const auto write = [&] {
    // Both global sets are overwritten with the four virtual corners, so marks collected before
    // are gone from them. Each corner is "measured" at its design position times one plus the
    // factor: with 0.002, 50 becomes 50.1.
    for (TMarkData* set : {&m_GlobalMarks1, &m_GlobalMarks2}) {
      const bool second = set == &m_GlobalMarks2;
      set->m_nMarkCount = 0;
      for (int i = 0; i < 4; ++i) {
        set->AppendMark(kVirtual[i][0], kVirtual[i][1], i);
        set->SetMeasured(i, kVirtual[i][0] * (1 + (second ? sx2 : sx)), kVirtual[i][1] * (1 + (second ? sy2 : sy)));
        // CalcModuleResult refuses a set with unrecognised marks, so the virtual ones have to be
        // flagged before the fit.
        set->m_bRecognised[i] = 1;
      }
    }
    ok1 = CalcModuleResult(m_GlobalMarks1, *m_pProjPlat1);
    ok2 = CalcModuleResult(m_GlobalMarks2, *m_pProjPlat2);
    m_bGlobalLocated1 = ok1;
  };
  // The lambda writes ok1 and ok2 by reference and they are read right after, so onWindowThread
  // has to finish the work before it returns.
  if (m_panel.onWindowThread) m_panel.onWindowThread(write);
  else write();
  return ok1 && ok2;
}

// ---- location while cutting

int CMarkLocator::LocateWhileCutting(double x, double y) {
  constexpr double kMarkMatch = 0.01;
  constexpr int kTries = 3;
  constexpr uint32_t kTryPauseMs = 300;
  if (!m_pStage) return 0;
  const TLocatorSettings s = Settings();
  // The position serves only to pick the vision model of the matching global mark. When no mark
  // lies within the tolerance on both axes, the model already loaded stays in use.
  for (int i = 0; i < GlobalCount(); ++i) {
    if (std::fabs(m_GlobalMarks1.DesignX(i) - x) <= kMarkMatch && std::fabs(m_GlobalMarks1.DesignY(i) - y) <= kMarkMatch) {
      LoadVisionModelForRow(i);
      break;
    }
  }
  const int platform = CurrentPlatform();
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // The pause comes before the second and third try only, so a complete failure adds 600 ms of
    // waiting to the time the camera calls take.
    if (attempt > 0) platform::Clock::Current().SleepMs(kTryPauseMs);
    double px = 0, py = 0, angle = 0;
    if (!m_pStage->AverageResult(px, py, angle)) continue;
    const bool second = platform == 2 && s.multiCcdLocation;
    m_dCamOffsetX = second ? s.camOffsetX2 : s.camOffsetX;
    m_dCamOffsetY = second ? s.camOffsetY2 : s.camOffsetY;
    // The offset is counted from the image centre and turned into millimetres before the camera's
    // own offset is added: at 50 pixels per mm and a width of 1280, px = 740 gives 2 mm.
    // m_dPixelsPerMm must not be zero.
    m_GlobalMarks1.m_dOffsetX = (px - m_nImageWidth * 0.5) / m_dPixelsPerMm + m_dCamOffsetX;
    m_GlobalMarks1.m_dOffsetY = (py - m_nImageHeight * 0.5) / m_dPixelsPerMm + m_dCamOffsetY;
    m_GlobalMarks1.m_dAngle = angle;
    LocatorLog(CLogger::INFO, Format("边定位边切割定位结果：OffsetX=%.4f,OffsetY=%.4f,Rotate=%.4f", m_GlobalMarks1.m_dOffsetX,
                                     m_GlobalMarks1.m_dOffsetY, angle));
    (platform == 2 ? m_bGlobalLocated2 : m_bGlobalLocated1) = 1;
    return 1;
  }
  (platform == 2 ? m_bGlobalLocated2 : m_bGlobalLocated1) = 0;
  // After a failure only the located flag changes; the offsets and angle in m_GlobalMarks1 still
  // hold the values of the last success.
  return 0;
}
