// Camera moves to marks: the stage target from the design point, the camera choice,
// the in-position wait with its limit, interference and time-out alarms.
#include <cmath>

#include "app/cam/projection.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/vision/camera_stage.h"
#include "app/vision/locator.h"
#include "app/vision/locator_settings.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"

using locator_text::Format;

namespace {

// Firmware after this date reports the counts that show limit-signal interference.
constexpr int kInterferenceFirmware = 20211208;
// Paused once, straight after the move command, if a limit bit is already up; it applies even to a
// move that isn't waited for.
constexpr uint32_t kLimitSettleMs = 300;
// Pause between the first sight of a limit bit and the second read that decides the alarm, so a
// short glitch on the signal does not end the move.
constexpr uint32_t kLimitRecheckMs = 1000;
constexpr uint32_t kPlatformPollMs = 20;
constexpr uint32_t kCameraAxisPollMs = 50;

// One message in its three wordings. The fields stand in the order in which res::SelectLangText
// takes them, so the initialisers below depend on this order.
struct TLang {
  const char* simplified;
  const char* english;
  const char* traditional;
};

const TLang kLimitHeading{"轴极限报警", "Axle limit alarm", "軸極限報警"};
const TLang kLimitPrefix{"移动定位点时", "When moving to locator", "移動定位點時"};
// The limit texts follow the lead-in as they are: the Chinese ones end in a comma, the
// English and traditional ones carry no separator.
const TLang kXPositive{"X轴碰到正极限,", "X axis hits positive limit", "X軸碰到正極限"};
const TLang kXNegative{"X轴碰到负极限,", "X axis hits negative limit", "X軸碰到負極限"};
const TLang kY1Positive{"Y1轴碰到正极限,", "Y1 axis hits positive limit", "Y1軸碰到正極限"};
const TLang kY1Negative{"Y1轴碰到负极限,", "Y1 axis hits negative limit", "Y1軸碰到負極限"};
const TLang kY2Positive{"Y2轴碰到正极限,", "Y2 axis hits positive limit", "Y2軸碰到正極限"};
const TLang kY2Negative{"Y2轴碰到负极限,", "Y2 axis hits negative limit", "Y2軸碰到負極限"};

const TLang kMoveAgainX1{"X 轴极限信号受到干扰触发，导致平台1停止，需要重新移动到目标位置",
                         "The x-axis limit signal is triggered by interference, causing platform 1 to stop and need to "
                         "move to the target position again",
                         "X 軸極限訊號受到干擾促發，導致平臺1停止，需要重新移動到目標位置"};
const TLang kMoveAgainY1{"Y 轴极限信号受到干扰触发，导致平台1停止，需要重新移动到目标位置",
                         "The Y-axis limit signal is triggered by interference, causing platform 1 to stop and need to "
                         "move to the target position again",
                         "Y 軸極限訊號受到干擾觸發，導致平臺1停止，需要重新移動到目標位置"};
const TLang kMoveAgainX2{"X 轴极限信号受到干扰触发，导致平台2停止，需要重新移动到目标位置",
                         "The x-axis limit signal is triggered by interference, causing platform 2 to stop and need to "
                         "move to the target position again",
                         "X 軸極限訊號受到干擾觸發，導致平臺2停止，需要重新移動到目標位置"};
const TLang kMoveAgainY2{"Y2 轴极限信号受到干扰触发，导致平台2停止，需要重新移动到目标位置",
                         "The Y2-axis limit signal is triggered by interference, causing platform 2 to stop and need to "
                         "move to the target position again",
                         "Y2 軸極限訊號受到干擾觸發，導致平臺2停止，需要重新移動到目標位置"};
const TLang kReprocessXLog{"X轴极限受到干扰触发，请处理干扰后重新加工",
                           "The x-axis limit is triggered by interference. Please deal with the interference and reprocess",
                           "X軸極限受到感染觸發，請處理干擾後重新加工"};
const TLang kReprocessXLog2{"X轴极限受到干扰触发，请处理干扰后重新加工",
                            "The x-axis limit is triggered by interference. Please deal with the interference and reprocess",
                            "X軸極限受到干擾觸發，請處理干擾後重新加工"};
const TLang kReprocessX{"X轴极限受到干扰触发，请处理干扰后重新加工",
                        "The x-axis limit is triggered by interference. Please deal with the interference and reprocess",
                        "X軸極限受到干擾觸發，請處理干擾後重新加工"};
const TLang kReprocessYLog{"Y轴极限受到干扰触发，请处理干扰后重新加工",
                           "The y-axis limit is triggered by interference. Please deal with the interference and reprocess",
                           "Y軸極限受到干擾觸發，請處理後重新加工"};
const TLang kReprocessY{"Y轴极限受到干扰触发，请处理干扰后重新加工",
                        "The Y-axis limit is triggered by interference. Please deal with the interference and reprocess",
                        "Y軸極限受到干擾觸發，請處理後重新加工"};
const TLang kReprocessY2{"Y2轴极限受到干扰触发，请处理干扰后重新加工",
                         "The Y2-axis limit is triggered by interference. Please deal with the interference and reprocess",
                         "Y2軸極限受到干擾觸發，請處理後干擾後重新加工"};
const TLang kHeadingX{"X轴极限受到干扰触发", "X - axis limit triggered by interference", "X軸極限受到干擾觸發"};
const TLang kHeadingY{"Y轴极限受到干扰触发", "Y - axis limit triggered by interference", "Y軸極限受到干擾觸發"};
const TLang kHeadingY2{"Y2轴极限受到干扰触发", "Y2 - axis limit triggered by interference", "Y2軸極限受到干擾觸發"};

const TLang kCommLoop{"同步移到定点位置查询通讯错误",
                      "Synchronously move to the fixed position to query the communication error",
                      "同步移到定位點位置查詢通訊錯誤"};
const TLang kCommAfter{"同步移到定点位置查询通讯错误",
                       "Synchronously move to the fixed position to query the communication error",
                       "同步移到頂點位置查詢通訊錯誤"};
const TLang kBackInTolerance{"同步移到定位点超时之后再次查询恢复正常",
                             "After the synchronization moves to the anchor point timeout, the query returns to normal "
                             "again",
                             "同步移到定位點超時之後再次查詢恢復正常"};

// Time-out report.
const TLang kHint{"请检查驱动器是否有报警和刚性是否满足要求",
                  "Please check whether the driver has alarm and whether the rigidity meets the requirements",
                  "請檢查驅動器是否有報警和剛性是否滿足要求"};
const TLang kTitleX{"X轴未能及时到达定位点报警提示\n\r\n\r", "Alarm prompt for X-axis failing to reach the fixed point in time\n\r\n\r",
                    "X軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kTitleY1{"Y 轴未能及时到达定位点报警提示\n\r\n\r",
                     "Alarm prompt for Y-axis failing to reach the fixed point in time\n\r\n\r",
                     "Y 軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kTitleXY1{"X Y 轴未能及时到达定位点报警提示\n\r\n\r",
                      "Alarm prompt for X Y-axis failing to reach the fixed point in time\n\r\n\r",
                      "X Y 軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kTitleY2{"Y2 轴未能及时到达定位点报警提示\n\r\n\r",
                     "Alarm prompt for Y2-axis failing to reach the fixed point in time\n\r\n\r",
                     "Y2 軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kTitleXY2{"X Y2 轴未能及时到达定位点报警提示\n\r\n\r",
                      "Alarm prompt for X Y2-axis failing to reach the fixed point in time\n\r\n\r",
                      "X Y2 軸未能及時到達定位點報警提示\n\r\n\r"};
// The four numbers are passed by position from bits 0, 1, 4 and 5 of the status word. Each wording
// must keep the same conversions in the same order, because one argument list serves all three.
const TLang kStatus{"电机状态：正极限:[%d] 负极限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r",
                    "Moto status：pos:[%d] neg:[%d] inpostion:[%d] enable:[%d]\n\r\n\r",
                    "電機狀態：正極限:[%d] 負極限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r"};
const TLang kStatusX{"X 电机状态：正极限:[%d] 负极限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r",
                     "X Moto status：pos:[%d] neg:[%d] inpostion:[%d] enable:[%d]\n\r\n\r",
                     "X 電機狀態：正極限:[%d] 負極限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r"};
const TLang kStatusY{"Y 电机状态：正极限:[%d] 负极限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r",
                     "Y Moto status：pos:[%d] neg:[%d] inpostion:[%d] enable:[%d]\n\r\n\r",
                     "Y 電機狀態：正極限:[%d] 負極限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r"};
const TLang kStatusY2{"Y2 电机状态：正极限:[%d] 负极限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r",
                      "Y2 Moto status：pos:[%d] neg:[%d] inpostion:[%d] enable:[%d]\n\r\n\r",
                      "Y2 電機狀態：正極限:[%d] 負極限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r"};
const TLang kLabelX{"X轴", "X axis", "X軸"};
const TLang kLabelY{"Y轴", "Y axis", "Y軸"};
const TLang kPositions{"目标位置：%.3f mm,实际位置：%.3f mm\n\r\n\r", "Target position：%.3f mm,actual position：%.3f mm\n\r\n\r",
                       "目標位置：%.3f mm,實際位置：%.3f mm\n\r\n\r"};
const TLang kDeviation{"实际位置与目标位置偏差：%.3f mm\n\r\n\r", "Target position and actual position offset：%.3f mm\n\r\n\r",
                       "實際位置與目標位置偏差：%.3f mm\n\r\n\r"};
const TLang kAllowance{"允许公差：%.4f mm\n\r\n\r", "Allowable offset：%.4f mm\n\r\n\r", "允許公差：%.4f mm\n\r\n\r"};
const TLang kTime{"同步到位时间：%d ms\n\r\n\r", "Synchronization in place time：%d ms\n\r\n\r", "同步到位時間：%d ms\n\r\n\r"};
const TLang kSpeed{"轴速度：%d\n\r\n\r", "Axis speed：%d\n\r\n\r", "軸速度：%d\n\r\n\r"};

struct TAxisReport {
  const char* name;  // "X", "Y", "Y2"
  int motor;
  double target, position;
  int status;
  std::string v;
  int speed;
};

// Gives one bit of a motor status word as 0 or 1. For the word 33 (binary 100001) bits 0 and 5
// give 1, while bits 1 and 4 give 0: positive limit hit and drive enabled, but not in position.
int Bit(int word, int bit) { return (word >> bit) & 1; }

}  // namespace

// Builds the alarm text purely from the values handed in, without asking the stage for anything.
// In each array index 0 is X and index 1 is the Y motor of the platform. With one missed axis the
// text covers that axis alone; with two, each reading appears once per axis. The heading goes out
// through the pointer, the body is the return value.
std::string CMarkLocator::CameraTimeoutReport(int language, int platform, bool xMissed, bool yMissed,
                                              const std::string (&v)[2], const int (&status)[2], const int (&speed)[2],
                                              const double (&target)[2], const double (&position)[2],
                                              double tolerance, int timeoutMs, std::string* heading) {
  const auto t = [language](const TLang& l) { return std::string(res::SelectLangText(language, l.simplified, l.english, l.traditional)); };
  const auto f = [&](const TLang& l, auto... args) { return Format(t(l).c_str(), args...); };
  const bool two = platform == 2;
  const bool both = xMissed && yMissed;
  // With neither flag set this would fall through to the Y title, so the caller makes sure at
  // least one flag is true.
  const TLang& title = both ? (two ? kTitleXY2 : kTitleXY1) : xMissed ? kTitleX : (two ? kTitleY2 : kTitleY1);
  // The heading is optional; a null pointer skips it.
  if (heading) *heading = t(title) + t(kHint);
  std::string out;
  if (!both) {
    // Index of the single axis being reported, used for status, speed and positions alike.
    const int a = xMissed ? 0 : 1;
    out += f(kStatus, Bit(status[a], 0), Bit(status[a], 1), Bit(status[a], 4), Bit(status[a], 5));
    out += t(a == 0 ? kLabelX : kLabelY) + v[a] + "\n\r\n\r";
    out += f(kPositions, target[a], position[a]);
    // Signed, actual minus target: a target of 100.000 and a position of 99.950 print -0.050,
    // which shows the axis stopped short on the low side.
    out += f(kDeviation, position[a] - target[a]);
    out += f(kAllowance, tolerance);
    out += f(kTime, timeoutMs);
    out += f(kSpeed, speed[a]);
    return out;
  }
  // The English lines put a space between the axis and the text ("X Target position").
  const std::string gap = language == 1 || language == 2 ? "" : " ";
  const std::string x = "X" + gap;
  const std::string y = (two ? "Y2" : "Y") + gap;
  // On platform 2 this line goes out without an axis name for languages 1 and 2; on platform 1 it
  // names X in every language.
  out += f(two ? kStatus : kStatusX, Bit(status[0], 0), Bit(status[0], 1), Bit(status[0], 4), Bit(status[0], 5));
  // For the other languages on platform 2 the line just written is replaced by the one that names
  // X. The plain assignment is right because nothing else is in the text yet; any output added
  // before this point would be lost.
  if (two && language != 1 && language != 2) out = f(kStatusX, Bit(status[0], 0), Bit(status[0], 1), Bit(status[0], 4), Bit(status[0], 5));
  out += f(two ? kStatusY2 : kStatusY, Bit(status[1], 0), Bit(status[1], 1), Bit(status[1], 4), Bit(status[1], 5));
  out += t(kLabelX) + v[0] + "\n\r\n\r";
  out += t(kLabelY) + v[1] + "\n\r\n\r";
  out += x + f(kPositions, target[0], position[0]);
  out += y + f(kPositions, target[1], position[1]);
  out += x + f(kDeviation, position[0] - target[0]);
  out += y + f(kDeviation, position[1] - target[1]);
  out += f(kAllowance, tolerance);
  out += f(kTime, timeoutMs);
  out += x + f(kSpeed, speed[0]);
  out += y + f(kSpeed, speed[1]);
  return out;
}

// Picks the camera by row. coilWorkMode 0 always takes the left one and 1 always the right one;
// any other value alternates, even rows left and odd rows right. With mode 2, row 4 gives 4 % 2 =
// 0 and the left camera, row 3 gives 1 and the right one. The offsets it stores are read by
// MoveCameraTo right afterwards. The result is always 1.
int CMarkLocator::SelectCameraForRow(int row) {
  const TLocatorSettings s = Settings();
  ICameraStage* stage = Stage();
  auto useLeft = [&] {
    m_dCamOffsetX = s.camOffsetX;
    m_dCamOffsetY = s.camOffsetY;
    if (stage) stage->SelectCamera(s.leftCcdId);
    SetUsingCamera(s.leftCcdId);
    m_dPixelsPerMm = s.kcr;
  };
  if (s.coilWorkMode == 0 || (s.coilWorkMode != 1 && row % 2 == 0)) {
    useLeft();
    return 1;
  }
  m_dCamOffsetX = s.camOffsetX2;
  m_dCamOffsetY = s.camOffsetY2;
  if (stage) stage->SelectCamera(s.rightCcdId);
  SetUsingCamera(s.rightCcdId);
  // The right camera has a scale of its own under either of these settings; otherwise this
  // function leaves m_dPixelsPerMm as it was.
  if (s.doubleAdgMode || s.doubleCameraFactor) m_dPixelsPerMm = s.kcr2;
  return 1;
}

// Picks the camera, or just its offsets, from the X of the target. Without multiCcdLocation
// nothing changes and the offsets set earlier stay in force. The result is 1 on every path, so it
// carries no information about the choice.
int CMarkLocator::SelectCameraForTarget(double x) {
  const TLocatorSettings s = Settings();
  if (!s.multiCcdLocation) return 1;
  ICameraStage* stage = Stage();
  if (stage && stage->CameraCount() > 1) {
    // Here the camera in use is kept whatever the target is; scale and offsets are merely reloaded
    // to match it.
    if (s.highAndLowPowerMirror) {
      const bool left = s.usingCcdId == s.leftCcdId;
      m_dPixelsPerMm = left ? s.kcr : s.kcr2;
      m_dCamOffsetX = left ? s.camOffsetX : s.camOffsetX2;
      m_dCamOffsetY = left ? s.camOffsetY : s.camOffsetY2;
      return 1;
    }
    if (s.axisCtrlMode != 1) {
      double px = 0, py = 0, ox = 0, oy = 0;
      // The present position gives the direction of travel, which decides which of the two range
      // limits below applies.
      stage->PlatformPosition(px, py);
      const bool platformController = s.axisCtrlMode == 6 || s.axisCtrlMode == 8;
      stage->Origin(CurrentPlatform(), platformController, ox, oy);
      int choice;
      // Moving towards larger X, the left camera stays the choice while the target lies below the
      // right camera's offset plus cutRangeLeft. With ox = 10, x = 200, camOffsetX2 = 150 and
      // cutRangeLeft = 50, 200 > 210 is false, so the right camera is taken. Moving the other way,
      // or not at all, the limit is the left camera's offset plus cutRangeRight. Between the two
      // limits the same target can therefore get a different camera depending on where the
      // platform comes from.
      if (x > px) choice = s.camOffsetX2 + s.cutRangeLeft > ox + x ? s.leftCcdId : s.rightCcdId;
      else choice = ox + x <= s.camOffsetX + s.cutRangeRight ? s.leftCcdId : s.rightCcdId;
      // The stage is told to switch just when the choice differs from the camera in use; the
      // offsets below are set either way.
      if (choice != s.usingCcdId) {
        stage->SelectCamera(choice);
        SetUsingCamera(choice);
      }
      const bool left = choice == s.leftCcdId;
      m_dCamOffsetX = left ? s.camOffsetX : s.camOffsetX2;
      m_dCamOffsetY = left ? s.camOffsetY : s.camOffsetY2;
      return 1;
    }
  }
  // Reached with a single camera, no stage, or axisCtrlMode 1: the offsets then follow the located
  // platform and no camera is switched.
  const bool first = LocatedPlatform() == 1;
  m_dCamOffsetX = first ? s.camOffsetX : s.camOffsetX2;
  m_dCamOffsetY = first ? s.camOffsetY : s.camOffsetY2;
  return 1;
}

// Form without a runner, so the wait cannot be ended by a stop request. flag is passed on as the
// module and markIndex as the row. The result is 1 even if the move ended in an alarm or a
// time-out, so callers cannot use it as proof of arrival.
int CMarkLocator::MoveCameraTo(double x, double y, int mode, const CProjection* module, int flag, int markIndex) {
  MoveCameraTo(x, y, mode, nullptr, module, flag, markIndex);
  return 1;
}

// Turns a design point into a stage target and starts the move. The camera is chosen first,
// because that sets the offsets; then the best available fit is applied: the module's projection
// if modules are located, else the platform's global one, else the plain point plus the last
// deviation. With a camera axis the move goes to MoveCameraAxisTo, otherwise to WaitPlatformAt.
void CMarkLocator::MoveCameraTo(double x, double y, int wait, CThreadRunner* runner, const CProjection* moduleProjection,
                                int module, int row) {
  ICameraStage* stage = Stage();
  if (!stage) return;
  const TLocatorSettings s = Settings();
  stage->ApplyAxisSpeeds(2);
  if (s.axisCtrlMode == 2) SelectCameraForRow(row);
  else SelectCameraForTarget(x);
  // Must be read after the selection above, which may have just rewritten these members.
  double cx = m_dCamOffsetX, cy = m_dCamOffsetY;
  // The inspection offset replaces the camera offset altogether; the two are not added.
  if (s.haveAoiCheck && m_bUseAoiOffset) {
    cx = s.aoiOffsetX;
    cy = s.aoiOffsetY;
  }
  const int platform = LocatedPlatform();
  const bool g = IsLocated(platform), l = IsModuleLocated(platform);
  // Target while nothing is located: with x = 100, a camera offset of 30 and a last deviation of
  // 0.2, tx is 70.2.
  double tx = x - cx + m_dLastDevX, ty = y - cy + m_dLastDevY;
  if (moduleProjection && l) {
    if (s.useOneMarkLocator) {
      // The call is handed m_dLastDevX and m_dLastDevY, so the target is worked out again after it
      // instead of keeping the value from above.
      TransformByModule(0, 0, m_dLastDevX, m_dLastDevY, module, s.haveCcdAxis);
      tx = x - cx + m_dLastDevX;
      ty = y - cy + m_dLastDevY;
    } else {
      // The projection already yields the measured place of the mark, so the last deviation is not
      // added here, nor in the global case below.
      double mx = 0, my = 0;
      moduleProjection->Transform(x, y, mx, my);
      tx = mx - cx;
      ty = my - cy;
    }
  } else if (g) {
    double mx = 0, my = 0;
    (platform == 1 ? *m_pProjPlat1 : *m_pProjPlat2).Transform(x, y, mx, my);
    tx = mx - cx;
    ty = my - cy;
    if (s.haveCcdAxis) LocatorLog(CLogger::INFO, Format("CurMarkLocPlatNo=%d", platform));
  }
  if (s.haveCcdAxis) {
    MoveCameraAxisTo(tx, ty, wait, runner);
    return;
  }
  WaitPlatformAt(tx, ty, wait, runner);
}

// Sends the platform to the target and polls until it is in tolerance, a stop is requested, an
// alarm is raised or the time runs out. Nothing is returned, so the caller cannot tell these
// endings apart. Stage() must not be null; MoveCameraTo checks this before the call.
void CMarkLocator::WaitPlatformAt(double tx, double ty, int wait, CThreadRunner* runner) {
  ICameraStage& stage = *Stage();
  const TLocatorSettings s = Settings();
  const int language = s.language;
  const auto t = [language](const TLang& l) { return std::string(res::SelectLangText(language, l.simplified, l.english, l.traditional)); };
  const bool two = CurrentPlatform() == 2;
  // X is motor 1 on both platforms, while Y is motor 4 on platform 2 and motor 2 otherwise. Limit
  // checks, queries and messages all follow this choice.
  const int yMotor = two ? 4 : 2;
  const double tolerance = s.moveTolerance;
  // A negative setting must become 0 before the cast: -1 would otherwise turn into a huge unsigned
  // number and the wait would practically never time out.
  const uint64_t timeout = static_cast<uint64_t>(std::max(0, s.moveTimeoutMs));
  // In these two modes a false result from PlatformPosition is ignored, except on platform 2, and
  // the coordinates it left are used.
  const bool readAlwaysGood = (s.axisCtrlMode == 6 || s.axisCtrlMode == 8) && !two;
  platform::Clock& clock = platform::Clock::Current();

  stage.MovePlatform(tx, ty);
  // Mask 3 covers both limit bits, positive and negative, of either motor.
  if ((stage.MotorStatusWord(1) | stage.MotorStatusWord(yMotor)) & 3) clock.SleepMs(kLimitSettleMs);
  if (wait == 0) return;

  uint64_t start = clock.TickMs();
  // Allows a single repeat of the move after interference; the next inconsistent signal raises the
  // alarm.
  bool moved = false;
  double px = 0, py = 0;
  // Captures by reference, so each call judges the latest reading. Both axes must be inside, and a
  // deviation equal to the tolerance still counts as arrived.
  const auto inPosition = [&] { return std::fabs(tx - px) <= tolerance && std::fabs(ty - py) <= tolerance; };
  for (;;) {
    // Leaves without a message and without sending the stage a halt.
    if (runner && runner->IsStopRequested()) return;
    // A failed read is tried again until the limit has passed, and then reported as a
    // communication error, since no position is known that an axis report could show.
    if (!stage.PlatformPosition(px, py) && !readAlwaysGood) {
      if (clock.TickMs() - start > timeout) {
        Ask(t(kCommLoop), kIconNone, kButtonsOk);
        return;
      }
      continue;
    }
    // Tested before the limit bits, so a target that has been reached is accepted even if a limit
    // signal is up.
    if (inPosition()) return;
    int xWord = stage.MotorStatusWord(1), yWord = stage.MotorStatusWord(yMotor);
    // The alarm needs a limit bit in the second read too. If both words are clear by then, the
    // wait simply goes on, with the pause counted against the time limit.
    if ((xWord | yWord) & 3) {
      clock.SleepMs(kLimitRecheckMs);
      xWord = stage.MotorStatusWord(1);
      yWord = stage.MotorStatusWord(yMotor);
      if ((xWord | yWord) & 3) {
        // Each bit adds its own piece, so several limits can appear together: an X word of 1 and a
        // Y word of 2 name the positive X limit and the negative Y limit.
        std::string detail = t(kLimitPrefix);
        if (xWord & 1) detail += t(kXPositive);
        if (xWord & 2) detail += t(kXNegative);
        if (yWord & 1) detail += t(two ? kY2Positive : kY1Positive);
        if (yWord & 2) detail += t(two ? kY2Negative : kY1Negative);
        LocatorLog(CLogger::ERROR, detail);
        stage.ShowAlarm(t(kLimitHeading), detail);
        return;
      }
    }
    // The date is held as a yyyymmdd number, so a plain comparison orders it; firmware of exactly
    // that date does not take this check.
    if (m_nMccFirmwareDate > kInterferenceFirmware) {
      // Holds the number of the motor whose signal is inconsistent, 0 for none. X is asked first,
      // so a Y fault shows up here only while X is consistent.
      int failed = 0;
      if (!stage.LimitSignalConsistent(1)) failed = 1;
      else if (!stage.LimitSignalConsistent(yMotor)) failed = yMotor;
      if (failed) {
        const bool isX = failed == 1;
        if (!moved) {
          // The interference stopped the platform short of its target, so the same target has to
          // be sent again; waiting longer would not bring it there.
          stage.MovePlatform(tx, ty);
          LocatorLog(CLogger::WARNING, t(isX ? (two ? kMoveAgainX2 : kMoveAgainX1) : (two ? kMoveAgainY2 : kMoveAgainY1)));
          moved = true;
          // The repeated move gets a full time limit of its own, except for X on platform 2, where
          // the time goes on counting from the earlier start.
          if (!(two && isX)) start = clock.TickMs();
          continue;
        }
        const TLang& log = isX ? (two ? kReprocessXLog2 : kReprocessXLog) : (two ? kReprocessY2 : kReprocessYLog);
        const TLang& detail = isX ? kReprocessX : (two ? kReprocessY2 : kReprocessY);
        LocatorLog(CLogger::WARNING, t(log));
        stage.ShowAlarm(t(isX ? kHeadingX : (two ? kHeadingY2 : kHeadingY)), t(detail));
        return;
      }
    }
    // Placed after the position check, so at least one reading is judged even with a limit of 0.
    if (clock.TickMs() - start > timeout) break;
    // Time spent in this wait counts towards the limit too, as start is not moved.
    if (m_RecogEvent) m_RecogEvent->Wait();
    clock.SleepMs(kPlatformPollMs);
  }
  // One last reading: the axes may have settled during the final pause, in which case the alarm
  // would be pointless.
  if (!stage.PlatformPosition(px, py) && !readAlwaysGood) {
    Ask(t(kCommAfter), kIconNone, kButtonsOk);
    return;
  }
  if (inPosition()) {
    LocatorLog(CLogger::INFO, t(kBackInTolerance));
    return;
  }
  // The report shows positions with the work origin added. Target and position are shifted alike,
  // so the deviation stays the same: 50.00 and 49.90 with an origin of 200 become 250.00 and
  // 249.90, still 0.10 apart.
  double ox = 0, oy = 0;
  stage.Origin(two ? 2 : 1, s.axisCtrlMode == 6 || s.axisCtrlMode == 8, ox, oy);
  const double target[2] = {tx + ox, ty + oy};
  const double position[2] = {px + ox, py + oy};
  const std::string v[2] = {stage.Query("#1V"), stage.Query(two ? "#4V" : "#2V")};
  const int status[2] = {stage.MotorStatusWord(1), stage.MotorStatusWord(yMotor)};
  const int speed[2] = {std::atoi(stage.Query("I124").c_str()), std::atoi(stage.Query(two ? "I424" : "I224").c_str())};
  const bool xMissed = std::fabs(position[0] - target[0]) > tolerance;
  const bool yMissed = std::fabs(position[1] - target[1]) > tolerance;
  std::string heading;
  // Adding the origin can round a borderline deviation back inside the tolerance and leave both
  // flags false. The first flag is then forced to true, so the report falls back to X; if just Y
  // missed it stays false and the report is about Y.
  const std::string detail = CameraTimeoutReport(language, two ? 2 : 1, xMissed || !yMissed, yMissed, v, status, speed,
                                                 target, position, tolerance, static_cast<int>(timeout), &heading);
  LocatorLog(CLogger::INFO, detail);
  stage.ShowAlarm(heading, detail);
}

// Moves the mark under a camera that has its own axis: motor 8 carries X and the located
// platform's motor 2 or 4 carries Y. Unlike WaitPlatformAt it looks at neither limit bits nor
// interference while waiting; it ends on arrival, on a stop request or with the time-out message.
// It also needs a stage that is not null.
void CMarkLocator::MoveCameraAxisTo(double tx, double ty, int wait, CThreadRunner* runner) {
  ICameraStage& stage = *Stage();
  const TLocatorSettings s = Settings();
  platform::Clock& clock = platform::Clock::Current();
  const int p = LocatedPlatform();
  double ox = 0, oy = 0;
  stage.Origin(p, false, ox, oy);
  const int n = p == 1 ? 2 : 4;
  // The origin is added before scaling, because the command takes an absolute axis position in
  // controller units. With ty = 100, oy = 20 and a scale of 1000, motor 2 is sent
  // "#2j=120000.0000".
  stage.Send(Format("#%dj=%.4f", n, (ty + oy) * stage.AxisScale(n)));
  stage.Send(Format("#%dj=%.4f", 8, (tx + ox) * stage.AxisScale(8)));
  if (wait == 0) return;
  const uint64_t start = clock.TickMs();
  double cam = 0, y = 0;
  while (clock.TickMs() - start <= static_cast<uint64_t>(std::max(0, s.moveTimeoutMs))) {
    const double scale8 = stage.AxisScale(8);
    // A scale of 0 gives position 0 instead of a division by zero.
    cam = scale8 != 0 ? std::atof(stage.Query("#8p").c_str()) / scale8 : 0;
    stage.AxisPosition(n, y);
    // Both readings are axis positions, so the origin belongs on the target side of the comparison
    // as well.
    if (std::fabs(cam - (tx + ox)) <= s.moveTolerance && std::fabs(y - (ty + oy)) <= s.moveTolerance) return;
    if (m_RecogEvent) m_RecogEvent->Wait();
    if (runner && runner->IsStopRequested()) return;
    clock.SleepMs(kCameraAxisPollMs);
  }
  // A second origin, that of the current platform, is used purely for the extra set of coordinates
  // in the report.
  double ox2 = 0, oy2 = 0;
  stage.Origin(CurrentPlatform(), s.axisCtrlMode == 6 || s.axisCtrlMode == 8, ox2, oy2);
  const std::string yn = std::to_string(n);
  const int s8 = std::atoi(stage.Query("#8MS").c_str());
  const int sy = std::atoi(stage.Query("#" + yn + "MS").c_str());
  // The arguments are matched to the text by position, so their order must change together with
  // the wording of kCameraAxisTimeout. The strings behind c_str() are temporaries that live until
  // this statement ends, which is long enough for the formatting.
  const std::string text = locator_text::Format(
      locator_text::Text(locator_text::kCameraAxisTimeout).c_str(), CurrentPlatform(), tx + ox, ty + oy, cam, y,
      tx + ox + ox2, ty + oy + oy2, cam + ox2, y + oy2, cam - (tx + ox), y - (ty + oy), s.moveTolerance, s.moveTimeoutMs,
      stage.Query("#8V").c_str(), Bit(s8, 0), Bit(s8, 1), Bit(s8, 4), Bit(s8, 5), std::atoi(stage.Query("I800").c_str()),
      stage.Query("#" + yn + "V").c_str(), Bit(sy, 0), Bit(sy, 1), Bit(sy, 4), Bit(sy, 5),
      std::atoi(stage.Query(n == 2 ? "I200" : "I400").c_str()));
  Ask(text, kIconInformation, kButtonsOk, 0, locator_text::Text(locator_text::kPromptCaption));
  LocatorLog(CLogger::ERROR, text);
}
