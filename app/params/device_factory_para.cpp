#include "app/params/device_factory_para.h"

#include "app/params/para_file.h"
#include "platform/core/text.h"

CDeviceFactoryPara::CDeviceFactoryPara(const std::filesystem::path& dir) : CParaInfo(dir, "HwConf.dat") {}

int CDeviceFactoryPara::Load()
{
    auto bytes = params::ReadFileBytes(Path());
    if (!bytes) {
        SetDefaults();
        return 0;
    }
    return LoadFromBytes(*bytes);
}

int CDeviceFactoryPara::LoadFromBytes(std::string_view bytes)
{
    // Line ends before the first other byte are skipped; the first line after them
    // is the number. A zero or 0xFF byte ends the text as the end of the file does.
    std::string text;
    for (char c : bytes) {
        if (c == '\0' || c == '\xFF') break;
        if (c == '\r' || c == '\n') {
            if (text.empty()) continue;
            break;
        }
        text += c;
    }
    if (text.empty()) {
        SetDefaults();
        return 0;
    }
    HardwareNumber = platform::ParseIntPrefix(text);
    return 1;
}

void CDeviceFactoryPara::SetDefaults() { HardwareNumber = 9; }

int CDeviceFactoryPara::Save()
{
    return params::WriteFileAtomically(Path(), platform::FormatC("%d", HardwareNumber.Get())) ? 1 : 0;
}
