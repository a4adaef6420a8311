#pragma once
// PowerMapTables.ini: the laser power map (150 analog output values with the power
// measured for each, in five groups of 30) and the power map dialog's settings.
// Threading: see para_value.h (scalars atomic).

#include <array>
#include <filesystem>
#include <vector>

#include "app/params/ini_keys.h"
#include "app/params/para_info.h"
#include "app/params/para_value.h"

class CPowerMapTables : public CParaInfo {
public:
    static constexpr int kEntries = 150;

    /// dir empty: PowerMapTables.ini in the program directory.
    explicit CPowerMapTables(const std::filesystem::path& dir = {});

    /// Reads [POWERMAP] Analog<i> for every i, then MapPower<i>, then the six dialog
    /// settings; 0 at the first table value present but empty (the settings are then
    /// not read). The settings never fail.
    int Load() override;
    /// The dialog settings' start values; the tables stay.
    void SetDefaults() override;
    /// Writes the tables and the settings in place; 0 when a table write fails.
    int Save() override;

    // [POWERMAP]
    std::array<ParaValue<double>, kEntries> Analog;
    std::array<ParaValue<double>, kEntries> MapPower;
    // [POWERMAPWND]
    ParaValue<int> AnalogType;
    ParaValue<double> StabilizationTime;
    ParaValue<double> CoolingTime;
    ParaValue<double> Step;
    ParaValue<int> TestMode;
    ParaValue<int> Nalpower;

    const std::vector<params::IniKey>& Keys() const { return keys_; }

private:
    std::vector<params::IniKey> keys_;
};
