#pragma once
// CParaStore: every parameter file of the operator program, loaded once at start-up.
//
// Threading rule (the same for every member): the UI thread loads, edits and saves;
// worker threads read the members in place at any time. Scalars are ParaValue
// (atomic, always read whole); texts, lists and maps are ParaGuarded (a lock; readers
// get a copy); the binary tables hand out copies of their records under their own
// lock. No reader gets, or needs, a consistent snapshot of several values.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/params/ams_para.h"
#include "app/params/coil_auto_proc.h"
#include "app/params/control_para.h"
#include "app/params/cut_para.h"
#include "app/params/cut_record.h"
#include "app/params/device_factory_para.h"
#include "app/params/device_para.h"
#include "app/params/dpa_para.h"
#include "app/params/dynamic_cut_para.h"
#include "app/params/fly_cut_para.h"
#include "app/params/global_para.h"
#include "app/params/para_value.h"
#include "app/params/power_map_tables.h"
#include "app/params/qr_code_para.h"
#include "app/params/quick_careful_cut.h"
#include "app/params/settings.h"

/// The production run in progress: eleven texts filled by the process panel.
struct TRunSummary {
    enum Field {
        DeviceName, StartDate, StartTime, EndTime, Duration, Pieces, PiecesCopy, Unused, StartDateSuffix,
        EndTimeSuffix, Result, kFieldCount
    };
    std::array<ParaText, kFieldCount> Texts{ParaText("1"), ParaText("2020/09/15"), ParaText("00:00:00"),
                                            ParaText("00:00:00"), ParaText("00"), ParaText("0"), ParaText("0"),
                                            ParaText("0"), ParaText("0"), ParaText("0"), ParaText("OK")};
};

class CParaStore {
public:
    /// dir empty: the program directory. Reads nothing but opens the database.
    explicit CParaStore(const std::filesystem::path& dir = {});
    /// Deletes the cut record first, then the other members in reverse order.
    ~CParaStore();
    CParaStore(const CParaStore&) = delete;
    CParaStore& operator=(const CParaStore&) = delete;

    /// Loads every file; 1 when every counted load succeeded. A failed load sets
    /// LastLoadError to "<file>文件被损坏" (the last failing file in load order) and
    /// the loading goes on.
    int LoadAll();

    /// The in-memory adjustments the application makes right after LoadAll (nothing is
    /// written back): identity scanner matrices under SGCP, no fly cutting without
    /// SupportFlyCut, and the coil and automatic-process switches by AxisCtrlMode.
    void ApplyStartupAdjustments();

    /// The operator's warning after a failed LoadAll, in PrefSys.ini's Language; in
    /// simplified Chinese when PrefSys.ini itself could not be read, as the language is
    /// then unknown.
    std::string LoadWarningText() const;

    /// The user-interface language id of PrefSys.ini Language: 1 -> 2052 (Simplified
    /// Chinese), 2 -> 1028 (Traditional Chinese), other -> 1033 (English).
    static int LanguageId(int language);

    /// Loads the zone calibration table (owned by machine execution) from the path
    /// named by PrefDev.ini DistCaliFile, resolved against the program directory;
    /// returns 1 when it was read. Unset: the table counts as not loaded.
    std::function<int(const std::filesystem::path&)> LoadZoneCalibration;

    ParaText LastLoadError;
    /// The files that failed in the last LoadAll, in load order.
    std::vector<std::string> FailedFiles;
    CCutPara CutPara;
    std::unique_ptr<CCutRecord> CutRecord;
    CDevicePara DevicePara;
    CDeviceFactoryPara DeviceFactoryPara;
    CAmsPara AmsPara;
    CDpaPara DpaPara;
    CControlPara ControlPara;
    CSettings Settings;
    CCoilAutoProc CoilAutoProc;
    CGlobalPara GlobalPara;
    CQRCodePara QRCodePara;
    CQuickCarefulCut QuickCarefulCut;
    CFlyCutPara FlyCutPara;
    TRunSummary RunSummary;
    CDynamicCutParaList DynamicCutParaList;
    CPowerMapTables PowerMapTables;

    /// The folder of the parameter files (empty: the program directory).
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};
