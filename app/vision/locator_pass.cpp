// The locate pass: the locate thread walks the mark list, drives the camera over each
// mark, reads the vision result into a measured stage position, and fits the
// transforms at the end. Also the single-mark recognition and mark steps of the panel.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/cam/projection.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/vision/camera_stage.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"

using locator_text::Format;
using locator_text::Text;

namespace {

// Fixed waits of the untimed path: 1000 ms after a move, then 500 ms for fresh results, so an
// untimed mark costs at least 1.5 s besides its move. SearchAround uses both whatever the mode.
constexpr uint32_t kUntimedSettleMs = 1000;
constexpr uint32_t kUntimedResultMs = 500;
constexpr uint32_t kResultPollMs = 20;
constexpr uint32_t kButtonPollMs = 50;
// In timed mode a module mark and the accurate second reading wait this long for one result. The
// global marks take recognizeDelayMs as their limit instead.
constexpr int kModuleResultTimeoutMs = 3000;
// RecogniseNext takes the camera as arrived when both axes are within this many millimetres of the
// target, and stops looking after kAccurateTimeoutMs.
constexpr double kAccurateTolerance = 0.02;
constexpr uint32_t kAccurateTimeoutMs = 5000;
constexpr int kPassModuleColumn = 3;
constexpr uint32_t kPumpSliceMs = 10;

// Waits on the program's clock while the calling thread's windows handle their
// messages: on the window thread the panel keeps painting and taking input.
void WaitPumpingMessages(uint32_t ms) {
  // The elapsed time is read again after each pump, so time spent in message handlers counts
  // towards the wait. The pump before the loop means that even a wait of 0 ms handles what is
  // pending.
  platform::Clock& clock = platform::Clock::Current();
  const uint64_t start = clock.TickMs();
  PumpMessages();
  for (uint64_t elapsed = 0; elapsed < ms; elapsed = clock.TickMs() - start) {
    // The last slice is cut to the rest: a wait of 25 ms sleeps 10, 10 and 5 ms when the handlers
    // take no time. The loop condition keeps ms - elapsed above zero, so the unsigned difference
    // cannot wrap.
    clock.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(kPumpSliceMs, ms - elapsed)));
    PumpMessages();
  }
}

}  // namespace

// ---- helpers of the pass

bool CMarkLocator::WaitGate() const {
  // The flag is read after the wait, so a stop made while the pass was held is seen as soon as the
  // event lets it go. Callers turn false into reason 2.
  if (m_RecogEvent) m_RecogEvent->Wait();
  return m_bLocating != 0;
}

// Holds outputs 2 and 1 on together for markLocFailBeepTime, and only when the pass was started
// from the button. The sleep takes an unsigned value, so a negative setting is raised to 0 first.
// The calling thread is blocked for that time.
void CMarkLocator::FailureSignal() const {
  if (!IsStartedFromButton() || !m_pStage) return;
  m_pStage->Output(2, true);
  m_pStage->Output(1, true);
  platform::Clock::Current().SleepMs(static_cast<uint32_t>(std::max(0, Settings().markLocFailBeepTime)));
  m_pStage->Output(2, false);
  m_pStage->Output(1, false);
}

// Marks the pass as failed. Run starts with result 1, and a stop by the user changes the reason
// alone, so result 0 with reason 1 tells a mark that was not found from an aborted pass.
void CMarkLocator::FailureTail(int& reason, int& result) const {
  if (IsStartedFromButton()) PulseAlarm(1, 1000, 2);
  result = 0;
  reason = 1;
}

// False has two meanings, and timedOut separates them: set, the time ran out; clear, m_bLocating
// was dropped during the wait. The failure signal is given for the first alone.
bool CMarkLocator::WaitForResults(int count, int timeoutMs, bool& timedOut) {
  platform::Clock& clock = platform::Clock::Current();
  const uint64_t start = clock.TickMs();
  timedOut = false;
  while (m_bLocating) {
    // The count is tested before the time, so results that are already there are accepted even
    // with a time-out of 0.
    if (m_pStage->ResultCount() >= count) return true;
    if (clock.TickMs() - start > static_cast<uint64_t>(std::max(0, timeoutMs))) {
      timedOut = true;
      return false;
    }
    clock.SleepMs(kResultPollMs);
  }
  return false;
}

// Drives the focus axes to the camera height before the marks are visited. On machine type 2 the
// coil work mode picks the axes: 0 moves axis 5, 1 moves axis 6 and 2 moves both, each to its own
// height plus the focus offset.
void CMarkLocator::MoveToFocus() {
  const TLocatorSettings s = Settings();
  if (!m_pStage || s.noUseAxisZ || !s.haveAxisZ) return;
  if (s.axisCtrlMode == 2) {
    if (s.coilWorkMode == 0 || s.coilWorkMode == 2) m_pStage->MoveAxis(5, s.zfcc + s.focusOffset);
    if (s.coilWorkMode == 1 || s.coilWorkMode == 2) m_pStage->MoveAxis(6, s.zfcc2 + s.focusOffset);
    return;
  }
  const bool first = CurrentPlatform() == 1;
  // The platform picks the height, with the focus offset added. The mirror case on platform 1
  // replaces it by the height of the camera in use, without the offset, and also keeps the move on
  // axis 3 when isCcdUseAxis6 is set.
  double z = first ? s.zfcc + s.focusOffset : s.zfcc2 + s.focusOffset;
  if (first && s.highAndLowPowerMirror) z = s.leftCcdId == s.usingCcdId ? s.zfcc : s.zfcc2;
  m_pStage->MoveAxis(s.isCcdUseAxis6 && !(first && s.highAndLowPowerMirror) ? 7 : 3, z);
}

// ---- one result

bool CMarkLocator::CameraStagePosition(double& x, double& y) {
  const TLocatorSettings s = Settings();
  if (!s.haveCcdAxis) return m_pStage->PlatformPosition(x, y);
  // The camera rides its own X axis (motor 8) over the platform it serves.
  const int platform = LocatedPlatform();
  double motor8 = 0, ox = 0, oy = 0;
  if (!m_pStage->PlatformPositionOf(platform, x, y) || !m_pStage->AxisPosition(8, motor8)) return false;
  m_pStage->Origin(platform, false, ox, oy);
  // The platform's own X, read above, is replaced; its Y is kept. With motor 8 at 25 and the
  // origin at X 5 the camera stands at 20.
  x = motor8 - ox;
  return true;
}

std::vector<std::string> CMarkLocator::VisionModelFiles() const {
  std::vector<std::string> files{VisionModelPath(kDefaultVisionModel)};
  // Cuts the file name off to get the program's folder. This relies on the path of the default
  // model ending in exactly this name; another name there needs the same change here.
  std::string dir = files.front().substr(0, files.front().size() - std::string("HexSightPara.ini").size());
  std::error_code error;
  std::vector<std::string> found;
  // With the error code a folder that cannot be opened gives an empty range instead of an
  // exception, and the list then holds the default model alone.
  for (const auto& entry : std::filesystem::directory_iterator(dir + "VisionData", error)) {
    if (!entry.is_regular_file(error) || entry.path().extension() != ".ini") continue;
    found.push_back(entry.path().string());
  }
  // A directory iterator promises no order; sorting makes the order of the trials the same on each
  // run.
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return files;
}

// Reads at once and then about every 50 ms until recognizeDelayMs has passed. The pumping wait
// matters because OnRecognise comes through here while the window has to stay alive.
bool CMarkLocator::PollResult(double& px, double& py, double& angle) {
  platform::Clock& clock = platform::Clock::Current();
  const uint64_t start = clock.TickMs();
  const uint64_t limit = static_cast<uint64_t>(std::max(0, Settings().recognizeDelayMs));
  bool got = m_pStage->AverageResult(px, py, angle);
  while (!got && clock.TickMs() - start <= limit) {
    WaitPumpingMessages(kButtonPollMs);
    got = m_pStage->AverageResult(px, py, angle);
  }
  return got;
}

// Loads one model after another until the mark is found. The model that finds it stays loaded and
// stays named in m_strVisionModel. One trial can last recognizeDelayMs, hence the look at the stop
// request before each.
bool CMarkLocator::TryOtherModels(double& px, double& py, double& angle) {
  for (const std::string& path : VisionModelFiles()) {
    if (m_LocateRunner.IsStopRequested()) return false;
    if (path == m_strVisionModel) continue;
    m_pStage->LoadModel(path);
    // Must change together with the load: the comparison above skips the model that is loaded at
    // that moment.
    m_strVisionModel = path;
    LocatorLog(CLogger::INFO, "Model：" + path);
    // Results of the model before would otherwise be averaged as if the new one had found the
    // mark.
    m_pStage->ClearResults();
    if (PollResult(px, py, angle)) return true;
  }
  return false;
}

// The selected list row says which mark is being measured, so callers select it first. Flag 0 is
// the panel's single recognition and polls for a result; any other value is a step of a pass,
// which has done its waiting already. Returns 1 once the measured position is stored and accepted.
int CMarkLocator::RecogniseAtCamera(int flag) {
  if (m_list.Count() == 0 || !m_pStage) return 0;
  const TLocatorSettings s = Settings();
  platform::Clock& clock = platform::Clock::Current();
  double px = 0, py = 0, angle = 0;
  bool got = flag == 0 ? PollResult(px, py, angle) : m_pStage->AverageResult(px, py, angle);
  // Inside a pass a mark bound to its own model may still be found by another one.
  if (!got && flag != 0 && s.useMarkPointBindMode && s.useMarkLocFailMoreModes) got = TryOtherModels(px, py, angle);
  if (!got) return 0;
  double sx = 0, sy = 0;
  if (!CameraStagePosition(sx, sy)) return 0;
  // The distance from the image centre stays in members because RecogniseNext decides by it
  // whether the camera has to go nearer.
  m_dPixelDx = px - m_nImageWidth * 0.5;
  m_dPixelDy = py - m_nImageHeight * 0.5;
  // Stage position, camera offset and pixel distance add up to the mark's stage position. At 200
  // pixels per mm a mark 20 pixels off the centre adds 0.1 mm. m_dPixelsPerMm must not be 0.
  const double mx = sx + m_dCamOffsetX + m_dPixelDx / m_dPixelsPerMm;
  const double my = sy + m_dCamOffsetY + m_dPixelDy / m_dPixelsPerMm;
  const int row = std::max(m_list.Selected(), 0);
  const int module = ModuleNumberOfText(m_list.Text(row, kPassModuleColumn));
  // The list holds the global marks first and the module marks behind them, so a row below
  // GlobalCount() is at the same time the index in the global set.
  if (row < GlobalCount()) {
    m_GlobalMarks1.SetMeasured(row, mx, my);
    m_GlobalMarksCopy1.SetMeasured(row, mx, my);
    m_GlobalMarks1.m_bRecognised[row] = 1;
    m_dLastDevX = mx - m_GlobalMarks1.DesignX(row);
    m_dLastDevY = my - m_GlobalMarks1.DesignY(row);
  } else {
    int index = 0;
    double* mark = FindModuleMark(module, row, index);
    if (!mark) return 0;
    // A mark's entry holds the design X and Y in 0 and 1 and the measured X and Y in 2 and 3.
    mark[2] = mx;
    mark[3] = my;
    SetModuleMarkRecognised(module, row);
    m_dLastDevX = mx - mark[0];
    m_dLastDevY = my - mark[1];
    // FindModuleMark gives a module index that starts at 1, while the vector starts at 0. The
    // offsets and the angle are kept per platform within the same set.
    TMarkData& set = m_ModuleMarks[static_cast<size_t>(index - 1)];
    const bool second = LocatedPlatform() == 2;
    (second ? set.m_dOffsetX2 : set.m_dOffsetX) = m_dLastDevX;
    (second ? set.m_dOffsetY2 : set.m_dOffsetY) = m_dLastDevY;
    (second ? set.m_dAngle2 : set.m_dAngle) = angle;
    // With one mark per module the deviation itself is the correction and no fit follows, so its
    // size is judged here. Either axis over the limit refuses the mark, the limit itself still
    // passes, and the sign of the setting does not matter: with 0.5, a deviation of -0.5 is
    // accepted and -0.51 is not.
    if (s.useOneMarkLocator && (std::fabs(m_dLastDevX) > std::fabs(s.markLocatorMaxOffset) ||
                                std::fabs(m_dLastDevY) > std::fabs(s.markLocatorMaxOffset))) {
      LocatorLog(CLogger::INFO,
                 Format(second ? "plat 1 locator X offset:%.4f,X offset:%.4f,allowable:%.4f,ProjSeq:%d,Rotaion:%.4f"
                               : "Plat 1 locator X offset:%.4f,Y offset:%.4f,allowable:%.4f,ProjSeq:%d,Rotaion:%.4f",
                        m_dLastDevX, m_dLastDevY, s.markLocatorMaxOffset, index, angle));
      Ask(res::SelectLangText(s.language, "定位偏差结果超过最大允许值",
                              "The positioning deviation result exceeds the maximum allowable value",
                              "定位偏差結果超過最大允許值"),
          kIconWarning, kButtonsOk);
      return 0;
    }
    set.SetState(kMarkStateLocated);
    LocatorLog(CLogger::INFO, Format("OffsetX=%.3F,OffsetY=%.3f  ProjSeq=%d fRotaion=%.3f", m_dLastDevX, m_dLastDevY,
                                     module, angle));
  }
  m_list.SetText(row, 2, Format("(%.3f,%.3f)", mx, my));
  if (flag == 0 || !m_bTimedRecognition) {
    // A short signal per recognised mark.
    m_pStage->Output(1, true);
    // Holds the thread for half a second. A timed pass leaves the signal out and saves this time
    // at each mark.
    clock.SleepMs(500);
    m_pStage->Output(1, false);
  }
  if (s.axisCtrlMode == 4) m_pStage->SelectCamera(s.leftCcdId);
  // One-mark location has no closing fit, so recognising the last row is what makes the platform
  // count as located.
  if (s.useOneMarkLocator && row == m_list.Count() - 1) {
    (LocatedPlatform() == 2 ? m_bLocalLocated2 : m_bLocalLocated1) = 1;
    m_bRepeatLocateSucceeded = 1;
  }
  return 1;
}

// Takes the second camera's reading of the selected row into m_GlobalMarks2, or over the measured
// pair of a module mark. The pixel distances stay as RecogniseAtCamera left them, so a
// RecogniseNext that follows still judges the first reading.
int CMarkLocator::RecogniseAtCamera2() {
  if (m_list.Count() == 0 || !m_pStage) return 0;
  double px = 0, py = 0, angle = 0, sx = 0, sy = 0;
  if (!m_pStage->AverageResult(px, py, angle) || !CameraStagePosition(sx, sy)) return 0;
  const double mx = sx + m_dCamOffsetX + (px - m_nImageWidth * 0.5) / m_dPixelsPerMm;
  const double my = sy + m_dCamOffsetY + (py - m_nImageHeight * 0.5) / m_dPixelsPerMm;
  const int row = std::max(m_list.Selected(), 0);
  if (row < GlobalCount()) {
    m_GlobalMarks2.SetMeasured(row, mx, my);
  } else {
    int index = 0;
    if (double* mark = FindModuleMark(ModuleNumberOfText(m_list.Text(row, kPassModuleColumn)), row, index)) {
      mark[2] = mx;
      mark[3] = my;
      m_dLastDevX = mx - mark[0];
      m_dLastDevY = my - mark[1];
    }
  }
  m_pStage->SelectCamera(Settings().leftCcdId);
  return 1;
}

// Call it straight after a successful RecogniseAtCamera, whose pixel distances it uses. A mark too
// far from the image centre is driven towards it and measured once more. The allowance is
// inclusive on both axes: with 20, a mark 20 pixels off returns 1 at once and one 21 pixels off is
// read again.
int CMarkLocator::RecogniseNext() {
  const TLocatorSettings s = Settings();
  if (!s.accurateMarkLocMode ||
      (std::fabs(m_dPixelDx) <= s.markLocAllowance && std::fabs(m_dPixelDy) <= s.markLocAllowance))
    return 1;
  LocatorLog(CLogger::ERROR, Text(locator_text::kAccurateLocation));
  platform::Clock& clock = platform::Clock::Current();
  double sx = 0, sy = 0;
  CameraStagePosition(sx, sy);
  // The mark should come to the image centre: 21 pixels at 200 pixels per mm move the target by
  // 0.105 mm.
  const double tx = sx + m_dPixelDx / m_dPixelsPerMm, ty = sy + m_dPixelDy / m_dPixelsPerMm;
  if (s.haveCcdAxis) {
    MoveCameraAxisTo(tx, ty, 0, nullptr);
  } else {
    m_pStage->MovePlatform(tx, ty);
  }
  const uint64_t start = clock.TickMs();
  double px = sx, py = sy;
  // Running out of time does not fail the mark. The reading that follows adds the pixel distance
  // to the position the stage reports then, so it does not depend on reaching the target exactly.
  while (clock.TickMs() - start <= kAccurateTimeoutMs) {
    if (CameraStagePosition(px, py) && std::fabs(px - tx) <= kAccurateTolerance &&
        std::fabs(py - ty) <= kAccurateTolerance)
      break;
    clock.SleepMs(kResultPollMs);
  }
  clock.SleepMs(m_bTimedRecognition ? static_cast<uint32_t>(std::max(0, s.recognizeDelayMs)) : kUntimedSettleMs);
  // Results gathered during the move belong to other positions, so they are dropped after the
  // settling time and not before.
  m_pStage->ClearResults();
  if (m_bTimedRecognition) {
    bool timedOut = false;
    if (!WaitForResults(1, kModuleResultTimeoutMs, timedOut)) {
      if (timedOut) FailureSignal();
      return 0;
    }
  } else {
    clock.SleepMs(kUntimedResultMs);
  }
  // Writes over the first measurement. The distance is not tested again, so there is one
  // correction per mark.
  return RecogniseAtCamera(1);
}

// ---- the pass over the rows

bool CMarkLocator::VacuumReady() {
  // Applies to machine types 0, 1 and 4 with the setting on; otherwise the vacuum counts as ready.
  // Platform 2 is read on input 9, otherwise input 8 is used.
  const TLocatorSettings s = Settings();
  const int type = s.axisCtrlMode;
  if (!s.useVacuumTest || (type != 0 && type != 1 && type != 4)) return true;
  if (m_pStage->InputOn(CurrentPlatform() == 2 ? 9 : 8)) return true;
  // Lamps to alarm, the operator told, lamps back to waiting.
  using TBits = std::pair<int, bool>[4];
  const auto lamps = [this](const TBits& bits) {
    if (m_panel.setOutputBit)
      for (const auto& [bit, on] : bits) m_panel.setOutputBit(bit, on);
  };
  lamps({{2, true}, {7, true}, {3, false}, {4, false}});
  const std::string text = Text(locator_text::kVacuumNg);
  // The alarm lamps are on before the question and change back after it, so they show until Ask
  // returns.
  Ask(text, kIconWarning, kButtonsOk);
  lamps({{2, false}, {3, false}, {7, false}, {4, true}});
  LocatorLog(CLogger::INFO, text);
  return false;
}

// Looks for a mark at eight points on the square of half-width searchRadius around its design
// position, beginning at (x - r, y + r). For a mark at (190, 10) and a radius of 3 the third point
// is (193, 13). The first point that shows the mark ends the search and lets the calling loop go
// on.
int CMarkLocator::SearchAround(CThreadRunner* runner, double x, double y, const CProjection* projection, int module,
                               int row, int& reason, int& result) {
  const double r = Settings().searchRadius;
  const double points[8][2] = {{x - r, y + r}, {x, y + r}, {x + r, y + r}, {x + r, y},
                               {x + r, y - r}, {x, y - r}, {x - r, y - r}, {x - r, y}};
  platform::Clock& clock = platform::Clock::Current();
  for (const auto& p : points) {
    MoveCameraTo(p[0], p[1], 1, runner, projection, module, row);
    if (!WaitGate()) break;
    clock.SleepMs(kUntimedSettleMs);
    m_pStage->ClearResults();
    clock.SleepMs(kUntimedResultMs);
    if (!WaitGate()) break;
    if (RecogniseAtCamera(1)) {
      if (RecogniseNext()) return 1;
      FailureTail(reason, result);
      return 0;
    }
  }
  // A stop and a fruitless search both end up here. A stop keeps result at 1 with reason 2; eight
  // empty points go through FailureTail.
  if (!m_bLocating) {
    m_pStage->ResultPictures(true);
    reason = 2;
    return 0;
  }
  MoveCameraTo(points[0][0], points[0][1], 1, runner, projection, module, row);
  FailureTail(reason, result);
  return 0;
}

// Measures the global marks from the selected row on, so a pass can start behind marks that were
// read before. On 0, reason and result are ready for Run to report.
int CMarkLocator::RecogniseGlobalMarks(CThreadRunner* runner, int& reason, int& result) {
  const TLocatorSettings s = Settings();
  platform::Clock& clock = platform::Clock::Current();
  const bool timed = m_bTimedRecognition != 0;
  LocatorLog(CLogger::INFO, Format("GlobalMarkRecogntion 当前定位平台=%d", LocatedPlatform()));
  if (timed) m_pStage->ResultPictures(false);
  const int start = std::max(m_list.Selected(), 0);
  const int count = GlobalCount();
  // The successful way out selects the row behind the last global mark, where RecogniseModuleMarks
  // then begins. The minimum keeps the selection in the list when no module rows follow.
  auto leave = [&](int ok) {
    m_list.Select(std::min(m_list.Selected() + 1, m_list.Count() - 1));
    m_pStage->ResultPictures(true);
    return ok;
  };
  if (start >= count) return leave(1);
  for (int row = start; row < count; ++row) {
    m_list.Select(row);
    const double x = m_GlobalMarks1.DesignX(row), y = m_GlobalMarks1.DesignY(row);
    // The model is loaded before the move, and results are cleared after it, so none of the
    // previous model's results enters the average.
    if (s.useMarkPointBindMode) LoadVisionModelForRow(row);
    LocatorLog(CLogger::INFO, Format(Text(locator_text::kMoveAndRecognise).c_str(), row + 1));
    MoveCameraTo(x, y, 1, runner, nullptr, 1, row);
    if (!VacuumReady()) {
      reason = 2;
      return 0;
    }
    clock.SleepMs(timed ? static_cast<uint32_t>(std::max(0, s.recognizeDelayMs)) : kUntimedSettleMs);
    if (!WaitGate()) {
      m_pStage->ResultPictures(true);
      reason = 2;
      return 0;
    }
    m_pStage->ClearResults();
    if (timed) {
      m_pStage->ResultPictures(true);
      bool timedOut = false;
      // Waits for recognizeCount results, one at least. A time-out is not yet the end: the signal
      // is given, and RecogniseAtCamera below still tries to average what came and may try other
      // models.
      if (WaitForResults(std::max(1, s.recognizeCount), s.recognizeDelayMs, timedOut)) {
        m_pStage->ResultPictures(false);
      } else if (timedOut) {
        reason = 0;
        FailureSignal();
      }
    } else {
      clock.SleepMs(kUntimedResultMs);
    }
    // The wait above also ends on a stop, so the flag is asked again before anything is stored.
    if (!WaitGate()) {
      m_pStage->ResultPictures(true);
      reason = 2;
      return 0;
    }
    if (RecogniseAtCamera(1)) {
      // The second camera's reading on machine type 4 is kept, and the pass goes on.
      if (s.axisCtrlMode == 4) RecogniseAtCamera2();
      if (!RecogniseNext()) {
        FailureTail(reason, result);
        return 0;
      }
      continue;
    }
    if (timed) m_pStage->ResultPictures(true);
    if (!s.expandSearchAround) {
      FailureTail(reason, result);
      return 0;
    }
    if (!SearchAround(runner, x, y, nullptr, 1, row, reason, result)) return 0;
  }
  return leave(1);
}

// Begins at the selected row, or behind the global marks when none is selected. Unlike the global
// marks, a module mark is reached through its module's projection and needs a single result in
// timed mode.
int CMarkLocator::RecogniseModuleMarks(CThreadRunner* runner, int& reason, int& result) {
  const TLocatorSettings s = Settings();
  platform::Clock& clock = platform::Clock::Current();
  const bool timed = m_bTimedRecognition != 0;
  if (timed) m_pStage->ResultPictures(false);
  const int selected = m_list.Selected();
  const int start = selected >= 0 ? selected : GlobalCount();
  for (int row = start; row < m_list.Count(); ++row) {
    m_list.Select(row);
    const int module = ModuleNumberOfText(m_list.Text(row, kPassModuleColumn));
    int index = 0;
    const double* mark = FindModuleMark(module, row, index);
    // A row without an entry in its module is passed over and does not fail the pass.
    if (!mark) continue;
    const double x = mark[0], y = mark[1];
    const size_t k = static_cast<size_t>(index - 1);
    // Platform 2 has its own module projections; while that list is empty it shares those of
    // platform 1.
    const auto& projections = LocatedPlatform() == 2 && !m_ModuleProj2.empty() ? m_ModuleProj2 : m_ModuleProj;
    const CProjection* projection = k < projections.size() ? projections[k].get() : nullptr;
    if (s.useMarkPointBindMode) LoadVisionModelForRow(row);
    MoveCameraTo(x, y, 1, runner, projection, index, row);
    clock.SleepMs(timed ? static_cast<uint32_t>(std::max(0, s.recognizeDelayMs)) : kUntimedSettleMs);
    if (!WaitGate()) {
      m_pStage->ResultPictures(true);
      reason = 2;
      return 0;
    }
    m_pStage->ClearResults();
    if (timed) {
      m_pStage->ResultPictures(true);
      bool timedOut = false;
      if (!WaitForResults(1, kModuleResultTimeoutMs, timedOut) && timedOut) {
        reason = 0;
        FailureSignal();
      }
    } else {
      clock.SleepMs(kUntimedResultMs);
    }
    if (!WaitGate()) {
      m_pStage->ResultPictures(true);
      reason = 2;
      return 0;
    }
    if (RecogniseAtCamera(1)) {
      if (!RecogniseNext()) {
        FailureTail(reason, result);
        return 0;
      }
      continue;
    }
    if (!s.expandSearchAround) {
      FailureTail(reason, result);
      return 0;
    }
    if (!SearchAround(runner, x, y, projection, index, row, reason, result)) return 0;
  }
  m_pStage->ResultPictures(true);
  return 1;
}

// Fits the measured global marks of the platform being located. A two-head machine fits both heads
// in one call. The located flag takes the outcome either way, so a failed fit also withdraws an
// earlier one.
int CMarkLocator::ComputeGlobalTransform() {
  const TLocatorSettings s = Settings();
  int platform = CurrentPlatform();
  if (s.haveCcdAxis) platform = LocatedPlatform();
  if (platform == 1 && IsDualHead()) {
    const int ok = CalcDualHeadResult();
    m_bGlobalLocated1 = ok;
    return ok;
  }
  CProjection& projection = platform == 2 ? *m_pProjPlat2 : *m_pProjPlat1;
  const int ok = CalcModuleResult(m_GlobalMarks1, projection);
  (platform == 2 ? m_bGlobalLocated2 : m_bGlobalLocated1) = ok;
  return ok;
}

// One whole pass. Reason 0 is a finished pass, 1 a pass that could not start or lost a mark, 2 a
// stop and 3 a failed fit. The single-round loop lets each failure break to the common end, which
// clears m_bLocating and reports the result.
int CMarkLocator::Run(CThreadRunner* runner) {
  const TLocatorSettings s = Settings();
  const locator_text::CThreadLanguage language(s.language);
  int result = 1, reason = 0;
  bool globalFitted = false;
  m_bLocating = 1;
  if (m_panel.sendToPanel) m_panel.sendToPanel(WM_MARK_RECOG_START, 0, 0);
  auto applyTransformMode = [this](int platform) {
    if (m_bGlobalLocateBox && (IsLocated(platform) || IsModuleLocated(platform))) {
      m_nTransformMode = 1;
      UpdatePanel();
    }
  };
  do {
    if (m_list.Count() == 0) BuildMarkList(0);
    if (m_list.Count() == 0) {
      Ask(Text(locator_text::kNothingToRecognise), kIconInformation, kButtonsOk);
      reason = 1;
      break;
    }
    if (!m_pStage) {
      reason = 1;
      break;
    }
    if (IsDualHead() && m_pStage->CameraCount() < 2) {
      Ask(res::SelectLangText(s.language, "双切割头模式下相机数量少于2，不能加工",
                              "If the number of cameras in dual-mode is less than 2, it cannot be processed",
                              "雙头模式下相機數量少於2，不能加工"),
          kIconWarning, kButtonsOk);
      reason = 1;
      break;
    }
    MoveToFocus();
    applyTransformMode(CurrentPlatform());
    // A start row behind the global marks skips their part and goes straight to the modules,
    // provided the local location box is on.
    m_list.Select(m_nStartRow);
    const int startRow = std::max(m_list.Selected(), 0);
    if (GlobalCount() > 0 && startRow < GlobalCount()) {
      const int ok = RecogniseGlobalMarks(runner, reason, result);
      m_bGlobalRecogResult = ok;
      if (!ok) break;
      if (!ComputeGlobalTransform()) {
        reason = 3;
        break;
      }
      globalFitted = true;
      if (s.axisCtrlMode != 4) RecentreOriginAfterApply();
    } else if (!m_bLocalLocateBox) {
      reason = 1;
      break;
    }
    const int serving = LocatedPlatform();
    applyTransformMode(serving);
    if (m_bLocalLocateBox && !m_ModuleMarks.empty()) {
      if (IsLocated(serving) && m_bGlobalLocateBox) RefreshMarkListCtrl();
      const int ok = RecogniseModuleMarks(runner, reason, result);
      m_bLocalRecogResult = ok;
      if (!ok) break;
      if (!s.useOneMarkLocator) {
        auto& projections = serving == 2 && !m_ModuleProj2.empty() ? m_ModuleProj2 : m_ModuleProj;
        // The modules are fitted in order and the first failure ends the loop. The located flag is
        // rewritten for each one, so it ends up set when all of them were fitted.
        for (size_t i = 0; i < m_ModuleMarks.size(); ++i) {
          // Without global marks nothing has moved the origin yet, so the first module does it,
          // before any module is fitted.
          if (i == 0 && GlobalCount() == 0) RecentreOriginFromFirstModule(serving);
          int fitted = 0;
          if (serving == 1 && IsDualHead()) {
            fitted = i < m_ModuleProj.size() && i < m_ModuleProj2.size()
                         ? CalcDualHeadModuleResult(m_ModuleMarks[i], *m_ModuleProj[i], *m_ModuleProj2[i], i == 0)
                         : 0;
            m_bGlobalLocated1 = fitted;
          } else if (i < projections.size()) {
            fitted = CalcModuleResult(m_ModuleMarks[i], *projections[i]);
          }
          (serving == 2 ? m_bLocalLocated2 : m_bLocalLocated1) = fitted;
          if (!fitted) {
            reason = 3;
            break;
          }
        }
      } else if (s.haveCcdAxis) {
        // The lock covers the copy and the flag together, so a reader that takes the same lock
        // cannot see the flag with half-copied marks.
        platform::NamedLock sync("MarkSync");
        (serving == 2 ? m_ModuleMarksPlat2 : m_ModuleMarksPlat1) = m_ModuleMarks;
        (serving == 2 ? m_bLocalLocated2 : m_bLocalLocated1) = 1;
      } else {
        (CurrentPlatform() == 2 ? m_bLocalLocated2 : m_bLocalLocated1) = 1;
      }
    }
  } while (false);
  RefreshMarkListCtrl();
  if (IsDualHead() && globalFitted && m_pStage) {
    // Both heads measured: the first head's camera is the one in use again.
    m_pStage->SelectCamera(s.leftCcdId);
    SetUsingCamera(s.leftCcdId);
  }
  m_bStopCaption = 0;
  // Cleared before the result goes out, so the handler already finds the pass over.
  m_bLocating = 0;
  UpdatePanel();
  if (m_panel.sendToPanel) m_panel.sendToPanel(WM_MARK_RECOG_RESULT, static_cast<uint64_t>(result), reason);
  else OnMarkRecogResult(result, reason);
  return result;
}

// ---- panel commands that recognise or step without a pass

void CMarkLocator::OnRecognise() {
  // The window handles input while a recognition waits: a second press (or F2) then
  // has nothing to add to the one that runs.
  if (!m_pStage || m_bRecognisingFromButton) return;
  m_bRecognisingFromButton = true;
  m_pStage->ClearResults();
  m_pStage->ResultPictures(true);
  WaitPumpingMessages(kUntimedSettleMs);
  const int recognised = RecogniseAtCamera(0);
  // Cleared before the failure box, so a new recognition is possible from there on.
  m_bRecognisingFromButton = false;
  if (!recognised) {
    LocatorLog(CLogger::ERROR, Text(locator_text::kRecognitionFailed));
    Ask(Text(locator_text::kRecognitionFailed), kIconWarning, kButtonsOk);
  }
}

// The row must lie in the list; the four step commands see to that. A logId of 0 writes no log
// line.
void CMarkLocator::MoveToRow(int row, int logId) {
  const TLocatorSettings s = Settings();
  if (s.useMarkPointBindMode) LoadVisionModelForRow(row);
  if (logId) LocatorLog(CLogger::INFO, Text(logId));
  m_list.Select(row);
  MoveCameraToRowMark(row, false);
}

// A row outside the list is ignored. Unlike MoveToRow this loads no vision model and uses the
// first mark's camera.
void CMarkLocator::MoveCameraToListMark(int row) {
  if (row < 0 || row >= m_list.Count()) return;
  m_list.Select(row);
  LocatorLog(CLogger::INFO, Format(Text(locator_text::kMoveToListMark).c_str(), row + 1));
  MoveCameraToRowMark(row, true);
}

void CMarkLocator::MoveCameraToRowMark(int row, bool firstMarksCamera) {
  // Mark index 0: on the two-head machine the camera of the first mark is used; else
  // the row's own mark chooses it.
  if (row < GlobalCount()) {
    // The 0 after the position starts the move without waiting for the camera to arrive.
    MoveCameraTo(m_GlobalMarks1.DesignX(row), m_GlobalMarks1.DesignY(row), 0, nullptr, nullptr, 1,
                 firstMarksCamera ? 0 : row);
    return;
  }
  int index = 0;
  const double* mark = FindModuleMark(ModuleNumberOfText(m_list.Text(row, kPassModuleColumn)), row, index);
  if (!mark) return;
  const size_t k = static_cast<size_t>(index - 1);
  const bool second = MachineType() == 1 && LocatedPlatform() == 2;
  const auto& projections = second && !m_ModuleProj2.empty() ? m_ModuleProj2 : m_ModuleProj;
  MoveCameraTo(mark[0], mark[1], 0, nullptr, k < projections.size() ? projections[k].get() : nullptr,
               firstMarksCamera ? 1 : index, firstMarksCamera ? 0 : row);
}

void CMarkLocator::OnFirstMark() {
  if (m_list.Selected() < 0) {
    Ask(Text(locator_text::kNotSelected), kIconInformation, kButtonsOk);
    return;
  }
  if (GlobalCount() == 0 && m_ModuleMarks.empty()) return;
  MoveToRow(0, locator_text::kMoveFirst);
}

void CMarkLocator::OnNextMark() {
  const int selected = m_list.Selected();
  if (selected < 0) {
    Ask(Text(locator_text::kNotSelected), kIconInformation, kButtonsOk);
    return;
  }
  // Wraps round: with four rows, the step after row 3 goes to row 0.
  MoveToRow(selected + 1 >= m_list.Count() ? 0 : selected + 1, locator_text::kMoveNext);
}

void CMarkLocator::OnPrevMark() {
  const int selected = m_list.Selected();
  if (selected < 0) {
    Ask(Text(locator_text::kNotSelected), kIconInformation, kButtonsOk);
    return;
  }
  MoveToRow(selected == 0 ? m_list.Count() - 1 : selected - 1, locator_text::kMovePrev);
}

void CMarkLocator::OnLastMark() {
  const int last = m_list.Count() - 1;
  // Needs a list but no selection. A list longer than kMaxMarksPerSet gets the same message as an
  // empty one.
  if (last < 0 || last > kMaxMarksPerSet - 1) {
    Ask(Text(locator_text::kNotSelected), kIconInformation, kButtonsOk);
    return;
  }
  MoveToRow(last, locator_text::kMoveLast);
}

// The transform can be switched on only when the current platform has a global or a module fit;
// otherwise the mode drops back to 0. The panel is refreshed in both cases.
void CMarkLocator::OnUseTransform() {
  const int platform = CurrentPlatform();
  if (!IsLocated(platform) && !IsModuleLocated(platform)) {
    Ask(Text(locator_text::kNoTransform), kIconWarning, kButtonsOk);
    m_nTransformMode = 0;
  } else {
    m_nTransformMode = 1;
  }
  UpdatePanel();
}
