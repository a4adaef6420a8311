// Fuzzes the INI side of the parameter store: any bytes as a parameter file are read
// through the key tables of the INI classes (device, DPA, control, global, settings,
// Ams, CoilAutoProc, FlyCut, PowerMap, QRCode and QuickCarefulCut) and the list and
// layer-map parsers; the smaller tables are also written back and read again (writing
// all 350 device keys, or the 300 power map values, per input would make the run too
// slow to be useful).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/params/ams_para.h"
#include "app/params/coil_auto_proc.h"
#include "app/params/control_para.h"
#include "app/params/device_para.h"
#include "app/params/dpa_para.h"
#include "app/params/fly_cut_para.h"
#include "app/params/global_para.h"
#include "app/params/ini_keys.h"
#include "app/params/power_map_tables.h"
#include "app/params/qr_code_para.h"
#include "app/params/quick_careful_cut.h"
#include "app/params/settings.h"
#include "app/shell/core/logger.h"
#include "platform/core/profile.h"

namespace {

template <class Para>
void Exercise(Para& para, const platform::profile::IniDocument& doc, bool writeBack)
{
    params::ReadIniKeys(doc, para.Keys());
    if (!writeBack) return;
    platform::profile::IniDocument copy = doc;
    params::WriteIniKeys(copy, para.Keys());
    platform::profile::IniDocument again(copy.Save());
    params::ReadIniKeys(again, para.Keys());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CDevicePara device("/nonexistent");
    static CDpaPara dpa("/nonexistent");
    static CControlPara control("/nonexistent");
    static CGlobalPara global("/nonexistent");
    static CSettings settings("/nonexistent");
    static CAmsPara ams("/nonexistent");
    static CCoilAutoProc coil("/nonexistent");
    static CFlyCutPara flyCut("/nonexistent");
    static CPowerMapTables powerMap("/nonexistent");
    static CQRCodePara qrCode("/nonexistent");
    static CQuickCarefulCut quickCareful("/nonexistent");

    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::profile::IniDocument doc(bytes);
    Exercise(device, doc, false);
    Exercise(dpa, doc, false);
    Exercise(control, doc, false);
    Exercise(global, doc, false);
    Exercise(settings, doc, true);
    Exercise(ams, doc, true);
    Exercise(coil, doc, false);
    Exercise(flyCut, doc, true);
    Exercise(powerMap, doc, false);
    Exercise(qrCode, doc, true);
    Exercise(quickCareful, doc, true);

    std::map<std::string, int> map;
    CSettings::ParseLayerMapTable(doc.GetString("LAYERMAP", "LayerMapTable", "", 4096), map);
    CSettings::ParseLayerMapTable(bytes, map);
    std::map<std::string, int> back;
    CSettings::ParseLayerMapTable(CSettings::FormatLayerMapTable(map), back);
    params::SplitList(bytes);
    return 0;
}
