#pragma once
// HwConf.dat: the hardware number that selects the machine's device factory at
// start-up. Plain text: the first non-empty line holds the number; Save writes the
// number alone, without a line end.

#include <filesystem>
#include <string_view>

#include "app/params/para_info.h"
#include "app/params/para_value.h"

class CDeviceFactoryPara : public CParaInfo {
public:
    /// dir empty: HwConf.dat in the program directory.
    explicit CDeviceFactoryPara(const std::filesystem::path& dir = {});

    /// 1 when a number was read (text that is no number reads as 0); 0 after putting
    /// the default in place when the file is missing or holds no text.
    int Load() override;
    /// Load on the file's bytes.
    int LoadFromBytes(std::string_view bytes);
    /// HardwareNumber 9.
    void SetDefaults() override;
    /// Rewrites the file (temporary file and rename); 0 when it cannot be written.
    int Save() override;

    ParaValue<int> HardwareNumber{9};
};
