// Moves that wait: start a move, then poll the controller until the target is reached
// within a tolerance, the job is stopped or a time-out expires. Every poll loop waits on
// the pause gate, so a paused job freezes inside a move and resumes where it was.
//
// The move to a block is where the stage goes under the scanner for the next block. It
// never lets the job cut somewhere else: a limit, a time-out, a lost controller or
// interference seen twice fails the move, and the job stops.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/cam/block.h"
#include "app/devices/device_notice.h"
#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/executor/executor_utils.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// Polls of single-axis and platform waits, and of the block move. The waits take the
// time before they read the position, so an axis that arrived while the thread was held
// up past its deadline counts as arrived rather than timed out.
constexpr uint32_t kAxisPollMs = 20;
// The time-out is only tested once per poll, so a block move can overrun its limit by about one of
// these intervals.
constexpr uint32_t kBlockPollMs = 50;
// Firmware from this date reports commanded and actual counts that show interference.
constexpr int kInterferenceCheckDate = 20211209;
// Distance in the axis's own position units by which Z may miss its height on either side. The
// comparison includes the limit itself.
constexpr double kZTolerance = 0.09;

// Takes a long long so that both the int words of StatusWord and the 64-bit status values of the
// reports fit without a cast. As a variadic argument the bool becomes an int, which is what the %d
// fields of the reports expect.
bool WordBit(long long word, int bit) { return ((word >> bit) & 1) != 0; }

// One operator text in three languages. Initialisers are positional, so the order simplified,
// English, traditional must be kept in every entry, and SelectLangText gets the members in that
// same order.
struct TLang {
    const char* simplified;
    const char* english;
    const char* traditional;
};

// The operator texts of the block move. The axis details follow the prefix one after
// another, so each English detail brings its own separator, as the Chinese ones end in one.
const TLang kLimitHeading{"轴极限报警", "Axle limit alarm", "軸極限報警"};
// LimitText puts this in front only when at least one axis detail follows. On platform 2 with the
// negative Y limit set, the English result is "When moving to locator, Y2 axis hits negative
// limit".
const TLang kMovePrefix{"移动块位置时，", "When moving to locator", "移動塊位置時，"};
const TLang kXPositive{"X轴碰到正极限,", ", X axis hits positive limit", "X軸碰到正極限，"};
const TLang kXNegative{"X轴碰到负极限,", ", X axis hits negative limit", "X軸碰到負極限，"};
const TLang kY1Positive{"Y1轴碰到正极限,", ", Y1 axis hits positive limit", "Y1軸碰到正極限，"};
const TLang kY1Negative{"Y1轴碰到负极限,", ", Y1 axis hits negative limit", "Y1軸碰到負極限，"};
const TLang kY2Positive{"Y2轴碰到正极限,", ", Y2 axis hits positive limit", "Y2碰到正極限，"};
const TLang kY2Negative{"Y2轴碰到负极限,", ", Y2 axis hits negative limit", "Y2碰到負極限，"};
const TLang kCommLoop{"同步移到块位置查询通讯错误",
                      "Synchronously move to the block position to query the communication error",
                      "同步移到塊位置查詢通訊錯誤"};
const TLang kCommAfter{"同步移到块位置查询通讯错误",
                       "Synchronously move to the block position to query the communication error",
                       "同步移動到塊位置查詢通訊錯誤"};
const TLang kBackInTolerance{"同步移到块位置超时之后再次查询恢复正常",
                             "After the synchronization moves to the block point timeout, the query returns to normal "
                             "again",
                             "同步移到塊位置超時之後再次查詢恢復正常"};
const TLang kReportHeading{"移到块位置时报警提示\n\r", "Alarm prompt when moving to block position",
                           "移動塊位置時報警提示\n\r"};

const TLang kMoveAgainX1{"X 轴极限信号受到干扰触发，导致平台1停止，需要重新移动到目标位置",
                         "The x-axis limit signal is triggered by interference, causing platform 1 to stop and need to "
                         "move to the target position again",
                         "X 軸極限訊號收到干擾觸發，導致平臺1停止，需要重新移動到目標位置"};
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
                         "Y2 軸極限訊號受到干擾觸發，導致平臺2停止，需要重新激動到目標位置"};
const TLang kReprocessX{"X轴极限受到干扰触发，请处理干扰后重新加工",
                        "The x-axis limit is triggered by interference. Please deal with the interference and reprocess",
                        "X軸極限受到干擾觸發，請處理干擾後重新加工"};
const TLang kReprocessYLog{"Y轴极限受到干扰触发，请处理干扰后重新加工",
                           "The y-axis limit is triggered by interference. Please deal with the interference and "
                           "reprocess",
                           "Y軸極限受到干擾觸發，請處理干擾後重新加工"};
const TLang kReprocessYWindow{"Y轴极限受到干扰触发，请处理干扰后重新加工",
                              "The Y-axis limit is triggered by interference. Please deal with the interference and "
                              "reprocess",
                              "Y軸極限受到干擾觸發，請處理干擾後重新加工"};
const TLang kReprocessY2{"Y2轴极限受到干扰触发，请处理干扰后重新加工",
                         "The Y2-axis limit is triggered by interference. Please deal with the interference and "
                         "reprocess",
                         "Y2軸極限受到干擾觸發，請處理干擾後重新加工"};
const TLang kHeadingX{"X轴极限受到干扰触发", "X - axis limit triggered by interference", "X軸極限受到干擾觸發"};
const TLang kHeadingY{"Y轴极限受到干扰触发", "Y - axis limit triggered by interference", "Y軸極限受到干擾觸發"};
const TLang kHeadingY2{"Y2轴极限受到干扰触发", "Y2 - axis limit triggered by interference", "Y2軸極限受到干擾觸發"};

// The time-out report.
const TLang kMissedX1{"X轴未能及时到达块位置报警提示\n\r\n\r",
                      "Alarm prompt for X-axis failing to reach the fixed point in time\n\r\n\r",
                      "X軸未能及時到達定位點報警位置\n\r\n\r"};
const TLang kMissedX2{"X轴未能及时到达块位置报警提示\n\r\n\r",
                      "Alarm prompt for X-axis failing to reach the fixed point in time\n\r\n\r",
                      "X軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kMissedY{"Y 轴未能及时到达块位置报警提示\n\r\n\r",
                     "Alarm prompt for Y-axis failing to reach the fixed point in time\n\r\n\r",
                     "Y 軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kMissedY2{"Y2 轴未能及时到达块位置报警提示\n\r\n\r",
                      "Alarm prompt for Y2-axis failing to reach the fixed point in time\n\r\n\r",
                      "Y2 軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kMissedXY{"X Y 轴未能及时到达块位置报警提示\n\r\n\r",
                      "Alarm prompt for X Y-axis failing to reach the fixed point in time\n\r\n\r",
                      "X Y 軸未能及時到達定位點報警提示\n\r\n\r"};
const TLang kMissedXY2{"X Y2 轴未能及时到达块位置报警提示\n\r\n\r",
                       "Alarm prompt for X Y2-axis failing to reach the fixed point in time\n\r\n\r",
                       "X Y2 軸未能及時到達定位點報警提示\n\r\n\r"};
// The advice ends its line as every other line of the report does, so it does not run
// into the motor status that follows.
const TLang kCheckDrive{"请检查驱动器是否有报警和刚性是否满足要求\n\r\n\r",
                        "Please check whether the driver has alarm and whether the rigidity meets the "
                        "requirements\n\r\n\r",
                        "請檢查驅動器是否有報警和剛性是否滿足要求\n\r\n\r"};
const TLang kCheckDriveYOnly{"请检查驱动器是否有报警和刚性是否满足要求\n\r\n\r",
                             "Please check whether the driver has alarm and whether the rigidity meets the "
                             "requirements\n\r\n\r",
                             "請檢擦驅動器是否有報警和剛性是否滿足要求\n\r\n\r"};
// All three languages are filled by the same FormatC call, so each must keep one %s and then four
// %d in this order. The same holds for the other format texts below.
const TLang kMotorStatus{"%s电机状态：正极限:[%d] 负极限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r",
                         "%sMoto status：pos:[%d] neg:[%d] inpostion:[%d] enable:[%d]\n\r\n\r",
                         "%s電機狀態：正極限:[%d] 負極限:[%d] 到位:[%d] 使能:[%d]\n\r\n\r"};
const TLang kLabelX{"X轴", "X axis", "X軸"};
const TLang kLabelY{"Y轴", "Y axis", "Y軸"};
const TLang kTargetActual{"%s目标位置：%.3f mm,实际位置：%.3f mm\n\r\n\r",
                          "%sTarget position：%.3f mm,actual position：%.3f mm\n\r\n\r",
                          "%s目標位置：%.3f mm,實際位置：%.3f mm\n\r\n\r"};
const TLang kDeviation{"%s实际位置与目标位置偏差：%.3f mm\n\r\n\r",
                       "%sTarget position and actual position offset：%.3f mm\n\r\n\r",
                       "%s實際位置與目標位置偏差：%.3f mm\n\r\n\r"};
const TLang kToleranceLine{"允许公差：%.4f mm\n\r\n\r", "Allowable offset：%.4f mm\n\r\n\r", "允許公差：%.4f mm\n\r\n\r"};
const TLang kTimeLine{"同步到位时间：%d ms\n\r\n\r", "Synchronization in place time：%d ms\n\r\n\r",
                      "同步到位時間：%d ms\n\r\n\r"};
const TLang kSpeedLine{"%s轴速度：%d\n\r\n\r", "%sAxis speed：%d\n\r\n\r", "%s軸速度：%d\n\r\n\r"};

}  // namespace

// Both flags must be set: a stop request without abortFlag lets the single-axis and platform waits
// run on until arrival or time-out. A null runner counts as not stopped, so callers without a
// thread can use the waits too.
bool DVCutter::Stopped(const CThreadRunner* runner) {
    return runner && runner->stopFlag != 0 && runner->abortFlag != 0;
}

// Asks for the status of one motor, for example "#1MS" for motor 1, and parses the leading number
// of the reply. The value is narrowed to int, which is enough for the limit bits 0 and 1 that the
// block move tests.
int DVCutter::StatusWord(int motor) {
    return static_cast<int>(platform::ParseInt64Prefix(QueryText(m_mcc.get(), FormatC("#%dMS", motor), 255)));
}

// Takes the eight characters after "MCC:" as a number, so "MCC:20220315" gives 20220315, and dates
// in this form compare correctly as plain integers. A reply without the tag gives 0, which is
// below kInterferenceCheckDate and so leaves the interference check off.
int DVCutter::ControllerFirmwareDate() {
    // Read once, as the application does at start-up from the version reply.
    int date = m_firmwareDate.load();
    // A negative value means the version has not been read yet. Any result from 0 up is final for
    // this object, including the 0 for a reply without a date.
    if (date >= 0) return date;
    const std::string reply = QueryText(m_mcc.get(), "VER", 128);
    const size_t at = reply.find("MCC:");
    date = at == std::string::npos ? 0 : platform::ParseIntPrefix(reply.substr(at + 4, 8));
    m_firmwareDate = date;
    return date;
}

// Starts one axis and polls its position. Returns 1 on arrival and 0 for a missing controller, a
// failed read, a stop or a time-out, so a caller that must tell these apart has to look at the
// runner itself, as MoveZToWorkHeight does.
int DVCutter::MoveAxisAndWait(CThreadRunner* runner, int motor, double mm, double tolerance, int timeoutMs) {
    if (!m_mcc) return 0;
    m_mcc->MoveAxis(motor, mm);
    const uint64_t start = platform::TickMs();
    while (true) {
        const uint64_t now = platform::TickMs();
        double position = 0;
        if (!m_mcc->GetAxisPosition(motor, &position)) return 0;
        // Arrival is tested before the stop and the deadline, so an axis already in place returns
        // 1 even when the job is being stopped.
        if (std::fabs(position - mm) <= tolerance) return 1;
        // The clamp must come before the cast: a negative time-out turned into uint64_t would be a
        // huge number and the wait would never expire. The comparison is strict, so with 1000 ms a
        // poll at exactly 1000 still goes on and the next one ends the wait.
        if (Stopped(runner) || now - start > static_cast<uint64_t>(std::max(timeoutMs, 0))) return 0;
        platform::SleepMs(kAxisPollMs);
        // The start time is not moved by a pause, so time spent at the gate counts towards the
        // time-out. The loop then reads the position again before it judges the deadline.
        WaitPauseGate();
    }
}

// Works like MoveAxisAndWait, but for X and Y of the current platform and through the serving
// controller.
int DVCutter::MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs) {
    if (!ServingMcc()) return 0;
    MovePlatform(x, y);
    const uint64_t start = platform::TickMs();
    while (true) {
        const uint64_t now = platform::TickMs();
        double px = 0, py = 0;
        if (!GetPlatformPosition(&px, &py)) return 0;
        // Both axes must be within tolerance in the same poll; one that passes through its target
        // early is not remembered.
        if (std::fabs(px - x) <= tolerance && std::fabs(py - y) <= tolerance) return 1;
        if (Stopped(runner) || now - start > static_cast<uint64_t>(std::max(timeoutMs, 0))) return 0;
        platform::SleepMs(kAxisPollMs);
        WaitPauseGate();
    }
}

// Runs axis 8 and a platform's Y axis at the same time and waits for both. The Y axis follows the
// platform argument, not m_platform, so the caller can name a platform other than the selected
// one.
int DVCutter::MoveAxis8AndPlatformYAndWait(CThreadRunner* runner, double axis8, double y, double tolerance,
                                           int timeoutMs, int platform) {
    if (!m_mcc) return 0;
    const int yAxis = platform == 2 ? 6 : 2;
    // Axis 8 is moved and read through the cutter's own methods, while Y goes straight to m_mcc.
    // Each axis is thus read by the counterpart of the call that moved it, and a change to one
    // side needs the same change to the other.
    MoveAxisTo(8, axis8);
    m_mcc->MoveAxis(yAxis, y);
    const uint64_t start = platform::TickMs();
    while (true) {
        const uint64_t now = platform::TickMs();
        double py = 0, p8 = 0;
        m_mcc->GetAxisPosition(yAxis, &py);
        GetAxisPosition(8, &p8);
        if (std::fabs(py - y) <= tolerance && std::fabs(p8 - axis8) <= tolerance) return 1;
        if (Stopped(runner) || now - start > static_cast<uint64_t>(std::max(timeoutMs, 0))) return 0;
        platform::SleepMs(kAxisPollMs);
        WaitPauseGate();
    }
}

// Returns 1 when there is no Z to move, so callers need no check of their own. A stop during the
// wait also returns 1, without a report, so a result of 1 alone does not prove that Z stands at
// its height.
int DVCutter::MoveZToWorkHeight(CThreadRunner* runner, double height1, double height2) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    if (m_settings.GlobalPara.Info.NoUseAxisZ || !d.HaveAxisZ) return 1;
    const int timeout = static_cast<int>(d.MoveToSxySyncTimeout);
    // In this mode axis 5 goes to height1 whichever platform is selected, and a miss is reported
    // but does not fail the call.
    if (d.AxisCtrlMode == 2) {
        if (!MoveAxisAndWait(runner, 5, height1, kZTolerance, timeout) && !(runner && runner->stopFlag))
            ReportZNotReached(height1, kZTolerance, timeout, 5);
        return 1;
    }
    // Outside mode 2 the motor is 3 for both platforms and only the height differs: with heights 1
    // and 2, platform 2 goes to 2 and any other to 1.
    const double target = m_platform == 2 ? height2 : height1;
    // The wait returns 0 for a stop as well as for a time-out, so stopFlag is checked here to keep
    // a stopped job from raising a notice.
    if (!MoveAxisAndWait(runner, 3, target, kZTolerance, timeout) && !(runner && runner->stopFlag)) {
        ReportZNotReached(target, kZTolerance, timeout, 3);
        return 0;
    }
    return 1;
}

// Collects the axis data after the failed wait, so the figures show the state at the time of the
// report, not at the deadline. The notice goes both to the log and to the operator.
void DVCutter::ReportZNotReached(double target, double tolerance, int timeoutMs, int motor) {
    const std::string v = QueryText(m_mcc.get(), FormatC("#%dV", motor), 255);
    const long long status = platform::ParseInt64Prefix(QueryText(m_mcc.get(), FormatC("#%dMS", motor), 255));
    const int inUse = QueryInt(m_mcc.get(), FormatC("I%d00", motor), 255);
    double actual = 0;
    if (m_mcc) m_mcc->GetAxisPosition(motor, &actual);
    // The number and order of these arguments must match the format stored under text 33362 in
    // every language. The deviation is target minus actual, so target 1 and actual -1 print 2;
    // TimeoutReport uses the opposite sign.
    const std::string text =
        platform::FormatC(Text(33362).c_str(), motor, target, actual, target - actual, tolerance, timeoutMs, v.c_str(),
                          WordBit(status, 0), WordBit(status, 1), WordBit(status, 4), WordBit(status, 5), inUse);
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
    ShowDeviceMessage(text, "Corvane", 0);
}

// Corrects the block centre, starts the move and, unless noWait is set, waits for it. Returns 1
// for arrival or a move merely started, 0 for failure and 2 for a stop request. After a failed
// wait it stops the job through the host.
int DVCutter::MoveToBlock(CThreadRunner* runner, const DVBlock& block, int noWait) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TControlParaInfo& c = m_settings.ControlPara.Info;
    XIMCC* serving = ServingMcc();
    if (!serving) return 0;
    double x = block.m_fCenterX, y = block.m_fCenterY;
    double px = 0, py = 0;
    // This read must come before the move, because the Y distance to the block is taken from where
    // the stage stands now.
    GetPlatformPosition(&px, &py);
    // Uses the block's nominal centre, before calibration and offset: from Y 0 to a block at Y 40
    // the distance is 40, whatever corrections follow.
    m_lastBlockYDistance = y - py;
    double ox = 0, oy = 0;
    // Block coordinates are relative to the platform's origin, while the district table is looked
    // up by absolute place, so the origin of the selected platform is needed for the samples.
    if (m_platform == 2) {
        serving->GetOrigin2(&ox, &oy);
    } else {
        serving->GetOrigin1(&ox, &oy);
    }
    if (d.UseTwoDimensionCali) {
        // Five samples around the block's absolute place, averaged.
        const double w = m_settings.Settings.Info.BlockWidth, h = m_settings.Settings.Info.BlockHeight;
        const double ax = ox + x, ay = oy + y;
        const TPoint2d samples[5] = {{ax, ay}, {ax + w, ay}, {ax - w, ay}, {ax, ay + h}, {ax, ay - h}};
        double sx = 0, sy = 0;
        // A sample for which Interpolate fails adds nothing, yet the sum is still divided by five,
        // so it weighs in as a zero correction. With 0.1 from four samples the result is 0.08.
        for (const TPoint2d& s : samples) {
            double dx = 0, dy = 0;
            if (m_districtTable->Interpolate(s.x, s.y, &dx, &dy)) {
                sx += dx;
                sy += dy;
            }
        }
        sx /= 5;
        sy /= 5;
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "实际值OsX=%.4f,实际值Y=%.4f", -sx, -sy);
        // The table gives the error at that place, so it is subtracted. A centre of 30 with a mean
        // error of 0.1 becomes 29.9; the origin served only for the lookup and is not added to the
        // target.
        x -= sx;
        y -= sy;
    }
    // Applied after the calibration, so the samples are taken around the place without the offset.
    // Here the value is added: 29.9 with an offset of 1 gives 30.9.
    if (c.UseOffset) {
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "Use offset:X=%.4f,Y=%.4f", c.OffsetX.Get(), c.OffsetY.Get());
        x += c.OffsetX;
        y += c.OffsetY;
    }
    // The caller takes over the waiting: no limit, interference or time-out is checked on this
    // path, and 1 only means that the move was issued.
    if (noWait) {
        MovePlatform(x, y);
        return 1;
    }
    const int result = MoveToBlockWaiting(runner, x, y);
    // Result 2 does not come here, since the job is already ending by request. The check of
    // Stopped avoids a second stop when the job was aborted while the wait was failing.
    if (result == 0 && !Stopped(runner)) m_host->StopProcess();
    return result;
}

// Builds the alarm sentence from bit 0 (positive limit) and bit 1 (negative limit) of both status
// words. Several details may follow one prefix, and the Y texts name Y1 or Y2 by the selected
// platform.
std::string DVCutter::LimitText(int xWord, int yWord) {
    const int lang = Language();
    const auto t = [lang](const TLang& l) { return SelectLangText(lang, l.simplified, l.english, l.traditional); };
    const bool two = m_platform == 2;
    std::string sentences;
    if (WordBit(xWord, 0)) sentences += t(kXPositive);
    if (WordBit(xWord, 1)) sentences += t(kXNegative);
    if (WordBit(yWord, 0)) sentences += t(two ? kY2Positive : kY1Positive);
    if (WordBit(yWord, 1)) sentences += t(two ? kY2Negative : kY1Negative);
    // An empty result tells the caller that no limit is set, so the prefix must never be returned
    // alone.
    return sentences.empty() ? std::string() : t(kMovePrefix) + sentences;
}

// Takes the corrected target and runs one poll in a fixed order: position, limits, interference,
// time-out, pause. Returns 1 on arrival, 0 on a failure already shown to the operator and 2 on a
// stop request; MoveToBlock decides about stopping the job.
int DVCutter::MoveToBlockWaiting(CThreadRunner* runner, double x, double y) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const int lang = Language();
    const auto t = [lang](const TLang& l) { return SelectLangText(lang, l.simplified, l.english, l.traditional); };
    const double tolerance = d.MoveToBlockPosTol;
    // Clamped at zero before the cast, because converting a negative double to an unsigned type is
    // undefined.
    const uint64_t timeout = static_cast<uint64_t>(std::max(0.0, d.MoveToSxySyncTimeout.Get()));
    const bool two = m_platform == 2;
    const int yMotor = two ? 4 : 2;
    const int mode = d.AxisCtrlMode;
    // In modes 6 and 8 on platform 1 the return value of the position read is ignored and the
    // coordinates are used as they come, so the communication errors below cannot occur there.
    const bool readAlwaysGood = (mode == 6 || mode == 8) && !two;

    MovePlatform(x, y);
    // Mask 3 covers both limit bits. If one is set right after the start, the axis gets 300 ms to
    // leave the switch before the polls look at the limits.
    if ((StatusWord(1) | StatusWord(yMotor)) & 3) platform::SleepMs(300);
    // Taken after the possible 300 ms, so that this delay does not use up the time-out.
    uint64_t start = platform::TickMs();
    bool interferenceSeen = false;
    const auto timedOut = [&] { return platform::TickMs() - start > timeout; };

    // Here stopFlag alone ends the wait, unlike in the waits that use Stopped and also need
    // abortFlag.
    while (!(runner && runner->stopFlag)) {
        double px = 0, py = 0;
        // A failed read is no failure yet: it is retried every millisecond until the time-out, and
        // only then is the operator told and the move given up.
        if (!GetPlatformPosition(&px, &py) && !readAlwaysGood) {
            if (!timedOut()) {
                platform::SleepMs(1);
                continue;
            }
            ShowDeviceMessage(t(kCommLoop), "Corvane", 0);
            return 0;
        }
        // Tested before the limits, so a block that is reached counts as reached even if a limit
        // flag is set at that moment.
        if (std::fabs(px - x) <= tolerance && std::fabs(py - y) <= tolerance) return 1;

        int xWord = StatusWord(1), yWord = StatusWord(yMotor);
        // A limit has to last: the words are read again after a second, and only a flag still set
        // then fails the move. If both have cleared, LimitText is empty and the poll goes on.
        if ((xWord | yWord) & 3) {
            platform::SleepMs(1000);
            xWord = StatusWord(1);
            yWord = StatusWord(yMotor);
            const std::string text = LimitText(xWord, yWord);
            if (!text.empty()) {
                // An axis on its limit never reaches the block: the job must not cut here.
                CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
                m_host->ShowAlarm(t(kLimitHeading), text);
                return 0;
            }
        }

        if (ControllerFirmwareDate() >= kInterferenceCheckDate) {
            int inconsistent = 0;
            // X is checked first and Y only if X agrees, so one axis is handled per poll. The
            // value kept is the motor number, 1 for X and 2 or 4 for Y.
            if (!IsAxisPositionConsistent(1)) {
                inconsistent = 1;
            } else if (!IsAxisPositionConsistent(yMotor)) {
                inconsistent = yMotor;
            }
            if (inconsistent) {
                const bool isX = inconsistent == 1;
                // The flag is shared by both axes: a first event on X and a later one on Y already
                // make two, and the second fails the move.
                if (!interferenceSeen) {
                    interferenceSeen = true;
                    // The repeated move gets a fresh time-out, except for X on platform 2, where
                    // the deadline already running stays in force.
                    if (!(isX && two)) start = platform::TickMs();
                    MovePlatform(x, y);
                    const TLang& again = isX ? (two ? kMoveAgainX2 : kMoveAgainX1) : (two ? kMoveAgainY2 : kMoveAgainY1);
                    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", t(again).c_str());
                    continue;
                }
                // Log and window texts are chosen apart because their English wording differs for
                // Y on platform 1; the other cases use one text for both.
                const TLang& log = isX ? kReprocessX : (two ? kReprocessY2 : kReprocessYLog);
                const TLang& window = isX ? kReprocessX : (two ? kReprocessY2 : kReprocessYWindow);
                const TLang& heading = isX ? kHeadingX : (two ? kHeadingY2 : kHeadingY);
                CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", t(log).c_str());
                m_host->ShowAlarm(t(heading), t(window));
                return 0;
            }
        }
        // With 2000 ms and polls every 50 ms, the poll at 2000 still goes on and the one at 2050
        // leaves the loop. Leaving is not yet a failure: the position is read once more below.
        if (timedOut()) break;
        WaitPauseGate();
        platform::SleepMs(kBlockPollMs);
    }
    // Checked before the time-out handling, so a stop that comes together with the deadline raises
    // no alarm.
    if (runner && runner->stopFlag) return 2;

    double px = 0, py = 0;
    if (!GetPlatformPosition(&px, &py) && !readAlwaysGood) {
        ShowDeviceMessage(t(kCommAfter), "Corvane", 0);
        return 0;
    }
    // Catches a stage that settled between the last poll and this read; without it the job would
    // stop although the block was reached.
    if (std::fabs(px - x) <= tolerance && std::fabs(py - y) <= tolerance) {
        CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", t(kBackInTolerance).c_str());
        return 1;
    }
    bool xMissed = false, yMissed = false;
    const std::string report = TimeoutReport(x, y, tolerance, static_cast<int>(timeout), &xMissed, &yMissed);
    m_host->ShowAlarm(t(kReportHeading), report);
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s%s", t(kReportHeading).c_str(), report.c_str());
    return 0;
}

// Adds the origin to both target and actual, so the operator sees absolute positions while the
// deviation stays the same. Both output pointers are written without a check and must not be null.
std::string DVCutter::TimeoutReport(double x, double y, double tolerance, int timeoutMs, bool* xMissed, bool* yMissed) {
    const int lang = Language();
    const auto t = [lang](const TLang& l) { return SelectLangText(lang, l.simplified, l.english, l.traditional); };
    const bool two = m_platform == 2;
    const int yMotor = two ? 4 : 2;
    XIMCC* serving = ServingMcc();
    double ox = 0, oy = 0;
    if (serving) {
        if (two) {
            serving->GetOrigin2(&ox, &oy);
        } else {
            serving->GetOrigin1(&ox, &oy);
        }
    }
    double px = 0, py = 0;
    GetPlatformPosition(&px, &py);
    struct TAxis {
        int motor;
        double target, actual;
        bool missed;
        std::string v;
        long long status;
        int speed;
        const char* name;
    };
    // X must stay at index 0 and Y at index 1: the headline, the advice and the axis label below
    // are picked by position.
    TAxis axes[2] = {{1, x + ox, px + ox, false, {}, 0, 0, "X"},
                     {yMotor, y + oy, py + oy, false, {}, 0, 0, two ? "Y2" : "Y"}};
    for (TAxis& a : axes) {
        // The exact opposite of the arrival test, so an axis exactly at the tolerance counts as
        // arrived in both places. The position was read anew for this report.
        a.missed = std::fabs(a.actual - a.target) > tolerance;
        a.v = QueryText(m_mcc.get(), FormatC("#%dV", a.motor), 255);
        a.status = platform::ParseInt64Prefix(QueryText(m_mcc.get(), FormatC("#%dMS", a.motor), 255));
        a.speed = QueryInt(m_mcc.get(), FormatC("I%d24", a.motor), 255);
    }
    *xMissed = axes[0].missed;
    *yMissed = axes[1].missed;
    const bool both = axes[0].missed && axes[1].missed;

    const platform::LocalDateTime now = platform::LocalNow();
    std::string report = FormatC("time:%04d-%02d-%02d %02d:%02d:%02d\n\r\n\r", now.year, now.month, now.day, now.hour,
                                 now.minute, now.second);
    // If neither axis is out of tolerance by now, no headline is added and the report holds just
    // the time and the advice.
    if (both) {
        report += t(two ? kMissedXY2 : kMissedXY);
    } else if (axes[0].missed) {
        report += t(two ? kMissedX2 : kMissedX1);
    } else if (axes[1].missed) {
        report += t(two ? kMissedY2 : kMissedY);
    }
    report += t(!axes[0].missed && axes[1].missed ? kCheckDriveYOnly : kCheckDrive);
    for (int i = 0; i < 2; ++i) {
        const TAxis& a = axes[i];
        if (!a.missed) continue;
        // With both axes missed the lines carry the axis in front: "X " before the motor
        // status, and before the others "X" in Chinese, "X " in English.
        const bool english = lang != 1 && lang != 2;
        const std::string statusPrefix = both ? std::string(a.name) + " " : "";
        const std::string targetPrefix = both ? std::string(a.name) + (english ? " " : "") : "";
        report += FormatC(t(kMotorStatus).c_str(), statusPrefix.c_str(), WordBit(a.status, 0), WordBit(a.status, 1),
                          WordBit(a.status, 4), WordBit(a.status, 5));
        // The English label stands apart from the controller's reply that follows it.
        report += t(i == 0 ? kLabelX : kLabelY) + (english ? " " : "") + a.v + "\n\r\n\r";
        report += FormatC(t(kTargetActual).c_str(), targetPrefix.c_str(), a.target, a.actual);
        // Actual minus target, so a positive value means the stage stands beyond the target in the
        // plus direction: 30.5 against 30 prints 0.500.
        report += FormatC(t(kDeviation).c_str(), targetPrefix.c_str(), a.actual - a.target);
        report += FormatC(t(kToleranceLine).c_str(), tolerance);
        // This is the time allowed for the move, not the time it took.
        report += FormatC(t(kTimeLine).c_str(), timeoutMs);
        report += FormatC(t(kSpeedLine).c_str(), targetPrefix.c_str(), a.speed);
    }
    return report;
}
