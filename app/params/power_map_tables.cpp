/*
 * Ties each member to a section, key, default text and number of decimals in keys_, the one list
 * that both Load and Save work from.
 */
#include "app/params/power_map_tables.h"

#include "platform/core/text.h"

using params::Key;

CPowerMapTables::CPowerMapTables(const std::filesystem::path& dir) : CParaInfo(dir, "PowerMapTables.ini")
{
    // The Analog keys are registered before the MapPower keys, and loading follows this order: an
    // empty Analog7 leaves MapPower unread.
    for (int i = 0; i < kEntries; ++i)
        keys_.push_back(Key("POWERMAP", platform::FormatC("Analog%d", i), Analog[i], "0", 4));
    for (int i = 0; i < kEntries; ++i)
        keys_.push_back(Key("POWERMAP", platform::FormatC("MapPower%d", i), MapPower[i], "0", 4));
    keys_.push_back(Key("POWERMAPWND", "AnalogType", AnalogType, "1").Unchecked());
    keys_.push_back(Key("POWERMAPWND", "StabilizationTime", StabilizationTime, "500", 3).Unchecked());
    keys_.push_back(Key("POWERMAPWND", "CoolingTime", CoolingTime, "500", 3).Unchecked());
    keys_.push_back(Key("POWERMAPWND", "Step", Step, "0.1", 3).Unchecked());
    keys_.push_back(Key("POWERMAPWND", "TestMode", TestMode, "1").Unchecked());
    keys_.push_back(Key("POWERMAPWND", "Nalpower", Nalpower, "50").Unchecked());
    SetDefaults();
}

int CPowerMapTables::Load() { return params::LoadIniFile(Path(), keys_) ? 1 : 0; }

int CPowerMapTables::Save() { return params::SaveIniFile(Path(), keys_); }

// Leaves the Analog and MapPower entries as they are. Step becomes 0.0 here, while a missing key
// loads as 0.1.
void CPowerMapTables::SetDefaults()
{
    AnalogType = 1;
    StabilizationTime = 500.0;
    CoolingTime = 500.0;
    Step = 0.0;
    TestMode = 1;
    Nalpower = 50;
}
