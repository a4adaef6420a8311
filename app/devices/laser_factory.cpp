/*
 * Builds ready-to-open laser drivers from a hardware number. The number selects a table row, the
 * row's class name selects a creator from a map, and the new driver then gets its link settings
 * and a parameter record filled from the factory settings. Inngu lasers take a parallel path with
 * their own map and no link set-up, because their record carries the port. One mutex guards both
 * maps. A failure at any stage gives a null pointer, so callers have to check the result.
 */
#include "app/devices/laser_factory.h"

#include <map>
#include <mutex>

#include "app/devices/laser_aio_dsh355.h"
#include "app/devices/laser_aopico_haimuxing_dazu.h"
#include "app/devices/laser_bellin_family.h"
#include "app/devices/laser_bellin_telnet.h"
#include "app/devices/laser_binary_frames.h"
#include "app/devices/laser_edgewave.h"
#include "app/devices/laser_fiber.h"
#include "app/devices/laser_huaray.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/laser_inngu_pluse355.h"
#include "app/devices/laser_innolas.h"
#include "app/devices/laser_jdsu_q302.h"
#include "app/devices/laser_optowave_uv12.h"
#include "app/devices/laser_phony.h"
#include "app/devices/laser_shenglei_guangzhi_guoao.h"
#include "app/devices/laser_sp_pulseo355.h"
#include "app/shell/core/logger.h"

namespace {

// Lower frequency limit written into the records of types 0 and 17.
constexpr int kUvMinFrequency = 10000;
// Upper limit for the laser made by CreateSecondUvLaser only; table lasers of type 0 get the
// default of MakeLaserRecord.
constexpr int kSecondUvMaxFrequency = 200000;

// One row per hardware number that has a factory.
constexpr TFactoryLaser kLasers[] = {
    {7, "LASERUV_OPTOWAVE_UV12", 192, false, 0},
    {9, "LASER_SP_PULSEO355", 192, true, 1},
    {11, "LASERUV_INNGU_PLUSE355", 192, false, 6},
    {12, "LASER_HUAEAYSPRUCE_Q532", 192, false, 5},
    {13, "LASERUV_JDSU_Q302", 192, true, 4},
    {14, "LASER_PHONY", 0, false, -1},
    {15, "LASERUV_OPTOWAVE_UV12", 192, false, 0},
    {16, "LASER_SP_PULSEO355", 192, true, 1},
    {17, "LASER_INNOLAS_NANIOAIR", 192, true, 7},
    {18, "LASERUV_OPTOWAVE_UV12", 192, true, 0},
    {19, "LASERUV_OPTOWAVE_UV12", 192, false, 0},
    {20, "LASER_SP_PULSEO355", 192, true, 1},
    {21, "LASERUV_INNGU_PLUSE355", 192, true, 6},
    {22, "LASER_FIBER", 0, false, 8},
    {23, "LASER_HUAEAYSPRUCE_Q532", 192, true, 5},
    {24, "LASER_HUAEAYSPRUCE_POPLAR355", 192, true, 9},
    {25, "LASER_HUAEAYSPRUCE_35512", 192, true, 10},
    {26, nullptr, 0, false, 11, "LASER_INNGU_GRACE355"},
    {27, "LASER_AIO_DSH355", 192, true, 12},
    {28, "LASER_JPT_FIBER", 192, true, 13},
    {29, "LASER_EDGEWAVE_SN0910", 192, true, 14},
    {30, "LASER_EDGEWAVE_BX", 192, true, 15},
    {31, "LASER_PHONY", 0, false, -1},
    {32, "LASER_YPP_GN_20", 192, true, 16},
    {33, "LASERUV_OPTOWAVE_AOPICO", 227, true, 17},
    {34, "LASER_JPT_SEAL355", 227, true, 18},
    {35, "LASER_HAIMUXING_NAMELESS", 227, true, 19},
    {36, nullptr, 0, false, 20, "LASER_INNGU_PICOSECOND"},
    {37, "LASER_GUOAO_PICOSECOND", 227, true, 21},
    {38, "LASER_GUOSHEN_PICOSECOND", 227, true, 22},
    {39, "LASER_GRACE_BLAZER", 227, true, 23},
    {40, "LASER_HUAEAYSPRUCE_OLIVE_35510", 227, true, 24},
    {41, "LASER_BELLIN", 227, true, 25},
    {42, "LASER_LUOGEN_LNS532", 227, true, 26},
    {43, "LASER_BELLIN_TELNET", 227, true, 27},
    {44, "LASER_CO2", 0, false, -1},
    {45, "LASER_KAIPULIN_PICOSECOND", 227, true, 28},
    {46, "LASER_SHENGLEI_PICOSECOND", 227, true, 29},
    {47, "LASER_HAIMUXING_PICOSECOND", 227, true, 30},
    {48, "LASER_GUANGZHI_S532", 227, true, 31},
    {49, "LASER_DAZU_SPC2S50Q", 227, true, 32},
};

// Guards both driver maps. Drivers() and InnguDrivers() hand out bare references without locking,
// so hold this before calling either and for as long as the reference or an iterator is in use.
std::mutex g_driversMutex;

// The map is a local static, built on first use, so a driver registered during start-up finds it
// ready whatever the order in which source files are initialised. The keys have to match the class
// names in kLasers letter for letter, or the lookup finds nothing.
std::map<std::string, LaserDriverCreator>& Drivers() {
    // The drivers of this build; others register at start-up.
    static std::map<std::string, LaserDriverCreator> drivers = {
        {"LASERUV_OPTOWAVE_UV12", [] { return std::make_unique<LASERUV_OPTOWAVE_UV12>(); }},
        {"LASER_PHONY", [] { return std::make_unique<LASER_PHONY>(); }},
        {"LASER_CO2", [] { return std::make_unique<LASER_CO2>(); }},
        {"LASER_FIBER", [] { return std::make_unique<LASER_FIBER>(); }},
        {"LASER_JPT_FIBER", [] { return std::make_unique<LASER_JPT_FIBER>(); }},
        {"LASERUV_JDSU_Q302", [] { return std::make_unique<LASERUV_JDSU_Q302>(); }},
        {"LASER_HUAEAYSPRUCE_Q532", [] { return std::make_unique<LASER_HUAEAYSPRUCE_Q532>(); }},
        {"LASER_HUAEAYSPRUCE_POPLAR355", [] { return std::make_unique<LASER_HUAEAYSPRUCE_POPLAR355>(); }},
        {"LASER_HUAEAYSPRUCE_35512", [] { return std::make_unique<LASER_HUAEAYSPRUCE_35512>(); }},
        {"LASER_SP_PULSEO355", [] { return std::make_unique<LASER_SP_PULSEO355>(); }},
        {"LASERUV_INNGU_PLUSE355", [] { return std::make_unique<LASERUV_INNGU_PLUSE355>(); }},
        {"LASER_INNOLAS_NANIOAIR", [] { return std::make_unique<LASER_INNOLAS_NANIOAIR>(); }},
        {"LASER_AIO_DSH355", [] { return std::make_unique<LASER_AIO_DSH355>(); }},
        {"LASER_EDGEWAVE_SN0910", [] { return std::make_unique<LASER_EDGEWAVE_SN0910>(); }},
        {"LASER_EDGEWAVE_BX", [] { return std::make_unique<LASER_EDGEWAVE_BX>(); }},
        {"LASER_YPP_GN_20", [] { return std::make_unique<LASER_YPP_GN_20>(); }},
        {"LASER_JPT_SEAL355", [] { return std::make_unique<LASER_JPT_SEAL355>(); }},
        {"LASER_GRACE_BLAZER", [] { return std::make_unique<LASER_GRACE_BLAZER>(); }},
        {"LASER_SHENGLEI_PICOSECOND", [] { return std::make_unique<LASER_SHENGLEI_PICOSECOND>(); }},
        {"LASER_GUANGZHI_S532", [] { return std::make_unique<LASER_GUANGZHI_S532>(); }},
        {"LASER_GUOAO_PICOSECOND", [] { return std::make_unique<LASER_GUOAO_PICOSECOND>(); }},
        {"LASERUV_OPTOWAVE_AOPICO", [] { return std::make_unique<LASERUV_OPTOWAVE_AOPICO>(); }},
        {"LASER_HAIMUXING_NAMELESS", [] { return std::make_unique<LASER_HAIMUXING_NAMELESS>(); }},
        {"LASER_HAIMUXING_PICOSECOND", [] { return std::make_unique<LASER_HAIMUXING_PICOSECOND>(); }},
        {"LASER_DAZU_SPC2S50Q", [] { return std::make_unique<LASER_DAZU_SPC2S50Q>(); }},
        {"LASER_BELLIN", [] { return std::make_unique<LASER_BELLIN>(); }},
        {"LASER_LUOGEN_LNS532", [] { return std::make_unique<LASER_LUOGEN_LNS532>(); }},
        {"LASER_HUAEAYSPRUCE_OLIVE_35510", [] { return std::make_unique<LASER_HUAEAYSPRUCE_OLIVE_35510>(); }},
        {"LASER_GUOSHEN_PICOSECOND", [] { return std::make_unique<LASER_GUOSHEN_PICOSECOND>(); }},
        {"LASER_KAIPULIN_PICOSECOND", [] { return std::make_unique<LASER_KAIPULIN_PICOSECOND>(); }},
        {"LASER_BELLIN_TELNET", [] { return std::make_unique<LASER_BELLIN_TELNET>(); }},
    };
    return drivers;
}

// A map of its own because these creators return XILaserInngu, not XILaser. RegisterLaserDriver
// does not reach it, so a new Inngu driver has to be added here.
std::map<std::string, InnguDriverCreator>& InnguDrivers() {
    static std::map<std::string, InnguDriverCreator> drivers = {
        {"LASER_INNGU_GRACE355", [] { return std::make_unique<LASER_INNGU_GRACE355>(); }},
        {"LASER_INNGU_PICOSECOND", [] { return std::make_unique<LASER_INNGU_PICOSECOND>(); }},
    };
    return drivers;
}

// For records that need nothing from the settings: the record keeps its own initial values and is
// returned as the base type.
template <class Record>
std::unique_ptr<TLaserUVPara> Plain() {
    return std::make_unique<Record>();
}

// Sets up the link the way the factories do, then hands over the record.
std::unique_ptr<XILaser> Prepare(std::unique_ptr<XILaser> laser, int messageNumber, bool settingsFromCommPara,
                                 std::unique_ptr<TLaserUVPara> record, const TLaserFactorySettings& s) {
    // Drivers without a link skip this block and go straight to their record.
    if (XIRS232* link = laser->GetLink()) {
        // Message number 0 marks a row whose link is left alone, as for LASER_PHONY. A link that
        // is already initialised keeps its port, window and message number.
        if (messageNumber != 0 && !link->IsInitialised()) {
            link->Para().port = s.laserPort;
            link->Para().notifyWindow = s.notifyWindow;
            link->Para().messageNumber = static_cast<uint32_t>(messageNumber);
            link->Para().monitor = nullptr;
        }
        // The settings string is given whether or not the link was set up before.
        if (settingsFromCommPara) link->SetSettings(s.laserCommPara);
    }
    // A null record is accepted and means the driver takes none; SetPara is then not called. The
    // record is destroyed when this function returns, so a driver has to copy what it needs and
    // must not keep the pointer.
    if (record && laser->SetPara(record.get()) == 0) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s refused its parameter record (type %d)",
                                          laser->GetName(), record->typeId);
        // Returning null also destroys the refused driver, so no half-configured laser gets out.
        return nullptr;
    }
    return laser;
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// deleted. Several numbers may share a class: 7, 15, 18 and 19 all give LASERUV_OPTOWAVE_UV12, but
// only 18 takes its link string from the settings.
const TFactoryLaser* FindFactoryLaser(int hardwareNumber) {
    for (const auto& row : kLasers) {
        if (row.hardwareNumber == hardwareNumber) return &row;
    }
    return nullptr;
}

void RegisterLaserDriver(const std::string& laserClass, LaserDriverCreator creator) {
    std::lock_guard<std::mutex> lock(g_driversMutex);
    // An existing entry with the same name is replaced, so a registration can override a driver
    // listed above. Lasers already created are not affected.
    Drivers()[laserClass] = std::move(creator);
}

std::unique_ptr<XILaser> CreateLaserDriver(const std::string& laserClass) {
    // Stays empty when the name is unknown, which turns into the null result below.
    LaserDriverCreator creator;
    {
        // The creator is copied out under the lock and run after it is released. A driver
        // constructor may therefore be slow, or use the registry itself, without blocking or
        // deadlocking on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_driversMutex);
        auto it = Drivers().find(laserClass);
        if (it != Drivers().end()) creator = it->second;
    }
    return creator ? creator() : nullptr;
}

// The type numbers are a contract with the drivers: each one checks the record in SetPara against
// its own number, as LASER_YPP_GN_20 does with 16. Changing a case here means changing the table
// row and the driver too. maxFrequency matters for type 0 only.
std::unique_ptr<TLaserUVPara> MakeLaserRecord(int type, const TLaserFactorySettings& s, int maxFrequency) {
    switch (type) {
        case 0: {
            auto r = std::make_unique<TOPTOWAVEUV12Para>();
            r->current = s.laserIS;
            r->minFrequency = kUvMinFrequency;
            r->maxFrequency = maxFrequency;
            return r;
        }
        case 1: return Plain<PULSEO355Para>();
        case 4: {
            auto r = std::make_unique<JDSUPara>();
            // The only record that takes the interface mode; the driver gets it as its trigger
            // setting.
            r->trigger = s.interfaceMode;
            return r;
        }
        case 5: return Plain<HUAEAYSPRUCEPara>();
        case 6: {
            auto r = std::make_unique<INNGUPLUSE355Para>();
            r->current = s.laserIS;
            return r;
        }
        case 7: return Plain<INNOLASPara>();
        case 8: {
            auto r = std::make_unique<TFIBERMODELPara>();
            // The fibre records, here and in type 13, carry the controller from the settings.
            r->mcc = s.controller;
            return r;
        }
        case 9: return Plain<HUAEAYSPRUCE_POPLAR355Para>();
        case 10: return Plain<HUAEAYSPRUCE_35512Para>();
        case 11: {
            auto r = std::make_unique<INNGUGRACE355Para>();
            r->current = s.laserIS;
            // The Inngu path never goes through Prepare, so the record is the way the port reaches
            // the driver. Type 20 does the same.
            r->port = s.laserPort;
            return r;
        }
        case 12: return Plain<AIOSDH355Para>();
        case 13: {
            auto r = std::make_unique<TJPTFIBERMODELPara>();
            r->mcc = s.controller;
            return r;
        }
        case 14: return Plain<EDGEWAVE_SN0910Para>();
        case 15: return Plain<LASER_EDGEWAVE_BXPara>();
        case 16: return Plain<LASER_YPP_GN_20Para>();
        case 17: {
            auto r = std::make_unique<TOPTOWAVEAOPICOPara>();
            r->current = s.laserIS;
            r->minFrequency = kUvMinFrequency;
            // A fixed upper limit; the maxFrequency argument is not used for this type.
            r->maxFrequency = 20000000;
            return r;
        }
        case 18: return Plain<JPTSEAL355Para>();
        case 19: return Plain<LASER_HAIMUXING_NAMELESSPara>();
        case 20: {
            auto r = std::make_unique<INNGU_PICOSECONDPara>();
            r->current = s.laserIS;
            r->port = s.laserPort;
            return r;
        }
        case 21: return Plain<GUOAO_PICOSECONDPara>();
        case 22: return Plain<GUOSHEN_PICOSECONDPara>();
        case 23: return Plain<TGraceBlazerPara>();
        case 24: return Plain<HUAEAYSPRUCE_35510Para>();
        case 25: return Plain<BellinPara>();
        case 26: return Plain<LUOGENLNS532Para>();
        case 27: {
            auto r = std::make_unique<BellinTelAmberNxPara>();
            // For this network laser the communication string is the host name or address and the
            // laser port is the TCP port.
            r->host = s.laserCommPara;
            r->tcpPort = s.laserPort;
            return r;
        }
        case 28: return Plain<KAIPULIN_PICOSECONDPara>();
        case 29: return Plain<SHENGLEI_PICOSECONDPara>();
        case 30: return Plain<HAIMUXING_PICOSECONDPara>();
        case 31: return Plain<GUANGZHI_S532Para>();
        case 32: return Plain<DAZU_SPC2S50Q_Para>();
        // Reached by numbers without a record, such as 2, 3 or -1.
        default: return nullptr;
    }
}

// For hardware number 29 the row gives LASER_EDGEWAVE_SN0910, message number 192, the link string
// from the settings and record type 14. Prepare fills in the link first and then hands over the
// record.
std::unique_ptr<XILaser> CreateFactoryLaser(int hardwareNumber, const TLaserFactorySettings& settings) {
    const TFactoryLaser* row = FindFactoryLaser(hardwareNumber);
    // Rows 26 and 36 have no laserClass and end here; they are served by CreateFactoryInnguLaser.
    if (!row || !row->laserClass) return nullptr;
    std::unique_ptr<XILaser> laser = CreateLaserDriver(row->laserClass);
    if (!laser) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "laser driver %s is not part of this build",
                                          row->laserClass);
        return nullptr;
    }
    // A negative type means no record at all. Record and link are independent: LASER_FIBER has
    // message number 0 and still gets a record of type 8.
    auto record = row->recordType >= 0 ? MakeLaserRecord(row->recordType, settings) : nullptr;
    return Prepare(std::move(laser), row->messageNumber, row->settingsFromCommPara, std::move(record), settings);
}

// Bypasses the table: always the UV12 driver, with message number 227 instead of the 192 of its
// table rows, the link string from the settings, and a record limited to 10000 to 200000 Hz.
std::unique_ptr<XILaser> CreateSecondUvLaser(const TLaserFactorySettings& settings) {
    std::unique_ptr<XILaser> laser = CreateLaserDriver("LASERUV_OPTOWAVE_UV12");
    if (!laser) return nullptr;
    return Prepare(std::move(laser), 227, true, MakeLaserRecord(0, settings, kSecondUvMaxFrequency), settings);
}

// Same scheme as CreateLaserDriver: copy the creator under the lock, run it outside, and return
// null for an unknown name.
std::unique_ptr<XILaserInngu> CreateInnguDriver(const std::string& laserClass) {
    InnguDriverCreator creator;
    {
        std::lock_guard<std::mutex> lock(g_driversMutex);
        auto it = InnguDrivers().find(laserClass);
        if (it != InnguDrivers().end()) creator = it->second;
    }
    return creator ? creator() : nullptr;
}

std::unique_ptr<XILaserInngu> CreateFactoryInnguLaser(int hardwareNumber, const TLaserFactorySettings& settings) {
    const TFactoryLaser* row = FindFactoryLaser(hardwareNumber);
    // An unknown number and a row for an ordinary laser both end here, so a caller can try this
    // function with any hardware number.
    if (!row || !row->innguClass) return nullptr;
    std::unique_ptr<XILaserInngu> laser = CreateInnguDriver(row->innguClass);
    auto record = MakeLaserRecord(row->recordType, settings);
    // Stricter than CreateFactoryLaser: a missing record is a failure here, because without it the
    // driver would have no port.
    if (!laser || !record) return nullptr;
    // The record lives only until this function returns, so the same rule holds as in Prepare: the
    // driver has to copy what it needs during this call.
    if (laser->SetPara(record.get()) == 0) {
        CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s refused its parameter record (type %d)",
                                          laser->GetName(), record->typeId);
        return nullptr;
    }
    return laser;
}
