/*
 * Background jobs that move or watch the machine through the cutter: driving the platform to zero,
 * polling the laser temperature, turning input edges into window messages, and homing the axes.
 * The endless and polling loops look for a stop request between short waits. The button watcher
 * keeps the last picture of the inputs, compares each new one with it and halts while the pause
 * gate is closed. Homing picks a routine by axis mode and controller name, sends text commands and
 * polls status until the axes are done, a time-out passes or a stop comes. Each run returns 1
 * whatever happened, so results are told by messages and not by the return value.
 */
#include "app/executor/monitor_threads.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/devices/device_notice.h"
#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr const char* kMonitorPauseGate = "ProgramPauseEvent";
// A stop request is noticed this often while the pause gate is closed.
constexpr uint32_t kMonitorGateSliceMs = 100;

std::shared_ptr<platform::Event> PauseGate() { return platform::NamedEvent(kMonitorPauseGate, true, true); }

// Waits on the pause gate; false when the runner is asked to stop meanwhile.
bool PassPauseGate(CThreadRunner* runner) {
    auto gate = PauseGate();
    while (!gate->Wait(kMonitorGateSliceMs)) {
      if (runner->IsStopRequested()) return false;
    }
    // Asked again because a stop may arrive together with the opening of the gate.
    return !runner->IsStopRequested();
}

void Post(uint32_t id, uint64_t wParam, int64_t lParam) { PostToWindow(MessageWindow::MainFrame, id, wParam, lParam); }

// Without a controller the result is 0, the same as a flag not yet set, so a polling loop simply
// goes on waiting. The string's own terminator ends the parse even if a reply fills the whole
// buffer.
int QueryInt(XIMCC* mcc, const std::string& command, int capacity) {
    if (!mcc) return 0;
    std::string reply(static_cast<size_t>(capacity), '\0');
    mcc->Query(reply.data(), capacity, command.c_str());
    return platform::ParseIntPrefix(reply.c_str());
}

std::string QueryText(XIMCC* mcc, const std::string& command, int capacity) {
    if (!mcc) return {};
    std::string reply(static_cast<size_t>(capacity), '\0');
    mcc->Query(reply.data(), capacity, command.c_str());
    // Cuts the NUL padding off. Saved replies are appended to commands later, and padding would
    // travel with them.
    reply.resize(std::strlen(reply.c_str()));
    return reply;
}

void Send(XIMCC* mcc, const std::string& command) {
    if (mcc) mcc->Send(command.c_str());
}

// Bits of the word that GetMotorStatus returns, tested for one motor at a time.
constexpr uint32_t kNegativeLimit = 1u << 22;
constexpr uint32_t kHomeComplete = 1u << 24;

}  // namespace

// ---- zeroing ----

int CZeroThreadCallback::Run(CThreadRunner*) {
    XIMCC* serving = m_cutter->ServingMcc();
    if (!serving) return 1;
    // Platform 2 has its own pair of axes, so the selected platform decides which pair moves.
    if (m_cutter->CurrentPlatform() == 2) {
        serving->MoveXY2(0, 0);
    } else {
        serving->MoveXY1(0, 0);
    }
    return 1;
}

// ---- temperature ----

int CTempCheckCallback::Run(CThreadRunner* runner) {
    platform::Event& stop = m_cutter->TemperatureEvent();
    // Read once, so a changed limit takes effect only when the watcher is started again.
    const int limit = m_cutter->Settings().DevicePara.Info.LDTemperature;
    for (;;) {
        // The period is waited in slices, so a stop request is noticed too.
        const uint64_t start = platform::TickMs();
        while (platform::TickMs() - start < kPeriodMs) {
            if (stop.Wait(kStopSliceMs) || runner->IsStopRequested()) return 1;
        }
        XILaser* laser = m_cutter->Laser();
        // Skipping goes back to the wait, so after a job ends it can take up to a full period
        // until the next reading.
        if (!m_cutter->Host().MainWindowExists() || !laser || m_cutter->Progress().running) continue;
        const double temperature = laser->GetTemperature();
        // The flag is raised 1.5 degrees above the limit: with a limit of 30, a reading of 31.5
        // doesn't raise it and 31.6 does.
        m_cutter->Host().ShowLaserTemperature(temperature > limit + 1.5, temperature);
    }
}

// ---- buttons ----

std::array<int, CChkBtnThreadCallback::kWatchedBits> CChkBtnThreadCallback::ReadInputs() {
    // Debounces the inputs by a vote: eight reads 4 ms apart, and an input counts as 1 when at
    // least six of them saw it. A contact that bounces and is seen five times stays 0. Two failed
    // reads out of eight still leave enough votes for a steady input.
    std::array<int, kWatchedBits> seen{};
    for (int read = 0; read < 8; ++read) {
        // A failed read is an empty reply, which reads as 0 for this poll.
        const long long word = platform::ParseInt64Prefix(QueryText(m_cutter->Mcc(), "M69", 100));
        for (int k = 0; k < kWatchedBits; ++k) seen[k] += (word >> k) & 1;
        platform::SleepMs(4);
    }
    std::array<int, kWatchedBits> bits{};
    for (int k = 0; k < kWatchedBits; ++k) bits[k] = seen[k] > 5 ? 1 : 0;
    return bits;
}

int CChkBtnThreadCallback::Run(CThreadRunner* runner) {
    // Starts from the present levels, so an input that is already on doesn't post an edge at the
    // start.
    for (int k = 0; k < kWatchedBits; ++k) m_previous[k] = m_cutter->ReadIOBit(k, true) ? 1 : 0;
    if (XIIO* io = m_cutter->IO()) m_ioBit8 = (io->ReadInputs() >> 8) & 1;
    if (!PassPauseGate(runner)) return 1;
    for (;;) {
        const auto now = ReadInputs();
        // Edges are taken against the old picture, so it may be replaced only afterwards. It isn't
        // refreshed while the gate is closed: a level that changed during a pause and stays
        // changed is posted by the first poll after it.
        PostEdges(now);
        m_previous = now;
        CentreOnClick();
        if (!PassPauseGate(runner)) return 1;
        platform::SleepMs(80);
        if (runner->IsStopRequested()) return 1;
    }
}

// Turns the differences between two polls into messages. The meaning of an input number depends on
// the axis mode: input 3 is a light curtain in mode 0, a loaded signal in mode 1 and a jog button
// in mode 2. A new use of an input has to be checked against each mode's branch.
void CChkBtnThreadCallback::PostEdges(const std::array<int, kWatchedBits>& now) {
    CParaStore& s = m_cutter->Settings();
    const TGlobalParaInfo& g = s.GlobalPara.Info;
    const int mode = s.DevicePara.Info.AxisCtrlMode;
    const bool arm = s.DpaPara.Info.UseMachanicalAram != 0;
    // These helpers test for a change between polls, so a level that stays the same posts nothing.
    const auto rising = [&](int k) { return m_previous[k] == 0 && now[k] == 1; };
    const auto falling = [&](int k) { return m_previous[k] == 1 && now[k] == 0; };
    const auto changed = [&](int k) { return m_previous[k] != now[k]; };
    // The edge into the active state of an input whose polarity a setting chooses.
    const auto active = [&](int k, int reverse) { return reverse ? falling(k) : rising(k); };
    const auto both = [&](int k, uint32_t id, uint64_t wParam = 0) {
        if (changed(k)) Post(id, wParam, now[k]);
    };
    // Active edge posts 1, the other edge 0.
    const auto polar = [&](int k, int reverse, uint32_t id) {
        // With reverse set, the input rests at 1: going from 1 to 0 posts 1, and going back posts
        // 0.
        if (active(k, reverse)) {
            Post(id, 0, 1);
        } else if (changed(k)) {
            Post(id, 0, 0);
        }
    };

    if (rising(1) && !arm) Post(WM_PLAT1_LOADED, 0, 0);
    // In mode 1 input 2 belongs to the light curtain of platform 2, handled below, so it must not
    // stop the machine as well.
    if (rising(2) && mode != 1) Post(WM_HW_STOP, 0, 0);
    if (g.HaveEmergencyStop) polar(7, g.EmergencyStopReverse, WM_HW_ESTOP);

    // A mode that none of the branches names gets just the checks above.
    if (mode == 0 || mode == 5) {
        if (g.SafetyDoorCheck) polar(6, g.SafetyDoorReverse, WM_DOOR_OPEN_PAUSE);
        if (rising(5)) Post(WM_HW_CONTINUE, 0, 1);
        // Called at each poll and not only on a change, because it also acts on a level that
        // lasts.
        if (g.OpticalGrating) LightCurtain(m_previous[3], now[3]);
        both(0, WM_HW_CLAMP_TOGGLE);
        both(10, WM_HW_OUTPUT10);
        both(11, WM_HW_OUTPUT11);
        if (active(12, g.OpticalGratingReverse)) Post(WM_LASER_ALARM, 0, 1);
        if (changed(15)) Post(WM_HW_CLAMP_TOGGLE, 0, 1);
        if (rising(15) && mode == 5) Post(WM_PLC_ALARM, 0, 1);
    } else if (mode == 1) {
        if (rising(3) && !arm) Post(WM_PLAT2_LOADED, 0, 1);
        if (rising(4)) Post(WM_HW_START, 0, 1);
        if (rising(5)) Post(WM_HW_PAUSE, 0, 1);
        if (g.SafetyDoorCheck) polar(6, g.SafetyDoorReverse, WM_DOOR_OPEN_PAUSE);
        both(12, WM_HW_CLAMP_TOGGLE);
        if (changed(13)) {
            platform::SleepMs(20);
            Post(WM_HW_CLAMP_TOGGLE, 1, now[13]);
        }
        if (g.OpticalGrating) {
            polar(0, g.OpticalGratingReverse, WM_PLAT1_CURTAIN);
            polar(2, g.OpticalGratingReverse, WM_PLAT2_CURTAIN);
        }
        // With the robot-arm loader in use, input 15 is its stack sensor, which the arm
        // covers at every pick: not a laser alarm.
        if (!(arm && g.HaveMachanicalArm) && active(15, g.OpticalGratingReverse)) Post(WM_LASER_ALARM, 0, 1);
    } else if (mode == 2) {
        both(3, WM_HW_JOG_Z);
        both(4, WM_HW_JOG_AXIS4);
        if (active(10, g.OpticalGratingReverse)) Post(WM_HW_CURTAIN, 0, 1);
        if (active(0, g.OpticalGratingReverse)) Post(WM_LASER_ALARM, 0, 1);
        if (rising(12)) Post(WM_AIR_ALARM, 0, 1);
        // This bit comes from the separate I/O device and bypasses the vote in ReadInputs, so it
        // has its own previous value. Only its rising edge posts.
        if (XIIO* io = m_cutter->IO()) {
            const int bit8 = (io->ReadInputs() >> 8) & 1;
            if (m_ioBit8 == 0 && bit8 == 1) Post(WM_HW_STOP_LINE, 0, 1);
            m_ioBit8 = bit8;
        }
        // In this mode the water alarm is a falling edge of input 15; in mode 3 it is a rising
        // edge of input 13.
        if (falling(15)) Post(WM_WATER_ALARM, 0, 1);
    } else if (mode == 3) {
        both(3, WM_HW_JOG_Z);
        both(4, WM_HW_CLAMP);
        if (active(5, g.OpticalGratingReverse)) Post(WM_HW_CURTAIN, 0, 1);
        both(9, WM_HW_CLAMP_TOGGLE);
        if (active(14, g.OpticalGratingReverse)) Post(WM_LASER_ALARM, 0, 1);
        if (rising(12)) Post(WM_AIR_ALARM, 0, 1);
        if (rising(13)) Post(WM_WATER_ALARM, 0, 1);
    }
}

// Posts a curtain message one poll after the edge at the earliest, and once for each change. The
// edge into the active state only sets the latch; at a later poll, if the curtain is still active
// and an axis is out of position, 1 is posted and the latch cleared, which stops repeats. Release
// works the other way round: the edge clears the latch, and a later poll with an axis in position
// posts 0 and sets it.
void CChkBtnThreadCallback::LightCurtain(int previous, int now) {
    // Edges during loading are lost to the latch, since the caller moves its previous levels on
    // regardless.
    if (m_cutter->Host().IsPlatformLoading()) return;
    const int reverse = m_cutter->Settings().GlobalPara.Info.OpticalGratingReverse;
    const bool wasActive = reverse ? previous == 0 : previous == 1;
    const bool isActive = reverse ? now == 0 : now == 1;
    const bool two = m_cutter->CurrentPlatform() == 2;
    // Platform 2 stands on axes 5 and 6, platform 1 on axes 1 and 2.
    const bool inPosA = m_cutter->IsAxisInPosition(two ? 5 : 1);
    const bool inPosB = m_cutter->IsAxisInPosition(two ? 6 : 2);
    if (isActive && !wasActive) {
        m_curtainLatch = true;
        return;
    }
    if (!isActive && wasActive) {
        m_curtainLatch = false;
        return;
    }
    const bool automatic = m_cutter->Host().IsAutomaticCycle();
    // One axis out of position is enough here, and one in position is enough for the release
    // below, so with just one of the two arrived either message can be posted.
    if (isActive && m_curtainLatch && !automatic && (!inPosA || !inPosB)) {
        // Interrupted while a platform motor moves.
        m_curtainLatch = false;
        Post(WM_PLAT1_CURTAIN, 0, 1);
    } else if (!isActive && !m_curtainLatch && !automatic && (inPosA || inPosB)) {
        m_curtainLatch = true;
        Post(WM_PLAT1_CURTAIN, 0, 0);
    }
}

// Moves the machine by the offset from the image centre that the vision device reports. The x part
// goes to the camera axis if there is one, otherwise to axis 1; the y part goes to axis 2, or to
// axis 6 on platform 2.
void CChkBtnThreadCallback::CentreOnClick() {
    XIIR* vision = m_cutter->Vision();
    if (!vision) return;
    double dx = 0, dy = 0;
    // False means there is no offset to act on, so nothing moves.
    if (!vision->GetImageCoordinatesCenterOffset(&dx, &dy)) return;
    if (m_cutter->Settings().GlobalPara.Info.HaveCCDAxis) {
        m_cutter->MoveAxis8By(dx);
    } else if (XIMCC* mcc = m_cutter->Mcc()) {
        mcc->MoveAxisRelative(1, dx);
    }
    if (XIMCC* mcc = m_cutter->Mcc()) mcc->MoveAxisRelative(m_cutter->CurrentPlatform() == 2 ? 6 : 2, dy);
}

// ---- return home ----

int CReturnHomeThreadCallback::Run(CThreadRunner* runner) {
    const int mode = m_cutter->Settings().DevicePara.Info.AxisCtrlMode;
    // These modes home through a controller's own home command and don't look at the controller
    // name.
    if (mode == 6 || mode == 8 || mode == 9) return HomeThroughHomingController(runner);
    XIMCC* mcc = m_cutter->Mcc();
    if (!mcc) return 1;
    // strcmp gives 0 for equal names, so any other controller takes the short command sequence.
    if (std::strcmp(mcc->GetName(), "MCC_TEST_BASIC") != 0) return HomeOtherController();
    return HomeMakersController(runner);
}

int CReturnHomeThreadCallback::HomeThroughHomingController(CThreadRunner* runner) {
    const int mode = m_cutter->Settings().DevicePara.Info.AxisCtrlMode;
    const int language = m_cutter->Language();
    XIMCC* primary = m_cutter->Mcc();
    // In mode 9 the main controller homes the axes itself; in modes 6 and 8 the second one does,
    // and without it the run ends here.
    XIMCC* homing = mode == 9 ? primary : m_cutter->Mcc2();
    if (!primary || !homing) return 1;
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "正在回零...");
    Send(homing, "home");
    if (mode == 8) {
        primary->JogAxis(3, 0);
        bool reached = false;
        // At most 100 polls of 100 ms, about 10 s. The extra two seconds below are spent only when
        // the flag was seen.
        for (int i = 0; i < 100 && !runner->IsStopRequested(); ++i) {
            if (QueryInt(primary, "M302", 255) != 0) {
                reached = true;
                break;
            }
            platform::SleepMs(100);
        }
        if (reached) platform::SleepMs(2000);
        QueryText(primary, "#3HM", 255);
        m_cutter->Host().SetHomeButtonText(ExecutorText(32988, language));
        PostToWindow(MessageWindow::ProcessPanel, WM_HOME_DONE, 0, 0);
        return 1;
    }
    platform::SleepMs(1000);
    // A controller that never reports its axes homed ends the run at the time-out, as
    // the maker's controller does, instead of polling until the operator stops it.
    const uint32_t timeout =
        static_cast<uint32_t>(std::max(m_cutter->Settings().DevicePara.Info.ReturnHomeTimeout.Get(), 0));
    const uint64_t start = platform::TickMs();
    while (QueryInt(homing, "?home", 255) == 0) {
        if (runner->IsStopRequested()) return 1;
        if (platform::TickMs() - start > timeout) {
            Send(homing, "a");
            const std::string text = SelectLangText(language, "回零超时，回零失败", "Return home timed out",
                                                    "回零超時，回零失敗");
            CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
            ShowDeviceMessage(text, "Corvane", 0);
            m_cutter->Host().SetHomeButtonText(ExecutorText(32988, language));
            // Posted after a time-out as well as after success, so the message means that the run
            // is over and not that the axes are homed.
            PostToWindow(MessageWindow::ProcessPanel, WM_HOME_DONE, 0, 0);
            return 1;
        }
        platform::SleepMs(20);
    }
    if (mode == 6) Send(homing, "51");
    m_cutter->PulseAlarm(0, 1000, 1);
    ShowDeviceMessage(SelectLangText(language, "初始回零成功完成！", "Return zero completed!", "初始回零成功完成！"),
                      "Corvane", 800);
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "初始回零成功完成");
    m_cutter->Host().SetHomeButtonText(ExecutorText(32988, language));
    m_cutter->Host().UnloadPlatform();
    PostToWindow(MessageWindow::ProcessPanel, WM_HOME_DONE, 0, 0);
    return 1;
}

// Sends its commands and returns without waiting, so the end of this run doesn't mean the axes
// have arrived.
int CReturnHomeThreadCallback::HomeOtherController() {
    XIMCC* mcc = m_cutter->Mcc();
    // The order matters: disabling before enabling makes program 6 start afresh, and the variable
    // is set last.
    for (const char* c : {"disable plc 6", "enable plc 6", "P803=1"}) Send(mcc, c);
    return 1;
}

namespace {

// Progress of one axis. First it runs to its negative limit, timed from start; then phase1 is set
// and the home search runs, timed from phase2Start. Each stage has the full time-out, so an axis
// may take nearly twice that before it is given up. The name is used only in the time-out message.
struct HomingAxis {
    int motor;
    std::string name;
    bool phase1 = false;
    bool homed = false;
    uint64_t start = 0;
    uint64_t phase2Start = 0;
};

}  // namespace

// Homes all axes side by side from one polling loop. The Z axes go to their limits first, then
// each axis runs to its negative limit, searches for home from there and is marked homed.
// Afterwards speeds and soft limits return, the platforms unload and the working heights are set.
int CReturnHomeThreadCallback::HomeMakersController(CThreadRunner* runner) {
    CParaStore& s = m_cutter->Settings();
    TDeviceParaInfo& d = s.DevicePara.Info;
    TGlobalParaInfo& g = s.GlobalPara.Info;
    const TDpaParaInfo& dpa = s.DpaPara.Info;
    const int mode = d.AxisCtrlMode;
    const int language = m_cutter->Language();
    XIMCC* mcc = m_cutter->Mcc();
    const bool zAxis = d.HaveAxisZ != 0;
    const bool arm = g.HaveMachanicalArm != 0;
    const bool ccd = g.HaveCCDAxis != 0;
    const bool telda = d.TeldaVerson == 1;
    // In milliseconds, as it is compared with tick differences. A negative setting is raised to 0
    // first, because -1 cast to unsigned would be a wait of about 49 days.
    const uint32_t timeout = static_cast<uint32_t>(std::max(d.ReturnHomeTimeout.Get(), 0));

    // 1-2: everything stops, the soft limits go off, the speeds are kept.
    mcc->AbortAll();
    mcc->SetSoftLimitEnable(TSoftLimitEnables{});
    // saved[i] belongs to savedMotors[i], so the last entry is motor 8 and its variable I824. The
    // speeds are kept as text and go back exactly as they were read.
    const int savedMotors[7] = {1, 2, 3, 4, 5, 6, 8};
    std::string saved[7];
    for (int i = 0; i < 7; ++i) saved[i] = QueryText(mcc, FormatC("I%d24", savedMotors[i]), 50);
    // Captures the saved texts and settings by reference. It is shared by the normal end, the stop
    // exits and the time-out.
    const auto restoreSpeedsAndLimits = [&] {
        for (int i = 0; i < 7; ++i) Send(mcc, FormatC("I%d24=", savedMotors[i]) + saved[i]);
        TSoftLimitEnables e;
        e.axes[0] = {d.UseSoftPosLimitX, d.UseSoftNegLimitX};
        e.axes[1] = {d.UseSoftPosLimitY, d.UseSoftNegLimitY};
        e.axes[2] = {d.UseSoftPosLimitZ, d.UseSoftNegLimitZ};
        e.axes[3] = {d.UseSoftPosLimitW, d.UseSoftNegLimitW};
        mcc->SetSoftLimitEnable(e);
    };

    // 3: the axes to home, in order.
    std::vector<HomingAxis> axes;
    // All tables keep motor 2 at index 1, because the gantry code below relies on that position. A
    // new table has to do the same.
    if (mode == 2) {
        axes = {{5, "X2"}, {2, "Y"}, {1, "X"}, {6, "Y2"}};
    } else if (mode != 1 && mode != 5) {
        axes = {{3, "Z"}, {2, "Y"}, {1, "X"}};
    } else if (!arm && !ccd) {
        axes = {{3, "Z"}, {2, "Y"}, {1, "X"}, {4, "W"}};
    } else if (!arm && ccd) {
        axes = {{3, "Z"}, {2, "Y"}, {1, "X"}, {4, "W"}, {8, "W2"}};
        if (g.IsCCDUseAxis6) axes.push_back({7, "7轴"});
    } else if (arm && !ccd) {
        axes = {{3, "Z"}, {2, "Y"}, {1, "X"}, {4, "W"}, {7, "X2"}, {8, "Y2"}};
    } else if (telda) {
        axes = {{3, "Z"}, {2, "Y"}, {1, "X"}, {4, "W"}, {5, "X2"}, {6, "Y2"}, {8, "W2"}};
    } else {
        axes = {{3, "Z"}, {2, "Y"}, {1, "X"}, {4, "W"}, {5, "X2"}};
    }
    if (mode == 1 || mode == 5) {
        // The extra axes start towards their negative limits.
        if (!arm && ccd) {
            Send(mcc, "I824=30");
            Send(mcc, "#8j-");
        } else if (arm && ccd && !telda) {
            Send(mcc, "I524=30");
            Send(mcc, "#5j-");
        } else if (arm && ccd && telda) {
            Send(mcc, "I624=" + dpa.strMotorLimitSpeek2.Get());
            Send(mcc, "#6j-");
            // Axis 6 gets three seconds' lead before axes 5, 8 and 7 are started.
            platform::SleepMs(3000);
            Send(mcc, "I524=" + dpa.strMotorLimitSpeek1.Get());
            Send(mcc, "#5j-");
            Send(mcc, "I624=" + dpa.strMotorLimitSpeek2.Get());
            Send(mcc, "#6j-");
            Send(mcc, "I824=" + dpa.strMotorLimitSpeek3.Get());
            Send(mcc, "#8j-");
            Send(mcc, "I724=" + dpa.strMotorLimitSpeek4.Get());
            Send(mcc, "#7j-");
        } else if (arm && !ccd) {
            // The cylinder is lifted before the arm's two axes start to move.
            m_cutter->Host().LiftRobotArmCylinder();
            Send(mcc, "I724=" + dpa.MotorLimitSpeedU.Get());
            Send(mcc, "#7j-");
            Send(mcc, "I824=" + dpa.MotorLimitSpeedV.Get());
            Send(mcc, "#8j-");
        }
    }
    // 4: a gantry homes its slave drive as the second entry.
    const bool gantry = d.DragonDoorDoubleDriver != 0;
    const int slave = d.DoubleDriverSlaveAxis;
    // Only the motor number changes: the entry is still called "Y" in a time-out message, and the
    // fixed "#2" commands below still address motor 2.
    if (gantry && !d.MasterAxis2 && axes.size() > 1) axes[1].motor = slave;

    // 5-6: outputs and homing speeds.
    const int savedAutoProcess = g.UseAutoProcess;
    if (mode == 2) {
        Send(mcc, "M32=1");
        Send(mcc, "M33=1");
    } else if (mode == 3) {
        Send(mcc, "M46=1");
    } else if (mode == 0) {
        Send(mcc, "M31=0");
    } else if (mode == 1) {
        g.UseAutoProcess = 0;
    }
    // These replace the starting speeds given to motors 5, 6 and 8 above.
    Send(mcc, "I124=" + d.MotorLimitSpeedX.Get());
    Send(mcc, "I224=" + d.MotorLimitSpeedY.Get());
    Send(mcc, "I324=" + d.MotorLimitSpeedZ.Get());
    Send(mcc, "I424=" + d.MotorLimitSpeedW.Get());
    Send(mcc, "I524=" + d.MotorLimitSpeedX2.Get());
    Send(mcc, "I624=" + d.MotorLimitSpeedY2.Get());
    Send(mcc, "I824=" + d.MotorLimitSpeedX.Get());
    // Must follow the general I524 line, since the last value sent is the one that counts.
    if (mode == 1) Send(mcc, "I524=" + dpa.MotorLimitSpeedU.Get());

    const auto following = [&](int motor) { return m_cutter->IsFollowingAxis(motor); };
    const auto status = [&](int motor) { return m_cutter->GetMotorStatus(motor); };

    // A run that misses its time-out stops every axis where it is, puts the speeds
    // and soft limits back and says which axis did not find its switch; an axis that
    // never finds its switch would otherwise run on until the operator stops it.
    const auto endOnTimeout = [&](int kind, const std::string& axis) {
        mcc->AbortAll();
        Send(mcc, "M40=0");
        restoreSpeedsAndLimits();
        const std::string text = FormatC(ExecutorText(kind == 1 ? 32986 : 32987, language).c_str(), axis.c_str());
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", text.c_str());
        ShowDeviceMessage(text, "Corvane", 0);
        m_cutter->Host().SetHomeButtonText(ExecutorText(32988, language));
        PostToWindow(MessageWindow::ProcessPanel, WM_HOME_DONE, 0, 0);
        return 1;
    };

    // 7: the Z axes go to their negative limits first.
    if (zAxis) {
        // Mode 2 has two Z axes, motors 5 and 6, although the messages call them X2 and Y2.
        const std::vector<int> zMotors = mode == 2 ? std::vector<int>{5, 6} : std::vector<int>{3};
        std::vector<bool> follows;
        for (int m : zMotors) {
            follows.push_back(following(m));
            // An axis that follows another isn't jogged, and the loop below counts it as arrived.
            if (!follows.back()) m_cutter->JogAxis(m, false);
        }
        const uint64_t zStart = platform::TickMs();
        for (;;) {
            bool all = true;
            // Starts one past the end, meaning none, and then keeps the first motor still on its
            // way. The time-out below is reached only when some motor isn't there yet, so the
            // index is valid.
            size_t late = zMotors.size();
            for (size_t i = 0; i < zMotors.size(); ++i) {
                const bool reached = follows[i] || (status(zMotors[i]) & kNegativeLimit);
                if (!reached && late == zMotors.size()) late = i;
                all = all && reached;
            }
            if (all) break;
            if (runner->IsStopRequested()) {
                restoreSpeedsAndLimits();
                mcc->AbortAll();
                return 1;
            }
            if (platform::TickMs() - zStart > timeout)
                return endOnTimeout(1, mode == 2 ? (zMotors[late] == 5 ? "X2" : "Y2") : "Z");
            platform::SleepMs(50);
        }
        if (mode == 2) platform::SleepMs(1500);
    }

    // 8: a gantry's slave drive is released before the master homes.
    const int gantryType = d.DragonReturnHomeType;
    // Both types clear I<slave>19 first and finish with hmz to both drives, half a second apart
    // from the commands around it. They differ in the slave's command: type 0 sends it j/, type 1
    // sends it k. Another type number skips the step.
    if (gantry && (gantryType == 0 || gantryType == 1)) {
        if (gantryType == 0) {
            Send(mcc, FormatC("I%d19=0", slave));
            Send(mcc, "#2j/");
            Send(mcc, FormatC("#%dJ/", slave));
        } else {
            Send(mcc, FormatC("I%d19=0", slave));
            Send(mcc, FormatC("#%dk", slave));
            Send(mcc, "#2J/");
        }
        platform::SleepMs(500);
        Send(mcc, "#2hmz");
        Send(mcc, FormatC("#%dhmz", slave));
        platform::SleepMs(500);
    }

    // 9: every axis starts.
    const bool driveHomesY = d.MotoDriverReturnHome != 0;
    std::vector<bool> follows(axes.size());
    for (size_t i = 0; i < axes.size(); ++i) {
        HomingAxis& a = axes[i];
        // Without Z axes these motors are marked as homed at once, so the loop below neither waits
        // for them nor times them out.
        if (!zAxis && (a.motor == 3 || a.motor == 5 || a.motor == 6)) {
            a.homed = true;
            continue;
        }
        // Taken for each axis just before its own start, so pauses for earlier axes don't use up
        // its time.
        a.start = platform::TickMs();
        follows[i] = following(a.motor);
        // Here the drive homes axis 2 by itself, and the loop below reads the result from motor
        // 7's status.
        if (driveHomesY && a.motor == 2) {
            Send(mcc, "M40=1");
            platform::SleepMs(200);
        } else if (follows[i]) {
            Send(mcc, FormatC("#%dJ/", a.motor));
        } else {
            m_cutter->JogAxis(a.motor, false);
        }
    }

    // 10: polled until every axis is homed.
    int failureKind = 0;
    std::string failureAxis;
    const bool doorWatched = (mode == 0 || mode == 1 || mode == 3) && g.SafetyDoorCheck && !telda;
    for (;;) {
        if (doorWatched) {
            const bool value = m_cutter->ReadIOBit(mode == 3 ? 5 : 6, true);
            // With the reversed setting an input of 0 means open. Input 5 is read in mode 3 and
            // input 6 otherwise.
            const bool open = g.SafetyDoorReverse ? !value : value;
            if (open) {
                Send(mcc, "a");
                ShowDeviceMessage(SelectLangText(language, "安全门打开，停止回零",
                                                 "The safety door is open and cannot return to zero",
                                                 "安全門打開，不能回零"),
                                  "Corvane", 0);
                return 1;
            }
        }
        // Set anew in each pass and cleared by any axis still under way, so the pass in which the
        // last axis finishes ends the loop.
        bool all = true;
        for (size_t i = 0; i < axes.size(); ++i) {
            HomingAxis& a = axes[i];
            if (a.homed) continue;
            const uint64_t now = platform::TickMs();
            if (driveHomesY && a.motor == 2) {
                if (status(7) & kHomeComplete) {
                    Send(mcc, "M40=0");
                    Send(mcc, "#2hmz");
                    a.homed = true;
                } else {
                    all = false;
                }
                continue;
            }
            if (!a.phase1) {
                if (follows[i] || (status(a.motor) & kNegativeLimit)) {
                    // This pause holds up the whole loop, so other axes are looked at up to 2.5 s
                    // late. phase2Start is taken after it, which keeps the pause out of the search
                    // time.
                    platform::SleepMs(2500);
                    CLogger::GetInstance()->WriteLine(CLogger::INFO,
                                                      ExecutorText(33273, language).c_str(), a.motor);
                    Send(mcc, FormatC("#%dhm", a.motor));
                    a.phase1 = true;
                    a.phase2Start = platform::TickMs();
                } else if (now - a.start > timeout) {
                    failureKind = 1;
                    failureAxis = a.name;
                }
                all = false;
                continue;
            }
            const bool gantryEntry = gantry && i == 1;
            bool homed = (status(a.motor) & kHomeComplete) != 0;
            // For followers and the gantry entry the status bit alone isn't enough: 50 ms later
            // the motor's own flag, M205 for motor 2, must be set too.
            if (homed && (follows[i] || gantryEntry)) {
                platform::SleepMs(50);
                homed = QueryInt(mcc, FormatC("M%d05", a.motor), 255) != 0;
            }
            if (homed) {
                if (gantryEntry && gantryType == 0) {
                    Send(mcc, FormatC("#%dhmz", slave));
                } else if (gantryEntry && gantryType == 1) {
                    // In type 1 the slave was sent k before homing, so it gets j/ and half a
                    // second before its position is zeroed. Type 0 needs only the hmz.
                    Send(mcc, FormatC("#%dj/", slave));
                    platform::SleepMs(500);
                    Send(mcc, FormatC("#%dhmz", slave));
                    platform::SleepMs(500);
                }
                platform::SleepMs(2500);
                a.homed = true;
            } else {
                all = false;
                // now was read before the pauses of this pass, so the time spent in them counts
                // only from the next pass.
                if (now - a.phase2Start > timeout) {
                    failureKind = 2;
                    failureAxis = a.name;
                }
            }
        }
        // Comes before the stop and time-out checks. A late axis always clears all, so a finished
        // run can't be reported as failed.
        if (all) break;
        if (runner->IsStopRequested()) {
            restoreSpeedsAndLimits();
            Send(mcc, "M40=0");
            mcc->AbortAll();
            return 1;
        }
        // If two axes are late in the same pass, the later one in the table is named.
        if (failureKind != 0) return endOnTimeout(failureKind, failureAxis);
        platform::SleepMs(50);
    }

    // 11-12: done; the outputs, speeds and soft limits come back.
    m_cutter->PulseAlarm(0, 1000, 1);
    ShowDeviceMessage(ExecutorText(33272, language), "Corvane", 800);
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", ExecutorText(33272, language).c_str());
    if (mode == 2) {
        Send(mcc, "M32=0");
        Send(mcc, "M33=0");
    } else if (mode == 3) {
        Send(mcc, "M46=0");
    } else if (mode == 0 && d.Interfere) {
        // M31 is raised for half a second and then lowered again, a pulse and not a lasting
        // output.
        Send(mcc, "M31=1");
        platform::SleepMs(500);
        Send(mcc, "M31=0");
    }
    Send(mcc, "M40=0");
    // Done before the platforms move, so that they travel at the normal speeds and within the soft
    // limits.
    restoreSpeedsAndLimits();

    // 13: both platforms go to their unload places.
    m_cutter->SelectPlatform(1);
    m_cutter->Host().UnloadPlatform();
    // Mode 1 unloads platform 2 as well and then selects platform 1 again, so the run ends on
    // platform 1 in either case. Only this mode cleared UseAutoProcess, so only here is it put
    // back.
    if (mode == 1) {
        m_cutter->SelectPlatform(2);
        m_cutter->Host().UnloadPlatform();
        m_cutter->SelectPlatform(1);
        g.UseAutoProcess = savedAutoProcess;
        PostToWindow(MessageWindow::ProcessPanel, WM_PLATFORM_CHANGED, 0, 0);
    }

    // 14: the working heights.
    XIMCC* serving = m_cutter->ServingMcc();
    // Mode 2 moves its two heads, axis 5 through the main controller and axis 6 through the
    // serving one; other modes move axis 3 alone and ignore z5 and z6.
    const auto moveZ = [&](double z3, double z5, double z6) {
        if (mode == 2) {
            mcc->MoveAxis(5, z5);
            if (serving) serving->MoveAxis(6, z6);
        } else if (serving) {
            serving->MoveAxis(3, z3);
        }
        platform::SleepMs(500);
    };
    // The safe height takes precedence and is used even without a Z axis setting. Otherwise a head
    // goes to focus offset plus head height: 2 + 30 = 32, and the second head uses its own height.
    if (d.UseZSafePos) {
        moveZ(d.ZSafePos, d.ZSafePos, d.ZSafePos);
    } else if (zAxis) {
        moveZ(d.FocusOffset + d.HeadHeight, d.FocusOffset + d.HeadHeight, d.FocusOffset + d.HeadHeight2);
    }
    // The width axis moves by what the board is narrower than the base: a base of 300 and a board
    // of 250 give position 50.
    if (mode == 5) mcc->MoveAxis(4, s.ControlPara.Info.BoardBaseWidth - s.ControlPara.Info.BoardWidth);

    // 16: the panel learns that homing is over (a late axis ended the run above).
    if (!runner->IsStopRequested()) {
        m_cutter->Host().SetHomeButtonText(ExecutorText(32988, language));
        PostToWindow(MessageWindow::ProcessPanel, WM_HOME_DONE, 0, 0);
    }
    return 1;
}
