// The locator's data, settings and life cycle, and its panel commands that start and
// stop passes.
#include "app/vision/locator.h"

#include <cmath>

#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/vision/camera_stage.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"

namespace {
constexpr int kPanelSlots = 50;
constexpr uint32_t kRepeatStartRetryMs = 600;
}  // namespace

void LocatorLog(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

CMarkLocator::CMarkLocator(CParaStore* params, DVCutter* cutter)
    : m_PanelMarks1(std::make_unique<TMarkData[]>(kPanelSlots)),
      m_PanelMarks2(std::make_unique<TMarkData[]>(kPanelSlots)),
      m_GlobalMarks1Storage(std::make_unique<TMarkData>()),
      m_GlobalMarksCopy1Storage(std::make_unique<TMarkData>()),
      m_GlobalMarks2Storage(std::make_unique<TMarkData>()),
      m_GlobalMarksCopy2Storage(std::make_unique<TMarkData>()),
      m_GlobalMarks1(*m_GlobalMarks1Storage),
      m_GlobalMarksCopy1(*m_GlobalMarksCopy1Storage),
      m_GlobalMarks2(*m_GlobalMarks2Storage),
      m_GlobalMarksCopy2(*m_GlobalMarksCopy2Storage),
      m_pProjPlat1(std::make_unique<CProjection>()),
      m_pProjSpare(std::make_unique<CProjection>()),
      m_pProjPlat2(std::make_unique<CProjection>()),
      m_RecogEvent(platform::NamedEvent("MarkRecgProcessEvent", true, true)),
      m_pParams(params),
      m_pCutter(cutter) {
  if (cutter) {
    m_ownStage = std::make_unique<CCutterCameraStage>(*cutter);
    m_pStage = m_ownStage.get();
  }
  for (TMarkData* set : {&m_GlobalMarks1, &m_GlobalMarksCopy1, &m_GlobalMarks2, &m_GlobalMarksCopy2}) set->Reset();
  for (int i = 0; i < kPanelSlots; ++i) {
    m_PanelMarks1[i].Reset();
    m_PanelMarks2[i].Reset();
  }
}

CMarkLocator::~CMarkLocator() { StopWorkers(); }

void CMarkLocator::StopWorkers() {
  // Workers stop cooperatively: the pass sees m_bLocating drop, the repeat worker its
  // stop flag. The runners' destructors wait for threads that are slow to notice.
  m_bLocating = 0;
  if (m_RecogEvent) m_RecogEvent->Set();
  if (m_RepeatRunner.IsRunning()) m_RepeatRunner.Terminate();
  if (m_LocateRunner.IsRunning()) m_LocateRunner.Terminate();
}

// ---- settings

TLocatorSettings CMarkLocator::Settings() const { return TLocatorSettings::From(m_pParams); }

int CMarkLocator::CurrentPlatform() const {
  const int p = m_pCutter ? m_pCutter->CurrentPlatform() : m_nPlatformNoCutter;
  return p == 2 ? 2 : 1;
}

int CMarkLocator::LocatedPlatform() const {
  if (m_pCutter && Settings().haveCcdAxis) return m_pCutter->CameraPlatform() == 2 ? 2 : 1;
  return CurrentPlatform();
}

int CMarkLocator::MachineType() const { return Settings().axisCtrlMode; }

bool CMarkLocator::IsDualHead() const {
  const TLocatorSettings s = Settings();
  return s.axisCtrlMode == 2 && s.coilWorkMode == 2;
}

void CMarkLocator::LoadSettings() {
  const TLocatorSettings s = Settings();
  m_nImageWidth = s.imageWidth;
  m_nImageHeight = s.imageHeight;
  m_dCamOffsetX = s.camOffsetX;
  m_dCamOffsetY = s.camOffsetY;
  m_dPixelsPerMm = s.kcr;
  if (s.highAndLowPowerMirror) m_dPixelsPerMm = s.leftCcdId == s.usingCcdId ? s.kcr : s.kcr2;
}

void CMarkLocator::SetUsingCamera(int camera) {
  if (m_pParams) m_pParams->DevicePara.Info.UsingCCDID = camera;
}

std::unique_ptr<CProjection> CMarkLocator::NewProjection() const { return std::make_unique<CProjection>(); }

// ---- panel hooks

int CMarkLocator::Ask(const std::string& text, EIcon icon, EButtons buttons, int timeoutMs,
                      const std::string& caption) const {
  if (m_panel.ask) return m_panel.ask(text, icon, buttons, timeoutMs, caption);
  LocatorLog(icon == kIconError ? CLogger::ERROR : CLogger::INFO, text);
  // Nobody to ask: a question is refused, never answered for the operator.
  switch (buttons) {
    case kButtonsYesNo: return kAnswerNo;
    case kButtonsRetryCancel: return kAnswerCancel;
    case kButtonsAbortRetryIgnore: return kAnswerAbort;
    default: return kAnswerOk;
  }
}

void CMarkLocator::UpdatePanel() const {
  if (m_panel.updatePanel) m_panel.updatePanel();
}

bool CMarkLocator::PostVision(uint64_t code, int64_t lParam) const {
  // The outside vision program is optional: without its window the post is skipped.
  return m_panel.postVisionCommand ? m_panel.postVisionCommand(code, lParam) : false;
}

// ---- starting and stopping

int CMarkLocator::StartLocateThread() {
  if (m_RepeatRunner.Start()) return 1;
  if (Settings().teldaVersion == 1) {
    m_RepeatRunner.stopFlag = 1;
    platform::Clock::Current().SleepMs(kRepeatStartRetryMs);
    if (m_RepeatRunner.Start()) return 1;
  }
  // The product shows this one text in every language.
  Ask("启动定位线程失败，请及时处理！", kIconWarning, kButtonsOk);
  return 0;
}

void CMarkLocator::OnAutoLocate() {
  m_GlobalMarks1.m_dAngle = 0;
  const int selected = m_list.Selected();
  m_nStartRow = selected >= 0 ? selected : 0;
  if (m_bStopCaption) {
    if (m_bLocating) m_bLocating = 0;
    else Ask(locator_text::Text(locator_text::kNoActiveTask), kIconInformation, kButtonsOk);
    m_bStopCaption = 0;
    UpdatePanel();
    return;
  }
  if (m_bLocating || m_list.Count() == 0) return;
  m_bLocating = 1;  // the pass sets it too; set here so a second press cannot start another
  if (!m_LocateRunner.Start()) {
    m_bLocating = 0;
    return;
  }
  PostVision(1000, 0);
  m_bStopCaption = 1;
  UpdatePanel();
}

void CMarkLocator::OnRepeatLocateRequest(int row) {
  // A request the repeat worker posted that arrives after that worker was stopped starts
  // no pass: nothing would stop the pass, and it would move the camera on a stopped
  // machine. The panel's own requests are not the worker's and always count.
  if (m_bRepeatRequestPosted.exchange(0) && m_RepeatRunner.IsStopRequested()) {
    m_bRepeatLocatePending = 0;
    m_bRepeatLocateSucceeded = 0;
    return;
  }
  m_nTransformMode = 0;
  m_dLastDevX = m_dLastDevY = 0;
  m_dOffsetX = m_dOffsetY = m_dOffsetX2 = m_dOffsetY2 = 0;
  m_GlobalMarks1.m_dAngle = 0;
  UpdatePanel();
  m_bRepeatLocatePending = 1;
  m_bRepeatLocateSucceeded = 1;
  if (!m_bLocating) {
    m_nStartRow = row;
    m_bLocating = 1;
    if (m_LocateRunner.Start()) return;
    m_bLocating = 0;
  }
  m_bRepeatLocatePending = 0;
  m_bRepeatLocateSucceeded = 0;
}

// ---- what the executor reads

bool CMarkLocator::IsLocated(int platform) const {
  return platform == 2 ? m_bGlobalLocated2 != 0 : platform == 1 ? m_bGlobalLocated1 != 0 : false;
}

bool CMarkLocator::IsModuleLocated(int platform) const {
  return platform == 2 ? m_bLocalLocated2 != 0 : platform == 1 ? m_bLocalLocated1 != 0 : false;
}

const CProjection* CMarkLocator::PlatformProjection(int platform) const {
  return platform == 2 ? m_pProjPlat2.get() : m_pProjPlat1.get();
}

void CMarkLocator::ClearLocated(int platform) {
  if (platform == 2) {
    m_bGlobalLocated2 = 0;
    m_bLocalLocated2 = 0;
  } else {
    m_bGlobalLocated1 = 0;
    m_bLocalLocated1 = 0;
  }
}

void CMarkLocator::Scales(double* x, double* y, double* x2, double* y2) const {
  *x = m_dScaleX;
  *y = m_dScaleY;
  *x2 = m_dScaleX2;
  *y2 = m_dScaleY2;
}
