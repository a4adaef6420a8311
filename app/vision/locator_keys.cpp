// The mark-work keys, the deformation view, and the locator as the process panel's
// cycle worker and buttons reach it.
#include <cmath>

#include "app/cam/projection.h"
#include "app/shell/core/logger.h"
#include "app/vision/camera_stage.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "platform/core/sync.h"

namespace {

// Windows virtual-key codes of the locator's keys.
constexpr int kVkPageUp = 0x21, kVkPageDown = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int kVkF2 = 0x71, kVkF3 = 0x72, kVkF5 = 0x74, kVkF6 = 0x75, kVkF7 = 0x76, kVkF8 = 0x77, kVkF9 = 0x78;
// Ctrl held adds this to the key code sent to the outside vision program.
constexpr int kCtrlFlag = 0x100;
// RefreshMarkListCtrl fills this column with a module number followed by a state text.
// ModuleNumberOfText takes the number back out, which is how a row finds its mark set.
constexpr int kKeysModuleColumn = 3;

}  // namespace

// Returns 1 for a key that was consumed, even when there was nothing to do, and 0 for a key left
// to the caller.
int CMarkLocator::OnKeyDown(int key, bool ctrl) {
  // Without the hasActiveView callback the view counts as active. The flag holds back only the
  // window and vision messages; list and camera work goes on regardless.
  const bool activeView = !m_panel.hasActiveView || m_panel.hasActiveView();
  switch (key) {
    case kVkHome:
    case kVkPageUp:
    case kVkPageDown:
    case kVkEnd:
      if (!ctrl) return 0;
      // With Ctrl the key is consumed even on an empty list; without Ctrl it is handed back
      // untouched.
      if (m_list.Count() == 0) return 1;
      if (key == kVkHome) OnFirstMark();
      else if (key == kVkPageUp) OnPrevMark();
      else if (key == kVkPageDown) OnNextMark();
      else OnLastMark();
      return 1;
    case kVkF2:
      OnRecognise();
      return 1;
    case kVkF3:
    case kVkF7:
      // Plain F3 sends 0x72 and Ctrl+F3 sends 0x172, so the receiver can tell the two apart in a
      // single number.
      if (activeView) PostVision(1005, key + (ctrl ? kCtrlFlag : 0));
      return 1;
    case kVkF5:
      if (m_nTransformMode == 1) {
        m_nTransformMode = 0;
        UpdatePanel();
      }
      BuildMarkList(0);
      if (activeView) {
        if (m_pStage) m_pStage->ShowVisionWindow();
        PostVision(1000, 0);
        PostVision(1008, 0);
      }
      if (m_list.Count() > 0) {
        if (m_list.Selected() < 0) m_list.Select(0);
        OnFirstMark();
      }
      return 1;
    case kVkF6: {
      if (m_list.Count() == 0) return 1;
      // Selected() is negative when no row is selected; F6 then works on the first row.
      const int row = std::max(m_list.Selected(), 0);
      double x = 0, y = 0;
      if (row < GlobalCount()) {
        x = m_GlobalMarks1.DesignX(row);
        y = m_GlobalMarks1.DesignY(row);
      } else {
        int index = 0;
        // The row only yields a tag, so the mark is looked up by module number and row. If no set
        // holds that row, the key ends here without moving the camera.
        const double* mark = FindModuleMark(ModuleNumberOfText(m_list.Text(row, kKeysModuleColumn)), row, index);
        if (!mark) return 1;
        x = mark[0];
        y = mark[1];
      }
      // The row's own model has to be loaded before OnRecognise runs below. Global rows carry a
      // model name only in this mode; RefreshMarkListCtrl leaves their column blank otherwise.
      if (Settings().useMarkPointBindMode) LoadVisionModelForRow(row);
      MoveCameraTo(x, y, 1, nullptr, nullptr, 1, 0);
      OnRecognise();
      MoveCameraTo(x, y, 1, nullptr, nullptr, 1, 0);
      OnAutoLocate();
      return 1;
    }
    case kVkF8:
      ApplyDeformation();
      return 1;
    case kVkF9: {
      const int platform = CurrentPlatform();
      // The conditional applies to the whole "or": either a global or a module location on this
      // platform gives mode 1, neither gives 0.
      m_nTransformMode = IsLocated(platform) || IsModuleLocated(platform) ? 1 : 0;
      UpdatePanel();
      if (activeView) {
        if (m_pStage) m_pStage->ShowVisionWindow();
        PostVision(1001, 5);
        PostVision(1006, 0);
      }
      const int row = m_list.Selected();
      if (row < 0 || row >= m_list.Count()) return 1;
      if (row < GlobalCount()) {
        MoveCameraTo(m_GlobalMarks1.DesignX(row), m_GlobalMarks1.DesignY(row), 0, nullptr, nullptr, 1, row);
        return 1;
      }
      int index = 0;
      const double* mark = FindModuleMark(ModuleNumberOfText(m_list.Text(row, kKeysModuleColumn)), row, index);
      if (!mark) return 1;
      // FindModuleMark counts modules from 1 while the transform lists count from 0, so index 1
      // reads entry 0.
      const size_t k = static_cast<size_t>(index - 1);
      // Platform 2's fits are used only when that list has entries; otherwise the first list
      // serves. A module without a fit passes a null transform below.
      const auto& projections = LocatedPlatform() == 2 && !m_ModuleProj2.empty() ? m_ModuleProj2 : m_ModuleProj;
      MoveCameraTo(mark[0], mark[1], 0, nullptr, k < projections.size() ? projections[k].get() : nullptr, index, row);
      return 1;
    }
    default:
      return 0;
  }
}

void CMarkLocator::OnViewDeformation() {
  if (m_panel.openDeformationView) m_panel.openDeformationView();
  ShowSelectedDeformation();
}

void CMarkLocator::ShowSelectedDeformation() {
  const int row = m_list.Selected();
  if (row < 0) return;
  const TMarkData* set = nullptr;
  const CProjection* projection = nullptr;
  if (row < GlobalCount()) {
    set = &m_GlobalMarks1;
    projection = m_pProjPlat1.get();
  } else {
    // Module marks follow the global rows in set order. With 4 global marks and modules of 3 marks
    // each, row 8 gives rest 4; the first module takes off 3, and rest 1 falls in the second
    // module.
    int rest = row - GlobalCount();
    for (size_t k = 0; k < m_ModuleMarks.size(); ++k) {
      if (rest < m_ModuleMarks[k].m_nMarkCount) {
        set = &m_ModuleMarks[k];
        projection = k < m_ModuleProj.size() ? m_ModuleProj[k].get() : nullptr;
        break;
      }
      rest -= m_ModuleMarks[k].m_nMarkCount;
    }
  }
  // A row without a set or a transform leaves the previously shown values standing.
  if (!set || !projection) return;
  // Only the display changes: the set and the locator keep what cutting uses.
  m_shownDeformation = EvaluateDeformation(*set, *projection);
  if (m_panel.showDeformation) m_panel.showDeformation(m_shownDeformation);
}

// Only lParam, the reason code, decides what happens; OnMarkRecogResult ignores its first
// argument.
long long CMarkLocator::OnRecogResult(unsigned long long wParam, long long lParam) {
  OnMarkRecogResult(static_cast<int>(wParam), static_cast<int>(lParam));
  return 0;
}

bool CMarkLocator::AllRecognised() const {
  if (GlobalCount() > 0 && !m_GlobalMarks1.AllRecognised()) return false;
  for (const TMarkData& set : m_ModuleMarks)
    if (!set.AllRecognised()) return false;
  // With neither global marks nor module sets the answer is false, so an empty job never passes as
  // recognised.
  return GlobalCount() > 0 || !m_ModuleMarks.empty();
}

int CMarkLocator::ExpansionCheck() {
  const int answer = CheckScaleWithQuestion();
  if (answer == 1) return kExpansionOk;
  if (answer == kAnswerRetry) return kLocateAgain;
  if (answer == kAnswerIgnore) return kExpansionIgnored;
  // Any answer other than accepted, retry or ignore ends up here.
  return kExpansionTooLargeX;
}

// Radians to degrees: 0.01 gives about 0.573. The angle is that of the evaluation stored last, and
// ShowSelectedDeformation stores one too.
double CMarkLocator::LocatedAngle() const { return m_shownDeformation.angle * 180 / 3.1415926535898; }

// Tells whether the check is switched on; comparing the angle is left to the caller. The limit is
// written as a magnitude, so -2 comes out as 2, even when the check is off.
bool CMarkLocator::AngleCheck(double* maxDegrees) const {
  const TLocatorSettings s = Settings();
  if (maxDegrees) *maxDegrees = std::fabs(s.rotateLimit);
  return s.checkRotate != 0;
}

void CMarkLocator::ClearGlobalTemplates() {
  // The whole table, not only the marks listed now: a later job with more marks must
  // not find an earlier job's names in its rows.
  for (int i = 0; i < kMaxMarksPerSet; ++i) m_GlobalMarks1.SetModel(i, "");
  const std::string path = VisionModelPath("");
  m_strVisionModel = path;
  if (m_pStage) m_pStage->LoadModel(path);
}

bool CMarkLocator::UseExpansionForCamera() {
  OnUseTransform();
  // The mode is read back after the call, so the result tells where OnUseTransform left it.
  return m_nTransformMode == 1;
}

void CMarkLocator::ResetTransforms(bool /*notRollMachine*/) {
  m_bGlobalLocated1 = m_bGlobalLocated2 = m_bLocalLocated1 = m_bLocalLocated2 = 0;
  // The last panel's fits must not act on the next one: every transform maps a point
  // to itself again, fitted on a square of +-50 mm whose measurement is its design.
  static constexpr TPoint2d kSquare[4] = {{-50, -50}, {50, -50}, {-50, 50}, {50, 50}};
  // Assigns into the existing object instead of replacing it, so pointers to the transform stay
  // valid.
  auto identity = [](CProjection* projection) {
    if (!projection) return;
    CProjection fresh;
    fresh.Prepare(4, kSquare, kSquare, 0);
    *projection = fresh;
  };
  // The repeat worker resets while the job thread may be mapping points through the fits.
  platform::NamedLock sync("MarkSync");
  for (CProjection* projection : {m_pProjPlat1.get(), m_pProjSpare.get(), m_pProjPlat2.get()}) identity(projection);
  // The module lists keep their length, so each entry still pairs with the module set at the same
  // index.
  for (auto* list : {&m_ModuleProj, &m_ModuleProj2})
    for (auto& projection : *list) identity(projection.get());
}

void CMarkLocator::MarkListCommand(int id) {
  switch (id) {
    case 32946:
      // The menu greys this entry out while locating; the test here also stops the command when it
      // arrives another way.
      if (!m_bLocating) OnDeleteCommand();
      break;
    case 32947: OnViewDeformation(); break;
    case 1967: ResetRecognitionResults(); break;
    default: break;
  }
}
