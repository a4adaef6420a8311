// Fuzzes the binary and text tables of the parameter store: TechPara.dat,
// DynaicCutPara.dat, HwConf.dat and the job companion file. TechPara records are
// 162,544 bytes, far above the usual input size, so besides the raw input the target
// also builds a file whose records are the input repeated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/params/cut_para.h"
#include "app/params/device_factory_para.h"
#include "app/params/dynamic_cut_para.h"
#include "app/params/job_companion_data.h"
#include "app/shell/core/logger.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    {
        CCutPara table("/nonexistent");
        table.LoadFromBytes(bytes);
        if (size > 3) {
            // Header from the input, then 1 or 2 records tiled from it and a tail.
            std::string file(bytes.substr(0, 3));
            size_t records = 1 + data[3] % 2;
            size_t total = records * TCutParaInfo::kSize + data[size - 1] % 7;
            while (file.size() < 3 + total) file.append(bytes.substr(0, 3 + total - file.size()));
            table.LoadFromBytes(file);
            TCutParaInfo record;
            if (table.GetCurrent(record)) {
                for (int g = 0; g < 12; ++g)
                    for (int layer = 8; layer <= 19; ++layer) record.LayerBlock(g, layer).Name();
                std::string out;
                record.Write(out);
                if (out.size() != TCutParaInfo::kSize) __builtin_trap();
            }
        }
    }
    {
        CDynamicCutParaList list("/nonexistent");
        list.LoadFromBytes(bytes);
        TDynamicCutPara record;
        if (list.GetCurrent(record)) {
            std::string out;
            record.Write(out);
            if (out.size() != TDynamicCutPara::kSize) __builtin_trap();
        }
    }
    {
        CDeviceFactoryPara hw("/nonexistent");
        hw.LoadFromBytes(bytes);
    }
    {
        CJobCompanionData companion;
        companion.LoadFromBytes(bytes);
    }
    return 0;
}
