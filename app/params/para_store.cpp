/*
 * Builds the parameter objects over one folder, loads them in a fixed order and remembers which
 * ones failed. LoadAll has to run first: ApplyStartupAdjustments overwrites loaded values
 * according to the device switches, and LoadWarningText turns FailedFiles and LastLoadError into
 * the operator's message.
 */
#include "app/params/para_store.h"

#include <algorithm>
#include <utility>

#include "platform/core/paths.h"

CParaStore::CParaStore(const std::filesystem::path& dir)
    : CutPara(dir),
      DevicePara(dir),
      DeviceFactoryPara(dir),
      AmsPara(dir),
      DpaPara(dir),
      ControlPara(dir),
      Settings(dir),
      CoilAutoProc(dir),
      GlobalPara(dir),
      QRCodePara(dir),
      QuickCarefulCut(dir),
      FlyCutPara(dir),
      DynamicCutParaList(dir),
      PowerMapTables(dir),
      dir_(dir)
{
    CutRecord = std::make_unique<CDBCutRecord>(dir);
}

// Members are destroyed in reverse order of declaration, which would leave CutRecord, declared
// near the top, until almost last. The explicit reset runs before that starts.
CParaStore::~CParaStore() { CutRecord.reset(); }

int CParaStore::LoadAll()
{
    int result = 1;
    // The order shows in the result: each failure overwrites LastLoadError, so moving an entry can
    // change which file the operator is told about.
    std::pair<CParaInfo*, const char*> counted[] = {
        {&CutPara, "TechPara.dat"},          {&DevicePara, "PrefDev.ini"},   {&Settings, "PrefSys.ini"},
        {&AmsPara, "PrefAms.ini"},           {&DpaPara, "PrefDpa.ini"},      {&ControlPara, "PrefCtrl.ini"},
        {&CoilAutoProc, "CoilAutoProc.ini"}, {&GlobalPara, "GlobalPara.ini"}, {&QRCodePara, "QRCodePara.ini"},
        {&QuickCarefulCut, "QuickCarefulCut.ini"}, {&FlyCutPara, "FlyCutPara.ini"},
    };
    FailedFiles.clear();
    for (auto& [para, file] : counted) {
        if (para->Load() == 0) {
            LastLoadError = std::string(file) + "文件被损坏";
            FailedFiles.push_back(file);
            result = 0;
        }
    }
    // The results of these two loads, and of DeviceFactoryPara further down, are dropped, so they
    // cannot make LoadAll return 0.
    DynamicCutParaList.Load();
    PowerMapTables.Load();

    TDeviceParaInfo& dev = DevicePara.Info;
    if (dev.UseTwoDimensionCali != 0) {
        // A bare name lives in the program directory; a stored Windows path is mapped.
        std::string name = dev.DistCaliFile.Get();
        std::filesystem::path path = name.find_first_of("\\/") == std::string::npos
                                         ? ParaFilePath(dir_, name)
                                         : platform::MapPath(name);
        int loaded = LoadZoneCalibration ? LoadZoneCalibration(path) : 0;
        // Switches the calibration off in memory only and leaves the result alone: a missing table
        // is not a damaged parameter file.
        if (loaded == 0) dev.UseTwoDimensionCali = 0;
    }
    DeviceFactoryPara.Load();
    return result;
}

void CParaStore::ApplyStartupAdjustments()
{
    TDeviceParaInfo& dev = DevicePara.Info;
    if (dev.SGCP != 0) {
        dev.LinearTransM11 = 1.0;
        dev.LinearTransM12 = 0.0;
        dev.LinearTransM21 = 0.0;
        dev.LinearTransM22 = 1.0;
        dev.LinearTransM11_2 = 1.0;
        dev.LinearTransM12_2 = 0.0;
        dev.LinearTransM21_2 = 0.0;
        dev.LinearTransM22_2 = 1.0;
    }
    if (dev.SupportFlyCut == 0) {
        dev.FlyCutType = 0;
        FlyCutPara.Info.UseOnTheFly = 0;
    }
    int mode = dev.AxisCtrlMode;
    // Mode 2 keeps WorkMode; the other modes reset it to 0. Nonzero modes clear
    // UseAutoStardardCut, and mode 0 instead clears UseAutoProcess when UseAutoStardardCut is off.
    if (mode != 0) {
        GlobalPara.Info.UseAutoStardardCut = 0;
        if (mode != 2) CoilAutoProc.Info.WorkMode = 0;
    } else {
        CoilAutoProc.Info.WorkMode = 0;
        if (GlobalPara.Info.UseAutoStardardCut == 0) GlobalPara.Info.UseAutoProcess = 0;
    }
}

std::string CParaStore::LoadWarningText() const
{
    // The last entry is the same file that LastLoadError names. The non-simplified texts need the
    // bare name, since LastLoadError already contains a Chinese phrase.
    const std::string file = FailedFiles.empty() ? std::string() : FailedFiles.back();
    const bool languageKnown =
        std::find(FailedFiles.begin(), FailedFiles.end(), std::string("PrefSys.ini")) == FailedFiles.end();
    const int language = languageKnown ? Settings.Info.Language.Get() : 1;
    if (language == 1) return "加载参数失败，" + LastLoadError.Get() + "，请替换损坏文件";
    if (language == 2) return "載入參數失敗，" + file + "檔案已損壞，請更換損壞的檔案";
    return "Loading the parameters failed: " + file + " is damaged. Please replace the damaged file";
}

int CParaStore::LanguageId(int language)
{
    switch (language) {
    case 1: return 2052;
    case 2: return 1028;
    default: return 1033;
    }
}
