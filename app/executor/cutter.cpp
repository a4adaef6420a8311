/*
 * Brings the machine's devices up and down and owns them. Init makes the devices through the
 * factory and initialises them, Open connects them, starts the button and temperature threads and
 * sets up the servos, and Close disconnects them but keeps the objects, which the destructor frees
 * once it has stopped the threads. The axis control mode and the hardware number decide which
 * devices take part: modes 6 and 8 add a second controller, mode 9 goes without the IO device, and
 * hardware numbers 26 and 36 use their own pair of laser slots.
 */
#include "app/executor/block_sequence.h"
#include "app/executor/cutter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "app/devices/device_notice.h"
#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/laser_para.h"
#include "app/devices/light_control.h"
#include "app/devices/displacement_sensor.h"
#include "app/devices/power_check.h"
#include "app/executor/aoi_client.h"
#include "app/executor/compensation_tables.h"
#include "app/executor/corner_tracker.h"
#include "app/executor/fly_scan.h"
#include "app/executor/executor_texts.h"
#include "app/executor/line_database.h"
#include "app/executor/monitor_threads.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr const char* kTemperatureEvent = "QueryTempEvent";
constexpr int kSecondLaserMessage = 448;
// How long the executor waits for each monitor thread when it is destroyed.
constexpr uint32_t kThreadStopMs = 5000;

// Shared by the whole process: the first Open that has a vision device selects the camera, and
// later ones do not, even from another cutter object.
std::atomic<bool> g_cameraSelected{false};

// These two hardware numbers use m_innguLaser and m_innguLaser2, every other number m_laser and
// m_laser2. Init and Open must agree on the choice, so both ask here.
bool IsInnguNumber(int number) { return number == 26 || number == 36; }

}  // namespace

// The runners are handed raw pointers to the callbacks, so the callbacks have to be built first.
// C++ builds members in the order the class declares them, whatever the order of this list, so
// moving a declaration can break that.
DVCutter::DVCutter(CParaStore& settings)
    : m_settings(settings),
      m_tempEvent(platform::NamedEvent(kTemperatureEvent, true, false)),
      m_machineStatus("等待上料"),
      m_blocks(MakeBlockSequence()),
      m_districtTable(InstallDistrictCaliLoader(settings)),
      m_corner(std::make_unique<CCornerTracker>()),
      m_flyScan(std::make_unique<CFlyScan>(*this)),
      m_zeroCallback(std::make_unique<CZeroThreadCallback>(this)),
      m_buttonCallback(std::make_unique<CChkBtnThreadCallback>(this)),
      m_tempCallback(std::make_unique<CTempCheckCallback>(this)),
      m_homeCallback(std::make_unique<CReturnHomeThreadCallback>(this)),
      m_jobRunner(this, "job thread"),
      m_zeroRunner(m_zeroCallback.get(), "zeroing thread"),
      m_buttonRunner(m_buttonCallback.get(), "button thread"),
      m_tempRunner(m_tempCallback.get(), "temperature thread"),
      m_homeRunner(m_homeCallback.get(), "return-home thread") {
    m_light = std::make_unique<CDlcLightControl>();
}

DVCutter::~DVCutter() {
    // The threads use the devices: they end before any device goes.
    m_shuttingDown = true;
    m_tempEvent->Set();
    // All the runners are flagged before the first wait, so the threads wind down side by side and
    // not one after another.
    for (CThreadRunner* r : {&m_jobRunner, &m_zeroRunner, &m_buttonRunner, &m_tempRunner, &m_homeRunner}) {
        r->stopFlag = 1;
        r->abortFlag = 1;
    }
    for (CThreadRunner* r : {&m_jobRunner, &m_zeroRunner, &m_buttonRunner, &m_tempRunner, &m_homeRunner}) {
        if (r->IsRunning()) r->Terminate(kThreadStopMs);
        r->WaitFinished(kThreadStopMs);
    }
    ClearBlocks();
    m_blocks->jobBlocks.clear();
    if (m_aoi) m_aoi->Close();
    // Users go before what they use: the lasers were given raw pointers to the first controller
    // and the scanner, and the IO device works through the controller, so the controllers go last.
    m_lineDb.reset();
    m_sm.reset();
    m_vision.reset();
    m_io.reset();
    m_innguLaser2.reset();
    m_innguLaser.reset();
    m_laser2.reset();
    m_laser.reset();
    m_scanner.reset();
    m_mcc2.reset();
    m_mcc.reset();
    if (m_factory) m_factory->ForgetControllers();
}

// Init makes a controller only while the slot is empty, so one handed in beforehand is kept as it
// is, without the SetEnabled call a new one gets. Call this before Init: the lasers made there
// receive a raw pointer to the controller, and a later exchange destroys it.
void DVCutter::SetMotionController(std::unique_ptr<XIMCC> mcc) { m_mcc = std::move(mcc); }

void DVCutter::SetLaser(std::unique_ptr<XILaser> laser) { m_laser = std::move(laser); }

void DVCutter::SetVision(std::unique_ptr<XIIR> vision) { m_vision = std::move(vision); }

void DVCutter::SetScanner(std::unique_ptr<XIScanner> scanner) { m_scanner = std::move(scanner); }

void DVCutter::SetSmDevice(std::unique_ptr<XISM> sm) { m_sm = std::move(sm); }

void DVCutter::SetIOBoard(std::unique_ptr<XIIO> io) { m_io = std::move(io); }

int DVCutter::Language() const { return m_settings.Settings.Info.Language; }

std::string DVCutter::Text(int id) const { return ExecutorText(id, Language()); }

int DVCutter::AxisCtrlMode() const { return m_settings.DevicePara.Info.AxisCtrlMode; }

std::string DVCutter::MachineStatus() const {
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_machineStatus;
}

void DVCutter::SetMachineStatus(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_machineStatus = text;
}

// Null while the chosen slot is empty; the cutter keeps ownership.
XIMCC* DVCutter::ServingMcc() const {
    const int mode = AxisCtrlMode();
    return (mode == 6 || mode == 8) ? m_mcc2.get() : m_mcc.get();
}

void DVCutter::Notice(int id, int timeoutMs, const char* caption, EDeviceNoticeIcon icon) {
    ShowDeviceMessage(Text(id), caption ? std::string(caption) : Text(32818), timeoutMs, icon);
}

// Init calls this just before it makes the scanner. A table that already exists is left untouched,
// without StdCor.ctb nothing is written, and a failed copy is only logged.
void DVCutter::PrepareAutoCorrectionFiles() {
    // The head-1 tables of the composite light start as copies of the standard table.
    const std::filesystem::path dir = platform::ProgramDir();
    for (const char* name : {"Auto_MyCor5.ctb", "Auto_MyCor6.ctb"}) {
        std::error_code ec;
        if (std::filesystem::exists(dir / name, ec) || !std::filesystem::exists(dir / "StdCor.ctb", ec)) continue;
        // Whole or not at all: a half copy would be taken for a table next time.
        platform::TReplaceError error;
        if (!platform::ReplaceFileByCopy(dir / "StdCor.ctb", dir / name, &error))
            CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Cannot copy StdCor.ctb to %s (%s)", name,
                                              platform::ReplaceErrorText(error).c_str());
    }
}

// Returns nothing; Init looks at the slot afterwards to see whether it worked. The controller and
// the scanner have to exist by then, since their pointers are passed on here. Both lasers get the
// first controller, also in modes 6 and 8, and differ in their channel, 0 or 1.
void DVCutter::CreateAndInitLaser(bool second) {
    std::unique_ptr<XILaser>& slot = second ? m_laser2 : m_laser;
    if (slot) return;
    slot = m_factory->CreateLaser();
    if (!slot) return;
    slot->SetEnabled(1);
    slot->SetConnectedMcc(m_mcc.get());
    slot->SetConnectedScanner(m_scanner.get());
    slot->SetChannel(second ? 1 : 0);
    if (XIRS232* link = slot->GetLink()) {
        if (second && !link->IsInitialised()) {
            link->Para().port = m_settings.DevicePara.Info.LaserPort2;
            link->Para().notifyWindow = MessageWindowHandle(MessageWindow::MainFrame);
            link->Para().messageNumber = kSecondLaserMessage;
            link->Para().monitor = nullptr;
        }
        link->SetPortSlot(second ? 1 : 0);
    }
}

bool DVCutter::CreateInnguLaser(bool second) {
    std::unique_ptr<CDevice>& slot = second ? m_innguLaser2 : m_innguLaser;
    if (!slot) {
        std::unique_ptr<XILaserInngu> made = m_factory->CreateInnguLaser();
        if (!made) return false;
        // The frame lasers time their pulses on the scanner card in external-trigger
        // mode, on the card channel of their own.
        made->SetConnectedScanner(m_scanner.get());
        made->SetChannel(second ? 1 : 0);
        if (second) {
            // The second laser sits on its own port. Each driver takes only its own
            // record kind: the picosecond record first, the Grace record otherwise.
            INNGU_PICOSECONDPara pico;
            pico.port = m_settings.DevicePara.Info.LaserPort2;
            if (!made->SetPara(&pico)) {
                INNGUGRACE355Para grace;
                grace.port = pico.port;
                made->SetPara(&grace);
            }
        }
        // The slot holds a plain CDevice, so later laser calls need a dynamic_cast to get the
        // interface back, as in OpenInnguLaser.
        slot = std::move(made);
    }
    slot->SetEnabled(1);
    return true;
}

// Returns 1 when no step failed. Devices made before a failure stay in their slots, so a second
// call makes only what is still absent. The InitOnce calls go on after a failure, so one run can
// report several devices.
int DVCutter::Init() {
    m_factory = GetDeviceFactory(m_settings);
    if (!m_factory) return 0;
    m_factory->SetNotifyWindow(MessageWindowHandle(MessageWindow::MainFrame));
    TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const int mode = d.AxisCtrlMode;
    const bool doubleLaser = d.UseDoubleLaser != 0;
    const int number = m_factory->HardwareNumber();

    // Every device of the configuration is made first; one that cannot be made ends
    // the initialisation before anything is initialised.
    if (!m_mcc) {
        m_mcc = m_factory->CreateMotionController();
        if (!m_mcc) return 0;
        m_mcc->SetEnabled(1);
    }
    if ((mode == 6 || mode == 8) && !m_mcc2) {
        m_mcc2 = m_factory->CreateMotionController2();
        if (!m_mcc2) return 0;
        m_mcc2->SetEnabled(1);
    }
    if (!m_scanner) {
        PrepareAutoCorrectionFiles();
        // d refers to the stored settings, so this replaces the configured card number there,
        // before the factory makes the scanner.
        d.CardNo = 1;
        m_scanner = m_factory->CreateScanner();
        if (!m_scanner) return 0;
        m_scanner->SetEnabled(1);
    }
    if (IsInnguNumber(number)) {
        if (!CreateInnguLaser(false)) return 0;
        if (doubleLaser && !CreateInnguLaser(true)) return 0;
    } else {
        CreateAndInitLaser(false);
        if (!m_laser) return 0;
        if (doubleLaser) {
            CreateAndInitLaser(true);
            if (!m_laser2) return 0;
        }
    }
    if (mode != 9 && !m_io) {
        m_io = m_factory->CreateIO();
        if (!m_io) return 0;
        m_io->SetEnabled(1);
    }
    if (!m_vision) {
        m_vision = m_factory->CreateVision();
        if (!m_vision) return 0;
        m_vision->SetEnabled(1);
    }
    CreatePeripherals();

    bool ok = true;
    if (!m_mcc->InitOnce()) {
        Notice(33068, 2000, nullptr, EDeviceNoticeIcon::Warning);
        ok = false;
    }
    if (m_mcc2 && !m_mcc2->InitOnce()) {
        ShowDeviceMessage(
            SelectLangText(Language(), "运动控制器初始化失败！", "Mcc init failed!", "運動控制器初始化失敗！"),
            SelectLangText(Language(), "提示", "Prompt", "提示"), 2000, EDeviceNoticeIcon::Warning);
        ok = false;
    }
    if (!m_scanner->InitOnce()) {
        Notice(33069, 2000, nullptr, EDeviceNoticeIcon::Warning);
        ok = false;
    }
    // The two laser families meet in the CDevice base, hence the casts. Empty slots and disabled
    // lasers are passed over and do not count as failures; an exception from a driver does.
    for (CDevice* laser : {static_cast<CDevice*>(m_laser.get()), static_cast<CDevice*>(m_laser2.get()),
                           m_innguLaser.get(), m_innguLaser2.get()}) {
        if (!laser || !laser->IsEnabled()) continue;
        int initialised = 0;
        try {
            initialised = laser->InitOnce();
        } catch (...) {
            initialised = 0;
        }
        if (!initialised) {
            Notice(33070, 2000, nullptr, EDeviceNoticeIcon::Warning);
            ok = false;
        }
    }
    // In mode 9 Init makes no IO device and m_io may be null, so the mode is tested first. A
    // failure here shows no notice, only the result tells.
    if (mode != 9 && !m_io->InitOnce()) ok = false;
    if (!m_vision->InitOnce()) {
        Notice(33071, 2000, nullptr, EDeviceNoticeIcon::Warning);
        ok = false;
    }
    return ok ? 1 : 0;
}

// firstIsAio describes the first laser, but Open passes it for the second as well: with a
// LASER_AIO_DSH355 in the first slot, both are opened without any of the settings below.
bool DVCutter::OpenLaser(XILaser& laser, bool second, bool firstIsAio) {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TControlParaInfo& c = m_settings.ControlPara.Info;
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    // A driver's exception is a failed laser, never the end of the executor.
    try {
        if (firstIsAio) return laser.InitAndOpen() != 0;
        laser.SetModeFlag(0);
        const int opened = laser.InitAndOpen();
        // Interface mode 0 switches the external trigger on even if the laser did not open; the
        // other modes switch it off, and only on an open laser.
        if (d.InterfaceMode == 0) {
            laser.SetExternalTrigger(1);
        } else if (opened) {
            laser.SetExternalTrigger(0);
        }
        if (number == 39) laser.SetDiode(1);
        const bool fiber = std::strcmp(laser.GetName(), "LASER_FIBER") == 0;
        // A fibre laser and the first laser of hardware number 43 keep their own frequency and
        // power; a second laser with that number still gets them unless it is a fibre laser.
        if (!fiber && (second || number != 43)) {
            // Freq times 1000, but at least 30000: a setting of 20 gives 30000, one of 50 gives
            // 50000.
            laser.SetFrequency(std::max(c.Freq * 1000, 30000));
            laser.SetPower(c.Power);
        }
        laser.SetControlModes(c.ControlPower, c.ControlPulse, c.ControlFreq, c.ControlOn);
        return opened != 0;
    } catch (...) {
        return false;
    }
}

// An empty slot arrives as null and the cast keeps it null, so it counts as a laser that did not
// open. The frequency floor is higher than in OpenLaser: a Freq of 30 gives 40000, one of 60 gives
// 60000.
bool DVCutter::OpenInnguLaser(CDevice* device) {
    auto* laser = dynamic_cast<XILaserInngu*>(device);
    if (!laser) return false;
    const TControlParaInfo& c = m_settings.ControlPara.Info;
    // A driver's exception is a failed laser, never the end of the executor.
    try {
        const int opened = laser->InitAndOpen();
        if (m_settings.DevicePara.Info.InterfaceMode == 0) {
            laser->SetExternalTrigger(1);
        } else if (opened) {
            laser->SetExternalTrigger(0);
        }
        laser->SetFrequency(std::max(c.Freq * 1000, 40000));
        laser->SetPower(c.Power);
        return opened != 0;
    } catch (...) {
        return false;
    }
}

// Goes on after a failure, so one pass can show several of them. The result is 1 only when the
// first controller, the scanner, the first laser and the vision device all opened; the second
// controller, the second laser, the IO device, the lights and the AOI link do not change it.
int DVCutter::Open() {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const int mode = d.AxisCtrlMode;
    const int number = m_factory ? m_factory->HardwareNumber() : 0;

    m_host->ShowStartupStage(Text(32975));
    bool mccOpen = false;
    if (m_mcc && m_mcc->IsEnabled() && m_mcc->InitAndOpen()) {
        mccOpen = true;
        if (std::strcmp(m_mcc->GetName(), "MCC_PMAC_TURBO") == 0) {
            for (const char* c : {"M100->X:$B0,24", "M101->Y:$C0,24", "M102->X:$130,24", "M103->Y:$140,24",
                                  "M104->X:$1B0,24", "M105->Y:$1C0,24", "M108->X:$230,24", "M109->Y:$240,24"})
                m_mcc->Send(c);
        } else {
            m_mcc->Send("M39=0");
        }
        // The ready lamp.
        if (m_factory) m_mcc->Send(m_factory->GetOutputCmd(3, 1).c_str());
    } else {
        Notice(32832, 2000);
    }
    if ((mode == 6 || mode == 8) && !(m_mcc2 && m_mcc2->InitAndOpen())) {
        ShowDeviceMessage(Text(32832), SelectLangText(Language(), "提示", "Prompt", "提示"), 2000);
    }
    // The IO words work through the controller: the IO device opens with it.
    if (m_io && mode != 9) m_io->InitAndOpen();

    m_host->ShowStartupStage(Text(32976));
    const bool scannerOpen = m_scanner && m_scanner->InitAndOpen();
    if (!scannerOpen) Notice(32836, 2000);
    if (m_scanner) {
        if (!IsInnguNumber(number) && m_laser && std::strcmp(m_laser->GetName(), "LASER_FIBER") == 0)
            m_scanner->SetLaserTiming(10, 10, 10, 0, 1);
        m_scanner->WriteAnalog(1, d.MaxAnalogVolt);
    }

    m_host->ShowStartupStage(Text(32977));
    bool laserOpen = false;
    if (IsInnguNumber(number)) {
        laserOpen = OpenInnguLaser(m_innguLaser.get());
        if (d.UseDoubleLaser && m_innguLaser2) {
            OpenInnguLaser(m_innguLaser2.get());
            if (auto* second = dynamic_cast<XILaserInngu*>(m_innguLaser2.get())) second->SetChannel(1);
        }
    } else if (m_laser) {
        const bool aio = std::strcmp(m_laser->GetName(), "LASER_AIO_DSH355") == 0;
        laserOpen = OpenLaser(*m_laser, false, aio);
        if (d.UseDoubleLaser && m_laser2) {
            OpenLaser(*m_laser2, true, aio);
            m_laser2->SetChannel(1);
        }
    }
    if (!laserOpen) Notice(32834, 1000);

    m_host->ShowStartupStage(Text(32978));
    const bool visionOpen = m_vision && m_vision->InitAndOpen();
    if (visionOpen) {
        // The recognition driver takes only its own record kind: this one is refused.
        TIRPara record(3);
        m_vision->SetPara(&record);
        m_vision->SetQuickMarkLocMode(m_settings.GlobalPara.Info.QuickAutoLocMode);
    } else {
        Notice(33072, 2000);
    }

    // A controller whose version word ends in "5-S" can fly in two dimensions: the
    // fly-scan library's device is set up with it.
    if (QueryText(m_mcc.get(), "VER", 128).find("5-S]") != std::string::npos && !OpenFly2D())
        ShowDeviceMessage(Text(32978), SelectLangText(Language(), "提示", "Prompt", "提示"),
                          2000);  // the last stage shown: the camera's
    if (m_vision && !g_cameraSelected.exchange(true)) m_vision->SelectCamera(d.UsingCCDID);
    // Starts with the controller alone, even if another device failed; the temperature thread
    // below starts only when all four are open.
    if (mccOpen) m_buttonRunner.Start();

    int result = 0;
    const bool opened[4] = {mccOpen, scannerOpen, laserOpen, visionOpen};
    const int logIds[4] = {33073, 33074, 33075, 33076};
    for (int i = 0; i < 4; ++i) {
        if (!opened[i]) CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", Text(logIds[i]).c_str());
    }
    if (mccOpen && scannerOpen && laserOpen && visionOpen) {
        // Reset before the start, so the new thread does not see the last Close's signal.
        m_tempEvent->Reset();
        m_tempRunner.Start();
        result = 1;
    } else {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", Text(33077).c_str());
        if (m_mcc) {
            m_mcc->Send("M42=1");
            m_mcc->Send("M47=1");
        }
        ShowDeviceMessage(Text(33077), Text(32818), 0);
        if (m_mcc) {
            m_mcc->Send("M42=0");
            m_mcc->Send("M47=0");
        }
    }

    // The steps from here on also run after a failed opening, so each has to cope with absent
    // devices itself, as PrepareServos and OpenLight do by returning early.
    m_host->ShowStartupStage(Text(32971));
    PrepareServos();
    OpenPeripherals();
    OpenLight();
    OpenLightPwm();
    if (m_mcc && m_settings.CoilAutoProc.Info.ComposionLight != 0 && mode == 2) m_mcc->Send("M34=1");
    if (d.HaveAoiCheck && !ConnectAoi(d.SocketIP.Get(), d.SocketPort)) {
        // The station may come later; the link stays, without a connection.
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "AOI station %s:%d not connected", d.SocketIP.Get().c_str(),
                                          d.SocketPort.Get());
    }
    return result;
}

void DVCutter::OpenLight() {
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    if (!d.HavePowerLight || !m_light) return;
    // The controller's own message code; a link that cannot be set up is not opened.
    constexpr uint32_t kLightMessage = 488;
    if (!m_light->Connect(d.PowerLightPort, MessageWindowHandle(MessageWindow::MainFrame), kLightMessage)) {
        ShowDeviceMessage(
            "",
            SelectLangText(Language(), "光源初始化失败!", "The light source cannot be initialised!", "光源初始化失敗!"),
            2000);
        return;
    }
    if (!m_light->Open()) {
        ShowDeviceMessage(
            "", SelectLangText(Language(), "光源打开失败", "The light source cannot be switched on", "光源開啟失敗"),
            2000);
    }
}

// The order matters: the motors are killed and get a second before AbortAll, then the speeds and
// I-variables are written, and the save comes last. The wait blocks the calling thread.
void DVCutter::PrepareServos() {
    XIMCC* mcc = m_mcc.get();
    if (!mcc) return;
    const int mode = AxisCtrlMode();
    // On a PMAC an open program buffer would store program lines sent next, so it is closed first.
    mcc->Send("close buffer");
    for (int axis = 1; axis <= 3; ++axis) mcc->KillMotor(axis);
    platform::SleepMs(1000);
    mcc->AbortAll();
    if ((mode == 6 || mode == 8) && m_mcc2) m_mcc2->Send("a");
    ApplyAxisSpeeds(3);
    // The last two lines go to the variable block six numbers up: n = 2 sends I207=35, I208=30,
    // I213 =0 and I214 =0, then I813 =0 and I814 =0.
    for (int n = 1; n <= 6; ++n) {
        mcc->Send(FormatC("I%d07=35", n).c_str());
        mcc->Send(FormatC("I%d08=30", n).c_str());
        mcc->Send(FormatC("I%d13 =0", n).c_str());
        mcc->Send(FormatC("I%d14 =0", n).c_str());
        mcc->Send(FormatC("I%d13 =0", n + 6).c_str());
        mcc->Send(FormatC("I%d14 =0", n + 6).c_str());
        // A following motor (I%d02 = 6) is switched to its own position loop.
        if (QueryInt(mcc, FormatC("I%d02", n), 255) == 6) {
            mcc->Send(FormatC("#%dJC", n).c_str());
        } else if (QueryInt(mcc, FormatC("I%d02", n), 255) == 6) {
            mcc->Send(FormatC("#%dJ/", n).c_str());
        }
    }
    // A PMAC keeps its I-variables over a power cycle only once they are saved, so save must
    // follow the assignments, those of the loop included.
    for (const char* c : {"I12=1000", "I5185=5000", "I5187=0", "I5188=0.3", "I21=1", "I137=1", "I237=1", "save"})
        mcc->Send(c);
}

// The objects stay in their slots, so Open can be called again. The threads are only signalled
// here; waiting for them is left to the destructor.
int DVCutter::Close() {
    const int mode = AxisCtrlMode();
    // The job thread is only told to stop, so the scanner is halted and the laser switched off
    // directly, without waiting for the thread to see its flags.
    if (m_progress.running) {
        m_jobRunner.abortFlag = 1;
        m_jobRunner.stopFlag = 1;
        if (m_scanner) {
            m_scanner->Stop();
            m_scanner->LaserOff();
        }
    }
    // Sets the output that Open switched to 1 back to 0. This has to be sent before the controller
    // is closed further down.
    if (m_mcc && m_factory) {
        m_mcc->Send(m_factory->GetOutputCmd(3, 0).c_str());
        m_mcc->Send("M39=0");
    }
    m_tempEvent->Set();
    CloseLightPwm();
    if (m_light) m_light->Close();
    ClosePeripherals();
    // The scanner closes first: its Close switches the laser off through the controller.
    if (m_scanner) m_scanner->CloseIfOpen();
    if (m_mcc) m_mcc->CloseIfOpen();
    if (m_laser) m_laser->CloseIfOpen();
    if (m_laser2 && m_settings.DevicePara.Info.UseDoubleLaser) m_laser2->CloseIfOpen();
    if (m_innguLaser) m_innguLaser->CloseIfOpen();
    if (m_innguLaser2) m_innguLaser2->CloseIfOpen();
    if (m_io && mode != 9) m_io->CloseIfOpen();
    if (m_vision) m_vision->CloseIfOpen();
    m_buttonRunner.stopFlag = 1;
    return 1;
}

// The buffer starts as zeros and the reply ends at the first of them. A reply that fills it
// completely still ends, because a std::string keeps a terminating zero behind its last character.
// A null controller gives an empty text.
std::string DVCutter::QueryText(XIMCC* mcc, const std::string& command, int capacity) {
    if (!mcc) return {};
    std::string reply(static_cast<size_t>(capacity), '\0');
    mcc->Query(reply.data(), capacity, command.c_str());
    reply.resize(std::strlen(reply.c_str()));
    return reply;
}

int DVCutter::QueryInt(XIMCC* mcc, const std::string& command, int capacity) {
    return platform::ParseIntPrefix(QueryText(mcc, command, capacity));
}
