/*
 * Builds the machine's devices (motion controllers, scanner cards, lasers, I/O and vision) from
 * the stored settings, with a hardware number choosing the factory class. Controllers, scanner
 * cards and I/O get a filled record through SetPara and reach the caller only if they accept it.
 * The caller owns each device, while the factory keeps plain pointers to the controllers. Scanner,
 * laser and I/O records take the first of these, so CreateMotionController must run before them.
 * One shared factory is made on first request, under a mutex.
 */
#include "app/motion/device_factory.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/devices/laser_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc_acs_spiiplus.h"
#include "app/motion/mcc_newport_xps.h"
#include "app/motion/mcc_test_basic.h"
#include "app/motion/qor_scan.h"
#include "app/motion/qor_scan_adg.h"
#include "app/motion/qor_scan_marm.h"
#include "app/motion/qor_scan_sdg.h"
#include "app/motion/scanlab_rtc4.h"
#include "app/motion/scanlab_rtc5.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "platform/core/paths.h"

namespace {

// Ports of the controllers' network links.
constexpr int kMakersPort = 5000;
constexpr int kAcsPort = 701;
constexpr int kXpsPort = 5001;

void CopyAddress(TMCCPara& p, const std::string& address) {
    // Clearing the whole field and copying one byte less than its size keeps the address
    // terminated; a longer address is cut short.
    std::memset(p.address, 0, sizeof p.address);
    std::strncpy(p.address, address.c_str(), sizeof p.address - 1);
}

// The fields every controller record shares: type, number, motors, buffer limit, soft
// limits and their enables, and the axis control mode.
void FillCommon(TMCCPara& p, const TDeviceParaInfo& d) {
    p.typeId = 2;
    p.controllerNumber = 1;
    // Motors are numbered from 1, so entry 0 holds motor 1.
    for (int i = 0; i < 8; ++i) p.motors[i] = i + 1;
    p.bufferLimit = 15;
    // In each pair the positive side comes first, and the enables below keep the same order.
    p.limits[0] = {d.PosLimitX, d.NegLimitX};
    p.limits[1] = {d.PosLimitY, d.NegLimitY};
    p.limits[2] = {d.PosLimitZ, d.NegLimitZ};
    p.limits[3] = {d.PosLimitW, d.NegLimitW};
    p.limitEnables[0] = {d.UseSoftPosLimitX, d.UseSoftNegLimitX};
    p.limitEnables[1] = {d.UseSoftPosLimitY, d.UseSoftNegLimitY};
    p.limitEnables[2] = {d.UseSoftPosLimitZ, d.UseSoftNegLimitZ};
    p.limitEnables[3] = {d.UseSoftPosLimitW, d.UseSoftNegLimitW};
    p.axisCtrlMode = d.AxisCtrlMode;
}

// The record of an ACS or XPS controller: NetCommPara2 and the sign of each precision.
TTestMccPara SecondaryRecord(const TDeviceParaInfo& d, int port) {
    TTestMccPara p;
    FillCommon(p, d);
    CopyAddress(p, d.NetCommPara2.Get());
    p.port = port;
    const double precisions[4] = {d.AXIS_MEASURE_PRECISION_X, d.AXIS_MEASURE_PRECISION_Y,
                                  d.AXIS_MEASURE_PRECISION_Z, d.AXIS_MEASURE_PRECISION_W};
    // Only the direction survives here: -0.002 gives -1, while 0.002 and 0 both give 1.
    for (int i = 0; i < 4; ++i) p.scales[i] = precisions[i] < 0 ? -1.0 : 1.0;
    return p;
}

// Ends the shared pattern of the Create methods. A result of 0 from SetPara means refused: the
// device is destroyed with the parameter and the caller gets null.
template <class Device>
std::unique_ptr<Device> Accepted(std::unique_ptr<Device> device, int accepted) {
    if (accepted) return device;
    return nullptr;
}

// A correction file that does not exist becomes the program folder's file of the same
// family.
void ReplaceMissing(ParaText& setting, const char* first, const char* second) {
    const std::string old = setting.Get();
    std::error_code ec;
    // The error_code form does not throw, so a path that cannot be examined is treated like one
    // that does not exist.
    if (!old.empty() && std::filesystem::exists(platform::MapPath(old), ec)) return;
    // Used when the old path contains neither family name, which includes an empty setting.
    const char* name = "StdCor.ctb";
    // The names include the dot, so Auto_MyCor2.ctb does not match Auto_MyCor.ctb and is left to
    // the second test.
    if (old.find(first) != std::string::npos) {
        name = first;
    } else if (old.find(second) != std::string::npos) {
        name = second;
    }
    // Writes to the setting itself and not to a copy, so later readers of the store see the
    // replacement path too.
    setting = (platform::ProgramDir() / name).string();
}

// The position is the meaning: output n is entry n - 1, so entries must not be reordered. Each
// family has its own assignment; output 1 is M40 in the first two tables and M47 in the third.
const char* const kOutputs7[] = {"M40", "M41", "M42", "M43", "M44", "M45", "M46"};
const char* const kOutputs15[] = {"M40", "M41", "M42", "M44", "M49", "M45", "M46"};
const char* const kOutputs19[] = {"M47", "M42", "M43", "M44", "M49", "M45", "M46"};
// The first seven signals repeat the outputs of the same family in the same order, and the last
// six are the same in all three tables. GetSignalName relies on there being 13 entries.
const char* const kSignals7[] = {"M40", "M41", "M42", "M43", "M44", "M45", "M46",
                                 "M48", "M50", "M51", "M52", "M53", "M57"};
const char* const kSignals15[] = {"M40", "M41", "M42", "M44", "M49", "M45", "M46",
                                  "M48", "M50", "M51", "M52", "M53", "M57"};
const char* const kSignals19[] = {"M47", "M42", "M43", "M44", "M49", "M45", "M46",
                                  "M48", "M50", "M51", "M52", "M53", "M57"};

}  // namespace

// Null covers both a number without a table row and a row without such a laser; CreateInnguLaser
// uses it to decide whether to build one.
const char* CBaseDeviceFactory::InnguLaserClass() const {
    const TFactoryLaser* row = FindFactoryLaser(HardwareNumber());
    return row ? row->innguClass : nullptr;
}

std::unique_ptr<XIMCC> CBaseDeviceFactory::CreateMotionController() {
    // Cleared first, so that leaving early cannot keep a pointer to a controller from an earlier
    // call.
    m_controller = nullptr;
    if (!m_settings) return nullptr;
    const TDeviceParaInfo& d = m_settings->DevicePara.Info;
    std::unique_ptr<XIMCC> mcc;
    TTestMccPara p;
    // In mode 9 the ACS controller is the first controller, yet its address still comes from
    // NetCommPara2, through SecondaryRecord.
    if (d.AxisCtrlMode == 9) {
        p = SecondaryRecord(d, kAcsPort);
        mcc = std::make_unique<MCC_ACS_SPIIPLUS>();
    } else {
        mcc = std::make_unique<MCC_TEST_BASIC>();
        FillCommon(p, d);
        CopyAddress(p, d.NetCommPara.Get());
        p.port = kMakersPort;
        // Unlike in SecondaryRecord, the precisions go in with their full values and not just
        // their signs.
        p.scales[0] = d.AXIS_MEASURE_PRECISION_X;
        p.scales[1] = d.AXIS_MEASURE_PRECISION_Y;
        p.scales[2] = d.AXIS_MEASURE_PRECISION_Z;
        p.scales[3] = d.AXIS_MEASURE_PRECISION_W;
        // Entry 6 repeats the Z precision in all modes of this branch, while entries 4 and 5 are
        // filled only in mode 2.
        p.scales[6] = d.AXIS_MEASURE_PRECISION_Z;
        if (d.AxisCtrlMode == 2) {
            p.scales[4] = d.AXIS_MEASURE_PRECISION_X2;
            p.scales[5] = d.AXIS_MEASURE_PRECISION_Y2;
        }
    }
    const int accepted = mcc->SetPara(&p);
    mcc = Accepted(std::move(mcc), accepted);
    // A refused controller has become null by now, so the kept pointer is null as well. Otherwise
    // it is valid only as long as the caller keeps the returned controller.
    m_controller = mcc.get();
    return mcc;
}

// Only modes 6 and 8 have a second controller. Null is therefore the normal answer in the other
// modes, and looks the same as a controller that refused its record.
std::unique_ptr<XIMCC> CBaseDeviceFactory::CreateMotionController2() {
    m_controller2 = nullptr;
    if (!m_settings) return nullptr;
    const TDeviceParaInfo& d = m_settings->DevicePara.Info;
    std::unique_ptr<XIMCC> mcc;
    TTestMccPara p;
    if (d.AxisCtrlMode == 6) {
        p = SecondaryRecord(d, kAcsPort);
        mcc = std::make_unique<MCC_ACS_SPIIPLUS>();
    } else if (d.AxisCtrlMode == 8) {
        p = SecondaryRecord(d, kXpsPort);
        mcc = std::make_unique<MCC_NEWPORT_XPS>();
    } else {
        return nullptr;
    }
    const int accepted = mcc->SetPara(&p);
    mcc = Accepted(std::move(mcc), accepted);
    m_controller2 = mcc.get();
    return mcc;
}

// Fills one of two record types, depending on the card, and returns what SetPara says; 0 means not
// configured. The settings are taken by non-const reference because the second path may rewrite
// the correction file names.
int CBaseDeviceFactory::ConfigureScanner(XIScanner* scanner) {
    if (!scanner || !m_settings) return 0;
    TDeviceParaInfo& d = m_settings->DevicePara.Info;
    const int number = HardwareNumber();
    // These hardware numbers take the SCANLAB record whatever ScanerType says.
    const bool rtcFamily = number == 7 || number == 9 || (number >= 11 && number <= 14) || number == 17;
    // Axis control mode 9 makes a SCANLAB card whatever ScanerType says; it takes only
    // the SCANLAB record.
    const bool scanlabCard = dynamic_cast<CScanlabCard*>(scanner) != nullptr;
    if (rtcFamily || d.ScanerType != 0 || scanlabCard) {
        THurryScanPara p;
        p.laserMode = static_cast<uint32_t>(d.LaserMode.Get());
        // The laser delays are narrowed to 16 bits, so settings outside 0 to 65535 would not
        // arrive unchanged.
        p.laserOnDelay = static_cast<uint16_t>(d.LaserOnDelay.Get());
        p.laserOffDelay = static_cast<uint16_t>(d.LaserOffDelay.Get());
        p.markDelay = d.MarkDelay;
        p.jumpDelay = d.JumpDelay;
        p.minJumpDelay = d.MinJumpDelay;
        p.polygonDelay = d.PolygonDelay;
        p.jumpLengthLimit = d.JumpLengthLimit;
        p.varPolygonDelay = static_cast<uint32_t>(d.UseVarPolyDelay.Get());
        p.edgeLevel = d.EdgeLevel;
        // The SCANLAB cards take the jump speed in bits per millisecond.
        p.jumpSpeed = d.CaliFactor * d.JumpSpeed / 1000.0;
        p.head1 = {d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22,
                   d.ScannerOffsetX, d.ScannerOffsetY};
        p.bitsPerMm = static_cast<uint32_t>(d.CaliFactor.Get());
        // The path goes in as stored; missing correction files are replaced only on the other path
        // below.
        p.corFile = d.CorFile.Get();
        return scanner->SetPara(&p);
    }
    TQorScanPara p;
    // Whatever the last CreateMotionController call left, which is null when there was none or it
    // was refused.
    p.controller = m_controller;
    p.packedLines = 1;
    p.gateMode = static_cast<uint32_t>(d.CardVer.Get());
    p.laserMode = static_cast<uint32_t>(d.LaserMode.Get());
    p.laserOnDelay = static_cast<uint16_t>(d.LaserOnDelay.Get());
    p.laserOffDelay = static_cast<uint16_t>(d.LaserOffDelay.Get());
    p.markDelay = d.MarkDelay;
    p.jumpDelay = d.JumpDelay;
    p.jumpLengthLimit = d.JumpLengthLimit;
    p.minJumpDelay = d.MinJumpDelay;
    p.polygonDelay = d.PolygonDelay;
    p.varPolygonDelay = static_cast<uint32_t>(d.UseVarPolyDelay.Get());
    p.edgeLevel = d.EdgeLevel;
    // Passed on unscaled, where the SCANLAB record converts it with CaliFactor.
    p.jumpSpeed = d.JumpSpeed;
    p.head1 = {d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22,
               d.ScannerOffsetX, d.ScannerOffsetY};
    p.head2 = {d.LinearTransM11_2, d.LinearTransM12_2, d.LinearTransM21_2, d.LinearTransM22_2, d.ScannerOffsetX2,
               d.ScannerOffsetY2};
    // Both heads share one calibration factor, though each has its own matrix and offsets.
    p.bitsPerMm = static_cast<uint32_t>(d.CaliFactor.Get());
    p.bitsPerMm2 = static_cast<uint32_t>(d.CaliFactor.Get());
    p.field20Bit = static_cast<uint32_t>(d.QL2_100.Get());
    p.secondLaser = static_cast<uint32_t>(d.UseDoubleLaser.Get());
    // The replacements must come before the file names are read into the record below, or the card
    // would be given the missing paths.
    ReplaceMissing(d.CorFile, "Auto_MyCor.ctb", "Auto_MyCor2.ctb");
    ReplaceMissing(d.CorFile3, "Auto_MyCor5.ctb", "Auto_MyCor6.ctb");
    ReplaceMissing(d.CorFile2, "Auto_MyCor3.ctb", "Auto_MyCor4.ctb");
    // A ComposionLight other than 0 makes the first head use CorFile3 in place of CorFile; the
    // second head keeps CorFile2 either way.
    p.corFile = m_settings->CoilAutoProc.Info.ComposionLight != 0 ? d.CorFile3.Get() : d.CorFile.Get();
    p.corFile2 = d.CorFile2.Get();
    return scanner->SetPara(&p);
}

std::unique_ptr<XILaserInngu> CBaseDeviceFactory::CreateInnguLaser() {
    if (!m_settings || !InnguLaserClass()) return nullptr;
    const TDeviceParaInfo& d = m_settings->DevicePara.Info;
    TLaserFactorySettings s;
    s.laserPort = d.LaserPort;
    s.laserCommPara = d.LaserCommPara.Get();
    s.laserIS = d.LaserIS;
    s.interfaceMode = d.InterfaceMode;
    s.notifyWindow = m_notifyWindow;
    s.controller = m_controller;
    return CreateFactoryInnguLaser(HardwareNumber(), s);
}

std::unique_ptr<XIIO> CBaseDeviceFactory::CreateIO() {
    auto io = std::make_unique<IO_QOR_MCC>();
    TQorMccIOPara p;
    p.controller = m_controller;
    const int accepted = io->SetPara(&p);
    // The interface type is named explicitly because the pointer holds the concrete class and has
    // to be converted.
    return Accepted<XIIO>(std::move(io), accepted);
}

// There is no SetPara step, so this does not return null: without settings the image size and
// camera type keep their defaults, and only the capacity is set.
std::unique_ptr<XIIR> CBaseDeviceFactory::CreateVision() {
    auto vision = std::make_unique<IR_LMI_HEXSIGHT>();
    if (m_settings) {
        const TDeviceParaInfo& d = m_settings->DevicePara.Info;
        vision->Para().width = d.ImageWidth;
        vision->Para().height = d.ImageHeight;
        vision->Para().cameraType = d.CCDType;
    }
    vision->Para().capacity = 10;
    return vision;
}

std::unique_ptr<XIScanner> CDeviceFactory7::CreateScanner() {
    std::unique_ptr<XIScanner> card = std::make_unique<MCC_SCANLAB_HURRYSCAN2>();
    // Configured in its own statement before the move. Inside the call to Accepted the order of
    // the arguments is not fixed, and the pointer could already be empty.
    const int configured = ConfigureScanner(card.get());
    return Accepted(std::move(card), configured);
}

std::unique_ptr<XILaser> CDeviceFactory7::CreateLaser() {
    if (!m_settings) return nullptr;
    const TDeviceParaInfo& d = m_settings->DevicePara.Info;
    TLaserFactorySettings s;
    s.laserPort = d.LaserPort;
    s.laserCommPara = d.LaserCommPara.Get();
    s.laserIS = d.LaserIS;
    s.interfaceMode = d.InterfaceMode;
    s.notifyWindow = m_notifyWindow;
    s.controller = m_controller;
    return CreateFactoryLaser(HardwareNumber(), s);
}

const char* const* CDeviceFactory7::Outputs() const { return kOutputs7; }
const char* const* CDeviceFactory7::Signals() const { return kSignals7; }

// Outputs count from 1, and the range check keeps the table index within its seven entries. With
// the table of number 7, output 3 switched on gives "M42=1"; a number out of range gives an empty
// string.
std::string CDeviceFactory7::GetOutputCmd(int output, int on) const {
    if (output < 1 || output > 7) return {};
    return std::string(Outputs()[output - 1]) + (on ? "=1" : "=0");
}

std::string CDeviceFactory7::GetSignalName(int signal, int* level) const {
    if (signal < 1 || signal > 13) return {};
    // Signal 13 reports level 0 and the others 1. A number out of range returns before this,
    // leaving the caller's level as it was.
    if (level) *level = signal == 13 ? 0 : 1;
    return Signals()[signal - 1];
}

// The axis control mode is tested before ScanerType, and the first match wins, so the order of the
// branches is part of the rule.
std::unique_ptr<XIScanner> CDeviceFactory15::CreateScanner() {
    if (!m_settings) return nullptr;
    const TDeviceParaInfo& d = m_settings->DevicePara.Info;
    const int mode = d.AxisCtrlMode;
    std::unique_ptr<XIScanner> card;
    if (mode == 2) {
        // DoubleAdgMode outranks GlobalExecuteBuffer: with both set, the buffered card is not
        // made.
        if (d.DoubleAdgMode) {
            card = std::make_unique<MCC_QOR_SCANADG>();
        } else if (d.GlobalExecuteBuffer) {
            card = std::make_unique<MCC_QOR_SCANSDG_STARTBUF>();
        } else {
            card = std::make_unique<MCC_QOR_SCANSDG>();
        }
    } else if (mode == 4) {
        card = std::make_unique<MCC_QOR_SCANADG>();
    } else if (mode == 1 && m_settings->GlobalPara.Info.HaveMachanicalArm) {
        // Mode 1 without the mechanical arm does not stop here but goes on to the ScanerType tests
        // below.
        card = std::make_unique<MCC_QOR_SCANMARM>();
    } else if (mode == 9 || d.ScanerType == 1) {
        card = std::make_unique<MCC_SCANLAB_HURRYSCAN_RTC5>();
    } else if (d.ScanerType == 2) {
        card = std::make_unique<MCC_SCANLAB_HURRYSCAN2>();
    } else if (d.GlobalExecuteBuffer) {
        card = std::make_unique<MCC_QOR_SCANSDG_STARTBUF>();
    } else {
        card = std::make_unique<MCC_QOR_SCAN>();
    }
    // Comes after the choice, since ConfigureScanner also looks at the class of the card to pick
    // the record.
    const int configured = ConfigureScanner(card.get());
    return Accepted(std::move(card), configured);
}

const char* const* CDeviceFactory15::Outputs() const { return kOutputs15; }
const char* const* CDeviceFactory15::Signals() const { return kSignals15; }

std::unique_ptr<XILaser> CDeviceFactory19::CreateLaser2() {
    if (!m_settings) return nullptr;
    const TDeviceParaInfo& d = m_settings->DevicePara.Info;
    TLaserFactorySettings s;
    s.laserPort = d.LaserPort;
    s.laserCommPara = d.LaserCommPara.Get();
    s.laserIS = d.LaserIS;
    s.interfaceMode = d.InterfaceMode;
    s.notifyWindow = m_notifyWindow;
    s.controller = m_controller;
    return CreateSecondUvLaser(s);
}

const char* const* CDeviceFactory19::Outputs() const { return kOutputs19; }
const char* const* CDeviceFactory19::Signals() const { return kSignals19; }

namespace {

// The number is a template argument, so each hardware number from 20 up is a class of its own on
// the base of 19.
template <int N>
std::unique_ptr<CBaseDeviceFactory> Make19() {
    return std::make_unique<TNumberedFactory<N, CDeviceFactory19>>();
}

// Turns a run-time number into a template argument by comparing it with Ns + 20 for each Ns in
// turn. Number 23 matches at Ns = 3 and makes TNumberedFactory<23, CDeviceFactory19>. The comma
// with 0 gives both branches the type int, and without a match the result stays null.
template <int... Ns>
std::unique_ptr<CBaseDeviceFactory> MakeFrom19(int number, std::integer_sequence<int, Ns...>) {
    std::unique_ptr<CBaseDeviceFactory> out;
    ((number == Ns + 20 ? (out = Make19<Ns + 20>(), 0) : 0), ...);
    return out;
}

}  // namespace

// Numbers 7, 9 and 11 to 19 have classes of their own and 20 to 49 are derived from 19. Others,
// such as 8 or 10, give null.
std::unique_ptr<CBaseDeviceFactory> CreateDeviceFactory(int number, CParaStore* settings) {
    std::unique_ptr<CBaseDeviceFactory> f;
    switch (number) {
        case 7: f = std::make_unique<CDeviceFactory7>(); break;
        case 9: f = std::make_unique<CDeviceFactory9>(); break;
        case 11: f = std::make_unique<CDeviceFactory11>(); break;
        case 12: f = std::make_unique<CDeviceFactory12>(); break;
        case 13: f = std::make_unique<CDeviceFactory13>(); break;
        case 14: f = std::make_unique<CDeviceFactory14>(); break;
        case 15: f = std::make_unique<CDeviceFactory15>(); break;
        case 16: f = std::make_unique<CDeviceFactory16>(); break;
        case 17: f = std::make_unique<CDeviceFactory17>(); break;
        case 18: f = std::make_unique<CDeviceFactory18>(); break;
        case 19: f = std::make_unique<CDeviceFactory19>(); break;
        default:
            // The sequence runs from 0 to 29, which is 20 to 49 after the shift, so the range test
            // and the length 30 must change together.
            if (number >= 20 && number <= 49) f = MakeFrom19(number, std::make_integer_sequence<int, 30>{});
            break;
    }
    // The factory keeps a pointer to the store and reads it in later Create calls, so the store
    // has to outlive the factory.
    if (f) f->SetSettings(settings);
    return f;
}

namespace {

// Guards both the factory and the flag below, which have to change together.
std::mutex g_factoryMutex;
std::unique_ptr<CBaseDeviceFactory> g_factory;
// Separate from the pointer so that a failed attempt is remembered too: an unknown number is
// logged once and not tried again at each call.
bool g_factoryRead = false;

}  // namespace

// The factory stays owned here and the pointer is borrowed. The lock covers finding or making it,
// not using it afterwards. Once the first call has run, the settings argument of later calls has
// no effect until ResetDeviceFactory.
CBaseDeviceFactory* GetDeviceFactory(CParaStore& settings) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (!g_factoryRead) {
        // The hardware number is read once for the life of the program.
        g_factoryRead = true;
        const int number = settings.DeviceFactoryPara.HardwareNumber;
        g_factory = CreateDeviceFactory(number, &settings);
        if (!g_factory) {
            CLogger::GetInstance()->WriteLine(CLogger::ERROR, "HwConf.dat: hardware number %d has no device factory",
                                              number);
        }
    }
    return g_factory.get();
}

// Pointers handed out earlier become invalid here. Clearing the flag makes the next
// GetDeviceFactory call read the hardware number again.
void ResetDeviceFactory() {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory.reset();
    g_factoryRead = false;
}
